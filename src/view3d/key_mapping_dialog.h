#pragma once

#include "view3d/key_map_rules.h"

#include <QDialog>

#include <string>

class QLineEdit;

namespace korvane {

// The editor of one key's normal and Shift mapping. It only collects the two texts;
// the keyboard takes them into the maps (apply_key_map_edit).
class KeyMappingDialog : public QDialog {
    Q_OBJECT

public:
    // normal and shifted prefill the two fields: the key's mappings in the user's maps.
    KeyMappingDialog(const std::string& key, const KeyMapEditTarget& target, const std::string& normal,
                     const std::string& shifted, QWidget* parent = nullptr);

    const std::string& key() const { return _key; }
    const KeyMapEditTarget& target() const { return _target; }
    std::string normal_text() const;
    std::string shift_text() const;

    QLineEdit* normal_edit() const { return _normal; }
    QLineEdit* shift_edit() const { return _shift; }

private:
    std::string _key;
    KeyMapEditTarget _target;
    QLineEdit* _normal = nullptr;
    QLineEdit* _shift = nullptr;
};

}  // namespace korvane
