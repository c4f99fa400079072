#include "support/scripted_prompts.h"

namespace korvane::test {

ScriptedPrompts::ScriptedPrompts() { set_prompts(this); }
ScriptedPrompts::~ScriptedPrompts() { set_prompts(nullptr); }

void ScriptedPrompts::record(Shown shown) {
    _shown.push_back(std::move(shown));
    if (on_shown) on_shown(_shown.back());
}

QVariant ScriptedPrompts::next(const QString& kind, const QString& title, const QString& text) {
    record({kind, title, text, {}});
    if (_answers.empty()) return {};
    QVariant v = _answers.front();
    _answers.pop_front();
    return v;
}

std::optional<QString> ScriptedPrompts::next_text(const QString& kind, const QString& title,
                                                  const QString& text) {
    QVariant v = next(kind, title, text);
    if (!v.isValid()) return std::nullopt;
    return v.toString();
}

Prompts::Button ScriptedPrompts::question(QWidget*, const QString& title, const QString& text,
                                          Buttons, Button) {
    QVariant v = next(QStringLiteral("question"), title, text);
    return v.isValid() ? static_cast<Button>(v.toInt()) : QMessageBox::NoButton;
}

Prompts::Button ScriptedPrompts::warning_question(QWidget*, const QString& title, const QString& text,
                                                  Buttons, Button default_button) {
    Shown shown{QStringLiteral("warning_question"), title, text, {}};
    shown.default_button = default_button;
    record(std::move(shown));
    if (_answers.empty()) return QMessageBox::NoButton;
    const QVariant v = _answers.front();
    _answers.pop_front();
    return v.isValid() ? static_cast<Button>(v.toInt()) : QMessageBox::NoButton;
}

std::optional<QString> ScriptedPrompts::get_secret_text(QWidget*, const QString& title, const QString& label) {
    return next_text(QStringLiteral("secret_text"), title, label);
}

std::optional<QStringList> ScriptedPrompts::get_secret_texts(QWidget*, const QString& title,
                                                             const QStringList& labels, int min_width) {
    QVariant v = next(QStringLiteral("secret_texts"), title, labels.join(QLatin1Char('\n')));
    _shown.back().min_width = min_width;
    if (!v.isValid()) return std::nullopt;
    return v.toStringList();
}

std::optional<QStringList> ScriptedPrompts::get_form_texts(QWidget*, const QString& title,
                                                           const std::vector<PromptField>& fields, int min_width) {
    QStringList labels, initials, placeholders;
    for (const PromptField& f : fields) {
        labels << f.label;
        initials << f.initial;
        placeholders << f.placeholder;
    }
    QVariant v = next(QStringLiteral("form_texts"), title, labels.join(QLatin1Char('\n')));
    _shown.back().min_width = min_width;
    _shown.back().initials = initials;
    _shown.back().placeholders = placeholders;
    if (!v.isValid()) return std::nullopt;
    return v.toStringList();
}

void ScriptedPrompts::information(QWidget*, const QString& title, const QString& text) {
    record({QStringLiteral("information"), title, text, {}});
}

void ScriptedPrompts::warning(QWidget*, const QString& title, const QString& text) {
    record({QStringLiteral("warning"), title, text, {}});
}

void ScriptedPrompts::critical(QWidget*, const QString& title, const QString& text) {
    record({QStringLiteral("critical"), title, text, {}});
}

void ScriptedPrompts::message_with_details(QWidget*, QMessageBox::Icon icon, const QString& title, const QString& text,
                                           const QString& details) {
    Shown shown{icon == QMessageBox::Warning    ? QStringLiteral("warning")
                : icon == QMessageBox::Critical ? QStringLiteral("critical")
                                                : QStringLiteral("information"),
                title, text, {}};
    shown.details = details;
    record(std::move(shown));
}

int ScriptedPrompts::choice(QWidget*, const QString& title, const QString& text, const QStringList& buttons) {
    QVariant v = next(QStringLiteral("choice"), title, text);
    _shown.back().initials = buttons;
    return v.isValid() ? v.toInt() : -1;
}

std::optional<QString> ScriptedPrompts::get_text(QWidget*, const QString& title,
                                                 const QString& label, const QString& initial) {
    std::optional<QString> answer = next_text(QStringLiteral("text"), title, label);
    _shown.back().initial = initial;
    return answer;
}

std::optional<QString> ScriptedPrompts::get_multiline_text(QWidget*, const QString& title,
                                                           const QString& label, const QString&) {
    return next_text(QStringLiteral("multiline_text"), title, label);
}

std::optional<QString> ScriptedPrompts::get_item(QWidget*, const QString& title,
                                                 const QString& label, const QStringList& items, int current) {
    std::optional<QString> answer = next_text(QStringLiteral("item"), title, label);
    _shown.back().initials = items;
    if (current >= 0 && current < items.size()) _shown.back().initial = items[current];
    return answer;
}

std::optional<int> ScriptedPrompts::get_int(QWidget*, const QString& title, const QString& label,
                                            int, int, int) {
    QVariant v = next(QStringLiteral("int"), title, label);
    if (!v.isValid()) return std::nullopt;
    return v.toInt();
}

std::optional<double> ScriptedPrompts::get_double(QWidget*, const QString& title,
                                                  const QString& label, double value, double min,
                                                  double max, int decimals) {
    QVariant v = next(QStringLiteral("double"), title, label);
    _shown.back().initial = QStringLiteral("%1 in %2..%3, %4 decimals")
                                .arg(value, 0, 'f', decimals)
                                .arg(min, 0, 'f', decimals)
                                .arg(max, 0, 'f', decimals)
                                .arg(decimals);
    if (!v.isValid()) return std::nullopt;
    return v.toDouble();
}

std::optional<QColor> ScriptedPrompts::get_color(QWidget*, const QColor&, const QString& title) {
    QVariant v = next(QStringLiteral("color"), title, {});
    if (!v.isValid()) return std::nullopt;
    return v.value<QColor>();
}

std::optional<QString> ScriptedPrompts::get_open_file_name(QWidget*, const QString& title,
                                                           const QString& dir, const QString& filter) {
    std::optional<QString> answer = next_text(QStringLiteral("open_file"), title, filter);
    _shown.back().initial = dir;
    return answer;
}

std::optional<QStringList> ScriptedPrompts::get_open_file_names(QWidget*, const QString& title,
                                                                const QString&, const QString&) {
    QVariant v = next(QStringLiteral("open_files"), title, {});
    if (!v.isValid()) return std::nullopt;
    return v.toStringList();
}

std::optional<QString> ScriptedPrompts::get_save_file_name(QWidget*, const QString& title,
                                                           const QString& dir, const QString& filter) {
    std::optional<QString> answer = next_text(QStringLiteral("save_file"), title, filter);
    _shown.back().initial = dir;
    return answer;
}

std::optional<QString> ScriptedPrompts::get_existing_directory(QWidget*, const QString& title,
                                                               const QString&) {
    return next_text(QStringLiteral("directory"), title, {});
}

namespace {

class ScriptedProgress final : public ProgressPrompt {
public:
    explicit ScriptedProgress(ScriptedPrompts& owner) : _owner(owner) { ++_owner.progress_open; }
    ~ScriptedProgress() override { --_owner.progress_open; }
    void set_progress(std::int64_t done, std::int64_t total) override {
        _last = {done, total};
        _owner.progress_steps.push_back(_last);
    }
    void set_label(const QString&) override {}
    bool cancel_requested() const override { return _owner.cancel_progress && _owner.cancel_progress(_last); }

private:
    ScriptedPrompts& _owner;
    ScriptedPrompts::ProgressStep _last;
};

}  // namespace

std::unique_ptr<ProgressPrompt> ScriptedPrompts::progress(QWidget*, const QString& title, const QString& label,
                                                          const QString& cancel_text) {
    Shown shown;
    shown.kind = QStringLiteral("progress");
    shown.title = title;
    shown.text = label;
    shown.initial = cancel_text;
    record(shown);
    return std::make_unique<ScriptedProgress>(*this);
}

}  // namespace korvane::test
