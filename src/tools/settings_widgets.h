#pragma once

#include "widgets/plain_label.h"

#include <QString>

#include <string>

class QButtonGroup;
class QGroupBox;
class QRadioButton;
class QWidget;

namespace korvane {

// Small builders shared by the Settings tab's pages and the Tools dialogs.

// Literal text of the source file, which is UTF-8.
inline QString fixed(const char* text) { return QString::fromUtf8(text); }
inline QString qs(const std::string& text) { return QString::fromStdString(text); }

QGroupBox* group_box(const QString& title, const QString& object_name);

// A radio button that joins group under id.
QRadioButton* radio(const QString& text, const QString& object_name, QButtonGroup* group, int id);

}  // namespace korvane
