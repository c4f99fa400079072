#pragma once

#include <QString>

#include <functional>

class QLineEdit;
class QTableView;

namespace korvane {

// The width in pixels in which a line edit of its present size draws its text: the
// frame, the style's contents margins and the edit's own text margins taken off.
int line_edit_text_width(const QLineEdit& field);

// Makes the field's font smaller, in half points down to 6 pt, until `text` (its
// placeholder, say) fits the field's text width, so that a fixed-width field shows it
// whole. The font stays when it already fits.
void fit_font_to_text(QLineEdit& field, const QString& text);

// Gives the field the least width in which its whole placeholder shows, so that a
// layout never cuts the hint ("Frien…"); a wider field stays as wide.
void widen_to_fit_placeholder(QLineEdit& field);

// Widens a column of numbers that is too narrow to show `largest` whole (a "#" column of
// a long log at its first width), so that no number is elided. A wider column stays.
void widen_to_fit_number(QTableView& view, int column, long long largest);

// `text` when `fits` accepts it; else the longest start of it, cut between characters as
// the user sees them, followed by "…", that `fits` accepts ("…" alone when none does).
// `fits` must accept every shorter candidate that a longer one it accepts has (the width
// grows with the length), so that a halving search finds the cut.
QString elide_to_fit(const QString& text, const std::function<bool(const QString&)>& fits);

}  // namespace korvane
