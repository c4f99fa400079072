#include "online/battle_chat_panel.h"

#include "core/constants.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "online/admin_command_watch.h"
#include "online/admin_login_dialog.h"
#include "online/chat_line.h"
#include "protocol/online_codes.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace korvane {

namespace {

const QString NOTICE_GREY = QStringLiteral("#AAAAAA");
const QString NOTICE_RED = QStringLiteral("#FF5555");

// format_chat_html shows names and lines through the server-text rule itself.
QString chat_qtext(const std::string& text) { return QString::fromStdString(text); }

QString room_channel() {
    return QString::fromLatin1(ChatChannel::ROOM.data(), static_cast<qsizetype>(ChatChannel::ROOM.size()));
}

}  // namespace

BattleChatPanel::BattleChatPanel(OnlineNetworkManager* network, QWidget* parent)
    : QGroupBox(korvane::tr("online_chat") + QStringLiteral(" / ") + korvane::tr("online_players"), parent),
      _network(network),
      _settings(SettingsManager::instance()) {
    setObjectName(QStringLiteral("battle_chat_box"));
    setStyleSheet(QStringLiteral("QGroupBox { border: 1px solid #666; margin-top: 12px; }"
                                 "QGroupBox::title { subcontrol-origin: margin; left: 6px; }"));
    auto* row = new QHBoxLayout(this);

    auto* left = new QVBoxLayout();
    _chat_display = new QTextBrowser(this);
    _chat_display->setObjectName(QStringLiteral("battle_chat_display"));
    _chat_display->setStyleSheet(QStringLiteral("font-size: 11px;"));
    _chat_display->setOpenLinks(false);
    // As in the lobby: a talkative room cannot grow the view without bound.
    _chat_display->document()->setMaximumBlockCount(CHAT_BUFFER_MAX_LINES);
    left->addWidget(_chat_display, 1);
    auto* input_row = new QHBoxLayout();
    _txt_chat_input = new QLineEdit(this);
    _txt_chat_input->setObjectName(QStringLiteral("battle_chat_input"));
    _txt_chat_input->setPlaceholderText(korvane::tr("online_chat_placeholder"));
    _btn_chat_send = new QPushButton(korvane::tr("online_chat_send"), this);
    _btn_chat_send->setObjectName(QStringLiteral("btn_battle_chat_send"));
    _btn_chat_send->setFixedWidth(50);
    input_row->addWidget(_txt_chat_input, 1);
    input_row->addWidget(_btn_chat_send);
    left->addLayout(input_row);
    row->addLayout(left, 2);

    _players_display = new QTextBrowser(this);
    _players_display->setObjectName(QStringLiteral("battle_players_display"));
    _players_display->setStyleSheet(QStringLiteral("font-size: 11px;"));
    _players_display->setOpenLinks(false);
    row->addWidget(_players_display, 1);

    connect(_txt_chat_input, &QLineEdit::returnPressed, this, &BattleChatPanel::_on_room_chat_send);
    connect(_btn_chat_send, &QPushButton::clicked, this, &BattleChatPanel::_on_room_chat_send);
    connect(_network, &OnlineNetworkManager::chat_received, this, &BattleChatPanel::_on_room_chat_received);
    // What the server refuses (a chat line, a seat during a battle, a wrong administrator
    // password) is said where the user is, not only in the hidden lobby.
    connect(_network, &OnlineNetworkManager::error_received, this, &BattleChatPanel::show_warning);
    _admin_commands = new AdminCommandWatch(_network, this);
    connect(_admin_commands, &AdminCommandWatch::confirmed, this, [this](const QString& text) {
        _chat_display->append(chat_notice_html(QString::fromUtf8("✅ ") + text, NOTICE_GREY, _chat_font_size()));
    });
}

void BattleChatPanel::enter_room(const std::string& my_name) {
    _my_name = my_name;
    _chat_display->clear();
    _unread_chat_count = 0;
}

void BattleChatPanel::show_players(const QString& html) { _players_display->setHtml(html); }

int BattleChatPanel::_chat_font_size() const { return _settings.online_chat_font_size; }

void BattleChatPanel::_on_room_chat_send() {
    const QString text = _txt_chat_input->text().trimmed();
    if (text.isEmpty()) return;
    const AdminLoginChat admin_chat{
        this, _txt_chat_input, [this](const QString& line) { return _network->send_typed_chat(room_channel(), line); },
        [this](const QString& notice) {
            _chat_display->append(chat_notice_html(notice, NOTICE_GREY, _chat_font_size()));
        },
        [this](const QString& why) { show_warning(why); }};
    if (take_admin_login_command(text, admin_chat)) return;
    // A line shows as sent only once it went out; refused text stays in the field.
    if (const auto refusal = chat_send_refusal(text, _network->is_connected())) return show_warning(*refusal);
    if (const auto unsent = chat_unsent_text(_network->send_typed_chat(room_channel(), text)))
        return show_warning(*unsent);
    _admin_commands->sent(text);
    _chat_display->append(format_chat_html(chat_time_text(QDateTime::currentMSecsSinceEpoch()), chat_qtext(_my_name),
                                           text, true, _chat_font_size()));
    _txt_chat_input->clear();
}

void BattleChatPanel::show_warning(const QString& text) {
    _chat_display->append(chat_notice_html(QString::fromUtf8("⚠ ") + text, NOTICE_RED, _chat_font_size()));
}

void BattleChatPanel::_on_room_chat_received(const OnlinePayload& payload) {
    const ChatMessage message = ChatMessage::from_payload(payload);
    if (message.channel != ChatChannel::ROOM) return;
    if (QString::fromStdString(message.player_name) == _network->player_name()) return;  // shown when sent
    _chat_display->append(format_chat_html(chat_time_text(message.timestamp), chat_qtext(message.player_name),
                                           chat_qtext(message.message), false, _chat_font_size()));
    if (_settings.online_hide_chat) Q_EMIT unread_changed(++_unread_chat_count);
}

}  // namespace korvane
