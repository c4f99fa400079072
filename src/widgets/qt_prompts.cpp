#include "widgets/qt_prompts.h"

#include "widgets/file_dialog_folder.h"

#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace korvane {

namespace {
QtPrompts& qt_prompts() {
    static QtPrompts p;
    return p;
}
Prompts* g_replacement = nullptr;

QMessageBox::StandardButton run_box(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                                    const QString& text, QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton default_button) {
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    if (default_button != QMessageBox::NoButton) box.setDefaultButton(default_button);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}
}  // namespace

namespace {

class SilentProgress final : public ProgressPrompt {
public:
    void set_progress(std::int64_t, std::int64_t) override {}
    void set_label(const QString&) override {}
    bool cancel_requested() const override { return false; }
};

// The figures are scaled to a range that fits the dialog's int.
class QtProgress final : public ProgressPrompt {
public:
    QtProgress(QWidget* parent, const QString& title, const QString& label, const QString& cancel_text)
        : _dialog(label, cancel_text, 0, 0, parent) {
        _dialog.setObjectName(QStringLiteral("progress_prompt"));
        _dialog.setWindowTitle(title);
        _dialog.setWindowModality(Qt::ApplicationModal);
        _dialog.setMinimumDuration(0);
        _dialog.setAutoClose(false);
        _dialog.setAutoReset(false);
        _dialog.setMinimumWidth(360);
        _dialog.show();
    }
    void set_progress(std::int64_t done, std::int64_t total) override {
        constexpr int STEPS = 1000;
        if (total <= 0) {
            _dialog.setRange(0, 0);
            return;
        }
        _dialog.setRange(0, STEPS);
        _dialog.setValue(static_cast<int>(std::clamp<std::int64_t>(done, 0, total) * STEPS / total));
    }
    void set_label(const QString& text) override { _dialog.setLabelText(text); }
    bool cancel_requested() const override { return _dialog.wasCanceled(); }

private:
    QProgressDialog _dialog;
};

}  // namespace

std::unique_ptr<ProgressPrompt> Prompts::progress(QWidget*, const QString&, const QString&, const QString&) {
    return std::make_unique<SilentProgress>();
}

std::unique_ptr<ProgressPrompt> QtPrompts::progress(QWidget* parent, const QString& title, const QString& label,
                                                    const QString& cancel_text) {
    return std::make_unique<QtProgress>(parent, title, label, cancel_text);
}

Prompts& prompts() { return g_replacement ? *g_replacement : qt_prompts(); }
void set_prompts(Prompts* replacement) { g_replacement = replacement; }

Prompts::Button QtPrompts::question(QWidget* parent, const QString& title, const QString& text,
                                    Buttons buttons, Button default_button) {
    return run_box(QMessageBox::Question, parent, title, text, buttons, default_button);
}

Prompts::Button QtPrompts::warning_question(QWidget* parent, const QString& title, const QString& text,
                                            Buttons buttons, Button default_button) {
    return run_box(QMessageBox::Warning, parent, title, text, buttons, default_button);
}

void QtPrompts::information(QWidget* parent, const QString& title, const QString& text) {
    run_box(QMessageBox::Information, parent, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void QtPrompts::warning(QWidget* parent, const QString& title, const QString& text) {
    run_box(QMessageBox::Warning, parent, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void QtPrompts::critical(QWidget* parent, const QString& title, const QString& text) {
    run_box(QMessageBox::Critical, parent, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void QtPrompts::message_with_details(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                                     const QString& details) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    // Shown as plain text, behind the box's own Show Details button.
    box.setDetailedText(details);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}

int QtPrompts::choice(QWidget* parent, const QString& title, const QString& text,
                      const QStringList& button_texts) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    QList<QAbstractButton*> buttons;
    for (const QString& t : button_texts) buttons.append(box.addButton(t, QMessageBox::ActionRole));
    box.exec();
    return static_cast<int>(buttons.indexOf(box.clickedButton()));
}

std::optional<QString> QtPrompts::get_text(QWidget* parent, const QString& title,
                                           const QString& label, const QString& initial) {
    bool ok = false;
    QString value = QInputDialog::getText(parent, title, label, QLineEdit::Normal, initial, &ok);
    if (!ok) return std::nullopt;
    return value;
}

std::optional<QString> QtPrompts::get_multiline_text(QWidget* parent, const QString& title,
                                                     const QString& label, const QString& initial) {
    bool ok = false;
    QString value = QInputDialog::getMultiLineText(parent, title, label, initial, &ok);
    if (!ok) return std::nullopt;
    return value;
}

std::optional<QString> QtPrompts::get_item(QWidget* parent, const QString& title,
                                           const QString& label, const QStringList& items,
                                           int current) {
    bool ok = false;
    QString value = QInputDialog::getItem(parent, title, label, items, current, false, &ok);
    if (!ok) return std::nullopt;
    return value;
}

std::optional<QString> QtPrompts::get_secret_text(QWidget* parent, const QString& title,
                                                  const QString& label) {
    bool ok = false;
    QString text = QInputDialog::getText(parent, title, label, QLineEdit::Password, QString(), &ok);
    if (!ok) return std::nullopt;
    return text;
}

namespace {

// A dialog of labelled one-line fields with OK and Cancel; the fields' texts, or nothing
// when cancelled. Labels are plain text.
std::optional<QStringList> line_fields_dialog(QWidget* parent, const QString& title,
                                              const std::vector<PromptField>& fields, int min_width,
                                              QLineEdit::EchoMode echo) {
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    if (min_width > 0) dialog.setMinimumWidth(min_width);
    auto* layout = new QVBoxLayout(&dialog);
    std::vector<QLineEdit*> edits;
    for (const PromptField& field : fields) {
        auto* caption = new QLabel(field.label, &dialog);
        caption->setTextFormat(Qt::PlainText);
        auto* edit = new QLineEdit(field.initial, &dialog);
        edit->setEchoMode(echo);
        edit->setPlaceholderText(field.placeholder);
        layout->addWidget(caption);
        layout->addWidget(edit);
        edits.push_back(edit);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    QStringList texts;
    for (const QLineEdit* edit : edits) texts << edit->text();
    return texts;
}

}  // namespace

std::optional<QStringList> QtPrompts::get_secret_texts(QWidget* parent, const QString& title,
                                                       const QStringList& labels, int min_width) {
    std::vector<PromptField> fields;
    for (const QString& label : labels) fields.push_back({label, QString(), QString()});
    return line_fields_dialog(parent, title, fields, min_width, QLineEdit::Password);
}

std::optional<QStringList> QtPrompts::get_form_texts(QWidget* parent, const QString& title,
                                                     const std::vector<PromptField>& fields, int min_width) {
    return line_fields_dialog(parent, title, fields, min_width, QLineEdit::Normal);
}

std::optional<int> QtPrompts::get_int(QWidget* parent, const QString& title, const QString& label,
                                      int value, int min, int max) {
    bool ok = false;
    int result = QInputDialog::getInt(parent, title, label, value, min, max, 1, &ok);
    if (!ok) return std::nullopt;
    return result;
}

std::optional<double> QtPrompts::get_double(QWidget* parent, const QString& title,
                                            const QString& label, double value, double min,
                                            double max, int decimals) {
    bool ok = false;
    double result = QInputDialog::getDouble(parent, title, label, value, min, max, decimals, &ok);
    if (!ok) return std::nullopt;
    return result;
}

std::optional<QColor> QtPrompts::get_color(QWidget* parent, const QColor& initial,
                                           const QString& title) {
    QColor c = QColorDialog::getColor(initial, parent, title);
    if (!c.isValid()) return std::nullopt;
    return c;
}

std::optional<QString> QtPrompts::get_open_file_name(QWidget* parent, const QString& title,
                                                     const QString& dir, const QString& filter) {
    QString path = QFileDialog::getOpenFileName(parent, title, file_dialog_start(dir), filter);
    if (path.isEmpty()) return std::nullopt;
    remember_file_dialog_choice(path);
    return path;
}

std::optional<QStringList> QtPrompts::get_open_file_names(QWidget* parent, const QString& title,
                                                          const QString& dir, const QString& filter) {
    QStringList paths = QFileDialog::getOpenFileNames(parent, title, file_dialog_start(dir), filter);
    if (paths.isEmpty()) return std::nullopt;
    remember_file_dialog_choice(paths.front());
    return paths;
}

std::optional<QString> QtPrompts::get_save_file_name(QWidget* parent, const QString& title,
                                                     const QString& dir, const QString& filter) {
    QString path = QFileDialog::getSaveFileName(parent, title, file_dialog_start(dir), filter);
    if (path.isEmpty()) return std::nullopt;
    remember_file_dialog_choice(path);
    return path;
}

std::optional<QString> QtPrompts::get_existing_directory(QWidget* parent, const QString& title,
                                                         const QString& dir) {
    QString path = QFileDialog::getExistingDirectory(parent, title, file_dialog_start(dir));
    if (path.isEmpty()) return std::nullopt;
    remember_file_dialog_choice(path, true);
    return path;
}

}  // namespace korvane
