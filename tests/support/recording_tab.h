#pragma once

#include "widgets/main_tab.h"

#include <string>
#include <vector>

namespace korvane::test {

// A tab that writes every call of the tab contract into a shared log as
// "<name>:theme:<dark|light|colored>", "<name>:settings", "<name>:language", "<name>:shown".
class RecordingTab final : public MainTab {
public:
    RecordingTab(std::string name, std::vector<std::string>& log, QWidget* parent = nullptr)
        : MainTab(parent), _name(std::move(name)), _log(log) {}

    void apply_theme(const Theme& theme) override {
        const char* kind = theme.kind == ThemeKind::LIGHT ? "light" : theme.kind == ThemeKind::COLORED ? "colored" : "dark";
        _log.push_back(_name + ":theme:" + kind);
    }
    void refresh_from_settings() override { _log.push_back(_name + ":settings"); }
    void update_language() override { _log.push_back(_name + ":language"); }
    void tab_shown() override { _log.push_back(_name + ":shown"); }

private:
    std::string _name;
    std::vector<std::string>& _log;
};

}  // namespace korvane::test
