#include "algdb/algorithm_database_tab.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace korvane {
namespace {

// The phase label's style sheet under each kind of theme, as the themes give it.
TEST(AlgorithmDatabaseTab, the_phase_label_follows_the_theme) {
    struct Case {
        const char* theme;
        const char* sheet;
    };
    const Case cases[] = {
        {"dark",
         "font-size: 11px; color: #AAA; padding: 2px 8px; border: 1px solid #555; border-radius: 4px; margin: 2px 20px;"},
        {"light",
         "font-size: 11px; color: #666; padding: 2px 8px; border: 1px solid #CCC; border-radius: 4px; margin: 2px 20px;"},
        {"ocean_blue",
         "font-size: 11px; color: #90b0d0; padding: 2px 8px; border: 1px solid #4a6888; border-radius: 4px;"
         " margin: 2px 20px;"},
        {"no_such_theme",
         "font-size: 11px; color: #AAA; padding: 2px 8px; border: 1px solid #555; border-radius: 4px; margin: 2px 20px;"},
    };
    AlgorithmDatabaseTab tab(nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theme);
        tab.apply_theme(Theme::named(c.theme));
        EXPECT_EQ(tab.lbl_phase_desc()->styleSheet().toStdString(), c.sheet);
    }
}

}  // namespace
}  // namespace korvane
