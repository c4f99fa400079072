#pragma once

#include "widgets/prompts.h"

namespace korvane {

// Prompts shown as real modal Qt dialogs. Texts are shown as plain text.
class QtPrompts final : public Prompts {
public:
    Button question(QWidget* parent, const QString& title, const QString& text, Buttons buttons,
                    Button default_button) override;
    void information(QWidget* parent, const QString& title, const QString& text) override;
    void warning(QWidget* parent, const QString& title, const QString& text) override;
    void critical(QWidget* parent, const QString& title, const QString& text) override;
    void message_with_details(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                              const QString& details) override;
    Button warning_question(QWidget* parent, const QString& title, const QString& text, Buttons buttons,
                            Button default_button) override;
    std::optional<QString> get_secret_text(QWidget* parent, const QString& title,
                                           const QString& label) override;
    std::optional<QStringList> get_secret_texts(QWidget* parent, const QString& title,
                                                const QStringList& labels, int min_width) override;
    std::optional<QStringList> get_form_texts(QWidget* parent, const QString& title,
                                              const std::vector<PromptField>& fields, int min_width) override;
    int choice(QWidget* parent, const QString& title, const QString& text,
               const QStringList& button_texts) override;
    std::optional<QString> get_text(QWidget* parent, const QString& title, const QString& label,
                                    const QString& initial) override;
    std::optional<QString> get_multiline_text(QWidget* parent, const QString& title,
                                              const QString& label,
                                              const QString& initial) override;
    std::optional<QString> get_item(QWidget* parent, const QString& title, const QString& label,
                                    const QStringList& items, int current) override;
    std::optional<int> get_int(QWidget* parent, const QString& title, const QString& label,
                               int value, int min, int max) override;
    std::optional<double> get_double(QWidget* parent, const QString& title, const QString& label,
                                     double value, double min, double max, int decimals) override;
    std::optional<QColor> get_color(QWidget* parent, const QColor& initial,
                                    const QString& title) override;
    std::optional<QString> get_open_file_name(QWidget* parent, const QString& title,
                                              const QString& dir, const QString& filter) override;
    std::optional<QStringList> get_open_file_names(QWidget* parent, const QString& title,
                                                   const QString& dir, const QString& filter) override;
    std::optional<QString> get_save_file_name(QWidget* parent, const QString& title,
                                              const QString& dir, const QString& filter) override;
    std::optional<QString> get_existing_directory(QWidget* parent, const QString& title,
                                                  const QString& dir) override;
    std::unique_ptr<ProgressPrompt> progress(QWidget* parent, const QString& title, const QString& label,
                                             const QString& cancel_text) override;
};

}  // namespace korvane
