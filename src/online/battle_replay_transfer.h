#pragma once

#include "online/battle_replay_data.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <variant>

namespace korvane {

class Clock;
class DatabaseManager;

// A message box that the replay viewer shows after an export or an import.
struct BattleReplayNotice {
    enum class Kind { INFORMATION, WARNING };
    Kind kind = Kind::INFORMATION;
    QString title;
    QString text;
    friend bool operator==(const BattleReplayNotice&, const BattleReplayNotice&) = default;
};

// A stored battle made ready for the save dialog.
struct PreparedBattleExport {
    BattleReplayData record;
    nlohmann::ordered_json results = nlohmann::ordered_json::array();
    QString default_file_name;
};

// What the battle replay viewer does to export and import battle replay files,
// apart from its dialogs: the viewer asks for the paths and shows the notices
// (battle_replay_file_actions.h joins the two). Texts are read in the current
// language: GUI thread.
class BattleReplayTransfer {
public:
    BattleReplayTransfer() = delete;

    // The stored battle of the selected row (nothing selected: no id), with its
    // results looked up by id. A notice instead when there is nothing to export.
    static std::variant<BattleReplayNotice, PreparedBattleExport> prepare_export(
        DatabaseManager& db, std::optional<std::int64_t> replay_id);
    // Writes the file at path and says how that went.
    static BattleReplayNotice write_export(const PreparedBattleExport& prepared, const QString& path,
                                           const Clock& clock);

    struct ImportReport {
        int imported = 0;        // files stored, or found already stored
        int already_stored = 0;  // of those, the ones found already stored
        QStringList problems;    // "{file name}: {reason}", one per refused file
    };
    // Reads and stores each file on its own; a refused file does not stop the others.
    static ImportReport import_files(DatabaseManager& db, const QStringList& paths);
    // The notice of an import; nothing when no file was chosen. After the count of the
    // files imported, a line says how many were newly stored and how many already were.
    static std::optional<BattleReplayNotice> import_notice(const ImportReport& report);
};

}  // namespace korvane
