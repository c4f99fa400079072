/*
 * Swaps the translator for Qt's own texts: the old one is taken off the application and destroyed,
 * then for "ja" a new one is loaded, installed and kept. A function-local static owns it, since
 * the application holds no more than a pointer. A code other than "ja" succeeds with no
 * translator.
 */
#include "core/qt_translations.h"

#include "core/console.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace korvane {

namespace {

// The one translator this program installs; destroyed with the process, after the
// application object, which a translator outlives safely.
std::unique_ptr<QTranslator>& installed() {
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

}  // namespace

QString qt_translations_folder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

bool apply_qt_translations(std::string_view lang) { return apply_qt_translations(lang, qt_translations_folder()); }

bool apply_qt_translations(std::string_view lang, const QString& folder) {
    std::unique_ptr<QTranslator>& current = installed();
    if (current) {
        // Removal comes before the reset, or the application would be left with a dangling
        // pointer.
        QCoreApplication::removeTranslator(current.get());
        current.reset();
    }
    if (lang != "ja") return true;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_ja"), folder)) {
        console_line(QStringLiteral("[Translation] Qt's Japanese texts (qtbase_ja) not found in %1; "
                                    "its standard buttons and dialogs stay in English")
                         .arg(folder));
        return false;
    }
    QCoreApplication::installTranslator(translator.get());
    current = std::move(translator);
    return true;
}

}  // namespace korvane
