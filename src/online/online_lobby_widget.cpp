#include "online/online_lobby_widget.h"

#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "online/announcement_bar.h"
#include "online/lobby_rooms_panel.h"
#include "online/lobby_social_panel.h"
#include "protocol/online_payloads.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QSplitter>
#include <QVBoxLayout>

namespace korvane {

namespace {

// Stored splitter sizes replace the start sizes only when they fit the splitter: one
// non-negative size per pane, not all zero.
QList<int> sizes_or(const std::vector<int>& stored, QList<int> start) {
    if (static_cast<qsizetype>(stored.size()) != start.size()) return start;
    bool any = false;
    for (const int s : stored) {
        if (s < 0) return start;
        any = any || s > 0;
    }
    if (!any) return start;
    return QList<int>(stored.begin(), stored.end());
}

}  // namespace

OnlineLobbyWidget::OnlineLobbyWidget(OnlineNetworkManager* network, DatabaseManager* db_replay, QWidget* parent)
    : QWidget(parent), _settings(SettingsManager::instance()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    // The panels connect their slots to the client as they are built, before those of the
    // battle screen and the tab, so that for a signal they share the lobby's run first.
    _connection = new LobbyConnectionPanel(network, this);
    layout->addWidget(_connection);

    _announcement = new AnnouncementBar(AnnouncementBar::Scroll::ALWAYS, this);
    _announcement->setObjectName(QStringLiteral("lbl_announcement"));
    _announcement->setStyleSheet(
        QStringLiteral("QLabel { background-color: #336699; color: white; font-weight: bold; font-size: 12px;"
                       " padding: 4px 8px; border-radius: 4px; margin: 2px; }"));
    layout->addWidget(_announcement);
    _announcement->follow(network);

    _splitter = new QSplitter(Qt::Horizontal, this);
    _splitter->setObjectName(QStringLiteral("lobby_splitter"));
    _rooms = new LobbyRoomsPanel(network, db_replay, _splitter);
    _splitter->addWidget(_rooms);

    auto* social = new QWidget(_splitter);
    auto* social_layout = new QVBoxLayout(social);
    social_layout->setContentsMargins(0, 0, 0, 0);
    auto* toggles = new QHBoxLayout();
    _chk_hide_chat = new QCheckBox(korvane::tr("online_hide_chat"), social);
    _chk_hide_chat->setObjectName(QStringLiteral("chk_hide_chat"));
    _chk_hide_chat->setChecked(_settings.online_hide_chat);
    _chk_hide_names = new QCheckBox(korvane::tr("online_hide_names"), social);
    _chk_hide_names->setObjectName(QStringLiteral("chk_hide_names"));
    _chk_hide_names->setChecked(_settings.online_hide_names);
    toggles->addWidget(_chk_hide_chat);
    toggles->addWidget(_chk_hide_names);
    toggles->addStretch();
    social_layout->addLayout(toggles);
    _social = new LobbySocialPanel(network, social);
    social_layout->addWidget(_social, 1);
    _splitter->addWidget(social);
    layout->addWidget(_splitter, 1);

    _restore_splitter_sizes();
    connect(_splitter, &QSplitter::splitterMoved, this, &OnlineLobbyWidget::_on_splitter_moved);
    connect(_social, &QSplitter::splitterMoved, this, &OnlineLobbyWidget::_on_splitter_moved);
    connect(_chk_hide_chat, &QCheckBox::toggled, this, &OnlineLobbyWidget::_on_hide_chat_toggled);
    connect(_chk_hide_names, &QCheckBox::toggled, this, &OnlineLobbyWidget::_on_hide_names_toggled);
    connect(_connection, &LobbyConnectionPanel::logged_in, this, [this] { _set_logged_in(true); });
    connect(_connection, &LobbyConnectionPanel::logged_out, this, [this] { _set_logged_in(false); });
    connect(_connection, &LobbyConnectionPanel::notice, _social, &LobbySocialPanel::show_unbuffered);
    connect(_rooms, &LobbyRoomsPanel::match_found, this, &OnlineLobbyWidget::matchmaking_force_enter);

    // The hide state as stored.
    _social->setVisible(!_chk_hide_chat->isChecked());
    // The start is the logged-out look, the same as after a disconnect.
    _set_logged_in(false);
}

void OnlineLobbyWidget::_set_logged_in(bool logged_in) {
    _rooms->set_logged_in(logged_in);
    _social->set_logged_in(logged_in);
    if (!logged_in) _announcement->withdraw();
}

void OnlineLobbyWidget::_restore_splitter_sizes() {
    _splitter->setSizes(sizes_or(_settings.online_lobby_splitter_sizes, {500, 370}));
    _social->setSizes(sizes_or(_settings.online_lobby_chat_user_splitter_sizes, {250, 120}));
}

// ---- the tab's calls

void OnlineLobbyWidget::apply_theme(const Theme& theme) { _social->apply_theme(theme); }

void OnlineLobbyWidget::refresh_from_settings() { _connection->refresh_from_settings(); }

void OnlineLobbyWidget::set_hide_toggles(bool hide_chat, bool hide_names) {
    _chk_hide_chat->setChecked(hide_chat);
    _chk_hide_names->setChecked(hide_names);
}

void OnlineLobbyWidget::set_login_timeout_ms(int timeout_ms) { _connection->set_login_timeout_ms(timeout_ms); }

void OnlineLobbyWidget::set_clock(const Clock* clock) { _rooms->set_clock(clock); }

bool OnlineLobbyWidget::is_stealth() const { return _connection->is_stealth(); }

void OnlineLobbyWidget::set_registration_timings(RegistrationTimings timings) {
    _connection->set_registration_timings(timings);
}

// ---- hide toggles and splitters

void OnlineLobbyWidget::_on_hide_chat_toggled(bool hide) {
    _settings.online_hide_chat = hide;
    _settings.save_settings();
    _social->setVisible(!hide);
}

void OnlineLobbyWidget::_on_hide_names_toggled(bool hide) {
    _settings.online_hide_names = hide;
    _settings.save_settings();
    _social->refresh_user_list();
}

void OnlineLobbyWidget::_on_splitter_moved() {
    const QList<int> outer = _splitter->sizes();
    const QList<int> inner = _social->sizes();
    _settings.online_lobby_splitter_sizes.assign(outer.begin(), outer.end());
    _settings.online_lobby_chat_user_splitter_sizes.assign(inner.begin(), inner.end());
    _settings.save_settings();
}

}  // namespace korvane
