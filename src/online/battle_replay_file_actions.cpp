#include "online/battle_replay_file_actions.h"

#include "core/translation_manager.h"
#include "online/battle_replay_file.h"
#include "online/battle_replay_transfer.h"
#include "widgets/prompts.h"

namespace korvane {

namespace {

void show(QWidget* parent, const BattleReplayNotice& notice) {
    if (notice.kind == BattleReplayNotice::Kind::WARNING)
        prompts().warning(parent, notice.title, notice.text);
    else
        prompts().information(parent, notice.title, notice.text);
}

}  // namespace

void export_battle_replay_file(QWidget* parent, DatabaseManager& db, std::optional<std::int64_t> replay_id,
                               const Clock& clock) {
    auto prepared = BattleReplayTransfer::prepare_export(db, replay_id);
    if (const auto* notice = std::get_if<BattleReplayNotice>(&prepared)) {
        show(parent, *notice);
        return;
    }
    const auto& ready = std::get<PreparedBattleExport>(prepared);
    const std::optional<QString> path =
        prompts().get_save_file_name(parent, korvane::tr("online_export_battle_json"), ready.default_file_name,
                                     QString::fromLatin1(BattleReplayFile::FILE_FILTER));
    if (!path) return;
    show(parent, BattleReplayTransfer::write_export(ready, *path, clock));
}

bool import_battle_replay_files(QWidget* parent, DatabaseManager& db) {
    const std::optional<QStringList> paths =
        prompts().get_open_file_names(parent, korvane::tr("online_import_battle_json"), QString(),
                                      QString::fromLatin1(BattleReplayFile::FILE_FILTER));
    if (!paths || paths->isEmpty()) return false;
    const BattleReplayTransfer::ImportReport report = BattleReplayTransfer::import_files(db, *paths);
    if (const std::optional<BattleReplayNotice> notice = BattleReplayTransfer::import_notice(report))
        show(parent, *notice);
    return report.imported > 0;
}

}  // namespace korvane
