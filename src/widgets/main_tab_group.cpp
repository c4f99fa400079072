#include "widgets/main_tab_group.h"

#include "core/translation_manager.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace korvane {

MainTabGroup::MainTabGroup(const QString& object_name, const QString& sub_tabs_name, QWidget* parent)
    : MainTab(parent) {
    setObjectName(object_name);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _sub_tabs = new QTabWidget(this);
    _sub_tabs->setObjectName(sub_tabs_name);
    layout->addWidget(_sub_tabs);
}

void MainTabGroup::add_page(MainTab* page, const std::string& title_key) {
    _sub_tabs->addTab(page, korvane::tr(title_key));
    _pages.push_back(page);
    _title_keys.push_back(title_key);
}

void MainTabGroup::apply_theme(const Theme& theme) {
    QString bar;
    if (theme.kind == ThemeKind::COLORED)
        bar = sub_tabs_style(theme.colors);
    else if (theme.uses_windows_styles())
        bar = windows_tabs_style(theme.kind);
    // Nothing of an earlier coloured theme survives in the bar; an unchanged sheet is left
    // alone, as setting it again would polish every widget of the pages once more.
    if (_sub_tabs->styleSheet() != bar) _sub_tabs->setStyleSheet(bar);
    for (MainTab* page : _pages) page->apply_theme(theme);
}

void MainTabGroup::refresh_from_settings() {
    for (MainTab* page : _pages) page->refresh_from_settings();
}

void MainTabGroup::update_language() {
    for (std::size_t i = 0; i < _pages.size(); ++i)
        _sub_tabs->setTabText(_sub_tabs->indexOf(_pages[i]), korvane::tr(_title_keys[i]));
    for (MainTab* page : _pages) page->update_language();
}

void MainTabGroup::tab_shown() {
    for (MainTab* page : _pages) page->tab_shown();
}

}  // namespace korvane
