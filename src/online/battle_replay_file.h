#pragma once

#include "online/battle_replay_data.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string_view>

namespace korvane {

// The exported battle replay: one UTF-8 JSON object, indented by 2 spaces, text
// outside ASCII written as itself, with the keys in this order:
//   korvane_battle_replay  true
//   version                "7.0.0"
//   exported_at            local time "YYYY-MM-DDTHH:MM:SS", ".ffffff" when the microseconds are not 0
//   replay                 the record's map form
//   results                the battle's stored BattleResult list
class BattleReplayFile {
public:
    BattleReplayFile() = delete;

    static constexpr const char* FORMAT_KEY = "korvane_battle_replay";
    static constexpr const char* VERSION = "7.0.0";
    // The filter of the save and open dialogs.
    static constexpr const char* FILE_FILTER = "JSON Files (*.json);;All Files (*)";
    // Larger files are refused before they are read: an export of MAX_EVENTS
    // events takes about a third of this.
    static constexpr std::size_t MAX_FILE_BYTES = 32u * 1024u * 1024u;

    // The whole file text, ending in a newline. results that is not a list is
    // written as an empty list.
    static QByteArray write(const BattleReplayData& record, const nlohmann::ordered_json& results,
                            const QString& exported_at);
    // ISO 8601 local time of an epoch time in seconds, as exported_at takes it; the
    // epoch itself for a time that no calendar date holds.
    static QString exported_at_text(double epoch_seconds);
    // "battle_replay_{stamp}_{room}.json": the stamp is the battle date in local time
    // as YYYYMMDD_HHMMSS ("unknown" for a date of 0, or one that no calendar date
    // holds), the room part the room name with every character but letters, digits,
    // "_" and "-" made "_".
    static QString default_file_name(const BattleReplayData& record);

    struct ReadResult {
        std::optional<BattleReplayData> record;  // absent when refused
        nlohmann::ordered_json results = nlohmann::ordered_json::array();
        QString error;  // the reason of a refusal, for the user
    };
    // What an import takes from the file's bytes. Accepted: a file tagged
    // korvane_battle_replay, or whose replay holds mode "online_battle" (replay and
    // results then default to empty), or any object that holds both replay and
    // results. The events keep the file's order. Never throws.
    static ReadResult read(std::string_view bytes);
    // read() of a file's content; a file larger than MAX_FILE_BYTES, or one that
    // cannot be opened, is refused with the reason.
    static ReadResult read_file(const QString& path);
    // Writes the bytes in one step (no half-written file is left behind); the
    // error text, or nothing on success.
    static std::optional<QString> save(const QString& path, const QByteArray& bytes);
};

}  // namespace korvane
