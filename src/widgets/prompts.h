#pragma once

#include <QColor>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace korvane {

// One line field of a form: the caption above it, its starting text and the
// hint it shows while empty.
struct PromptField {
    QString label;
    QString initial;
    QString placeholder;
};

// A progress window for work that runs on another thread. It shows while the
// object lives; the GUI thread sets its figures and asks whether Cancel was pressed.
class ProgressPrompt {
public:
    virtual ~ProgressPrompt() = default;
    // A total of 0 shows a busy bar without figures.
    virtual void set_progress(std::int64_t done, std::int64_t total) = 0;
    virtual void set_label(const QString& text) = 0;
    virtual bool cancel_requested() const = 0;
};

// Every modal question, message, input and file dialog of the program goes
// through this interface, so that tests answer them without a modal loop.
// Optional results are empty when the user cancelled.
class Prompts {
public:
    using Button = QMessageBox::StandardButton;
    using Buttons = QMessageBox::StandardButtons;

    virtual ~Prompts() = default;

    virtual Button question(QWidget* parent, const QString& title, const QString& text,
                            Buttons buttons = Buttons(QMessageBox::Yes | QMessageBox::No),
                            Button default_button = QMessageBox::NoButton) = 0;
    virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void critical(QWidget* parent, const QString& title, const QString& text) = 0;
    // An information or warning box (by icon) with a longer text that the user opens on
    // demand below it. Prompts without such a part show the details after the text.
    virtual void message_with_details(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                      const QString& text, const QString& details) {
        const QString whole = details.isEmpty() ? text : text + QStringLiteral("\n\n") + details;
        if (icon == QMessageBox::Warning)
            warning(parent, title, whole);
        else if (icon == QMessageBox::Critical)
            critical(parent, title, whole);
        else
            information(parent, title, whole);
    }
    // A question in a warning box, for a step that cannot be undone.
    virtual Button warning_question(QWidget* parent, const QString& title, const QString& text,
                                    Buttons buttons = Buttons(QMessageBox::Yes | QMessageBox::No),
                                    Button default_button = QMessageBox::No) {
        return question(parent, title, text, buttons, default_button);
    }

    // A message box with buttons of the caller's own texts; the index of the chosen button,
    // or -1 when the box was closed without one.
    virtual int choice(QWidget* parent, const QString& title, const QString& text,
                       const QStringList& button_texts) = 0;

    virtual std::optional<QString> get_text(QWidget* parent, const QString& title,
                                            const QString& label, const QString& initial = {}) = 0;
    // Masked input for a password: one field, or one field per label in a dialog at least
    // min_width pixels wide. Prompts that cannot mask the input answer as cancelled, so a
    // password is never typed into a field that shows it.
    virtual std::optional<QString> get_secret_text(QWidget* parent, const QString& title,
                                                   const QString& label) {
        (void)parent, (void)title, (void)label;
        return std::nullopt;
    }
    virtual std::optional<QStringList> get_secret_texts(QWidget* parent, const QString& title,
                                                        const QStringList& labels, int min_width = 0) {
        (void)parent, (void)title, (void)labels, (void)min_width;
        return std::nullopt;
    }
    // A form of plain line fields, top to bottom, with OK and Cancel, at least min_width
    // pixels wide; the texts as typed, one per field. Prompts that cannot show a form
    // answer as cancelled.
    virtual std::optional<QStringList> get_form_texts(QWidget* parent, const QString& title,
                                                      const std::vector<PromptField>& fields,
                                                      int min_width = 0) {
        (void)parent, (void)title, (void)fields, (void)min_width;
        return std::nullopt;
    }
    virtual std::optional<QString> get_multiline_text(QWidget* parent, const QString& title,
                                                      const QString& label,
                                                      const QString& initial = {}) = 0;
    virtual std::optional<QString> get_item(QWidget* parent, const QString& title,
                                            const QString& label, const QStringList& items,
                                            int current = 0) = 0;
    virtual std::optional<int> get_int(QWidget* parent, const QString& title, const QString& label,
                                       int value, int min, int max) = 0;
    virtual std::optional<double> get_double(QWidget* parent, const QString& title,
                                             const QString& label, double value, double min,
                                             double max, int decimals) = 0;
    virtual std::optional<QColor> get_color(QWidget* parent, const QColor& initial,
                                            const QString& title) = 0;
    virtual std::optional<QString> get_open_file_name(QWidget* parent, const QString& title,
                                                      const QString& dir,
                                                      const QString& filter) = 0;
    // Several files at once; nothing when cancelled. Prompts that offer no multiple
    // choice ask for one file.
    virtual std::optional<QStringList> get_open_file_names(QWidget* parent, const QString& title,
                                                           const QString& dir, const QString& filter) {
        std::optional<QString> one = get_open_file_name(parent, title, dir, filter);
        if (!one) return std::nullopt;
        return QStringList{*one};
    }
    virtual std::optional<QString> get_save_file_name(QWidget* parent, const QString& title,
                                                      const QString& dir,
                                                      const QString& filter) = 0;
    virtual std::optional<QString> get_existing_directory(QWidget* parent, const QString& title,
                                                          const QString& dir) = 0;
    // A window that blocks the rest of the program while it shows, with a
    // Cancel button of the given text. Prompts without a window give one that
    // shows nothing and is never cancelled.
    virtual std::unique_ptr<ProgressPrompt> progress(QWidget* parent, const QString& title, const QString& label,
                                                     const QString& cancel_text);
};

// The prompts in use: the Qt dialogs unless a test installed its own.
Prompts& prompts();
// Installs a replacement (nullptr restores the Qt dialogs). The caller keeps ownership.
void set_prompts(Prompts* replacement);

}  // namespace korvane
