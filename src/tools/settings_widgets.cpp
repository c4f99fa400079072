/*
 * Creates group boxes and radio buttons with their object names set; they come back without a
 * parent, so the caller must put them where something owns them.
 */
#include "tools/settings_widgets.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>

namespace korvane {

QGroupBox* group_box(const QString& title, const QString& object_name) {
    auto* box = new QGroupBox(title);
    box->setObjectName(object_name);
    return box;
}

QRadioButton* radio(const QString& text, const QString& object_name, QButtonGroup* group, int id) {
    auto* button = new QRadioButton(text);
    button->setObjectName(object_name);
    group->addButton(button, id);
    return button;
}

}  // namespace korvane
