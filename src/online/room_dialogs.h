#pragma once

#include "online/room_create_rules.h"

#include <QDialog>
#include <QString>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace korvane {

// The puzzle list of the room dialogs: "2x2" to "7x7", "Square-1", "Skewb", "Pyraminx",
// each carrying its cube-size code, starting on "3x3".
QComboBox* make_room_cube_size_combo(QWidget* parent);

// The create-room dialog. The lobby opens it window-modal and reads the values once it
// is accepted; the name shown as placeholder is what an empty name becomes. Values the
// server would refuse keep the dialog open: the reason shows under the fields and OK
// stays disabled until they are mended.
class CreateRoomDialog : public QDialog {
    Q_OBJECT
public:
    CreateRoomDialog(const QString& own_name, QWidget* parent = nullptr);

    // Closes only with values the server takes.
    void accept() override;

    // The trimmed room name, or "{name}'s Room" when it is empty.
    QString room_name() const;
    // As typed: a room password is the server's to compare.
    QString password() const;
    QString comment() const;  // trimmed
    int cube_size() const;
    int max_players() const;
    bool allow_spectators() const;

private:
    // Shows the reason of the first value the server would refuse and returns it, or
    // hides the reason.
    std::optional<RoomCreateError> _check_values();

    QString _default_name;
    QLabel* _lbl_error = nullptr;
    QPushButton* _btn_ok = nullptr;
    QLineEdit* _txt_name = nullptr;
    QLineEdit* _txt_password = nullptr;
    QLineEdit* _txt_comment = nullptr;
    QComboBox* _cmb_cube_size = nullptr;
    QSpinBox* _spin_max_players = nullptr;
    QCheckBox* _chk_spectators = nullptr;
};

// The random-match dialog: the puzzle to be matched on.
class RandomMatchDialog : public QDialog {
    Q_OBJECT
public:
    explicit RandomMatchDialog(QWidget* parent = nullptr);
    int cube_size() const;

private:
    QComboBox* _cmb_cube_size = nullptr;
};

}  // namespace korvane
