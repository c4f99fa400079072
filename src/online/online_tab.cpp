#include "online/online_tab.h"

#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "online/battle_replay_viewer_widget.h"
#include "online/battle_widget.h"
#include "online/online_lobby_widget.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace korvane {

OnlineTab::OnlineTab(DatabaseManager* db, QWidget* parent) : MainTab(parent), _db_replay(db) {
    _network = new OnlineNetworkManager(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _built_language = TranslationManager::current_lang();
    _language_notice = new QLabel(this);
    _language_notice->setObjectName(QStringLiteral("online_language_notice"));
    _language_notice->setTextFormat(Qt::PlainText);
    _language_notice->setWordWrap(true);
    _language_notice->setStyleSheet(QStringLiteral("color: #FFAA00; font-weight: bold; padding: 4px;"));
    _language_notice->hide();
    layout->addWidget(_language_notice);
    _sub_tabs = new QTabWidget(this);
    _sub_tabs->setObjectName(QStringLiteral("online_sub_tabs"));

    auto* battle_page = new QWidget(_sub_tabs);
    auto* battle_layout = new QVBoxLayout(battle_page);
    battle_layout->setContentsMargins(0, 0, 0, 0);
    _stack = new QStackedWidget(battle_page);
    _stack->setObjectName(QStringLiteral("online_stack"));
    battle_layout->addWidget(_stack);
    // Each screen connects its slots to the client as it is built; the tab connects its
    // own after all of them, so that for a shared signal the screens' slots run first.
    _lobby = new OnlineLobbyWidget(_network, _db_replay, _stack);
    _lobby->setObjectName(QStringLiteral("online_lobby"));
    _stack->addWidget(_lobby);
    _battle = new BattleWidget(_network, _db_replay, _stack);
    _battle->setObjectName(QStringLiteral("online_battle"));
    _stack->addWidget(_battle);
    _replay_viewer = new BattleReplayViewerWidget(_db_replay, _sub_tabs);
    _replay_viewer->setObjectName(QStringLiteral("online_replay_viewer"));

    _sub_tabs->addTab(battle_page, korvane::tr("online_tab_battle"));
    _sub_tabs->addTab(_replay_viewer, korvane::tr("online_tab_replays"));
    layout->addWidget(_sub_tabs);

    connect(_network, &OnlineNetworkManager::room_updated, this, &OnlineTab::_on_room_entered);
    connect(_battle, &BattleWidget::leave_battle, this, &OnlineTab::_on_back_to_lobby);
    connect(_network, &OnlineNetworkManager::kicked, this, &OnlineTab::_on_back_to_lobby);
    connect(_lobby, &OnlineLobbyWidget::matchmaking_force_enter, this, &OnlineTab::_on_matchmaking_force_enter);
    connect(_replay_viewer, &BattleReplayViewerWidget::export_completed, this, &OnlineTab::export_completed);
    // A battle stored at its end shows up in the list without the user asking;
    // the short delay lets the result dialog open first.
    _replay_refresh_timer.setSingleShot(true);
    _replay_refresh_timer.setInterval(REPLAY_REFRESH_DELAY_MS);
    connect(&_replay_refresh_timer, &QTimer::timeout, _replay_viewer, &BattleReplayViewerWidget::_refresh_replay_list);
    connect(_battle, &BattleWidget::replay_saved, &_replay_refresh_timer, qOverload<>(&QTimer::start));
}

void OnlineTab::update_language() {
    _sub_tabs->setTabText(0, korvane::tr("online_tab_battle"));
    _sub_tabs->setTabText(1, korvane::tr("online_tab_replays"));
    // The screens build their texts once, many of them into what the server sent; rather
    // than leave them in the old language without a word, the tab says when they change.
    const bool changed = TranslationManager::current_lang() != _built_language;
    _language_notice->setText(changed ? korvane::tr("online_language_restart_notice") : QString());
    _language_notice->setVisible(changed);
}

void OnlineTab::_on_matchmaking_force_enter() {
    _sub_tabs->setCurrentIndex(0);
    Q_EMIT matchmaking_force_switch();
}

void OnlineTab::_on_room_entered(const OnlinePayload& payload) {
    // While the battle screen shows, it follows the update itself.
    if (_stack->currentWidget() != _lobby) return;
    _battle->enter_room(RoomInfo::from_payload(payload));
    _stack->setCurrentWidget(_battle);
    // A choice made meanwhile in the lobby reaches the screen through its own check boxes.
    const SettingsManager& settings = SettingsManager::instance();
    _battle->set_hide_toggles(settings.online_hide_chat, settings.online_hide_names);
}

void OnlineTab::_on_back_to_lobby() {
    _stack->setCurrentWidget(_lobby);
    const SettingsManager& settings = SettingsManager::instance();
    _lobby->set_hide_toggles(settings.online_hide_chat, settings.online_hide_names);
}

void OnlineTab::disconnect_from_server() {
    if (_network->is_connected()) _network->disconnect_from_server();
}

void OnlineTab::apply_theme(const Theme& theme) { _lobby->apply_theme(theme); }

void OnlineTab::refresh_from_settings() { _lobby->refresh_from_settings(); }

}  // namespace korvane
