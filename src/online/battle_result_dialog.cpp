/*
 * Builds the window that shows a finished battle: a title, one card per result in the order given,
 * and a centred row with OK. The constructor lays everything out once, taking places, colours and
 * texts from the functions of battle_result_rules, so only sizes and layout are decided here. The
 * results are neither sorted nor ranked on the way. The one later change is offer_replay_save,
 * which puts a second button into the row kept in _button_row.
 */
#include "online/battle_result_dialog.h"

#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "online/battle_result_rules.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

// Sizes in pixels: the first three shape the card, the other five are font sizes. Both constants
// below fill the fields by position, so their order counts: the last value draws the own time at
// 28px and another player's at 16px.
struct CardSizes {
    int min_height;
    int border;
    int left_width;
    int medal;
    int place;
    int name;
    int status;
    int time;
};
constexpr CardSizes OWN_CARD{90, 3, 65, 44, 22, 20, 14, 28};
constexpr CardSizes OTHER_CARD{50, 1, 50, 22, 14, 13, 10, 16};

const QString DNF_TIME_COLOR = QStringLiteral("#FF5555");

QString label_style(int size_px, const QString& color, bool bold = true) {
    QString style = QStringLiteral("font-size: %1px; color: %2; background: transparent; border: none;")
                        .arg(size_px)
                        .arg(color);
    if (bold) style += QStringLiteral(" font-weight: bold;");
    return style;
}

QLabel* make_label(const QString& text, const QString& object_name, const QString& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(object_name);
    // QLabel otherwise guesses from the text whether it is rich text, and a player's name with
    // tags in it would be drawn as markup.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}

}  // namespace

QString BattleResultDialog::_ordinal(int n) { return ordinal_text(n); }

BattleResultDialog::BattleResultDialog(const std::vector<BattleResult>& results, const std::string& my_name,
                                       QWidget* parent, const std::map<std::string, int>* hidden_numbers)
    : QDialog(parent) {
    setObjectName(QStringLiteral("battle_result_dialog"));
    setWindowTitle(korvane::tr("online_battle_result"));
    setModal(true);
    setMinimumSize(480, 300);

    // Read once and handed on to each card, so the window and its cards agree on one theme; a
    // change of the setting does not recolour an open dialog.
    const bool dark = SettingsManager::instance().dark_mode;
    const ResultDialogTheme theme = result_dialog_theme(dark);
    setStyleSheet(QStringLiteral("QDialog { background-color: %1; } QLabel { color: %2; }"
                                 "QPushButton { background-color: %3; color: %4; border: 1px solid %5;"
                                 " border-radius: 8px; padding: 10px 32px; font-weight: bold; font-size: 15px; }"
                                 "QPushButton:hover { background-color: %6; }")
                      .arg(theme.background, theme.text, theme.button_background, theme.button_text,
                           theme.button_border, theme.button_hover));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(5);

    const QString title_text = QString::fromUtf8("⚔  ") + korvane::tr("online_battle_result") + QString::fromUtf8("  ⚔");
    auto* title = make_label(title_text, QStringLiteral("lbl_result_title"), label_style(24, theme.text), this);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    layout->addSpacing(10);

    // The first result of the user's name is the own card, as for the stored solve.
    const BattleResult* own = find_own_result(results, my_name);
    // Runs parallel to results: names[i] belongs to results[i]. The loop finds the own card by
    // address, so a second result under the user's name gets a small card, and with no own result
    // (null) each card is small.
    const std::vector<QString> names = result_card_names(results, my_name, hidden_numbers);
    for (std::size_t i = 0; i < results.size(); ++i)
        layout->addWidget(_build_card(results[i], names[i], &results[i] == own, dark));

    layout->addSpacing(8);
    _button_row = new QHBoxLayout();
    _button_row->addStretch();
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    // offer_replay_save looks the button up by this object name to place its own button; rename
    // both together.
    ok->setObjectName(QStringLiteral("btn_result_ok"));
    ok->setFixedWidth(140);
    ok->setDefault(true);
    // accept() closes the dialog and emits finished, the signal on which the code that opens the
    // dialog deletes it and reacts to a battle given up.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    _button_row->addWidget(ok);
    _button_row->addStretch();
    layout->addLayout(_button_row);
}

// Lays one result out in three columns: medal and place, name and status, time and moves. The card
// is a child of the dialog, but the caller still has to add it to the layout.
QWidget* BattleResultDialog::_build_card(const BattleResult& result, const QString& shown_name, bool own, bool dark) {
    const CardSizes& sizes = own ? OWN_CARD : OTHER_CARD;
    const ResultCardColors colors = result_card_colors(result.rank, own, dark);

    auto* card = new QFrame(this);
    card->setObjectName(own ? QStringLiteral("own_result_card") : QStringLiteral("result_card"));
    card->setMinimumHeight(sizes.min_height);
    // QLabel is a QFrame too, so the selector carries the card's object name to keep the frame off
    // the labels inside. The markers are filled in ascending order; an own first place in dark
    // mode gives "QFrame#own_result_card { background-color: #3d3520; border: 3px solid #FFD700;
    // ...".
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background-color: %2; border: %3px solid %4; border-radius: 10px; }")
                            .arg(card->objectName(), colors.background)
                            .arg(sizes.border)
                            .arg(colors.border));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(10);

    auto* left = new QWidget(card);
    // The fixed width makes the names of all small cards start at the same place, with or without
    // a medal.
    left->setFixedWidth(sizes.left_width);
    left->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    auto* left_layout = new QVBoxLayout(left);
    left_layout->setContentsMargins(0, 0, 0, 0);
    left_layout->setSpacing(0);
    left_layout->setAlignment(Qt::AlignCenter);
    const QString medal = place_medal(result.rank);
    // Places outside 1 to 3 have no medal; without an empty label in the column the place text
    // stands centred alone.
    if (!medal.isEmpty()) {
        auto* lbl_medal = make_label(medal, QStringLiteral("lbl_medal"), label_style(sizes.medal, colors.accent, false), left);
        lbl_medal->setAlignment(Qt::AlignCenter);
        left_layout->addWidget(lbl_medal);
    }
    auto* place = make_label(place_text(result.rank), QStringLiteral("lbl_place"), label_style(sizes.place, colors.accent), left);
    place->setAlignment(Qt::AlignCenter);
    left_layout->addWidget(place);
    row->addWidget(left);

    auto* middle = new QVBoxLayout();
    middle->setSpacing(2);
    QString name = shown_name;
    if (own) name += QString::fromUtf8("  ← YOU");
    middle->addWidget(make_label(name, QStringLiteral("lbl_name"), label_style(sizes.name, colors.accent), card));
    // An unknown status yields no line at all, and the name then has the column to itself.
    if (const auto status = result_status_line(result.status, own, dark))
        middle->addWidget(make_label(status->text, QStringLiteral("lbl_status"), label_style(sizes.status, status->color), card));
    // The stretch of 1 gives this column the spare width, which pushes the time to the card's
    // right edge.
    row->addLayout(middle, 1);

    auto* right = new QVBoxLayout();
    right->setSpacing(0);
    right->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The dim colour of other cards is their accent, so only the own DNF turns red.
    const QString time_color = result.dnf && own ? DNF_TIME_COLOR : colors.accent;
    auto* time = make_label(result_time_text(result), QStringLiteral("lbl_time"), label_style(sizes.time, time_color), card);
    time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    right->addWidget(time);
    // A count of 0 is left out rather than shown as "0 moves".
    if (own && result.move_count > 0) {
        auto* moves = make_label(QString::number(result.move_count) + QStringLiteral(" moves"), QStringLiteral("lbl_moves"),
                                 label_style(11, colors.accent, false), card);
        moves->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        right->addWidget(moves);
    }
    row->addLayout(right);
    return card;
}

// A further call only replaces the function: the existing button reads _save_replay when clicked,
// so the latest one runs and no second button appears.
void BattleResultDialog::offer_replay_save(std::function<bool()> save) {
    _save_replay = std::move(save);
    if (_btn_save_replay) return;
    auto* ok = findChild<QPushButton*>(QStringLiteral("btn_result_ok"));
    _btn_save_replay = new QPushButton(korvane::tr("online_replay_save"), this);
    _btn_save_replay->setObjectName(QStringLiteral("btn_save_replay"));
    connect(_btn_save_replay, &QPushButton::clicked, this, [this] {
        // A failed save leaves before the button changes, so another click tries again; only a
        // success disables it.
        if (!_save_replay || !_save_replay()) return;
        _btn_save_replay->setEnabled(false);
        _btn_save_replay->setText(korvane::tr("online_replay_saved"));
    });
    // Beside OK, in the same centred row.
    _button_row->insertWidget(_button_row->indexOf(ok), _btn_save_replay);
}

}  // namespace korvane
