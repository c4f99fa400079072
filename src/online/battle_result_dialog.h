#pragma once

#include "protocol/online_payloads.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QHBoxLayout;
class QPushButton;

namespace korvane {

// The ranked results of one battle: one card per result in the given order, the user's
// own card large and coloured by its place, the others small and dim. Built for one
// result and discarded when closed. Names are shown as plain text.
class BattleResultDialog : public QDialog {
    Q_OBJECT
public:
    BattleResultDialog(const std::vector<BattleResult>& results, const std::string& my_name,
                       QWidget* parent = nullptr);

    // Adds a "Save Replay" button that runs save once; it reads "Replay saved." after a
    // successful save and stays available after a failed one.
    void offer_replay_save(std::function<bool()> save);

    static QString _ordinal(int n);

private:
    QWidget* _build_card(const BattleResult& result, bool own, bool dark);

    QHBoxLayout* _button_row = nullptr;
    QPushButton* _btn_save_replay = nullptr;
    std::function<bool()> _save_replay;
};

}  // namespace korvane
