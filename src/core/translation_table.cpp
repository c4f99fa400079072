#include "core/translation_table.h"

namespace korvane::translation_data {

// clang-format off
const Row ROWS[] = {
    {"tab_timer", "Timer", "タイマー"},
    {"tab_stats", "Stats / Data", "データ / 統計"},
    {"stats_normal_mode", "Normal Mode", "通常モード"},
    {"stats_graphic_mode", "Graphic Mode", "グラフィックモード"},
    {"tab_3d", "Graphic Mode", "グラフィックモード"},
    {"tab_database", "Algorithm DB", "アルゴリズムDB"},
    {"settings", "Settings", "設定"},
    {"tab_online", "Online Battle", "オンライン対戦"},
    {"menu_file", "File", "ファイル"},
    {"menu_lang", "Language", "言語 (Language)"},
    {"menu_exit", "Exit", "終了"},
};
// clang-format on

const std::size_t ROW_COUNT = sizeof(ROWS) / sizeof(ROWS[0]);

}  // namespace korvane::translation_data
