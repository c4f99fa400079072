#include "tools/online_settings_page.h"

#include "core/online_constants.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "storage/database_manager.h"
#include "tools/matchmaking_stage_rules.h"
#include "tools/puzzle_settings_texts.h"
#include "tools/settings_widgets.h"
#include "widgets/prompts.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace korvane {

namespace {

// A field's caption: the key's text and a colon.
LiveTexts::Text label_text(const char* key) {
    return [key] { return korvane::tr(key) + QStringLiteral(":"); };
}

QLineEdit* line_edit(const QString& object_name, const std::string& value, int max_length = 0) {
    auto* edit = new QLineEdit;
    edit->setObjectName(object_name);
    edit->setFixedWidth(200);
    if (max_length > 0) edit->setMaxLength(max_length);
    edit->setText(qs(value));
    return edit;
}

QLineEdit* password_edit(const QString& object_name, const std::string& value) {
    QLineEdit* edit = line_edit(object_name, value);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QCheckBox* check_box(const QString& text, const QString& object_name, bool checked) {
    auto* box = new QCheckBox(text);
    box->setObjectName(object_name);
    box->setChecked(checked);
    return box;
}

QPushButton* push_button(const QString& text, const QString& object_name, int width) {
    auto* button = new QPushButton(text);
    button->setObjectName(object_name);
    button->setFixedWidth(width);
    return button;
}

// A pair of exclusive radios in a row after its caption (none for a null key): ids 0 and 1,
// their texts those of the keys. Neither is checked yet.
QButtonGroup* radio_pair(QObject* owner, LiveTexts& texts, QVBoxLayout* into, const char* label_key,
                         QRadioButton** first, const char* first_key, const QString& first_name,
                         QRadioButton** second, const char* second_key, const QString& second_name) {
    auto* group = new QButtonGroup(owner);
    group->setExclusive(true);
    *first = texts.bind(radio(QString(), first_name, group, 0), first_key);
    *second = texts.bind(radio(QString(), second_name, group, 1), second_key);
    auto* row = new QHBoxLayout;
    if (label_key) row->addWidget(texts.bind(plain_label(QString()), label_text(label_key)));
    row->addWidget(*first);
    row->addWidget(*second);
    row->addStretch();
    into->addLayout(row);
    return group;
}

// "mine" only for that exact text; anything else is their own colours.
bool shows_mine(const std::string& stored) { return stored == "mine"; }

}  // namespace

OnlineSettingsPage::OnlineSettingsPage(DatabaseManager* db_replay, QWidget* parent)
    : SettingsPage(QStringLiteral("page_online"), parent), _db_replay(db_replay) {
    QVBoxLayout* stack = this->stack();
    stack->addWidget(_online_connection_group());
    stack->addWidget(_online_display_group());
    stack->addWidget(_online_replay_group());
    stack->addWidget(_online_chat_group());
    stack->addWidget(_online_matchmaking_group());
    stack->addStretch();

    // Every control shows its stored value by now: building wrote nothing.
    for (QLineEdit* edit : {_edit_online_host, _edit_online_player_name, _edit_online_user_id, _edit_online_password,
                            _edit_online_server_password})
        connect(edit, &QLineEdit::editingFinished, this, &OnlineSettingsPage::_on_online_settings_changed);
    connect(_spin_online_port, &QSpinBox::valueChanged, this, &OnlineSettingsPage::_on_online_settings_changed);
    connect(_spin_chat_font_size, &QSpinBox::valueChanged, this, &OnlineSettingsPage::_on_online_settings_changed);
    connect(_chk_online_stealth, &QCheckBox::toggled, this, &OnlineSettingsPage::_on_online_settings_changed);
    connect(_chk_online_show_keyboard, &QCheckBox::toggled, this, &OnlineSettingsPage::_on_online_settings_changed);
    // A radio pair reacts to the button that becomes checked: one change, one call.
    for (QButtonGroup* group : {_opponent_colors_group, _spectator_colors_group, _replay_save_group})
        connect(group, &QButtonGroup::idToggled, this, [this](int, bool checked) {
            if (checked) _on_online_settings_changed();
        });
    connect(_btn_online_reset_connection, &QPushButton::clicked, this,
            &OnlineSettingsPage::_on_reset_online_connection_defaults);

    connect(_mm_mode_group, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked) _on_mm_mode_changed();
    });
    connect(_chk_mm_require_mutual, &QCheckBox::toggled, this, &OnlineSettingsPage::_on_mm_require_mutual_changed);
    connect(_btn_mm_preset_default, &QPushButton::clicked, this, [this] { _apply_mm_preset("default"); });
    connect(_btn_mm_preset_strict, &QPushButton::clicked, this, [this] { _apply_mm_preset("strict"); });
    connect(_btn_mm_preset_relaxed, &QPushButton::clicked, this, [this] { _apply_mm_preset("relaxed"); });
    connect(_btn_mm_add_stage, &QPushButton::clicked, this, &OnlineSettingsPage::_add_mm_stage_row);
    connect(_btn_mm_remove_stage, &QPushButton::clicked, this, &OnlineSettingsPage::_remove_mm_stage_row);

    _rebuild_mm_stage_rows();
    _update_mm_ui_enabled();
    _update_mm_ref_time_label();
    _update_mm_preview();
}

QWidget* OnlineSettingsPage::_online_connection_group() {
    QGroupBox* box = texts().bind(group_box(QString(), QStringLiteral("group_online_connection")), "online_settings_connection");
    auto* grid = new QGridLayout(box);
    _edit_online_host = line_edit(QStringLiteral("edit_online_host"), settings.online_server_host);
    _spin_online_port = new QSpinBox;
    _spin_online_port->setObjectName(QStringLiteral("spin_online_port"));
    _spin_online_port->setRange(1024, 65535);
    _spin_online_port->setValue(settings.online_server_port);
    _edit_online_player_name = line_edit(QStringLiteral("edit_online_player_name"), settings.online_player_name, 20);
    _edit_online_user_id = line_edit(QStringLiteral("edit_online_user_id"), settings.online_user_id, 20);
    settings.read_passwords();
    _edit_online_password = password_edit(QStringLiteral("edit_online_password"), settings.online_password);
    _edit_online_server_password =
        password_edit(QStringLiteral("edit_online_server_password"), settings.online_server_password);
    _edit_online_server_password->setPlaceholderText(QStringLiteral("(optional)"));

    grid->addWidget(texts().bind(plain_label(QString()), label_text("online_server_host")), 0, 0);
    grid->addWidget(_edit_online_host, 0, 1);
    grid->addWidget(texts().bind(plain_label(QString()), label_text("online_server_port")), 1, 0);
    grid->addWidget(_spin_online_port, 1, 1);
    grid->addWidget(texts().bind(plain_label(QString()), label_text("online_player_name")), 2, 0);
    grid->addWidget(_edit_online_player_name, 2, 1);
    grid->addWidget(texts().bind(plain_label(QString()), label_text("online_user_id")), 3, 0);
    grid->addWidget(_edit_online_user_id, 3, 1);
    grid->addWidget(texts().bind(plain_label(QString()), label_text("online_password")), 4, 0);
    grid->addWidget(_edit_online_password, 4, 1);
    grid->addWidget(plain_label(QStringLiteral("Server Password:")), 5, 0);
    grid->addWidget(_edit_online_server_password, 5, 1);
    QLabel* note = note_label(fixed("※ サーバー側で --server-password-file を設定した場合のみ必要です"), 10);
    note->setObjectName(QStringLiteral("lbl_online_server_password_note"));
    grid->addWidget(note, 6, 0, 1, 2);
    _chk_online_stealth =
        texts().bind(check_box(QString(), QStringLiteral("chk_online_stealth"), settings.online_stealth_mode), "online_stealth_mode");
    grid->addWidget(_chk_online_stealth, 7, 0, 1, 2);
    _btn_online_reset_connection = texts().bind(push_button(QString(), QStringLiteral("btn_online_reset_connection"), 150), "online_settings_default_connection");
    grid->addWidget(_btn_online_reset_connection, 8, 0, 1, 2, Qt::AlignLeft);
    grid->setColumnStretch(2, 1);
    return box;
}

QWidget* OnlineSettingsPage::_online_display_group() {
    QGroupBox* box = texts().bind(group_box(QString(), QStringLiteral("group_online_display")), "online_settings_display");
    auto* v = new QVBoxLayout(box);
    auto description = [this](const char* key) {
        QLabel* label = texts().bind(plain_label(QString()), key);
        label->setStyleSheet(QStringLiteral("font-size: 10px; color: #888;"));
        label->setWordWrap(true);
        return label;
    };

    v->addWidget(texts().bind(plain_label(QString()), label_text("online_opponent_colors")));
    v->addWidget(description("online_opponent_colors_desc"));
    _opponent_colors_group = radio_pair(this, texts(), v, nullptr, &_radio_opponent_theirs, "online_opponent_colors_theirs",
                                        QStringLiteral("radio_opponent_theirs"), &_radio_opponent_mine,
                                        "online_opponent_colors_mine", QStringLiteral("radio_opponent_mine"));
    (shows_mine(settings.online_opponent_colors) ? _radio_opponent_mine : _radio_opponent_theirs)->setChecked(true);

    v->addWidget(texts().bind(plain_label(QString()), label_text("online_spectator_colors")));
    v->addWidget(description("online_spectator_colors_desc"));
    _spectator_colors_group =
        radio_pair(this, texts(), v, nullptr, &_radio_spectator_theirs, "online_spectator_colors_theirs",
                   QStringLiteral("radio_spectator_theirs"), &_radio_spectator_mine, "online_spectator_colors_mine",
                   QStringLiteral("radio_spectator_mine"));
    (shows_mine(settings.online_spectator_colors) ? _radio_spectator_mine : _radio_spectator_theirs)->setChecked(true);

    _chk_online_show_keyboard = texts().bind(
        check_box(QString(), QStringLiteral("chk_online_show_keyboard"), settings.online_show_keyboard),
        "online_show_keyboard");
    v->addWidget(_chk_online_show_keyboard);
    return box;
}

QWidget* OnlineSettingsPage::_online_replay_group() {
    QGroupBox* box = texts().bind(group_box(QString(), QStringLiteral("group_online_replay")), "online_settings_replay");
    auto* v = new QVBoxLayout(box);
    _replay_save_group = radio_pair(this, texts(), v, "online_replay_save_mode", &_radio_replay_auto,
                                    "online_replay_auto_save", QStringLiteral("radio_replay_auto"), &_radio_replay_manual,
                                    "online_replay_manual_save", QStringLiteral("radio_replay_manual"));
    (settings.online_replay_auto_save ? _radio_replay_auto : _radio_replay_manual)->setChecked(true);
    QLabel* note = note_label(fixed("※ 自動保存: 対戦終了時にリプレイを自動的にDBに保存します\n"
                                     "※ 手動保存: 対戦終了時に保存するか確認ダイアログを表示します\n"
                                     "※ 観戦者も対戦リプレイを保存できます\n"
                                     "※ Auto: Saves replay to DB automatically after each battle\n"
                                     "※ Manual: Shows a confirmation dialog after each battle\n"
                                     "※ Spectators can also save battle replays"),
                               11);
    note->setObjectName(QStringLiteral("lbl_online_replay_note"));
    v->addWidget(note);
    return box;
}

QWidget* OnlineSettingsPage::_online_chat_group() {
    QGroupBox* box = texts().bind(group_box(QString(), QStringLiteral("group_online_chat")), "settings_chat");
    auto* row = new QHBoxLayout(box);
    row->addWidget(texts().bind(plain_label(QString()), "settings_font_size"));
    _spin_chat_font_size = new QSpinBox;
    _spin_chat_font_size->setObjectName(QStringLiteral("spin_chat_font_size"));
    _spin_chat_font_size->setRange(8, 24);
    _spin_chat_font_size->setSuffix(QStringLiteral("px"));
    _spin_chat_font_size->setValue(settings.online_chat_font_size);
    row->addWidget(_spin_chat_font_size);
    row->addStretch();
    return box;
}

QWidget* OnlineSettingsPage::_online_matchmaking_group() {
    QGroupBox* box = texts().bind(group_box(QString(), QStringLiteral("group_online_matchmaking")), "online_matchmaking_settings");
    auto* v = new QVBoxLayout(box);

    _lbl_mm_ref_time = plain_label(QString());
    _lbl_mm_ref_time->setObjectName(QStringLiteral("lbl_mm_ref_time"));
    _lbl_mm_ref_time->setStyleSheet(QStringLiteral("font-size: 11px; color: #888;"));
    v->addWidget(_lbl_mm_ref_time);

    _mm_mode_group = radio_pair(this, texts(), v, "online_matchmaking_mode", &_radio_mm_default,
                                "online_matchmaking_mode_default", QStringLiteral("radio_mm_default"), &_radio_mm_custom,
                                "online_matchmaking_mode_custom", QStringLiteral("radio_mm_custom"));
    (settings.matchmaking_mode == "custom" ? _radio_mm_custom : _radio_mm_default)->setChecked(true);

    auto* presets = new QHBoxLayout;
    presets->addWidget(texts().bind(plain_label(QString()), label_text("online_matchmaking_preset")));
    _btn_mm_preset_default =
        texts().bind(push_button(QString(), QStringLiteral("btn_mm_preset_default"), 120), "online_matchmaking_preset_default");
    _btn_mm_preset_strict =
        texts().bind(push_button(QString(), QStringLiteral("btn_mm_preset_strict"), 140), "online_matchmaking_preset_strict");
    _btn_mm_preset_relaxed =
        texts().bind(push_button(QString(), QStringLiteral("btn_mm_preset_relaxed"), 160), "online_matchmaking_preset_relaxed");
    presets->addWidget(_btn_mm_preset_default);
    presets->addWidget(_btn_mm_preset_strict);
    presets->addWidget(_btn_mm_preset_relaxed);
    presets->addStretch();
    v->addLayout(presets);

    // An empty stand-in: building the rows replaces it, as every rebuild does.
    _mm_stage_container = new QWidget;
    v->addWidget(_mm_stage_container);

    auto* buttons = new QHBoxLayout;
    _btn_mm_add_stage = texts().bind(push_button(QString(), QStringLiteral("btn_mm_add_stage"), 80), "online_matchmaking_add_stage");
    _btn_mm_remove_stage =
        texts().bind(push_button(QString(), QStringLiteral("btn_mm_remove_stage"), 80), "online_matchmaking_remove_stage");
    buttons->addWidget(_btn_mm_add_stage);
    buttons->addWidget(_btn_mm_remove_stage);
    buttons->addStretch();
    v->addLayout(buttons);

    _lbl_mm_preview = plain_label(QString());
    _lbl_mm_preview->setObjectName(QStringLiteral("lbl_mm_preview"));
    _lbl_mm_preview->setWordWrap(true);
    _lbl_mm_preview->setStyleSheet(QStringLiteral("font-size: 11px; color: #AAA; margin-top: 4px;"));
    v->addWidget(_lbl_mm_preview);

    _chk_mm_require_mutual = texts().bind(check_box(QString(), QStringLiteral("chk_mm_require_mutual"), settings.matchmaking_require_mutual), "online_matchmaking_require_mutual");
    v->addWidget(_chk_mm_require_mutual);
    return box;
}

// ---- connection, display, replay and chat

void OnlineSettingsPage::_on_online_settings_changed() {
    settings.online_server_host = _edit_online_host->text().trimmed().toStdString();
    settings.online_server_port = _spin_online_port->value();
    settings.online_player_name = _edit_online_player_name->text().trimmed().toStdString();
    settings.online_user_id = _edit_online_user_id->text().trimmed().toStdString();
    // As typed: a password may begin or end with a blank. The settings object puts the
    // two passwords into the credential store (only when they changed), never into the file.
    settings.online_password = _edit_online_password->text().toStdString();
    settings.online_server_password = _edit_online_server_password->text().toStdString();
    settings.online_stealth_mode = _chk_online_stealth->isChecked();
    settings.online_opponent_colors = _radio_opponent_mine->isChecked() ? "mine" : "theirs";
    settings.online_spectator_colors = _radio_spectator_mine->isChecked() ? "mine" : "theirs";
    settings.online_show_keyboard = _chk_online_show_keyboard->isChecked();
    settings.online_replay_auto_save = _radio_replay_auto->isChecked();
    settings.online_chat_font_size = _spin_chat_font_size->value();
    save_and_announce();
}

void OnlineSettingsPage::_on_reset_online_connection_defaults() {
    const QString text = fixed("接続設定をデフォルトに戻しますか？\nReset connection settings to default?");
    if (prompts().question(this, puzzle_settings::CONFIRM_TITLE, text) != QMessageBox::Yes) return;
    _edit_online_host->setText(QString::fromUtf8(ONLINE_DEFAULT_HOST));
    // A port that really changes runs the shared handler first, which also takes the host.
    _spin_online_port->setValue(ONLINE_DEFAULT_PORT);
    settings.online_server_host = ONLINE_DEFAULT_HOST;
    settings.online_server_port = ONLINE_DEFAULT_PORT;
    save_and_announce();
}

void OnlineSettingsPage::refresh_fields() {
    // The texts first, without signals: a handler run by a control below writes every
    // field from the page, and must not find a text that is not yet refreshed.
    _edit_online_host->setText(qs(settings.online_server_host));
    _edit_online_player_name->setText(qs(settings.online_player_name));
    _edit_online_user_id->setText(qs(settings.online_user_id));
    settings.read_passwords();
    _edit_online_password->setText(qs(settings.online_password));
    _edit_online_server_password->setText(qs(settings.online_server_password));

    // Then the controls that signal: all set at once, and the shared handler runs once
    // when any of them changed, as it would after that change by the user.
    const auto set_quietly = [](QAbstractButton* button, bool checked) {
        if (button->isChecked() == checked) return false;
        const QSignalBlocker blocker(button);
        button->setChecked(checked);
        return true;
    };
    bool changed = false;
    {
        const int shown = _spin_online_port->value();
        const QSignalBlocker port_blocker(_spin_online_port);
        _spin_online_port->setValue(settings.online_server_port);
        changed = _spin_online_port->value() != shown;
    }
    const QSignalBlocker groups[] = {QSignalBlocker(_opponent_colors_group), QSignalBlocker(_spectator_colors_group),
                                     QSignalBlocker(_replay_save_group)};
    changed |= set_quietly(_chk_online_stealth, settings.online_stealth_mode);
    changed |= set_quietly(shows_mine(settings.online_opponent_colors) ? _radio_opponent_mine : _radio_opponent_theirs, true);
    changed |= set_quietly(shows_mine(settings.online_spectator_colors) ? _radio_spectator_mine : _radio_spectator_theirs,
                           true);
    changed |= set_quietly(_chk_online_show_keyboard, settings.online_show_keyboard);
    changed |= set_quietly(settings.online_replay_auto_save ? _radio_replay_auto : _radio_replay_manual, true);
    if (changed) _on_online_settings_changed();
}

// ---- random-match schedule

void OnlineSettingsPage::_rebuild_mm_stage_rows() {
    auto* fresh = new QWidget;
    fresh->setObjectName(QStringLiteral("mm_stage_container"));
    auto* rows = new QVBoxLayout(fresh);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    std::vector<MmStageRowWidgets> widgets;
    for (const MatchmakingStage& stage : settings.matchmaking_stages)
        widgets.push_back(_create_mm_stage_row_widgets(rows, stage, mm_is_final(stage)));
    fresh->setEnabled(settings.matchmaking_mode == "custom");

    // Only Add, Remove and the presets rebuild, and none of them sits in the container,
    // so no signal of an old row is under way while it is deleted.
    QWidget* old = _mm_stage_container;
    auto* box = qobject_cast<QBoxLayout*>(old->parentWidget()->layout());
    box->insertWidget(box->indexOf(old), fresh);
    _mm_stage_rows = std::move(widgets);
    _mm_stage_container = fresh;
    delete old;
}

OnlineSettingsPage::MmStageRowWidgets OnlineSettingsPage::_create_mm_stage_row_widgets(QVBoxLayout* parent_layout,
                                                                         const MatchmakingStage& stage, bool is_final) {
    const MmStageRowValues values = mm_row_values(stage);
    const int index = parent_layout->count();
    const auto name = [index](const char* part) { return QStringLiteral("mm_%1_%2").arg(fixed(part)).arg(index); };
    MmStageRowWidgets row;
    row.final_row = is_final;
    auto* h = new QHBoxLayout;

    const LiveTexts::Text caption = label_text(is_final ? "online_matchmaking_stage_final" : "online_matchmaking_stage_until");
    QLabel* head = texts().bind(plain_label(QString()), [caption] { return QStringLiteral("  ") + caption(); });
    head->setFixedWidth(120);
    h->addWidget(head);
    if (is_final) {
        // A blank as wide as the until box, so the columns line up with the rows above.
        auto* blank = new QWidget;
        blank->setFixedWidth(80);
        h->addWidget(blank);
    } else {
        row.until = new QSpinBox;
        row.until->setObjectName(name("until"));
        row.until->setRange(MM_UNTIL_MIN, MM_UNTIL_MAX);
        row.until->setSuffix(QStringLiteral("s"));
        row.until->setFixedWidth(80);
        row.until->setValue(values.until_sec);
        h->addWidget(row.until);
    }

    h->addWidget(plain_label(fixed("±")));
    row.tolerance = new QSpinBox;
    row.tolerance->setObjectName(name("tolerance"));
    row.tolerance->setRange(MM_TOLERANCE_MIN, MM_TOLERANCE_MAX);
    row.tolerance->setSuffix(QStringLiteral("%"));
    row.tolerance->setFixedWidth(70);
    row.tolerance->setValue(values.tolerance_pct);
    h->addWidget(row.tolerance);
    row.all = check_box(QStringLiteral("ALL"), name("all"), values.all);
    h->addWidget(row.all);
    h->addWidget(plain_label(QStringLiteral("  |  ")));
    row.manual = check_box(QStringLiteral("Manual:"), name("manual"), values.manual);
    h->addWidget(row.manual);
    const auto window_box = [&](const char* part, double value) {
        auto* spin = new QDoubleSpinBox;
        spin->setObjectName(name(part));
        spin->setRange(MM_MANUAL_MIN, MM_MANUAL_MAX);
        spin->setDecimals(1);
        spin->setSuffix(QStringLiteral("s"));
        spin->setFixedWidth(80);
        spin->setValue(value);
        return spin;
    };
    row.manual_min = window_box("min", values.manual_min);
    h->addWidget(row.manual_min);
    h->addWidget(plain_label(QStringLiteral("~")));
    row.manual_max = window_box("max", values.manual_max);
    h->addWidget(row.manual_max);
    h->addStretch();
    parent_layout->addLayout(h);

    row.tolerance->setEnabled(!values.all && !values.manual);
    row.manual_min->setEnabled(values.manual);
    row.manual_max->setEnabled(values.manual);

    if (row.until) connect(row.until, &QSpinBox::valueChanged, this, &OnlineSettingsPage::_on_mm_stages_changed);
    connect(row.tolerance, &QSpinBox::valueChanged, this, &OnlineSettingsPage::_on_mm_stages_changed);
    connect(row.manual_min, &QDoubleSpinBox::valueChanged, this, &OnlineSettingsPage::_on_mm_stages_changed);
    connect(row.manual_max, &QDoubleSpinBox::valueChanged, this, &OnlineSettingsPage::_on_mm_stages_changed);
    connect(row.all, &QCheckBox::toggled, this, [this, row](bool checked) { _on_mm_all_toggled(row, checked); });
    connect(row.manual, &QCheckBox::toggled, this, [this, row](bool checked) { _on_mm_manual_toggled(row, checked); });
    return row;
}

std::vector<MatchmakingStage> OnlineSettingsPage::_collect_mm_stages() const {
    std::vector<MatchmakingStage> stages;
    stages.reserve(_mm_stage_rows.size());
    for (const MmStageRowWidgets& row : _mm_stage_rows) {
        MmStageRowValues values;
        values.until_sec = row.until ? row.until->value() : -1;
        values.tolerance_pct = row.tolerance->value();
        values.all = row.all->isChecked();
        values.manual = row.manual->isChecked();
        values.manual_min = row.manual_min->value();
        values.manual_max = row.manual_max->value();
        stages.push_back(mm_stage_from_row(values, row.final_row));
    }
    return stages;
}

void OnlineSettingsPage::_on_mm_stages_changed() {
    settings.matchmaking_stages = _collect_mm_stages();
    settings.save_settings();
    _update_mm_preview();
}

// "ALL" and "Manual:" exclude each other. Unchecking the other box runs its own handler
// (and a collect) first; "ALL" decides while both are checked, so what is stored at the
// end matches the boxes.
void OnlineSettingsPage::_on_mm_all_toggled(const MmStageRowWidgets& row, bool checked) {
    if (checked) row.manual->setChecked(false);
    row.tolerance->setEnabled(!row.all->isChecked() && !row.manual->isChecked());
    _on_mm_stages_changed();
}

void OnlineSettingsPage::_on_mm_manual_toggled(const MmStageRowWidgets& row, bool checked) {
    if (checked) row.all->setChecked(false);
    row.manual_min->setEnabled(checked);
    row.manual_max->setEnabled(checked);
    row.tolerance->setEnabled(!row.all->isChecked() && !row.manual->isChecked());
    _on_mm_stages_changed();
}

void OnlineSettingsPage::_add_mm_stage_row() {
    std::optional<std::vector<MatchmakingStage>> stages =
        mm_stages_after_add(_collect_mm_stages(), static_cast<int>(_mm_stage_rows.size()));
    if (!stages) return;
    settings.matchmaking_stages = std::move(*stages);
    _rebuild_mm_stage_rows();
    // Collects again from the new rows, so an until value past the box's top is stored
    // as the box shows it.
    _on_mm_stages_changed();
}

void OnlineSettingsPage::_remove_mm_stage_row() {
    std::optional<std::vector<MatchmakingStage>> stages = mm_stages_after_remove(_collect_mm_stages());
    if (!stages) return;
    settings.matchmaking_stages = std::move(*stages);
    _rebuild_mm_stage_rows();
    _on_mm_stages_changed();
}

void OnlineSettingsPage::_apply_mm_preset(const std::string& preset_name) {
    std::optional<std::vector<MatchmakingStage>> stages = mm_preset_stages(preset_name);
    if (!stages) return;
    settings.matchmaking_stages = std::move(*stages);
    _rebuild_mm_stage_rows();
    settings.save_settings();
    _update_mm_preview();
}

void OnlineSettingsPage::_on_mm_mode_changed() {
    settings.matchmaking_mode = _radio_mm_custom->isChecked() ? "custom" : "default";
    _update_mm_ui_enabled();
    settings.save_settings();
    _update_mm_preview();
}

void OnlineSettingsPage::_on_mm_require_mutual_changed(bool checked) {
    settings.matchmaking_require_mutual = checked;
    settings.save_settings();
}

void OnlineSettingsPage::_update_mm_ui_enabled() {
    // The default mode keeps the stored list; the rows only wait, greyed.
    const bool custom = settings.matchmaking_mode == "custom";
    for (QWidget* w : std::initializer_list<QWidget*>{_mm_stage_container, _btn_mm_add_stage, _btn_mm_remove_stage,
                                                      _btn_mm_preset_default, _btn_mm_preset_strict,
                                                      _btn_mm_preset_relaxed})
        w->setEnabled(custom);
}

std::optional<double> OnlineSettingsPage::_graphic_average_ms(int cube_size) const {
    if (!_db_replay) return std::nullopt;
    return _db_replay->read_graphic_average_time(cube_size);
}

void OnlineSettingsPage::_update_mm_ref_time_label() {
    _lbl_mm_ref_time->setText(mm_ref_time_text([this](int cube_size) { return _graphic_average_ms(cube_size); }));
}

void OnlineSettingsPage::_update_mm_preview() {
    const bool custom = settings.matchmaking_mode == "custom";
    const double reference_ms = custom ? _graphic_average_ms(3).value_or(0.0) : 0.0;
    _lbl_mm_preview->setText(mm_preview_text(custom, settings.matchmaking_stages, reference_ms));
}

}  // namespace korvane
