#include "app/console_prompts.h"

#include "core/console.h"

namespace korvane {

ConsolePrompts::ConsolePrompts(const QString& answers) {
    for (const QString& a : answers.split(QLatin1Char(','), Qt::SkipEmptyParts)) _answers.push_back(a.trimmed());
}

void ConsolePrompts::_print(const char* kind, const QString& title, const QString& text) {
    console_line(QStringLiteral("[Prompt] %1 | %2 | %3").arg(QString::fromLatin1(kind), title, text));
}

QString ConsolePrompts::_next() {
    if (_answers.empty()) return {};
    QString a = _answers.front();
    _answers.pop_front();
    return a;
}

Prompts::Button ConsolePrompts::question(QWidget*, const QString& title, const QString& text, Buttons, Button) {
    _print("question", title, text);
    const QString a = _next();
    if (a == QLatin1String("yes")) return QMessageBox::Yes;
    if (a == QLatin1String("no")) return QMessageBox::No;
    return QMessageBox::NoButton;
}

void ConsolePrompts::information(QWidget*, const QString& title, const QString& text) {
    _print("information", title, text);
}

void ConsolePrompts::warning(QWidget*, const QString& title, const QString& text) { _print("warning", title, text); }

void ConsolePrompts::critical(QWidget*, const QString& title, const QString& text) { _print("critical", title, text); }

int ConsolePrompts::choice(QWidget*, const QString& title, const QString& text, const QStringList& button_texts) {
    _print("choice", title, text + QStringLiteral(" [") + button_texts.join(QStringLiteral(" / ")) + QStringLiteral("]"));
    bool ok = false;
    const int index = _next().toInt(&ok);
    return ok && index >= 0 && index < button_texts.size() ? index : -1;
}

std::optional<QString> ConsolePrompts::get_text(QWidget*, const QString& title, const QString& label, const QString&) {
    _print("text", title, label);
    return std::nullopt;
}

std::optional<QString> ConsolePrompts::get_multiline_text(QWidget*, const QString& title, const QString& label,
                                                          const QString&) {
    _print("text", title, label);
    return std::nullopt;
}

std::optional<QString> ConsolePrompts::get_item(QWidget*, const QString& title, const QString& label,
                                                const QStringList&, int) {
    _print("item", title, label);
    return std::nullopt;
}

std::optional<int> ConsolePrompts::get_int(QWidget*, const QString& title, const QString& label, int, int, int) {
    _print("int", title, label);
    return std::nullopt;
}

std::optional<double> ConsolePrompts::get_double(QWidget*, const QString& title, const QString& label, double, double,
                                                 double, int) {
    _print("double", title, label);
    return std::nullopt;
}

std::optional<QColor> ConsolePrompts::get_color(QWidget*, const QColor&, const QString& title) {
    _print("color", title, QString());
    return std::nullopt;
}

std::optional<QString> ConsolePrompts::get_open_file_name(QWidget*, const QString& title, const QString&,
                                                          const QString&) {
    _print("open file", title, QString());
    return std::nullopt;
}

std::optional<QString> ConsolePrompts::get_save_file_name(QWidget*, const QString& title, const QString&,
                                                          const QString&) {
    _print("save file", title, QString());
    return std::nullopt;
}

std::optional<QString> ConsolePrompts::get_existing_directory(QWidget*, const QString& title, const QString&) {
    _print("folder", title, QString());
    return std::nullopt;
}

}  // namespace korvane
