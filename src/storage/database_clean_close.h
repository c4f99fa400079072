#pragma once

// Whether a database file is still as the program's last run left it when it closed the
// file cleanly. The start-up check of a file reads every page of it (for a file of years
// of solves, most of the time before the window can open); a file that was closed cleanly
// and that nothing touched since holds what was checked before, and needs only the cheap
// check of its header and schema.
//
// At a clean close the file's stamp (size, modification and status-change times, file id
// and the 100-byte header) is written beside it as "<file>-closed". The next start takes
// the stamp away again, whatever it says, so that a run that then crashes leaves none.
// Any write, a replaced or copied file, a change of its times (also one set back by hand)
// or a log with data beside it makes the stamps differ.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace korvane {

struct FileStamp {
    std::int64_t size = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;  // status change; 0 where the platform has none
    std::uint64_t file_id = 0;    // inode; 0 where the platform has none
    QByteArray header;            // the first 100 bytes

    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file as it is now; nothing when it is missing or not a plain file.
std::optional<FileStamp> stamp_of(const QString& path);

// Where the stamp of a clean close is kept.
QString clean_close_marker_path(const QString& path);

// Records that the file was closed cleanly just now. Writes nothing (and returns false)
// when the file is missing or a "-wal" with data is beside it (a connection still open,
// or rows not yet in the file); a stamp of an earlier close is then removed.
bool record_clean_close(const QString& path);

// True when a clean close was recorded for the file and the file is unchanged since, with
// no log that holds data beside it. The record is removed in any case.
bool take_clean_close(const QString& path);

// Watches every SQLite connection of the process for a damaged file (corrupt pages, a file
// that is no database). Must run before SQLite starts (before the first connection opens);
// false when that is too late, and then nothing is watched.
bool watch_for_damage();

// Whether the watch runs and met no damaged file so far. Only then may a clean close be
// recorded: a run that met damage leaves the next start to the full check.
bool watched_without_damage();

}  // namespace korvane
