#pragma once

#include <QString>

namespace korvane {

// Data paths, fixed once by start-up (set_base_dir) before any store opens a file.
void set_base_dir(const QString& base_dir);
const QString& BASE_DIR();
const QString& DATA_DIR();
const QString& DB_FILENAME_TIMER();
const QString& DB_FILENAME_REPLAY();
const QString& DB_FILENAME_ALGDB();

}  // namespace korvane
