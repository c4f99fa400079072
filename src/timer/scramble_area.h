#pragma once

#include <QScrollArea>

class QLabel;

namespace korvane {

// The Timer tab's scramble: a centred, wrapping label in a frameless area that aims at a
// bounded height, so that a long scramble (6x6x6, 7x7x7) leaves the session table its
// rows. The label starts at its full point size and steps down, no lower than the
// smallest size, until the wrapped text fits the bound; a text that does not fit even
// then makes the area taller. The scramble always shows whole: a line reached only by
// scrolling is a line a solver does not see.
class ScrambleArea : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int FULL_POINT_SIZE = 22;
    static constexpr int SMALLEST_POINT_SIZE = 11;
    // Two lines at full size, four at the smallest, enough for the longest 7x7x7 scramble
    // at the window's first width: what the window can spare at 1200 x 800 and still show
    // ten rows of the session table.
    static constexpr int DEFAULT_MAX_HEIGHT = 70;

    // label is the (already styled) scramble label; the area takes it over.
    ScrambleArea(QLabel* label, QWidget* parent = nullptr);

    QLabel* label() const { return _label; }
    void set_text(const QString& text);
    // The height the font steps down to fit; a text too long for it at the smallest size
    // makes the area taller.
    void set_max_text_height(int pixels);
    int max_text_height() const { return _max_height; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Height of the label's text at point_size, wrapped at width.
    int _text_height(int point_size, int width) const;
    void _fit();

    QLabel* _label;
    int _max_height = DEFAULT_MAX_HEIGHT;
    int _fitted_height = 0;
    int _fitted_width = -1;
    // Set while the area is hidden: its width is then a guess, so the text was measured at the
    // full size only, and the search runs once the area is shown at its real width.
    bool _fit_pending = false;
};

}  // namespace korvane
