#include "app/startup.h"

#include "app/app_main_window.h"
#include "app/console_prompts.h"
#include "app/data_path_check.h"
#include "puzzle/random_state_support.h"
#include "storage/deferred_file_check.h"
#include "app/terms_of_service_dialog.h"
#include "core/console.h"
#include "core/constants.h"
#include "core/qt_translations.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "storage/database_clean_close.h"
#include "storage/database_salvage.h"
#include "timer/tavrel_logic.h"
#include "widgets/emoji_fonts.h"
#include "widgets/prompts.h"
#include "widgets/wheel_focus_filter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QKeyEvent>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStyleFactory>
#include <QSysInfo>
#include <QTabWidget>
#include <QTimer>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

namespace korvane {

bool is_packaged_form(const QByteArray& appimage_env) {
    if (appimage_env.isEmpty()) return false;
    return QFileInfo::exists(QString::fromLocal8Bit(appimage_env));
}

QString resolve_base_dir(const QString& executable_path, const QByteArray& appimage_env) {
    if (is_packaged_form(appimage_env))
        return QFileInfo(QString::fromLocal8Bit(appimage_env)).absoluteDir().absolutePath();
    return QFileInfo(executable_path).absoluteDir().absolutePath();
}

QString choose_executable_path(const QStringList& candidates) {
    for (const QString& candidate : candidates) {
        if (candidate.isEmpty()) continue;
        const QFileInfo info(candidate);
        if (!info.isFile()) continue;
        // A path that still points into /proc names no folder to keep data in.
        const QString absolute = info.absoluteFilePath();
        if (absolute == QLatin1String("/proc") || absolute.startsWith(QLatin1String("/proc/"))) continue;
        return absolute;
    }
    return {};
}

bool create_data_dir(const QString& data_dir, QString* error) {
    QFileInfo info(data_dir);
    if (info.isDir()) return true;
    if (info.exists()) {
        if (error) *error = QStringLiteral("a file of that name is in the way");
        return false;
    }
    if (!QDir().mkpath(data_dir)) {
        if (error) *error = QStringLiteral("the folder could not be created");
        return false;
    }
    return true;
}

const QStringList& data_file_names() {
    static const QStringList names = {QStringLiteral("timer_solves.db"), QStringLiteral("replay_data.db"),
                                      QStringLiteral("algorithm_db.db"), QStringLiteral("app_settings.json")};
    return names;
}

QStringList unwritable_data_paths(const QString& data_dir) {
    QStringList paths;
    // SQLite also needs the folder, for the "-wal" and "-shm" companions.
    if (!QFileInfo(data_dir).isWritable()) paths << QDir(data_dir).absolutePath();
    for (const QString& name : data_file_names()) {
        const QFileInfo file(QDir(data_dir).filePath(name));
        if (file.exists() && !file.isWritable()) paths << file.absoluteFilePath();
    }
    return paths;
}

namespace {

// QFile::rename copies across file systems; its error text is enough for the console line.
bool move_file(const QString& from, const QString& to, QString* error) {
    QFile file(from);
    if (file.rename(to)) return true;
    *error = file.errorString();
    return false;
}

}  // namespace

void migrate_data_files(const QString& base_dir, const QString& data_dir) {
    const QDir base(base_dir);
    const QDir data(data_dir);
    for (const QString& name : data_file_names()) {
        const QString source = base.filePath(name);
        const QString target = data.filePath(name);
        if (!QFileInfo::exists(source) || QFileInfo::exists(target)) continue;
        QString error;
        if (!move_file(source, target, &error)) {
            console_line(QStringLiteral("[Migration] Failed to move %1: %2").arg(name, error));
            continue;
        }
        // Committed transactions may still sit in the write-ahead log: the companions
        // travel with their database, or the moved copy would lose them.
        for (const char* suffix : {"-wal", "-shm"}) {
            const QString companion = source + QString::fromLatin1(suffix);
            if (!QFileInfo::exists(companion)) continue;
            const QString companion_target = target + QString::fromLatin1(suffix);
            QFile::remove(companion_target);
            if (!move_file(companion, companion_target, &error))
                console_line(QStringLiteral("[Migration] Failed to move %1%2: %3")
                                 .arg(name, QString::fromLatin1(suffix), error));
        }
        console_line(QStringLiteral("[Migration] Moved %1 -> data/%1").arg(name));
    }
}

QByteArray prepend_to_path(const QString& folder, const QByteArray& old_path) {
    QByteArray result = QFile::encodeName(QDir::toNativeSeparators(folder));
    if (!old_path.isEmpty()) {
        result += QDir::listSeparator().toLatin1();
        result += old_path;
    }
    return result;
}

QStringList setup_packaged_form(const QString& resource_dir, const QString& executable_path) {
    QStringList lines;
    lines << QStringLiteral("[BUNDLE] Resource folder: %1").arg(resource_dir)
          << QStringLiteral("[BUNDLE] Executable: %1").arg(executable_path)
          << QStringLiteral("[BUNDLE] Platform: %1").arg(QSysInfo::productType());

    const QString node_dir = QDir(resource_dir).filePath(QStringLiteral("node"));
#ifdef Q_OS_WIN
    const QString node = QDir(node_dir).filePath(QStringLiteral("node.exe"));
#else
    const QString node = QDir(node_dir).filePath(QStringLiteral("node"));
#endif
    if (QFileInfo::exists(node)) {
        lines << QStringLiteral("[BUNDLE] Script runtime found: %1").arg(node);
        qputenv("PATH", prepend_to_path(node_dir, qgetenv("PATH")));
        qputenv(SCRIPT_RUNTIME_PATH_ENV, QFile::encodeName(QFileInfo(node).absoluteFilePath()));
        QProcess probe;
        probe.start(node, {QStringLiteral("--version")});
        if (probe.waitForStarted(5000) && probe.waitForFinished(5000) &&
            probe.exitStatus() == QProcess::NormalExit) {
            lines << QStringLiteral("[BUNDLE] Script runtime version: %1")
                         .arg(QString::fromLocal8Bit(probe.readAllStandardOutput()).trimmed());
        } else {
            const QString error = probe.state() == QProcess::Running ? QStringLiteral("timed out after 5 s")
                                                                     : probe.errorString();
            probe.kill();
            probe.waitForFinished(1000);
            lines << QStringLiteral("[BUNDLE] WARNING: script runtime exists but failed to run: %1").arg(error);
        }
    } else {
        lines << QStringLiteral("[BUNDLE] WARNING: script runtime not found at: %1").arg(node);
        if (QFileInfo(node_dir).isDir()) {
            lines << QStringLiteral("[BUNDLE]   node dir exists, contents: %1")
                         .arg(QDir(node_dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(QStringLiteral(", ")));
        } else {
            lines << QStringLiteral("[BUNDLE]   node dir does NOT exist at: %1").arg(node_dir);
        }
    }
    qputenv(SCRIPT_RUNTIME_KIND_ENV, "Node");

    const std::pair<const char*, const char*> components[] = {
        {"Random-state scrambler", "scrambler"}, {"Two-phase solver", "twophase"}, {"Qt library", "Qt6"}};
    for (const auto& [label, folder] : components) {
        const QString path = QDir(resource_dir).filePath(QString::fromLatin1(folder));
        if (QFileInfo(path).isDir())
            lines << QStringLiteral("[BUNDLE] %1 FOUND: %2").arg(QString::fromLatin1(label), path);
        else
            lines << QStringLiteral("[BUNDLE] WARNING: %1 NOT FOUND at: %2").arg(QString::fromLatin1(label), path);
    }
    return lines;
}

void probe_components(const ComponentProbes& probes, bool packaged) {
    QString error;
    two_phase_available = probes.two_phase && probes.two_phase(&error);
    if (two_phase_available) {
        if (packaged) console_line(std::string_view("[BUNDLE] Two-phase solver loaded (built in)"));
    } else {
        if (packaged) console_line(QStringLiteral("[BUNDLE] WARNING: Two-phase solver failed to load: %1").arg(error));
        console_line(std::string_view("WARNING: two-phase solver not found; 3x3x3 scrambles fall back to simple scrambles."));
        console_line(std::string_view("Hint: the solver is part of the puzzle engine; rebuild Korvane with it enabled."));
    }
    error.clear();
    random_state_available = probes.random_state && probes.random_state(&error);
    if (random_state_available) {
        if (packaged) {
            console_line(std::string_view("[BUNDLE] Random-state scrambler loaded (built in)"));
            console_line(std::string_view("[BUNDLE] Script runtime on PATH: none needed"));
        }
    } else {
        if (packaged) console_line(QStringLiteral("[BUNDLE] WARNING: Random-state scrambler failed to load: %1").arg(error));
        console_line(std::string_view("WARNING: random-state scrambler not found; random-move scrambles are used for the NxNxN cubes."));
        console_line(std::string_view("Hint: the scrambler is part of the puzzle engine; rebuild Korvane with it enabled."));
    }
}

namespace {

// Prints the steady-clock time of the window's first finished frame, for the start-up bench,
// which compares it with the moment it started the process. The line is written once the
// paint that the first expose caused has returned, so the whole first frame is in it.
class FirstPaintStamp final : public QObject {
public:
    explicit FirstPaintStamp(QWidget* window) : QObject(window) { window->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !_seen) {
            _seen = true;
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [] {
                const auto now = std::chrono::steady_clock::now().time_since_epoch();
                console_line(QStringLiteral("[Startup] First paint at %1 ns")
                                 .arg(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
            });
        }
        return false;
    }

private:
    bool _seen = false;
};

// KORVANE_TEST_SHOW_TAB=<index>@<ms>: makes main tab <index> current <ms> after the window was
// shown, as a click on its title would.
void show_tab_for_tests(AppMainWindow* main_window) {
    const QString value = qEnvironmentVariable("KORVANE_TEST_SHOW_TAB");
    const qsizetype at = value.indexOf(QLatin1Char('@'));
    if (at < 0) return;
    const int index = value.left(at).toInt();
    const int delay_ms = value.mid(at + 1).toInt();
    QTimer::singleShot(delay_ms, main_window, [main_window, index] {
        if (main_window->tabs) main_window->tabs->setCurrentIndex(index);
    });
}

// Test hooks for the process tests: they answer the terms dialog and end the event loop,
// since an offscreen run has nobody to click.
void install_test_hooks() {
    const QByteArray quit_ms = qgetenv("KORVANE_TEST_QUIT_AFTER_MS");
    if (!quit_ms.isEmpty()) {
        QTimer::singleShot(quit_ms.toInt(), qApp, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
            QApplication::quit();
        });
    }
}

// Prompts printed on the console and answered from KORVANE_TEST_PROMPTS.
std::unique_ptr<ConsolePrompts> install_test_prompts() {
    if (!qEnvironmentVariableIsSet("KORVANE_TEST_PROMPTS")) return nullptr;
    auto answering = std::make_unique<ConsolePrompts>(qEnvironmentVariable("KORVANE_TEST_PROMPTS"));
    set_prompts(answering.get());
    return answering;
}

void send_space(QWidget* target, QEvent::Type type) {
    QKeyEvent event(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(target, &event);
}

// Runs `then` once, as soon as the Timer tab shows its first scramble (polled every 50 ms).
void when_first_scramble_shown(AppMainWindow* main_window, std::function<void()> then) {
    auto* poll = new QTimer(main_window);
    poll->setInterval(50);
    QObject::connect(poll, &QTimer::timeout, main_window, [main_window, poll, then = std::move(then)] {
        const std::string& scramble = main_window->logic->current_scramble();
        if (scramble.empty() || scramble == TavrelLogic::PLACEHOLDER_SCRAMBLE) return;
        poll->stop();
        then();
    });
    poll->start();
}

// KORVANE_TEST_ANNOUNCE_SCRAMBLE: one console line when the Timer tab first shows a
// scramble, so that a test driving the keyboard from outside knows Space will count.
void announce_first_scramble(AppMainWindow* main_window) {
    if (!qEnvironmentVariableIsSet("KORVANE_TEST_ANNOUNCE_SCRAMBLE")) return;
    when_first_scramble_shown(main_window, [] { console_line(std::string_view("[Test] Scramble shown")); });
}

// KORVANE_TEST_SPACE_SOLVE: one WCA-timed solve with the Space key, through the window's
// own key filter, as soon as a scramble is shown; the run ends 1.5 s after it.
void drive_test_solve(AppMainWindow* main_window) {
    if (!qEnvironmentVariableIsSet("KORVANE_TEST_SPACE_SOLVE")) return;
    when_first_scramble_shown(main_window, [main_window] {
        send_space(main_window, QEvent::KeyRelease);  // starts the inspection
        // Apart as a hand keeps them: a press right after a release continues a held key.
        QTimer::singleShot(100, main_window, [main_window] {
            send_space(main_window, QEvent::KeyPress);  // holds
            QTimer::singleShot(500, main_window, [main_window] {
                send_space(main_window, QEvent::KeyRelease);  // starts the solve
                QTimer::singleShot(300, main_window, [main_window] {
                    send_space(main_window, QEvent::KeyPress);  // stops it
                    send_space(main_window, QEvent::KeyRelease);
                    // Time for what the solve shows, then the run ends as a close would.
                    QTimer::singleShot(1500, qApp, [] { QApplication::quit(); });
                });
            });
        });
    });
}

void answer_terms_for_tests(TermsOfServiceDialog& dialog) {
    const QByteArray answer = qgetenv("KORVANE_TEST_TERMS_ANSWER");
    if (answer.isEmpty()) return;
    QTimer::singleShot(0, &dialog, [&dialog, answer] {
        if (answer == "accept") {
            if (auto* check = dialog.findChild<QAbstractButton*>(QStringLiteral("terms_agree"))) check->click();
            if (auto* accept = dialog.findChild<QAbstractButton*>(QStringLiteral("terms_accept"))) accept->click();
        } else if (answer == "decline") {
            if (auto* decline = dialog.findChild<QAbstractButton*>(QStringLiteral("terms_decline"))) decline->click();
        } else if (answer == "accept_unticked") {
            if (auto* accept = dialog.findChild<QAbstractButton*>(QStringLiteral("terms_accept"))) accept->click();
            dialog.close();
        } else {
            dialog.close();
        }
    });
}

int fail_start(const QString& message) {
    console_line(message);
    if (qEnvironmentVariableIsEmpty("KORVANE_TEST_QUIT_AFTER_MS") || qEnvironmentVariableIsSet("KORVANE_TEST_PROMPTS"))
        prompts().critical(nullptr, QStringLiteral("Korvane"), message);
    return 2;
}

// Asks the way forward from a damaged database file; false when the user quits.
bool ask_salvage(QWidget* parent, const QString& path, const std::string& reason, const QDateTime& when) {
    const QString kept = damaged_copy_path(path, when);
    console_line(QStringLiteral("[Storage] %1 is damaged: %2").arg(path, QString::fromStdString(reason)));
    const int answer = prompts().choice(
        parent, QStringLiteral("Damaged Data File"),
        QStringLiteral("The data file %1 is damaged and cannot be read:\n%2\n\n"
                       "Korvane can keep the damaged file as %3 beside it and start with a fresh file, copying "
                       "into it every row that can still be read. Nothing is deleted.")
            .arg(path, QString::fromStdString(reason), QFileInfo(kept).fileName()),
        {QStringLiteral("Keep It and Start Fresh"), QStringLiteral("Quit")});
    return answer == 0;
}

// Keeps the damaged file aside and starts a fresh one with its readable rows; false when
// the file could not be set aside. Nothing may hold the file open.
bool salvage(const QString& path, const std::string& db_type, const QDateTime& when) {
    const SalvageResult result = salvage_database(path, db_type, when);
    if (!result.ok) {
        const QString message = QStringLiteral("Korvane could not set the damaged file %1 aside: %2")
                                    .arg(path, QString::fromStdString(result.error));
        console_line(message);
        prompts().critical(nullptr, QStringLiteral("Korvane"), message);
        return false;
    }
    QString done = QStringLiteral("The damaged file was kept as %1.\n%2 rows could still be read and were "
                                  "copied into the fresh file %3.")
                       .arg(result.kept_as)
                       .arg(result.rows_salvaged)
                       .arg(path);
    if (result.header_page_size != 0)
        done += QStringLiteral("\nThe file's header was damaged; it was rebuilt on a working copy so that the pages "
                               "behind it could be read.");
    if (result.stopped != SalvageStop::NONE) {
        const QString limit = result.stopped == SalvageStop::TIME_LIMIT
                                  ? QStringLiteral("its time limit of %1 s").arg(SalvageLimits{}.time_ms / 1000)
                                  : QStringLiteral("its limit of %1 reads").arg(SalvageLimits{}.reads);
        done += QStringLiteral("\nReading stopped at %1: the kept file may hold more rows than were copied.")
                    .arg(limit);
        console_line(QStringLiteral("[Storage] The salvage of %1 stopped at %2").arg(path, limit));
    }
    console_line(QStringLiteral("[Storage] Kept the damaged file as %1; %2 rows salvaged into a fresh %3")
                     .arg(result.kept_as)
                     .arg(result.rows_salvaged)
                     .arg(path));
    prompts().information(nullptr, QStringLiteral("Data File Replaced"), done);
    return true;
}

bool offer_salvage(const QString& path, const std::string& db_type, const std::string& reason) {
    const QDateTime when = QDateTime::currentDateTime();
    return ask_salvage(nullptr, path, reason, when) && salvage(path, db_type, when);
}

// The main window of the run. It is built once more when the check of a file that it had
// already opened finds the file damaged and the user takes a fresh one.
class MainWindowHost {
public:
    explicit MainWindowHost(std::function<void()> start_table_builds)
        : _start_table_builds(std::move(start_table_builds)) {}

    // Builds and shows the window; false with the reason when its data cannot be opened.
    bool open(QString* error) {
        try {
            // The first frame comes before the tabs it does not show.
            _window = std::make_unique<AppMainWindow>(AppMainWindow::TabBuild::AFTER_FIRST_FRAME);
        } catch (const std::exception& e) {
            *error = QString::fromUtf8(e.what());
            return false;
        }
        window = _window.get();
        // Started once, after the first frame of whichever window gets to paint one.
        if (_start_table_builds && !_tables_started)
            _window->run_after_first_frame([this] {
                if (_tables_started) return;
                _tables_started = true;
                _start_table_builds();
            });
        if (qEnvironmentVariableIsSet("KORVANE_TEST_FIRST_PAINT_STAMP") && !_stamped) {
            _stamped = true;
            new FirstPaintStamp(_window.get());
        }
        show_tab_for_tests(_window.get());
        _window->show();
        drive_test_solve(_window.get());
        announce_first_scramble(_window.get());
        return true;
    }

    // The window's ordinary close (settings, session tabs, workers, storage handles), and then
    // it is gone; the run goes on without a window.
    void take_down() {
        if (!_window) return;
        const bool quit_on_close = QApplication::quitOnLastWindowClosed();
        QApplication::setQuitOnLastWindowClosed(false);
        _window->close();
        _window->_final_cleanup();
        window = nullptr;
        _window.reset();
        QApplication::setQuitOnLastWindowClosed(quit_on_close);
    }

    // The window is destroyed as it is (at the end of the run).
    void destroy() {
        window = nullptr;
        _window.reset();
    }

    AppMainWindow* get() const { return _window.get(); }

private:
    std::function<void()> _start_table_builds;
    std::unique_ptr<AppMainWindow> _window;
    bool _tables_started = false;
    bool _stamped = false;
};

}  // namespace

int run_korvane(int argc, char** argv, const ComponentProbes& probes) {
    // Before any connection opens: a run that meets a damaged file records no clean close.
    watch_for_damage();
    // Qt comes first: the path it reports for the executable is one of the candidates below.
    qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "1");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    add_emoji_font_fallback();
    // A wheel over a page scrolls it; it never turns a control the pointer passes.
    install_wheel_focus_filter();
    const std::unique_ptr<ConsolePrompts> test_prompts = install_test_prompts();

    const QString executable_path = choose_executable_path(
        {QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(), QCoreApplication::applicationFilePath(),
         argc > 0 ? QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath() : QString()});
    if (executable_path.isEmpty())
        return fail_start(QStringLiteral("Korvane cannot find its own program file, beside which its data folder "
                                         "belongs. Start it from a path on disk."));
    const QByteArray appimage = qgetenv("APPIMAGE");
    const bool packaged = is_packaged_form(appimage);

    if (packaged) {
        const QString resource_dir = QFileInfo(executable_path).absolutePath();
        for (const QString& line : setup_packaged_form(resource_dir, executable_path)) console_line(line);
    }
    probe_components(probes, packaged);

    const QString base_dir = resolve_base_dir(executable_path, appimage);
    set_base_dir(base_dir);
    QString error;
    if (!create_data_dir(DATA_DIR(), &error))
        return fail_start(QStringLiteral("Cannot create the data folder %1: %2").arg(DATA_DIR(), error));
    migrate_data_files(base_dir, DATA_DIR());

    // The passwords are read when the Online tab or the settings page first shows them.
    SettingsManager& settings = SettingsManager::instance(SettingsManager::PasswordRead::WHEN_ASKED);
    // Before the first dialog: the terms gate has Qt's own buttons too.
    apply_qt_translations(TranslationManager::current_lang());
    if (!settings.terms_accepted || settings.terms_accepted_version != TERMS_VERSION) {
        TermsOfServiceDialog dialog(nullptr, true);
        answer_terms_for_tests(dialog);
        const int result = dialog.exec();
        if (result != QDialog::Accepted || !dialog.is_accepted()) return 0;
        settings.terms_accepted = true;
        settings.terms_accepted_version = TERMS_VERSION;
        settings.save_settings();
    }

    // Something other than a file in a file's place, or a folder that takes no files, would
    // stop the window's storage handles too; each is named and the user chooses.
    if (!resolve_data_path_issues(prompts(), DATA_DIR(),
                                  {DB_FILENAME_TIMER(), DB_FILENAME_REPLAY(), DB_FILENAME_ALGDB()},
                                  QDateTime::currentDateTime()))
        return 2;

    // A damaged file would stop the window's storage handles; the user chooses the way on.
    // A file that the last run closed cleanly, and that nothing touched since, needs only its
    // header and schema read. Every other file is read through while the window comes up,
    // and is not written until it has been found sound.
    const std::vector<DeferredFileCheck::File> database_files = {
        {DB_FILENAME_TIMER(), "all"}, {DB_FILENAME_REPLAY(), "replay"}, {DB_FILENAME_ALGDB(), "algdb"}};
    std::vector<DeferredFileCheck::File> to_read;
    QStringList sound;  // the files known to be sound in this run; only they may record a clean close
    for (const DeferredFileCheck::File& file : database_files) {
        if (!take_clean_close(file.path)) {
            to_read.push_back(file);
            continue;
        }
        const DatabaseCheck check = check_database_file(file.path, CheckDepth::SCHEMA);
        if (check.damaged && !offer_salvage(file.path, file.db_type, check.reason)) return 2;
        sound << file.path;
    }
    auto deep_check = std::make_unique<DeferredFileCheck>(to_read, [] { lower_this_thread_priority(); });
    for (const DeferredFileCheck::Result& found : deep_check->damaged_at_open()) {
        if (!offer_salvage(found.file.path, found.file.db_type, found.check.reason)) return 2;
        sound << found.file.path;
    }

    MainWindowHost host(probes.start_table_builds);
    bool check_handled = false;
    // The files the read found damaged, each salvaged after the user agreed; false when the
    // user quits or a file cannot be set aside. The window lets go of its files first.
    auto handle_check = [&]() -> bool {
        check_handled = true;
        const std::vector<DeferredFileCheck::Result> results = deep_check->wait();
        const QDateTime when = QDateTime::currentDateTime();
        bool released = false;
        for (const DeferredFileCheck::Result& result : results) {
            if (!result.check.damaged) {
                if (result.complete) sound << result.file.path;
                continue;
            }
            const bool fresh = ask_salvage(host.get(), result.file.path, result.check.reason, when);
            if (!released) {
                host.take_down();
                deep_check->release();
                released = true;
            }
            if (!fresh || !salvage(result.file.path, result.file.db_type, when)) return false;
            sound << result.file.path;
        }
        return true;
    };
    const auto open_window = [&]() -> bool {
        QString error;
        if (host.open(&error)) return true;
        // A file the window could not read may be one that the read finds damaged: its answer
        // comes first, and with fresh files the window is built once more.
        if (!check_handled) {
            if (!handle_check()) return false;
            if (host.open(&error)) return true;
        }
        fail_start(QStringLiteral("Korvane could not open its data: %1").arg(error));
        return false;
    };
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { _final_cleanup(); });
    // Started before the window is built, so that the reads overlap its construction.
    deep_check->start([&] {
        QMetaObject::invokeMethod(
            &app,
            [&] {
                if (check_handled) return;
                if (!handle_check()) {
                    host.take_down();
                    QCoreApplication::exit(2);
                    return;
                }
                if (!host.get() && !open_window()) QCoreApplication::exit(2);
            },
            Qt::QueuedConnection);
    });
    if (!open_window()) return 2;
    install_test_hooks();

    const int code = QApplication::exec();
    // Reads still running stop; the files they had not finished record no clean close.
    deep_check.reset();
    // The handles close with the window; only then is each file complete on disk.
    host.destroy();
    if (watched_without_damage())
        for (const DeferredFileCheck::File& file : database_files)
            if (sound.contains(file.path)) record_clean_close(file.path);
    return code;
}

}  // namespace korvane
