// The tab's replay import and export: the dialogs, storing an import, and showing
// its last replay.
#include "graphic/visualizer_tab.h"

#include "core/clock.h"
#include "core/console.h"
#include "graphic/replay_export_dialog.h"
#include "graphic/replay_import_dialog.h"
#include "graphic/replay_import_file.h"
#include "graphic/shown_solve_controller.h"
#include "storage/database_manager.h"
#include "widgets/prompts.h"
#include "storage/time_attack_store.h"

#include <algorithm>
#include <exception>

namespace korvane {

namespace {

// Takes replay records from a confirmed dialog to stored logs, and opens the export dialog on the
// same database. An import turns each record into a row, stores all rows in a single call, then
// rebuilds the session tree before it shows and focuses a log. Records, prepared rows and returned
// ids are matched by position, so their order must stay the same throughout. Exceptions from the
// dialogs and from the storing call end as console lines.
QString visualizer_qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

void VisualizerTab::_import_replay_data() {
    try {
        ReplayImportDialog dialog(this, _clock);
        if (dialog.exec() != QDialog::Accepted) return;
        _import_replays(dialog.get_parsed_data_list());
    } catch (const std::exception& e) {
        console_line(std::string("[Import] Error: ") + e.what());
    }
}

// An empty list returns before any work, which also keeps the later front() on the records valid.
// The clock is read once, so every record of one import is prepared with the same time.
std::optional<std::int64_t> VisualizerTab::_import_replays(const std::vector<ReplayImportRecord>& records) {
    if (records.empty()) return std::nullopt;
    const double now = _clock.wall_seconds();
    std::vector<PreparedImport> prepared;
    prepared.reserve(records.size());
    std::vector<TimeAttackImportRow> rows;
    rows.reserve(records.size());
    for (const ReplayImportRecord& r : records) {
        // The target session is read here, before the tree is rebuilt further down.
        prepared.push_back(prepare_import_row(r, _session_pane->current_session_id(), now));
        rows.push_back(prepared.back().row);
    }
    std::vector<std::optional<std::int64_t>> ids;
    try {
        // One transaction: a failure stores nothing of this import.
        ids = db_manager.time_attack().import_ta_logs(rows);
    } catch (const std::exception& e) {
        console_line(std::string("[Import] Error: ") + e.what());
        prompts().warning(this, QStringLiteral("Import Error"),
                          QStringLiteral("Failed to import: ") + QString::fromUtf8(e.what()) +
                              QStringLiteral("\nNothing was imported."));
        return std::nullopt;
    }
    // An entry without an id was not stored as a new log; its prepared row may carry a line for
    // the console that says so.
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (!ids[i] && prepared[i].duplicate_line) console_line(*prepared[i].duplicate_line);
    }

    // Once for the whole import, not once per replay.
    _load_sessions_to_tree();
    const std::optional<std::int64_t> last = ids.back();
    if (last) {
        // This has to follow the tree rebuild, since the new log's item is not in the tree before
        // it.
        _solve->show_log(*last);
        _session_pane->focus_log(*last);
    }

    // The first line counts every record handed over, duplicates included; the
    // second says what this import actually stored.
    const auto stored = std::count_if(ids.begin(), ids.end(), [](const auto& id) { return id.has_value(); });
    // With three records of which one is a duplicate, stored is 2 and the line reads "2 imported,
    // 1 already there". The size is cast to a signed type so that the subtraction does not mix
    // signedness.
    const QString tally = QStringLiteral("\n%1 imported, %2 already there")
                              .arg(stored)
                              .arg(static_cast<qsizetype>(ids.size()) - stored);
    if (records.size() == 1) {
        const ParsedReplay& r = records.front().replay;
        prompts().information(this, QStringLiteral("Success"),
                              QStringLiteral("Imported: ") + visualizer_qs(r.cuber_name.value_or("Unknown")) +
                                  QStringLiteral(" - ") + visualizer_qs(import_seconds_text(r.total_time_ms)) + tally);
    } else {
        prompts().information(this, QStringLiteral("Success"),
                              QStringLiteral("Successfully imported %1 replays").arg(records.size()) + tally);
    }
    return last;
}

void VisualizerTab::_export_replay_data() {
    try {
        ReplayExportDialog dialog(db_manager, this, _clock);
        dialog.exec();
    } catch (const std::exception& e) {
        console_line(std::string("[Export] Error: ") + e.what());
    }
}

}  // namespace korvane
