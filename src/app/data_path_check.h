#pragma once

// What keeps the data files from opening before the storage even tries: a read-only data
// folder, or something other than a file where a database file belongs (a folder, a link
// to nothing, a pipe or a device). Each is put to the user in a box that names the path
// and the problem; where it helps, the thing in the way is renamed beside it, never removed.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace korvane {

class Prompts;

enum class DataPathProblem {
    FOLDER_READ_ONLY,  // the data folder: no file can be created or changed in it
    FOLDER_IN_PLACE,   // a folder (or a link to one) where a database file belongs
    DANGLING_LINK,     // a link whose target does not exist
    NOT_A_FILE,        // a pipe, socket or device
};

struct DataPathIssue {
    DataPathProblem problem = DataPathProblem::FOLDER_READ_ONLY;
    QString path;
    QString link_target;  // of a dangling link
    friend bool operator==(const DataPathIssue&, const DataPathIssue&) = default;
};

// The issues of the data folder and of the given database files, the folder's first. A
// missing file is no issue (a first start creates it).
std::vector<DataPathIssue> find_data_path_issues(const QString& data_dir, const QStringList& database_files);

// Where a thing in the way is put: "<folder>/<name>.set-aside-<yyyyMMdd-HHmmss>", with
// "-2", "-3"... added while that name is taken.
QString set_aside_path(const QString& path, const QDateTime& when);

// The box for one issue. set_aside_as is where the thing in the way would go; the
// first button then sets it aside, and the last one always quits.
struct DataPathBox {
    QString title;
    QString text;
    QStringList buttons;
    bool offers_set_aside = false;  // else the first button is "Try Again"
};
DataPathBox data_path_box(const DataPathIssue& issue, const QString& set_aside_as);

// Asks about each issue in turn until none is left: sets a thing aside when the user
// says so, checks the folder again on "Try Again". False when the user quits, or when
// setting aside fails (after a box that says why).
bool resolve_data_path_issues(Prompts& prompts, const QString& data_dir, const QStringList& database_files,
                              const QDateTime& when);

}  // namespace korvane
