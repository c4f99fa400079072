#pragma once

// The settings object of the process, pointed at a file in a temporary folder,
// with the few settings the cube view reads and writes.

#include "support/temp_dir.h"

#include <QString>

#include <optional>
#include <string>

namespace korvane::test {

class ViewSettingsFixture {
public:
    ViewSettingsFixture();
    ~ViewSettingsFixture();
    ViewSettingsFixture(const ViewSettingsFixture&) = delete;
    ViewSettingsFixture& operator=(const ViewSettingsFixture&) = delete;

    // Each assigns in memory and saves.
    void set_saved_view(double rot_x, double rot_y, double scale);
    void set_default_angles(double rot_x, double rot_y);
    void set_cube_gap(double gap);
    void set_color(const std::string& face, const std::string& color);

    // What the settings object holds now.
    double rot_x() const;
    double rot_y() const;
    double scale() const;

    // The settings file and one number of it (nothing when the file or key is missing).
    const QString& file() const { return _file; }
    bool file_exists() const;
    void remove_file() const;
    std::optional<double> file_number(const std::string& key) const;

private:
    TempDataDir _dir;
    QString _file;
};

}  // namespace korvane::test
