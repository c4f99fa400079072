/*
 * Carries battles from the store to files and back, and turns the outcomes into notices. Export
 * takes two steps, prepare_export and then write_export, so that the caller can ask for a path in
 * between. Import runs all paths through import_files, and import_notice words the resulting
 * report. The functions keep no state between calls; what one step learns travels in
 * PreparedBattleExport or ImportReport.
 */
#include "online/battle_replay_transfer.h"

#include "core/clock.h"
#include "core/translation_manager.h"
#include "online/battle_replay_file.h"
#include "storage/battle_replay_summary.h"
#include "storage/database_manager.h"

#include <QFileInfo>

#include <exception>

namespace korvane {

namespace {

using Kind = BattleReplayNotice::Kind;

BattleReplayNotice export_notice(Kind kind, const QString& text) {
    return {kind, korvane::tr("online_export_battle_json"), text};
}

// The reason a file is not imported, nothing when it is; every failure stays with its own
// file. *added says whether the import added a row.
std::optional<QString> import_one(DatabaseManager& db, const QString& path, bool* added) {
    *added = false;
    // Reading and storing share one try, so an exception from either becomes this file's reason
    // and the loop in import_files goes on.
    try {
        const BattleReplayFile::ReadResult read = BattleReplayFile::read_file(path);
        if (!read.record) return read.error;
        // A stored battle gives its own id back, so a file imported twice counts as
        // imported and adds no row.
        if (store_battle_replay(db, *read.record, read.results, added) > 0) return std::nullopt;
        // Reached when the store returns an id of 0 or below, which counts as a failure.
        return QStringLiteral("DB save failed");
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

}  // namespace

// No selection is only information, while a selected battle that cannot be loaded is a warning.
std::variant<BattleReplayNotice, PreparedBattleExport> BattleReplayTransfer::prepare_export(
    DatabaseManager& db, std::optional<std::int64_t> replay_id) {
    if (!replay_id) return export_notice(Kind::INFORMATION, korvane::tr("online_replay_no_data"));
    std::optional<BattleReplayData> record = load_stored_battle_replay(db, *replay_id);
    if (!record) return export_notice(Kind::WARNING, korvane::tr("online_export_fail"));
    PreparedBattleExport prepared;
    // The name is taken from the record before the next line moves the record away.
    prepared.default_file_name = BattleReplayFile::default_file_name(*record);
    prepared.record = std::move(*record);
    // Without a summary the export still goes ahead, with the empty array that results starts as.
    if (const std::optional<BattleReplaySummary> summary = db.get_battle_replay_summary(*replay_id))
        prepared.results = summary->results;
    return prepared;
}

BattleReplayNotice BattleReplayTransfer::write_export(const PreparedBattleExport& prepared, const QString& path,
                                                      const Clock& clock) {
    // Collects a reason returned by save as well as the text of an exception, so one check below
    // decides the notice. Empty means success.
    std::optional<QString> error;
    try {
        const QByteArray bytes = BattleReplayFile::write(prepared.record, prepared.results,
                                                         BattleReplayFile::exported_at_text(clock.wall_seconds()));
        error = BattleReplayFile::save(path, bytes);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    if (error) return export_notice(Kind::WARNING, korvane::tr("online_export_fail") + QLatin1Char('\n') + *error);
    return export_notice(Kind::INFORMATION, korvane::tr("online_export_battle_success"));
}

// Each path ends up either in imported or in problems. With one new file, one already stored and
// one refused, the report holds imported 2, already_stored 1 and one problem.
BattleReplayTransfer::ImportReport BattleReplayTransfer::import_files(DatabaseManager& db, const QStringList& paths) {
    ImportReport report;
    for (const QString& path : paths) {
        bool added = false;
        if (const std::optional<QString> reason = import_one(db, path, &added)) {
            report.problems << QFileInfo(path).fileName() + QStringLiteral(": ") + *reason;
        } else {
            ++report.imported;
            // Counted only within imported, so the subtraction in import_notice cannot go below 0.
            if (!added) ++report.already_stored;
        }
    }
    return report;
}

std::optional<BattleReplayNotice> BattleReplayTransfer::import_notice(const ImportReport& report) {
    const QString title = korvane::tr("online_import_battle_json");
    // One imported file is enough for an information notice; refused files are then listed below
    // the tally. With 5 imported and 2 of them already stored, the tally gets 3 and 2.
    if (report.imported > 0) {
        QString text = korvane::tr("online_import_battle_success").replace(QStringLiteral("{count}"),
                                                                           QString::number(report.imported));
        text += QLatin1Char('\n') + korvane::tr("online_import_battle_tally")
                                        .replace(QStringLiteral("{stored}"),
                                                 QString::number(report.imported - report.already_stored))
                                        .replace(QStringLiteral("{already}"), QString::number(report.already_stored));
        if (!report.problems.isEmpty())
            text += QStringLiteral("\n\nErrors:\n") + report.problems.join(QLatin1Char('\n'));
        return BattleReplayNotice{Kind::INFORMATION, title, text};
    }
    // Nothing imported and no problems means that the list of paths was empty.
    if (report.problems.isEmpty()) return std::nullopt;
    return BattleReplayNotice{Kind::WARNING, title,
                              korvane::tr("online_import_battle_fail") + QStringLiteral("\n\n") +
                                  report.problems.join(QLatin1Char('\n'))};
}

}  // namespace korvane
