#pragma once

#include "view3d/key_map_rules.h"

#include <QDialog>
#include <QString>

#include <string>

class QLabel;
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

    // OK closes the dialog only when both fields hold what the puzzle's keys can do (or
    // what they held when it opened); otherwise the dialog stays open and says which text
    // was refused and why.
    void accept() override;

private:
    std::string _key;
    KeyMapEditTarget _target;
    QString _normal_before;
    QString _shift_before;
    QLineEdit* _normal = nullptr;
    QLineEdit* _shift = nullptr;
    QLabel* _refusal = nullptr;
};

}  // namespace korvane
