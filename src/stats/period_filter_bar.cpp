/*
 * Lays out one row, the period group first and then whatever the page appends, and turns clicks
 * and box changes into the bar's own signals. The page knows a choice box by the number add_choice
 * returns, its position in _boxes, and later calls reach the box through _box. Boxes are only
 * appended, so a number stays valid as long as the bar. The period passes through as plain text,
 * with no date parsed here.
 */
#include "stats/period_filter_bar.h"

#include "widgets/fitted_text.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace korvane {

PeriodFilterBar::PeriodFilterBar(QWidget* parent) : QWidget(parent) {
    _row = new QHBoxLayout(this);
    _row->setContentsMargins(0, 0, 0, 0);

    auto* period = new QGroupBox(QStringLiteral("Filter Period"), this);
    auto* period_row = new QHBoxLayout(period);
    _start = new QLineEdit(period);
    _end = new QLineEdit(period);
    _start->setObjectName(QStringLiteral("edit_start"));
    _end->setObjectName(QStringLiteral("edit_end"));
    for (QLineEdit* field : {_start, _end}) {
        field->setFixedWidth(140);
        field->setPlaceholderText(QStringLiteral("YYYY/MM/DD HH:MM:SS"));
        // The whole placeholder (and a date typed in its form) in the fixed width.
        fit_font_to_text(*field, field->placeholderText());
    }
    auto* apply = new QPushButton(QStringLiteral("Apply"), period);
    auto* reset = new QPushButton(QStringLiteral("Reset"), period);
    apply->setObjectName(QStringLiteral("btn_apply"));
    reset->setObjectName(QStringLiteral("btn_reset"));
    period_row->addWidget(new QLabel(QStringLiteral("Start:"), period));
    period_row->addWidget(_start);
    period_row->addWidget(new QLabel(QStringLiteral("End:"), period));
    period_row->addWidget(_end);
    period_row->addWidget(apply);
    period_row->addWidget(reset);
    connect(apply, &QPushButton::clicked, this, &PeriodFilterBar::apply_clicked);
    connect(reset, &QPushButton::clicked, this, &PeriodFilterBar::reset_clicked);
    _row->addWidget(period);
}

int PeriodFilterBar::add_choice(const QString& title, const QString& object_name, const std::vector<Choice>& choices,
                                int minimum_width) {
    auto* group = new QGroupBox(title, this);
    auto* group_row = new QHBoxLayout(group);
    auto* combo = new QComboBox(group);
    combo->setObjectName(object_name);
    if (minimum_width > 0) combo->setMinimumWidth(minimum_width);
    for (const Choice& c : choices) combo->addItem(c.text, c.value);
    group_row->addWidget(combo);
    // The size before the push is the new box's position: the first box gets 0, the second 1.
    const int box = static_cast<int>(_boxes.size());
    _boxes.push_back(combo);
    // Connected after the box is filled, because the first addItem moves the index from -1 to 0
    // and would announce a choice nobody made.
    connect(combo, &QComboBox::currentIndexChanged, this, [this, box] { emit choice_changed(box); });
    _row->addWidget(group);
    return box;
}

void PeriodFilterBar::add_widget(QWidget* widget) { _row->addWidget(widget); }

void PeriodFilterBar::add_stretch() { _row->addStretch(1); }

QString PeriodFilterBar::start_text() const { return _start->text(); }

QString PeriodFilterBar::end_text() const { return _end->text(); }

void PeriodFilterBar::set_period(const QString& start, const QString& end) {
    _start->setText(start);
    _end->setText(end);
}

void PeriodFilterBar::clear_period() {
    _start->clear();
    _end->clear();
}

// at() throws std::out_of_range for a number add_choice never returned; a negative one becomes a
// huge index in the cast and throws too.
QComboBox* PeriodFilterBar::_box(int box) const { return _boxes.at(static_cast<std::size_t>(box)); }

QVariant PeriodFilterBar::value(int box) const { return _box(box)->currentData(); }

int PeriodFilterBar::index(int box) const { return _box(box)->currentIndex(); }

int PeriodFilterBar::find(int box, const QVariant& value) const { return _box(box)->findData(value); }

void PeriodFilterBar::set_index_quietly(int box, int index) {
    QComboBox* combo = _box(box);
    // Blocks the box's signals until the function returns, so the lambda of add_choice stays
    // silent. An index of -1, as find gives for a missing value, leaves nothing chosen.
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(index);
}

void PeriodFilterBar::set_choices_quietly(int box, const std::vector<Choice>& choices) {
    QComboBox* combo = _box(box);
    // Read before clear(), which drops the choice along with the entries.
    const QVariant chosen = combo->currentData();
    const QSignalBlocker block(combo);
    combo->clear();
    for (const Choice& c : choices) combo->addItem(c.text, c.value);
    const int again = combo->findData(chosen);
    // With c chosen, new values a, c put it at 1; new values a, b give -1 and so entry 0.
    combo->setCurrentIndex(again >= 0 ? again : 0);
}

}  // namespace korvane
