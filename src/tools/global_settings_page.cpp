#include "tools/global_settings_page.h"

#include "core/constants.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "puzzle/scramble_generator.h"
#include "tools/settings_widgets.h"

#include <QButtonGroup>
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

#include <iterator>

namespace korvane {

namespace {


// Index of name in names, or -1.
template <std::size_t N>
int index_of(const char* const (&names)[N], const std::string& name) {
    for (std::size_t i = 0; i < N; ++i)
        if (name == names[i]) return static_cast<int>(i);
    return -1;
}

// One status line per outside scramble component, by its role, as the start-up probe
// found it.
QString scramble_status_text() {
    auto line = [](const char* name, bool available) {
        return fixed(name) + (available ? fixed(": ✅ Available") : fixed(": ❌ Not installed"));
    };
    return korvane::tr("scramble_lib_status") + QStringLiteral(":\n") +
           line("Korvane Scrambler", random_state_available) + QStringLiteral("\n") +
           line("Kociemba Two-Phase", two_phase_available);
}

}  // namespace

GlobalSettingsPage::GlobalSettingsPage(QWidget* parent) : SettingsPage(QStringLiteral("page_global"), parent) {
    QVBoxLayout* stack = this->stack();
    QButtonGroup* scramble_lib_group = nullptr;
    QButtonGroup* stats_calc_mode_group = nullptr;
    QSpinBox* spin_timer_stats_limit = nullptr;
    QButtonGroup* manual_digits_group = nullptr;
    QDoubleSpinBox* spin_algdb_anim_speed = nullptr;
    QPushButton* btn_algdb_orient_apply = nullptr;

    // 1. Theme.
    {
        QGroupBox* box = texts().bind(group_box(QString(), QStringLiteral("group_theme")), "settings_theme");
        auto* v = new QVBoxLayout(box);
        auto* theme_group = new QButtonGroup(this);
        _theme_group = theme_group;
        theme_group->setExclusive(true);
        // The coloured themes' names are bilingual and fixed; the first two follow the language.
        const LiveTexts::Text names[] = {LiveTexts::key_text("settings_dark_mode"),
                                         LiveTexts::key_text("settings_light_mode"),
                                         [] { return fixed("Ocean Blue / オーシャンブルー"); },
                                         [] { return fixed("Forest Green / フォレストグリーン"); },
                                         [] { return fixed("Midnight Purple / ミッドナイトパープル"); }};
        for (int id = 0; id < static_cast<int>(std::size(THEME_NAMES)); ++id) {
            QRadioButton* button = radio(QString(), QStringLiteral("radio_theme_%1").arg(fixed(THEME_NAMES[id])), theme_group, id);
            if (id < 2)
                texts().bind(button, names[id]);
            else
                button->setText(names[id]());
            v->addWidget(button);
        }
        select_stored_theme();
        stack->addWidget(box);
    }

    // 2. Scramble source.
    {
        QGroupBox* box =
            texts().bind(group_box(QString(), QStringLiteral("group_scramble_library")), "settings_scramble_library");
        auto* v = new QVBoxLayout(box);
        scramble_lib_group = new QButtonGroup(this);
        scramble_lib_group->setExclusive(true);
        const char* keys[] = {"scramble_lib_random_state", "scramble_lib_two_phase", "scramble_lib_random"};
        for (int id = 0; id < static_cast<int>(std::size(SCRAMBLE_LIBRARIES)); ++id)
            v->addWidget(texts().bind(
                radio(QString(), QStringLiteral("radio_scramble_%1").arg(fixed(SCRAMBLE_LIBRARIES[id])), scramble_lib_group, id),
                keys[id]));
        // Anything but the two other sources stands for the first, as the generator reads it.
        const int stored = index_of(SCRAMBLE_LIBRARIES, settings.scramble_library);
        scramble_lib_group->button(stored > 0 ? stored : 0)->setChecked(true);

        QLabel* lbl_scramble_lib_status = texts().bind(plain_label(QString()), scramble_status_text);
        lbl_scramble_lib_status->setObjectName(QStringLiteral("lbl_scramble_lib_status"));
        theme_label(lbl_scramble_lib_status, QStringLiteral("font-size: 11px; color: %1;"), "#aaa", "#555");
        v->addWidget(lbl_scramble_lib_status);
        QLabel* note = texts().bind(note_label(QString()), "scramble_lib_note");
        note->setObjectName(QStringLiteral("lbl_scramble_lib_note"));
        note->setWordWrap(true);
        v->addWidget(note);
        stack->addWidget(box);
    }

    // 3. Statistics mode.
    {
        QGroupBox* box =
            texts().bind(group_box(QString(), QStringLiteral("group_stats_calc_mode")), "settings_stats_calc_mode");
        auto* v = new QVBoxLayout(box);
        stats_calc_mode_group = new QButtonGroup(this);
        stats_calc_mode_group->setExclusive(true);
        QRadioButton* radio_stats_auto = texts().bind(
            radio(QString(), QStringLiteral("radio_stats_auto"), stats_calc_mode_group, 0), "stats_calc_mode_auto");
        QRadioButton* radio_stats_manual = texts().bind(
            radio(QString(), QStringLiteral("radio_stats_manual"), stats_calc_mode_group, 1), "stats_calc_mode_manual");
        v->addWidget(radio_stats_auto);
        v->addWidget(radio_stats_manual);
        (settings.stats_calc_mode == "auto" ? radio_stats_auto : radio_stats_manual)->setChecked(true);
        _radio_stats_auto = radio_stats_auto;
        v->addWidget(texts().bind(note_label(QString()), "settings_stats_calc_note"));
        stack->addWidget(box);
    }

    // 4. Quick-statistics limit of the timer tab.
    {
        QGroupBox* box = group_box(fixed("Timer Stats Limit / タイマー統計の最大表示件数"), QStringLiteral("group_timer_stats_limit"));
        auto* v = new QVBoxLayout(box);
        auto* row = new QHBoxLayout;
        row->addWidget(plain_label(fixed("最大件数:")));
        spin_timer_stats_limit = new QSpinBox;
        spin_timer_stats_limit->setObjectName(QStringLiteral("spin_timer_stats_limit"));
        spin_timer_stats_limit->setRange(0, 1'000'000);
        spin_timer_stats_limit->setSingleStep(100);
        spin_timer_stats_limit->setValue(settings.timer_stats_limit);
        spin_timer_stats_limit->setToolTip(fixed("0 = 無制限（全件表示）"));
        row->addWidget(spin_timer_stats_limit);
        row->addStretch();
        v->addLayout(row);
        QLabel* note = note_label(fixed("※ タイマー画面左の簡易統計で計算に使用する最新ソルブ件数です。0で全件表示。"));
        note->setWordWrap(true);
        v->addWidget(note);
        stack->addWidget(box);
    }

    // 5. Typed times.
    {
        QGroupBox* box = texts().bind(group_box(QString(), QStringLiteral("group_manual_input")), "settings_manual_input");
        auto* v = new QVBoxLayout(box);
        v->addWidget(texts().bind(plain_label(QString()), "settings_manual_digits"));
        manual_digits_group = new QButtonGroup(this);
        manual_digits_group->setExclusive(true);
        QRadioButton* radio_2digits =
            texts().bind(radio(QString(), QStringLiteral("radio_2digits"), manual_digits_group, 2), "settings_2digits");
        QRadioButton* radio_3digits =
            texts().bind(radio(QString(), QStringLiteral("radio_3digits"), manual_digits_group, 3), "settings_3digits");
        v->addWidget(radio_2digits);
        v->addWidget(radio_3digits);
        (settings.manual_input_decimal_digits == 3 ? radio_3digits : radio_2digits)->setChecked(true);
        _radio_3digits = radio_3digits;
        v->addWidget(texts().bind(note_label(QString()), "settings_manual_input_note"));
        stack->addWidget(box);
    }

    // 6. Graphic mode: a note only.
    {
        QGroupBox* box = texts().bind(group_box(QString(), QStringLiteral("group_graphic_mode")), "settings_graphic_mode");
        auto* v = new QVBoxLayout(box);
        v->addWidget(texts().bind(note_label(QString()), "settings_tree_note"));
        stack->addWidget(box);
    }

    // 7. Algorithm database, whether its tab is built or not: the values wait for it.
    {
        QGroupBox* box = group_box(fixed("Algorithm DB / アルゴリズムDB設定"), QStringLiteral("group_algdb"));
        auto* v = new QVBoxLayout(box);
        auto* grid = new QGridLayout;

        grid->addWidget(plain_label(fixed("再生速度 (秒/手):")), 0, 0);
        spin_algdb_anim_speed = new QDoubleSpinBox;
        spin_algdb_anim_speed->setObjectName(QStringLiteral("spin_algdb_anim_speed"));
        spin_algdb_anim_speed->setRange(0.05, 3.0);
        spin_algdb_anim_speed->setSingleStep(0.05);
        spin_algdb_anim_speed->setDecimals(2);
        spin_algdb_anim_speed->setToolTip(fixed("アルゴリズムDB内での手順再生間隔（秒）"));
        const auto& stored = settings.splitter_sizes;
        const bool has_speed =
            stored.is_object() && stored.contains(ALGDB_SPEED_KEY) && stored[ALGDB_SPEED_KEY].is_number();
        spin_algdb_anim_speed->setValue(has_speed ? stored[ALGDB_SPEED_KEY].get<double>() : ALGDB_DEFAULT_SPEED);
        grid->addWidget(spin_algdb_anim_speed, 0, 1);

        grid->addWidget(plain_label(fixed("向きオフセット:")), 1, 0);
        auto* edit_algdb_orientation = new QLineEdit;
        edit_algdb_orientation->setObjectName(QStringLiteral("edit_algdb_orientation"));
        edit_algdb_orientation->setPlaceholderText(fixed("例: x2 (黄色上)"));
        edit_algdb_orientation->setToolTip(fixed("アルゴリズムDBのキューブ表示の向きを変更する回転記号\n"
                                                 "例: x2 → 黄色が上、緑が手前\n"
                                                 "空欄: 白が上、緑が手前（デフォルト）"));
        const bool has_offset = stored.is_object() && stored.contains(ALGDB_ORIENTATION_KEY) &&
                                stored[ALGDB_ORIENTATION_KEY].is_string();
        edit_algdb_orientation->setText(
            has_offset ? QString::fromStdString(stored[ALGDB_ORIENTATION_KEY].get<std::string>()) : QString());
        grid->addWidget(edit_algdb_orientation, 1, 1);
        _edit_algdb_orientation = edit_algdb_orientation;
        btn_algdb_orient_apply = new QPushButton(fixed("適用"));
        btn_algdb_orient_apply->setObjectName(QStringLiteral("btn_algdb_orient_apply"));
        btn_algdb_orient_apply->setFocusPolicy(Qt::NoFocus);
        grid->addWidget(btn_algdb_orient_apply, 1, 2);
        v->addLayout(grid);

        QLabel* note = note_label(fixed("※ 向きオフセットはアルゴリズムDBのキューブ表示・サムネイルに反映されます\n"
                                         "例: x2 → 黄色上、x → 緑上、x' → 青上、空欄 → 白上(デフォルト)"),
                                   10);
        note->setWordWrap(true);
        v->addWidget(note);
        stack->addWidget(box);
    }
    stack->addStretch();

    // Every control shows its stored value by now, so building the page wrote nothing.
    // A radio group reacts only to the button that becomes checked: one click is one
    // save and one announcement, not one for each button that changes.
    connect(_theme_group, &QButtonGroup::idToggled, this, &GlobalSettingsPage::_on_theme_changed);
    connect(scramble_lib_group, &QButtonGroup::idToggled, this, &GlobalSettingsPage::_on_scramble_library_changed);
    connect(stats_calc_mode_group, &QButtonGroup::idToggled, this, &GlobalSettingsPage::_on_stats_calc_mode_changed);
    connect(spin_timer_stats_limit, &QSpinBox::valueChanged, this, &GlobalSettingsPage::_on_timer_stats_limit_changed);
    connect(manual_digits_group, &QButtonGroup::idToggled, this, &GlobalSettingsPage::_on_manual_digits_changed);
    connect(spin_algdb_anim_speed, &QDoubleSpinBox::valueChanged, this, &GlobalSettingsPage::_on_algdb_global_speed_changed);
    connect(btn_algdb_orient_apply, &QPushButton::clicked, this, &GlobalSettingsPage::_on_algdb_global_orient_apply);
}

void GlobalSettingsPage::_on_theme_changed(int id, bool checked) {
    if (!checked || id < 0 || id >= static_cast<int>(std::size(THEME_NAMES))) return;
    settings.theme_name = THEME_NAMES[id];
    settings.dark_mode = settings.theme_name != "light";
    save_and_announce();
}

void GlobalSettingsPage::_on_scramble_library_changed(int id, bool checked) {
    if (!checked || id < 0 || id >= static_cast<int>(std::size(SCRAMBLE_LIBRARIES))) return;
    settings.scramble_library = SCRAMBLE_LIBRARIES[id];
    // One atomic store in the generator: a scramble under way keeps the source it began
    // with, the next one takes the new source.
    ScrambleGenerator::set_library(settings.scramble_library);
    save_and_announce();
}

void GlobalSettingsPage::_on_stats_calc_mode_changed(int, bool checked) {
    if (!checked) return;
    settings.stats_calc_mode = _radio_stats_auto->isChecked() ? "auto" : "manual";
    save_and_announce();
}

void GlobalSettingsPage::_on_timer_stats_limit_changed(int value) {
    settings.timer_stats_limit = value;
    save_and_announce();
}

void GlobalSettingsPage::_on_manual_digits_changed(int, bool checked) {
    if (!checked) return;
    settings.manual_input_decimal_digits = _radio_3digits->isChecked() ? 3 : 2;
    save_and_announce();
}

void GlobalSettingsPage::_on_algdb_global_speed_changed(double seconds) {
    // The file always gives a map here; anything else in memory would make the key
    // assignment throw inside the slot.
    if (!settings.splitter_sizes.is_object()) settings.splitter_sizes = nlohmann::ordered_json::object();
    settings.splitter_sizes[ALGDB_SPEED_KEY] = seconds;
    save_and_announce();
}

void GlobalSettingsPage::_on_algdb_global_orient_apply() {
    if (!settings.splitter_sizes.is_object()) settings.splitter_sizes = nlohmann::ordered_json::object();
    settings.splitter_sizes[ALGDB_ORIENTATION_KEY] = _edit_algdb_orientation->text().trimmed().toStdString();
    save_and_announce();
}

void GlobalSettingsPage::select_stored_theme() {
    const int stored = index_of(THEME_NAMES, settings.theme_name);
    _theme_group->button(stored >= 0 ? stored : 0)->setChecked(true);
}

}  // namespace korvane
