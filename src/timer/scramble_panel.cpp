#include "timer/scramble_panel.h"

#include "core/translation_manager.h"
#include "puzzle/nxn_cube_model.h"
#include "puzzle/scramble_generator.h"
#include "timer/scramble_area.h"
#include "timer/tavrel_logic.h"
#include "timer/timer_tab_helpers.h"

#include <QEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QVBoxLayout>

namespace korvane {

namespace {

QFont mono_font(int point_size, bool bold) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setStyleHint(QFont::Monospace);
    f.setPointSize(point_size);
    f.setBold(bold);
    return f;
}

}  // namespace

ScramblePanel::ScramblePanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("scramble_panel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    _lbl_scramble = new QLabel(korvane::tr("scramble_loading"), this);
    _lbl_scramble->setObjectName(QStringLiteral("lbl_scramble"));
    _lbl_scramble->setTextFormat(Qt::PlainText);
    _lbl_scramble->setFont(mono_font(22, true));
    _lbl_scramble->setAlignment(Qt::AlignCenter);
    _lbl_scramble->setWordWrap(true);
    _scramble_area = new ScrambleArea(_lbl_scramble, this);
    layout->addWidget(_scramble_area);

    _lbl_scramble_type = new QLabel(this);
    _lbl_scramble_type->setObjectName(QStringLiteral("lbl_scramble_type"));
    _lbl_scramble_type->setTextFormat(Qt::PlainText);
    _lbl_scramble_type->setFont(timer_sized_font(10, false));
    _lbl_scramble_type->setAlignment(Qt::AlignCenter);
    layout->addWidget(_lbl_scramble_type);

    _lbl_rev_scramble = new QLabel(this);
    _lbl_rev_scramble->setObjectName(QStringLiteral("lbl_rev_scramble"));
    _lbl_rev_scramble->setTextFormat(Qt::PlainText);
    _lbl_rev_scramble->setFont(mono_font(14, false));
    _lbl_rev_scramble->setAlignment(Qt::AlignCenter);
    _lbl_rev_scramble->setWordWrap(true);
    _lbl_rev_scramble->hide();
    layout->addWidget(_lbl_rev_scramble);
}

void ScramblePanel::show_scramble(const std::string& scramble, const std::string& type_key) {
    _placeholder_shown = scramble == TavrelLogic::PLACEHOLDER_SCRAMBLE && type_key == TavrelLogic::PLACEHOLDER_TYPE;
    _scramble = scramble;
    _type_key = type_key;
    _scramble_area->set_text(QString::fromStdString(scramble));
    _lbl_scramble_type->setText(korvane::tr(type_key));
    _update_reverse();
}

void ScramblePanel::set_puzzle_type(const std::string& type) { _puzzle_type = type; }

void ScramblePanel::set_reverse_shown(bool shown) {
    _reverse_shown = shown;
    _update_reverse();
}

void ScramblePanel::retranslate() {
    if (!_type_key.empty()) _lbl_scramble_type->setText(korvane::tr(_type_key));
}

void ScramblePanel::set_colours(const QString& scramble, const QString& dim) {
    _lbl_scramble->setStyleSheet(QStringLiteral("color: %1;").arg(scramble));
    for (QLabel* label : {_lbl_scramble_type, _lbl_rev_scramble}) label->setStyleSheet(QStringLiteral("color: %1;").arg(dim));
}

bool ScramblePanel::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // The panel's layout has just taken a change of its labels; the tab's layout follows in
    // the same pass, as it would if the labels were its own.
    if (event->type() == QEvent::LayoutRequest && parentWidget() && parentWidget()->layout())
        parentWidget()->layout()->activate();
    return handled;
}

void ScramblePanel::_update_reverse() {
    if (!_reverse_shown) {
        _lbl_rev_scramble->hide();
        return;
    }
    std::string reverse;
    if (!_placeholder_shown) {
        reverse = _puzzle_type != "cube" ? ScrambleGenerator::reverse_scramble(_scramble, _puzzle_type)
                                         : NxNCubeModel::get_reverse_scramble(_scramble);
    }
    _lbl_rev_scramble->setText(QStringLiteral("Reverse: ") + QString::fromStdString(reverse));
    _lbl_rev_scramble->show();
}

}  // namespace korvane
