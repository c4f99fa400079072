#pragma once

#include "widgets/prompts.h"

#include <QVariant>

#include <deque>
#include <functional>
#include <vector>

namespace korvane::test {

// Answers prompts from a script and records every prompt shown.
// Each call takes the next queued answer; with none queued it answers as a user
// who cancels (NoButton, -1, or nothing). Installs itself for its lifetime.
class ScriptedPrompts final : public Prompts {
public:
    struct Shown {
        QString kind;  // "question", "information", "warning", "critical", "choice", "text", ...
        QString title;
        QString text;     // the message, the label, or the filter of a file dialog
        QString initial;  // the prefilled answer of a text input, the offered path of a file dialog,
                          // the preselected item of a list, "value in min..max, N decimals" of a
                          // number input
        Prompts::Button default_button = QMessageBox::NoButton;  // of a question
        int min_width = 0;                                     // of a dialog that asks for one
        QStringList initials = {};      // the starting texts of a form's fields, the items of a list,
                                        // the buttons of a choice
        QStringList placeholders = {};  // and their hints
        QString details = {};           // the part of a message shown on demand
    };

    ScriptedPrompts();
    ~ScriptedPrompts() override;

    // Queue an answer: a StandardButton, an int, a double, a QString, a QStringList (for
    // several files), a QColor, or an invalid QVariant for "cancelled".
    void answer(const QVariant& value) { _answers.push_back(value); }
    const std::vector<Shown>& shown() const { return _shown; }
    const Shown& last() const { return _shown.back(); }
    void clear() { _shown.clear(); _answers.clear(); }
    // Called as each prompt is shown, before it answers: a test looks at the state the
    // program is in while the prompt is up.
    std::function<void(const Shown&)> on_shown;

    Button question(QWidget*, const QString& title, const QString& text, Buttons, Button) override;
    void information(QWidget*, const QString& title, const QString& text) override;
    void warning(QWidget*, const QString& title, const QString& text) override;
    void critical(QWidget*, const QString& title, const QString& text) override;
    // Recorded as "information", "warning" or "critical" by the icon, with the details.
    void message_with_details(QWidget*, QMessageBox::Icon icon, const QString& title, const QString& text,
                              const QString& details) override;
    // Recorded as "warning_question"; answered like question().
    Button warning_question(QWidget*, const QString& title, const QString& text, Buttons, Button) override;
    // Recorded as "secret_text" and "secret_texts" (the labels joined by newlines); the
    // second takes a QStringList answer.
    std::optional<QString> get_secret_text(QWidget*, const QString& title, const QString& label) override;
    std::optional<QStringList> get_secret_texts(QWidget*, const QString& title, const QStringList& labels,
                                                int min_width) override;
    // Recorded as "form_texts" (the labels joined by newlines); takes a QStringList answer.
    std::optional<QStringList> get_form_texts(QWidget*, const QString& title, const std::vector<PromptField>& fields,
                                              int min_width) override;
    int choice(QWidget*, const QString& title, const QString& text, const QStringList&) override;
    std::optional<QString> get_text(QWidget*, const QString& title, const QString& label,
                                    const QString&) override;
    std::optional<QString> get_multiline_text(QWidget*, const QString& title, const QString& label,
                                              const QString&) override;
    std::optional<QString> get_item(QWidget*, const QString& title, const QString& label,
                                    const QStringList&, int) override;
    std::optional<int> get_int(QWidget*, const QString& title, const QString& label, int, int,
                               int) override;
    std::optional<double> get_double(QWidget*, const QString& title, const QString& label, double,
                                     double, double, int) override;
    std::optional<QColor> get_color(QWidget*, const QColor&, const QString& title) override;
    std::optional<QString> get_open_file_name(QWidget*, const QString& title, const QString&,
                                              const QString&) override;
    std::optional<QStringList> get_open_file_names(QWidget*, const QString& title, const QString&,
                                                   const QString&) override;
    std::optional<QString> get_save_file_name(QWidget*, const QString& title, const QString& dir,
                                              const QString&) override;
    std::optional<QString> get_existing_directory(QWidget*, const QString& title,
                                                  const QString&) override;
    // Recorded as "progress" (the label as its text). The window's figures go into
    // progress_steps while it lives; cancel_progress, when set, answers each
    // cancel_requested() from the last figures set.
    std::unique_ptr<ProgressPrompt> progress(QWidget*, const QString& title, const QString& label,
                                             const QString& cancel_text) override;
    struct ProgressStep {
        std::int64_t done = 0;
        std::int64_t total = 0;
    };
    std::vector<ProgressStep> progress_steps;
    std::function<bool(const ProgressStep& last)> cancel_progress;
    int progress_open = 0;  // progress windows alive now

private:
    QVariant next(const QString& kind, const QString& title, const QString& text);
    std::optional<QString> next_text(const QString& kind, const QString& title, const QString& text);
    void record(Shown shown);

    std::deque<QVariant> _answers;
    std::vector<Shown> _shown;
};

}  // namespace korvane::test
