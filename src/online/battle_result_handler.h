#pragma once

#include "online/battle_flow.h"
#include "online/battle_room.h"
#include "protocol/online_payloads.h"

#include <QObject>

#include <map>
#include <string>

class QWidget;

namespace korvane {

class DatabaseManager;
class SettingsManager;

// The end of a battle: the user's solve and the battle's record stored in the replay
// database (none without one), then the result dialog, which offers the record when it
// is not saved on its own. Stored before the dialog shows, so closing the program during
// the dialog loses nothing.
class BattleResultHandler : public QObject {
    Q_OBJECT
public:
    // Dialogs open over `dialog_parent`, which also owns the handler.
    BattleResultHandler(DatabaseManager* db_replay, QWidget* dialog_parent);

    // A result of the battle `taken` from the flow, for the user `my_name` in the room;
    // hidden_numbers as for BattleResultDialog.
    void handle(const BattleResults& results, BattleFlow::Result taken, const std::string& my_name, bool seated,
                const RoomInfo& room, const std::map<std::string, int>* hidden_numbers = nullptr);

signals:
    // A battle replay was stored.
    void replay_saved();
    // The result dialog of a battle the user gave up was closed.
    void closed_after_giving_up();

private:
    DatabaseManager* _db_replay;
    QWidget* _dialog_parent;
    SettingsManager& _settings;
};

}  // namespace korvane
