#pragma once

#include "online/battle_room.h"

#include <QString>
#include <QWidget>

#include <map>
#include <string>
#include <vector>

class QHBoxLayout;
class QLabel;

namespace korvane {

// The style of a time label: bold 28 px, in the colour when one is given.
QString battle_time_style(const QString& color);

// The battle screen's row of time frames: one frame per competitor with its name and
// running time, centred between two stretches. A frame stands for every competitor,
// also one whose panel is not shown (watching forbidden).
class BattleTimeRow : public QWidget {
    Q_OBJECT
public:
    explicit BattleTimeRow(QWidget* parent = nullptr);

    // A frame per competitor, in order; the user's own name carries a 🎮 and is never
    // hidden. The old frames are retired first.
    void rebuild(const std::vector<Competitor>& competitors, bool hide_names);
    // Retires every frame.
    void clear();
    // The time of a competitor's frame in the colour (none for empty); nothing for a name
    // without a frame.
    void set_time(const std::string& name, const QString& text, const QString& color);

    // Per competitor, by name.
    const std::map<std::string, QLabel*>& time_labels() const { return _time_labels; }
    const std::map<std::string, QLabel*>& name_labels() const { return _name_labels; }

private:
    QHBoxLayout* _row = nullptr;
    std::vector<QWidget*> _frames;
    std::map<std::string, QLabel*> _time_labels;
    std::map<std::string, QLabel*> _name_labels;
};

}  // namespace korvane
