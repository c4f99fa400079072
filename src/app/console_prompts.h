#pragma once

#include "widgets/prompts.h"

#include <deque>

namespace korvane {

// Prompts for the process tests, which run the program offscreen with nobody to click:
// each prompt is printed as one "[Prompt] <kind> | <title> | <text>" console line and
// answered from a list given at start (button indices of choice boxes, and "yes" or "no"
// for questions). An exhausted list answers as a user who closes the box.
class ConsolePrompts final : public Prompts {
public:
    // answers: comma-separated, e.g. "0,yes,1".
    explicit ConsolePrompts(const QString& answers);

    Button question(QWidget*, const QString& title, const QString& text, Buttons, Button) override;
    void information(QWidget*, const QString& title, const QString& text) override;
    void warning(QWidget*, const QString& title, const QString& text) override;
    void critical(QWidget*, const QString& title, const QString& text) override;
    int choice(QWidget*, const QString& title, const QString& text, const QStringList& button_texts) override;
    std::optional<QString> get_text(QWidget*, const QString& title, const QString& label, const QString&) override;
    std::optional<QString> get_multiline_text(QWidget*, const QString& title, const QString& label,
                                              const QString&) override;
    std::optional<QString> get_item(QWidget*, const QString& title, const QString& label, const QStringList&,
                                    int) override;
    std::optional<int> get_int(QWidget*, const QString& title, const QString& label, int, int, int) override;
    std::optional<double> get_double(QWidget*, const QString& title, const QString& label, double, double, double,
                                     int) override;
    std::optional<QColor> get_color(QWidget*, const QColor&, const QString& title) override;
    std::optional<QString> get_open_file_name(QWidget*, const QString& title, const QString&,
                                              const QString&) override;
    std::optional<QString> get_save_file_name(QWidget*, const QString& title, const QString&,
                                              const QString&) override;
    std::optional<QString> get_existing_directory(QWidget*, const QString& title, const QString&) override;

private:
    void _print(const char* kind, const QString& title, const QString& text);
    QString _next();

    std::deque<QString> _answers;
};

}  // namespace korvane
