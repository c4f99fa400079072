#pragma once

#include <QScrollArea>

#include <functional>
#include <optional>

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The column is never narrower than the panel's longest row, `rows` px wide.
    void _fit_width_to(int rows);
    // Puts the session's name into the heading, cut to the room the panel has now; the
    // heading follows the panel's width as it changes. `again` fits it even at the same width.
    void _fit_heading(bool again);
    // The width the rich text takes unwrapped, in the panel's font.
    int _ideal_width(const QString& html) const;
    // The heading's width with this name in it.
    int _heading_width(const QString& name) const;
    // The html with `name` (escaped) in place of the mark at `mark`.
    static QString with_name(QString html, qsizetype mark, const QString& name);
    void _on_cube_size_changed(int index);
    void _on_custom_stats_clicked();

    QWidget* _cube_size_row = nullptr;
    QComboBox* _combo_cube_size = nullptr;
    QPushButton* _btn_custom_stats = nullptr;
    QLabel* _txt_stats = nullptr;

    // The session tab's panel whose heading holds its name: the text with a mark where
    // the name goes, and the heading alone (with its style) with the same mark.
    struct Heading {
        QString full_name;
        QString text;
        qsizetype text_mark = -1;
        QString alone;
        qsizetype alone_mark = -1;
        int rows = 0;  // the width of the text without the name
        bool whole_fits = false;
    };
    std::optional<Heading> _heading;
    int _heading_room = -1;  // the room the shown name was cut to
    QString _heading_shown;  // and the name shown
    bool _refit_pending = false;
};

}  // namespace korvane
