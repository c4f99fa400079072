#pragma once

#include <QString>

#include <string_view>

namespace korvane {

// Qt's own texts (the standard buttons, the file and input dialogs) in the interface
// language: for Japanese the translator of Qt's base module ("qtbase_ja") from `folder`
// is installed on the application, for English none. A second call replaces what the
// first installed, and Qt tells every widget of the change. Returns whether Qt's texts
// are now in that language; a missing file prints one console line and leaves them
// in English.
bool apply_qt_translations(std::string_view lang);
bool apply_qt_translations(std::string_view lang, const QString& folder);

// Where Qt keeps its translations on this system.
QString qt_translations_folder();

}  // namespace korvane
