#include "widgets/file_dialog_folder.h"

#include "core/settings_manager.h"

#include <QDir>
#include <QFileInfo>

namespace korvane {

QString file_dialog_start(const QString& offered, const QString& last_folder, const QString& home) {
    if (!offered.isEmpty() && QDir::isAbsolutePath(offered)) return offered;
    const bool last_usable = !last_folder.isEmpty() && QDir::isAbsolutePath(last_folder) && QFileInfo(last_folder).isDir();
    const QString folder = last_usable ? last_folder : home;
    return offered.isEmpty() ? folder : QDir(folder).filePath(offered);
}

QString file_dialog_start(const QString& offered) {
    return file_dialog_start(offered, QString::fromStdString(SettingsManager::instance().last_file_folder),
                             QDir::homePath());
}

void remember_file_dialog_choice(const QString& chosen, bool is_folder) {
    if (chosen.isEmpty()) return;
    const QFileInfo info(chosen);
    const std::string folder = (is_folder ? info.absoluteFilePath() : info.absolutePath()).toStdString();
    SettingsManager& settings = SettingsManager::instance();
    if (settings.last_file_folder == folder) return;
    settings.last_file_folder = folder;
    settings.save_settings();
}

}  // namespace korvane
