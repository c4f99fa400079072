#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;
class QTextBrowser;

namespace korvane {

// The terms of service: at first start (initial mode, accept or decline) and from the
// File menu (view mode, one Close button).
class TermsOfServiceDialog : public QDialog {
    Q_OBJECT
public:
    explicit TermsOfServiceDialog(QWidget* parent = nullptr, bool is_initial = true);

    // True only after Accept was pressed.
    bool is_accepted() const { return _accepted; }

private:
    void _on_accept();
    void _on_decline();

    bool _accepted = false;
    QTextBrowser* _browser = nullptr;
    QCheckBox* _agree_check = nullptr;
    QPushButton* _accept_button = nullptr;
    QPushButton* _decline_button = nullptr;
    QPushButton* _close_button = nullptr;
};

}  // namespace korvane
