#pragma once

#include "core/clock_fwd.h"

#include <cstdint>
#include <optional>

class QWidget;

namespace korvane {

class DatabaseManager;

// The replay viewer's two file buttons, with their dialogs through the prompts
// interface. GUI thread.

// "Export Battle Replay": the stored battle of the selected row (no id: nothing
// selected) to a file that the user names.
void export_battle_replay_file(QWidget* parent, DatabaseManager& db, std::optional<std::int64_t> replay_id,
                               const Clock& clock = system_clock());
// "Import Battle Replay": one or more files. True when at least one was imported,
// so that the viewer refreshes its list.
bool import_battle_replay_files(QWidget* parent, DatabaseManager& db);

}  // namespace korvane
