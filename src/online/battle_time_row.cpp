/*
 * Builds and updates the row of competitor times. rebuild makes the frames and files their labels
 * under the competitor's name, and set_time then finds a label by that name. The frame list and
 * the two label maps must change together, which is why clear empties them in one step.
 */
#include "online/battle_time_row.h"

#include "online/online_widget_helpers.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace korvane {

QString battle_time_style(const QString& color) {
    QString style = QStringLiteral("font-weight: bold; font-size: 28px;");
    if (!color.isEmpty()) style += QStringLiteral(" color: %1;").arg(color);
    return style;
}

BattleTimeRow::BattleTimeRow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("battle_time_row"));
    _row = new QHBoxLayout(this);
    _row->setContentsMargins(4, 4, 4, 4);
    _row->setSpacing(8);
    // These two stretches stay for the life of the row; clear takes out just the frames, so
    // rebuild can count on a stretch at position 0.
    _row->addStretch();
    _row->addStretch();
}

void BattleTimeRow::clear() {
    // The labels are children of their frames, so retiring the frames is enough. The maps are
    // emptied as well, or set_time could still reach a label of a retired frame.
    for (QWidget* w : _frames) retire(w);
    _frames.clear();
    _time_labels.clear();
    _name_labels.clear();
}

void BattleTimeRow::rebuild(const std::vector<Competitor>& competitors, bool hide_names) {
    clear();
    // Between the two stretches.
    int insert_at = 1;
    for (const Competitor& c : competitors) {
        auto* frame = new QFrame();
        frame->setObjectName(QStringLiteral("battle_time_frame"));
        // The selector names the frame because QLabel is itself a QFrame: a plain QFrame rule
        // would draw the border around both labels too.
        frame->setStyleSheet(
            QStringLiteral("QFrame#battle_time_frame { border: 2px solid %1; border-radius: 4px; }").arg(c.color));
        auto* column = new QVBoxLayout(frame);
        auto* name = plain_label(c.is_me ? QString::fromUtf8("🎮 ") + qtext(c.name) : competitor_label(c, hide_names),
                                 frame);
        name->setObjectName(QStringLiteral("battle_time_name"));
        name->setAlignment(Qt::AlignCenter);
        name->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 11px; color: %1;").arg(c.color));
        auto* time = plain_label(QStringLiteral("0.000"), frame);
        time->setObjectName(QStringLiteral("battle_time_value"));
        time->setAlignment(Qt::AlignCenter);
        time->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 28px; color: %1;").arg(c.color));
        // Wide enough for a running time from the start: the frame neither clips the
        // digits nor jumps in width as they change.
        QFont time_font = time->font();
        // Size and weight repeat those of the style sheet above and must change with them, or the
        // measured width no longer fits the drawn digits.
        time_font.setPixelSize(28);
        time_font.setBold(true);
        time->setMinimumWidth(QFontMetrics(time_font).horizontalAdvance(QStringLiteral("888.888")) + 8);
        column->addWidget(name);
        column->addWidget(time);
        // Starts at 1 and moves on with each frame, which pushes the closing stretch to the right
        // and keeps the competitors' order.
        _row->insertWidget(insert_at++, frame);
        _frames.push_back(frame);
        // Names must be unique here, as they are in the result of room_competitors; a second entry
        // would take over the first one's label.
        _time_labels[c.name] = time;
        _name_labels[c.name] = name;
    }
}

void BattleTimeRow::set_time(const std::string& name, const QString& text, const QString& color) {
    const auto label = _time_labels.find(name);
    if (label == _time_labels.end()) return;
    label->second->setText(text);
    // Replaces the whole style, so an empty colour also removes the competitor's colour that
    // rebuild had set.
    label->second->setStyleSheet(battle_time_style(color));
}

}  // namespace korvane
