#pragma once

#include "core/custom_stats_item.h"

#include <QDialog>
#include <QString>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace korvane {

// Edits a private copy of the statistics items that both statistics panels show.
// Nothing reaches the settings from here: the caller stores get_items() after an accept.
class CustomStatsDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* SEPARATOR_TEXT = "──────── separator ────────";

    explicit CustomStatsDialog(QWidget* parent = nullptr);

    const std::vector<CustomStatsItem>& get_items() const { return _items; }

    // "Best Ao12  [AO, N=12, BEST]", or the separator line.
    static QString item_text(const CustomStatsItem& item);
    // The caption an added item gets when its label field is left empty.
    static std::string auto_label(const std::string& type, long long n, bool best);

    // Add row
    QComboBox* combo_type = nullptr;
    QSpinBox* spin_n = nullptr;
    QCheckBox* chk_best = nullptr;
    QCheckBox* chk_dnf = nullptr;
    QLineEdit* edit_label = nullptr;
    QPushButton* btn_add = nullptr;
    // List and its buttons
    QListWidget* list_items = nullptr;
    QPushButton* btn_delete = nullptr;
    QPushButton* btn_up = nullptr;
    QPushButton* btn_down = nullptr;
    QPushButton* btn_restore = nullptr;
    QPushButton* btn_ok = nullptr;
    QPushButton* btn_cancel = nullptr;

    void _add_item();
    void _delete_selected();
    void _move_up();
    void _move_down();
    void _restore_defaults();

private:
    void _init_ui();
    void _refresh_list(int select_row = -1);
    void _update_field_visibility();
    void _move_selected(int delta);
    int _selected_row() const;
    void _on_rows_moved();

    std::vector<CustomStatsItem> _items;
    bool _refreshing = false;
};

}  // namespace korvane
