#pragma once

#include <QScrollArea>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;

namespace korvane {

class CustomStatsDialog;
class SessionTabManager;

// The Timer tab's left-hand column: the statistics of the current session tab, the
// puzzle the Cumulative tab counts, and the button that edits the shown items.
class TimerStatsColumn : public QScrollArea {
    Q_OBJECT
public:
    // The panel's pixel padding (its style sheet): part of the width its rows need.
    static constexpr int PANEL_PADDING = 10;
    // A long session name in the heading is cut to the rows' width, but never below this.
    static constexpr int MIN_TITLE_WIDTH = 220;

    explicit TimerStatsColumn(QWidget* parent = nullptr);

    // Renders the statistics of the sessions' current tab; none without a tab.
    void show_stats(const SessionTabManager* sessions);
    // The puzzle choice shows on the Cumulative tab only.
    void set_size_choice_shown(bool shown);
    void set_colours(const QString& background, const QString& text);

    QLabel* txt_stats() const { return _txt_stats; }

    // Runs the statistics editor and says whether it was accepted. Tests replace it to
    // answer without a modal loop; empty runs exec().
    std::function<bool(CustomStatsDialog&)> run_custom_stats_dialog;

signals:
    // The Cumulative tab counts another puzzle; the choice is stored already.
    void cumulative_size_changed();

private:
    // The column is never narrower than the panel's longest row.
    void _fit_width_to_rows();
    // The width the rich text takes unwrapped, in the panel's font.
    int _ideal_width(const QString& html) const;
    void _on_cube_size_changed(int index);
    void _on_custom_stats_clicked();

    QWidget* _cube_size_row = nullptr;
    QComboBox* _combo_cube_size = nullptr;
    QPushButton* _btn_custom_stats = nullptr;
    QLabel* _txt_stats = nullptr;
};

}  // namespace korvane
