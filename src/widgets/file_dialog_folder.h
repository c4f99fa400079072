#pragma once

#include <QString>

namespace korvane {

// Where a file dialog opens. `offered` is what the caller proposes: nothing, a bare file
// name ("export.json"), or a path. A path is kept; a name or nothing goes into the folder
// last used (when it still exists), else into the home folder: never the program's own
// folder, which a relative name would mean.
QString file_dialog_start(const QString& offered, const QString& last_folder, const QString& home);
// The same with the folder kept in the settings and the user's home folder.
QString file_dialog_start(const QString& offered);
// Keeps the folder of a chosen file (or a chosen folder itself) as the one the next
// dialog opens in, and saves the settings.
void remember_file_dialog_choice(const QString& chosen, bool is_folder = false);

}  // namespace korvane
