/*
 * Assembles the settings pages into one tab widget and relays calls and signals between them and
 * the rest of the program. Each page goes through _add_page, which enters it in _pages for theme
 * and language changes and chains its settings_changed to the tab's own signal, from where
 * SettingsManager is notified. Pages that need further calls are also held by type.
 */
#include "tools/settings_tab.h"

#include "core/constants.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "tools/global_settings_page.h"
#include "tools/online_settings_page.h"
#include "tools/puzzle_settings_pages.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace korvane {

SettingsTab::SettingsTab(DatabaseManager* db, QWidget* parent) : MainTab(parent) {
    setObjectName(QStringLiteral("tab_settings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _settings_tabs = new QTabWidget(this);
    _settings_tabs->setObjectName(QStringLiteral("settings_tabs"));
    layout->addWidget(_settings_tabs);

    _global = new GlobalSettingsPage;
    _add_page(_global, QString::fromUtf8("🌐 Global"));
    const std::pair<const char*, const char*> puzzles[] = {
        {"cube", "🧊 Cube"}, {"square1", "⬛ Square-1"}, {"skewb", "🔷 Skewb"}, {"pyraminx", "🔺 Pyraminx"}};
    for (const auto& [type, title] : puzzles) {
        auto* page = new PuzzleSettingsPage(type);
        _puzzle_pages.push_back(page);
        _add_page(page, QString::fromUtf8(title));
    }
    // With the feature off, _online stays null, so later uses have to test it first.
    if (ONLINE_FEATURE_ENABLED) {
        _online = new OnlineSettingsPage(db);
        _add_page(_online, korvane::tr("online_settings_title"));
    }
    // The window listens to the settings object, which every component may announce
    // through; the tab's own signal is passed on to it.
    connect(this, &SettingsTab::settings_changed, this, [] { SettingsManager::instance().notify_changed(); });
}

void SettingsTab::_add_page(SettingsPage* page, const QString& title) {
    // The page is created without a parent; addTab hands it to the tab widget, which then owns it.
    _settings_tabs->addTab(page, title);
    _pages.push_back(page);
    connect(page, &SettingsPage::settings_changed, this, &SettingsTab::settings_changed);
}

void SettingsTab::update_language() {
    for (SettingsPage* page : _pages) page->retranslate();
    // This is the one tab title made from a translation key. Its index is looked up from the page,
    // so it does not depend on how many tabs come before it.
    if (_online) _settings_tabs->setTabText(_settings_tabs->indexOf(_online), korvane::tr("online_settings_title"));
}

void SettingsTab::apply_theme(const Theme& theme) {
    for (SettingsPage* page : _pages) page->apply_theme(theme);
}

void SettingsTab::refresh_all() {
    // The steps keep this order: the puzzle pages' colours and speeds, the theme, the
    // previews and angles, then the online fields.
    for (PuzzleSettingsPage* page : _puzzle_pages) page->refresh_colors_and_speed();
    _global->select_stored_theme();
    for (PuzzleSettingsPage* page : _puzzle_pages) page->refresh_previews_and_angles();
    if (_online) _online->refresh_fields();
}

}  // namespace korvane
