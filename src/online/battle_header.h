#pragma once

#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;

namespace korvane {

// The battle screen's top row: the room's name, the phase, the room buttons (Ready,
// Start Battle, DNF, seat, leave), the two hide check boxes, the unread-chat notice,
// the user's name and the administrator badge. It reports the user's clicks by signals
// and shows what the screen tells it; the setters change no button through its signal.
// Names come from outside and are shown as plain text.
class BattleHeader : public QWidget {
    Q_OBJECT
public:
    explicit BattleHeader(QWidget* parent = nullptr);

    void show_room(const QString& room_name, const QString& own_name);
    void set_phase(const QString& text, const QString& color);
    // Ready: checked or not with its matching label, and whether it takes clicks.
    void set_ready(bool ready, bool enabled);
    void set_ready_enabled(bool enabled);
    // The seat button: held or not with its matching label, and whether it takes clicks.
    void set_seat(bool seated, bool enabled);
    void set_seat_enabled(bool enabled);
    // Unchecks a checked seat button; false when it was not checked.
    bool release_seat_quietly();
    void set_force_start_visible(bool visible);
    void set_dnf_visible(bool visible);
    void set_admin(bool admin);
    // The number of chat lines that came in while the chat was hidden; cleared and hidden
    // by clear_unread().
    void show_unread(int count);
    void clear_unread();

    bool names_hidden() const;
    bool chat_hidden() const;
    // Sets the check boxes; a change is reported as if the user made it.
    void set_hide_toggles(bool hide_chat, bool hide_names);

signals:
    void ready_toggled(bool on);
    void force_start_requested();
    void dnf_requested();
    void seat_toggled(bool on);
    void leave_requested();
    void hide_names_toggled(bool hide);
    void hide_chat_toggled(bool hide);

private:
    void _on_ready_clicked(bool on);
    void _on_force_start_clicked();

    QLabel* _lbl_room_name = nullptr;
    QLabel* _lbl_phase = nullptr;
    QPushButton* _btn_ready = nullptr;
    QPushButton* _btn_force_start = nullptr;
    QPushButton* _btn_dnf = nullptr;
    QPushButton* _btn_seat = nullptr;
    QPushButton* _btn_leave = nullptr;
    QCheckBox* _chk_hide_names = nullptr;
    QCheckBox* _chk_hide_chat = nullptr;
    QLabel* _lbl_chat_notice = nullptr;
    QLabel* _lbl_own_name = nullptr;
    QLabel* _lbl_admin_badge = nullptr;
};

}  // namespace korvane
