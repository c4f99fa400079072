#include "app/terms_of_service_dialog.h"

#include "core/constants.h"
#include "core/translation_manager.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace korvane {

TermsOfServiceDialog::TermsOfServiceDialog(QWidget* parent, bool is_initial) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Korvane - 利用規約 / Terms of Service"));
    setMinimumSize(600, 500);
    resize(650, 580);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->setContentsMargins(15, 15, 15, 15);

    _browser = new QTextBrowser(this);
    _browser->setObjectName(QStringLiteral("terms_browser"));
    _browser->setOpenExternalLinks(true);
    const bool japanese = TranslationManager::current_lang() == "ja";
    _browser->setHtml(QString::fromUtf8(japanese ? TERMS_TEXT_JA : TERMS_TEXT_EN));
    layout->addWidget(_browser, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    const QString base_style = QStringLiteral(
        "QPushButton { background-color: %1; color: white; font-weight: bold; min-height: 36px;"
        " padding: 0 16px; border: none; border-radius: 4px; }"
        " QPushButton:hover { background-color: %2; }");

    if (is_initial) {
        _agree_check = new QCheckBox(QStringLiteral("上記の利用規約に同意します / I agree to the Terms of Service"), this);
        _agree_check->setObjectName(QStringLiteral("terms_agree"));
        _agree_check->setStyleSheet(QStringLiteral("QCheckBox { font-weight: bold; padding: 5px; }"));
        layout->addWidget(_agree_check);

        _decline_button = new QPushButton(QStringLiteral("同意しない / Decline"), this);
        _decline_button->setObjectName(QStringLiteral("terms_decline"));
        _decline_button->setMinimumHeight(36);
        _decline_button->setStyleSheet(base_style.arg(QStringLiteral("#e74c3c"), QStringLiteral("#c0392b")));

        _accept_button = new QPushButton(QStringLiteral("同意して続行 / Accept && Continue"), this);
        _accept_button->setObjectName(QStringLiteral("terms_accept"));
        _accept_button->setMinimumHeight(36);
        _accept_button->setStyleSheet(
            base_style.arg(QStringLiteral("#3498db"), QStringLiteral("#2980b9")) +
            QStringLiteral(" QPushButton:disabled { background-color: #95a5a6; }"));
        _accept_button->setEnabled(false);

        connect(_agree_check, &QCheckBox::toggled, _accept_button, &QPushButton::setEnabled);
        connect(_accept_button, &QPushButton::clicked, this, &TermsOfServiceDialog::_on_accept);
        connect(_decline_button, &QPushButton::clicked, this, &TermsOfServiceDialog::_on_decline);
        buttons->addWidget(_decline_button);
        buttons->addWidget(_accept_button);
    } else {
        _close_button = new QPushButton(QStringLiteral("閉じる / Close"), this);
        _close_button->setObjectName(QStringLiteral("terms_close"));
        _close_button->setMinimumHeight(36);
        connect(_close_button, &QPushButton::clicked, this, &QDialog::accept);
        buttons->addWidget(_close_button);
    }
    layout->addLayout(buttons);
}

void TermsOfServiceDialog::_on_accept() {
    _accepted = true;
    accept();
}

void TermsOfServiceDialog::_on_decline() {
    _accepted = false;
    reject();
}

}  // namespace korvane
