/*
 * Points the process-wide settings object at a JSON file in a temporary folder for as long as the
 * fixture object lives. Changes go through the live object and are then saved, the plain getters
 * read the live object, and file_number() reads the disk, so a test can tell what was saved from
 * what is only in memory.
 */
#include "view_settings_fixture.h"

#include "core/settings_manager.h"

#include <QFile>

#include <nlohmann/json.hpp>

namespace korvane::test {

ViewSettingsFixture::ViewSettingsFixture() : _file(_dir.file(QStringLiteral("app_settings.json"))) {
    SettingsManager::reset_instance_for_tests(_file);
}

ViewSettingsFixture::~ViewSettingsFixture() { SettingsManager::clear_instance_for_tests(); }

void ViewSettingsFixture::set_saved_view(double rot_x, double rot_y, double scale) {
    auto& s = SettingsManager::instance();
    s.cube_3d_rot_x = rot_x;
    s.cube_3d_rot_y = rot_y;
    s.cube_3d_scale = scale;
    s.save_settings();
}

void ViewSettingsFixture::set_default_angles(double rot_x, double rot_y) {
    auto& s = SettingsManager::instance();
    s.cube_3d_default_rot_x = rot_x;
    s.cube_3d_default_rot_y = rot_y;
    s.save_settings();
}

void ViewSettingsFixture::set_cube_gap(double gap) {
    auto& s = SettingsManager::instance();
    s.puzzle_piece_gaps["cube"] = gap;
    s.save_settings();
}

void ViewSettingsFixture::set_color(const std::string& face, const std::string& color) {
    SettingsManager::instance().set_color(face, color);
}

double ViewSettingsFixture::rot_x() const { return SettingsManager::instance().cube_3d_rot_x; }
double ViewSettingsFixture::rot_y() const { return SettingsManager::instance().cube_3d_rot_y; }
double ViewSettingsFixture::scale() const { return SettingsManager::instance().cube_3d_scale; }

bool ViewSettingsFixture::file_exists() const { return QFile::exists(_file); }

void ViewSettingsFixture::remove_file() const { QFile::remove(_file); }

std::optional<double> ViewSettingsFixture::file_number(const std::string& key) const {
    QFile f(_file);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    // The last argument turns exceptions off: broken JSON gives a discarded value, which is no
    // object and so ends as nullopt below.
    const auto json = nlohmann::json::parse(f.readAll().toStdString(), nullptr, false);
    // contains() must come before the lookup, since operator[] on a const object needs an existing
    // key.
    if (!json.is_object() || !json.contains(key) || !json[key].is_number()) return std::nullopt;
    return json[key].get<double>();
}

}  // namespace korvane::test
