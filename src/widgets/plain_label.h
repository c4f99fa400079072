#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace korvane {

// A label that never reads its text as rich text, for names and messages from outside.
QLabel* plain_label(const QString& text, QWidget* parent = nullptr);

}  // namespace korvane
