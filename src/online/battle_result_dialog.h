#pragma once

#include "protocol/online_payloads.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <map>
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
    // hidden_numbers: the competitors' numbers while names are hidden on the battle
    // screen (see result_card_names); null while names show.
    BattleResultDialog(const std::vector<BattleResult>& results, const std::string& my_name,
                       QWidget* parent = nullptr, const std::map<std::string, int>* hidden_numbers = nullptr);

    // Adds a "Save Replay" button that runs save once; it reads "Replay saved." after a
    // successful save and stays available after a failed one.
    void offer_replay_save(std::function<bool()> save);

    static QString _ordinal(int n);

private:
    QWidget* _build_card(const BattleResult& result, const QString& name, bool own, bool dark);

    QHBoxLayout* _button_row = nullptr;
    QPushButton* _btn_save_replay = nullptr;
    std::function<bool()> _save_replay;
};

}  // namespace korvane
