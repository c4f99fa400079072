#include "widgets/live_texts.h"

#include "core/translation_manager.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace korvane {

void LiveTexts::add(QObject* owner, std::function<void()> apply) {
    apply();
    // Entries of deleted widgets go, so a page that rebuilds its rows does not gather them.
    std::erase_if(_entries, [](const Entry& e) { return e.owner.isNull(); });
    _entries.push_back({owner, std::move(apply)});
}

void LiveTexts::refresh() {
    std::erase_if(_entries, [](const Entry& e) { return e.owner.isNull(); });
    for (const Entry& e : _entries) e.apply();
}

LiveTexts::Text LiveTexts::key_text(const char* key) {
    return [key] { return korvane::tr(key); };
}

void LiveTexts::set_text(QLabel* label, const QString& text) { label->setText(text); }
void LiveTexts::set_text(QAbstractButton* button, const QString& text) { button->setText(text); }
void LiveTexts::set_text(QGroupBox* box, const QString& text) { box->setTitle(text); }
void LiveTexts::set_text(QLineEdit* edit, const QString& placeholder) { edit->setPlaceholderText(placeholder); }

}  // namespace korvane
