// The yardstick of the start-up bench: a bare Qt window with six empty tabs, started and
// stamped the way the program is (Fusion style, the same window size, the first-paint line on
// KORVANE_TEST_FIRST_PAINT_STAMP, the end of the run on KORVANE_TEST_QUIT_AFTER_MS).
//   bare_tabs_window [--tabs "A|B|..."] [--menus "X|Y|..."]
// names the tabs and menus (UTF-8) instead of the English defaults, so that the window can
// show the program's own titles: other scripts than Latin need fonts of their own.
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QStyleFactory>
#include <QStringList>
#include <QTabWidget>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace {

class FirstPaintStamp final : public QObject {
public:
    explicit FirstPaintStamp(QWidget* window) : QObject(window) { window->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !_seen) {
            _seen = true;
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [] {
                const auto now = std::chrono::steady_clock::now().time_since_epoch();
                std::printf("[Startup] First paint at %lld ns\n",
                            static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
                std::fflush(stdout);
            });
        }
        return false;
    }

private:
    bool _seen = false;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "1");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QMainWindow window;
    window.resize(1200, 800);
    window.setMinimumSize(800, 500);
    window.setWindowTitle(QStringLiteral("Bare v1"));
    const QStringList args = QCoreApplication::arguments();
    auto names = [&](const char* option, const char* fallback) {
        const qsizetype i = args.indexOf(QLatin1String(option));
        return (i >= 0 && i + 1 < args.size() ? args[i + 1] : QString::fromLatin1(fallback)).split(QLatin1Char('|'));
    };
    auto* tabs = new QTabWidget(&window);
    for (const QString& title : names("--tabs", "Timer|Stats|3D|Database|Settings|Online"))
        tabs->addTab(new QWidget, title);
    window.setCentralWidget(tabs);
    for (const QString& menu : names("--menus", "File|Tools|Language")) window.menuBar()->addMenu(menu);
    if (qEnvironmentVariableIsSet("KORVANE_TEST_FIRST_PAINT_STAMP")) new FirstPaintStamp(&window);
    window.show();
    const QByteArray quit_ms = qgetenv("KORVANE_TEST_QUIT_AFTER_MS");
    if (!quit_ms.isEmpty()) QTimer::singleShot(quit_ms.toInt(), &app, &QApplication::quit);
    return QApplication::exec();
}
