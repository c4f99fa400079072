#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QAbstractButton;
class QGroupBox;
class QLabel;
class QLineEdit;
class QObject;

namespace korvane {

// The texts a widget builds from translation keys, kept with how they are made so that a
// language change sets them again in place: a tab need not be built anew, and nothing it
// holds (a half-typed field, a scroll position) is lost. Texts that are not made from keys
// (fixed bilingual labels, what the user typed) are never added.
class LiveTexts {
public:
    using Text = std::function<QString()>;

    // Sets the label's text, the button's text, the group box's title or the field's
    // placeholder from `text` now and again at each refresh; returns the widget.
    template <class W>
    W* bind(W* widget, Text text) {
        add(widget, [widget, text = std::move(text)] { set_text(widget, text()); });
        return widget;
    }
    // The same with the text of one key.
    template <class W>
    W* bind(W* widget, const char* key) {
        return bind(widget, key_text(key));
    }
    // Any other way of setting a text (a tab title, a tool tip): run now and at each refresh
    // while `owner` lives.
    void add(QObject* owner, std::function<void()> apply);

    // Sets every text again in the current language. A widget deleted meanwhile is passed over.
    void refresh();

    static Text key_text(const char* key);

private:
    static void set_text(QLabel* label, const QString& text);
    static void set_text(QAbstractButton* button, const QString& text);
    static void set_text(QGroupBox* box, const QString& text);
    static void set_text(QLineEdit* edit, const QString& placeholder);

    struct Entry {
        QPointer<QObject> owner;
        std::function<void()> apply;
    };
    std::vector<Entry> _entries;
};

}  // namespace korvane
