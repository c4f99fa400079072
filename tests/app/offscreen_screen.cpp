// The app tests run on an offscreen screen of a common desktop's size, so that window sizes
// from the settings fit on it as they would on a user's screen (the offscreen platform's own
// screen is 800 x 800, smaller than the default window). Set before main() creates the
// application; a platform chosen from outside, other than plain offscreen, is left alone.
#include <QByteArray>
#include <QtGlobal>

namespace {

[[maybe_unused]] const bool screen_configured = [] {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + KORVANE_TEST_SCREEN_CONFIG);
    return true;
}();

}  // namespace
