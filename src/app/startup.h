#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace korvane {

// The packaged form is recognised by APPIMAGE naming an existing file.
bool is_packaged_form(const QByteArray& appimage_env);

// The base folder: the folder of APPIMAGE when it names an existing path, else the folder
// of the executable; absolute either way.
QString resolve_base_dir(const QString& executable_path, const QByteArray& appimage_env);

// The program file among candidate paths, best first (what /proc/self/exe resolves to, the
// path Qt reports, argv[0]): the first that names an existing file outside /proc. Empty when
// none does, for example when the program runs from a file that no longer has a path.
QString choose_executable_path(const QStringList& candidates);

// Creates the data folder with its parents. False with an error text when it cannot.
bool create_data_dir(const QString& data_dir, QString* error);

// Moves each data file that still lies in the base folder, and not yet in the data folder,
// into it once, with its "-wal" and "-shm" companions, printing one "[Migration]" line each.
void migrate_data_files(const QString& base_dir, const QString& data_dir);

// The data files, in the order they are moved.
const QStringList& data_file_names();

// The data folder when files cannot be created in it, and each data file in it that exists
// but cannot be written; empty when everything can be written.
QStringList unwritable_data_paths(const QString& data_dir);

// New PATH value with folder in front; the folder alone when the old value is empty.
QByteArray prepend_to_path(const QString& folder, const QByteArray& old_path);

// Packaged-form set-up: makes the shipped script runtime findable and returns the
// "[BUNDLE]" diagnostic lines in order (the caller prints them).
QStringList setup_packaged_form(const QString& resource_dir, const QString& executable_path);

// Names of the environment variables through which the script bridge picks its runtime.
inline constexpr const char* SCRIPT_RUNTIME_KIND_ENV = "KORVANE_SCRIPT_RUNTIME";
inline constexpr const char* SCRIPT_RUNTIME_PATH_ENV = "KORVANE_SCRIPT_RUNTIME_PATH";

// Loads the optional engines and records whether each can be used. `start_table_builds`, when
// set, starts the engines' table builds; the window calls it once its first frame is painted.
struct ComponentProbes {
    std::function<bool(QString* error)> two_phase;
    std::function<bool(QString* error)> random_state;
    std::function<void()> start_table_builds;
};
void probe_components(const ComponentProbes& probes, bool packaged);

// The whole program: start-up, terms gate, main window, event loop. Returns the exit code.
int run_korvane(int argc, char** argv, const ComponentProbes& probes);

}  // namespace korvane
