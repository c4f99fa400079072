// What every page of the Settings tab is: a frameless scroll area around a vertical
// stack of groups, whose controls write the settings object the moment they change.
// A page says settings_changed after a change other tabs must follow at once.
#pragma once

#include "widgets/live_texts.h"

#include <QScrollArea>
#include <QString>

#include <vector>

class QLabel;
class QVBoxLayout;

namespace korvane {

class SettingsManager;
struct Theme;

class SettingsPage : public QScrollArea {
    Q_OBJECT
public:
    // The notes and help texts take the grey of the theme's side, dark or light.
    void apply_theme(const Theme& theme);
    // Sets the texts made from translation keys again, in the current language.
    void retranslate() { _texts.refresh(); }

signals:
    // A change was stored and the settings file saved; listeners re-read what they show.
    void settings_changed();

protected:
    explicit SettingsPage(const QString& object_name, QWidget* parent = nullptr);

    // The stack the page's groups go into (page margins and spacing); the page adds the
    // final stretch.
    QVBoxLayout* stack() const { return _stack; }
    // A small grey note under the controls of a page, in the colour of the current mode.
    QLabel* note_label(const QString& text, int pixel_size = 11);
    // Gives label the style sheet format with %1 as the text colour: dark on the dark
    // themes' side, light on the light theme; again at every theme change.
    void theme_label(QLabel* label, const QString& format, const char* dark, const char* light);
    // Saves the settings file, then announces the change.
    void save_and_announce();
    // Where the page keeps the texts it makes from translation keys.
    LiveTexts& texts() { return _texts; }

    SettingsManager& settings;

private:
    struct ThemedLabel {
        QLabel* label;
        QString format;
        const char* dark;
        const char* light;
    };
    QVBoxLayout* _stack = nullptr;
    std::vector<ThemedLabel> _themed_labels;
    LiveTexts _texts;
};

}  // namespace korvane
