#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace korvane {

// The puzzle list of the room dialogs: "2x2" to "7x7", "Square-1", "Skewb", "Pyraminx",
// each carrying its cube-size code, starting on "3x3".
QComboBox* make_room_cube_size_combo(QWidget* parent);

// The create-room dialog. The lobby opens it window-modal and reads the values once it
// is accepted; the name shown as placeholder is what an empty name becomes.
class CreateRoomDialog : public QDialog {
    Q_OBJECT
public:
    CreateRoomDialog(const QString& own_name, QWidget* parent = nullptr);

    // The trimmed room name, or "{name}'s Room" when it is empty.
    QString room_name() const;
    // As typed: a room password is the server's to compare.
    QString password() const;
    QString comment() const;  // trimmed
    int cube_size() const;
    int max_players() const;
    bool allow_spectators() const;

private:
    QString _default_name;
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
