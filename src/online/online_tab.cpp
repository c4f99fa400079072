#include "online/online_tab.h"

#include "core/translation_manager.h"

#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace korvane {

OnlineLobbyWidget::OnlineLobbyWidget(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    _online_count_label = new QLabel(this);
    _online_count_label->setObjectName(QStringLiteral("online_count_label"));
    _online_count_label->setStyleSheet(
        QStringLiteral("font-size: 12px; font-weight: bold; color: #55FF55; padding: 2px 4px;"));
    _user_list_widget = new QListWidget(this);
    _user_list_widget->setObjectName(QStringLiteral("user_list"));
    _friend_list_widget = new QListWidget(this);
    _friend_list_widget->setObjectName(QStringLiteral("friend_list"));
    const QString list_style = QStringLiteral(
        "QListWidget { font-size: 11px; } QListWidget::item { padding: 2px 4px; }"
        " QListWidget::item:hover { background-color: #444466; }");
    _user_list_widget->setStyleSheet(list_style);
    _friend_list_widget->setStyleSheet(list_style);
    auto* note = new QLabel(QStringLiteral("Online battles are not available in this build."), this);
    note->setTextFormat(Qt::PlainText);
    note->setAlignment(Qt::AlignCenter);
    layout->addWidget(note, 1);
    _user_list_widget->hide();
    _friend_list_widget->hide();
    _online_count_label->hide();
}

void OnlineLobbyWidget::apply_theme(const Theme& theme) {
    _user_list_widget->setStyleSheet(list_style(theme.kind, theme.colors));
    _friend_list_widget->setStyleSheet(list_style(theme.kind, theme.colors));
    if (theme.kind == ThemeKind::DARK)
        _online_count_label->setStyleSheet(
            QStringLiteral("font-size: 12px; font-weight: bold; color: #55FF55; padding: 2px 4px;"));
    else if (theme.kind == ThemeKind::LIGHT)
        _online_count_label->setStyleSheet(
            QStringLiteral("font-size: 12px; font-weight: bold; color: #228B22; padding: 2px 4px;"));
}

OnlineTab::OnlineTab(DatabaseManager* db, QWidget* parent) : MainTab(parent), db_replay(db) {
    _network = new OnlineNetworkManager(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _sub_tabs = new QTabWidget(this);
    _lobby = new OnlineLobbyWidget(_sub_tabs);
    _replay_viewer = new BattleReplayViewer(_sub_tabs);
    connect(_replay_viewer, &BattleReplayViewer::export_completed, this, &OnlineTab::export_completed);
    _sub_tabs->addTab(_lobby, korvane::tr("online_tab_battle"));
    _sub_tabs->addTab(_replay_viewer, korvane::tr("online_tab_replays"));
    layout->addWidget(_sub_tabs);
}

void OnlineTab::disconnect_from_server() {
    if (_network->is_connected()) _network->disconnect_from_server();
}

void OnlineTab::apply_theme(const Theme& theme) { _lobby->apply_theme(theme); }

void OnlineTab::refresh_from_settings() {}

}  // namespace korvane
