// deps: korvane_tools
// The longest stall of the GUI thread while the Tools menu's CSV import reads
// and stores a file of 1,000,000 rows: a 10 ms timer notes the longest gap
// between two of its ticks from the moment the file is chosen until the
// result box would show. The progress window is the real Qt one, shown and
// painted (offscreen). Run once per fresh process; prints one figure a line.
// Usage: csv_import_stall_bench [rows]   (default 1000000, at most 5000000)
#include "storage/database_manager.h"
#include "support/event_loop_gap.h"
#include "tools/csv_import_flow.h"
#include "widgets/prompts.h"
#include "widgets/qt_prompts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace korvane;

namespace {

// Answers the file and session questions, shows the real progress window and
// swallows the result box.
class BenchPrompts final : public Prompts {
public:
    QString file;
    Button question(QWidget*, const QString&, const QString&, Buttons, Button) override { return QMessageBox::No; }
    void information(QWidget*, const QString&, const QString& text) override { last = text; }
    void warning(QWidget*, const QString&, const QString& text) override { last = text; }
    void critical(QWidget*, const QString&, const QString& text) override { last = text; }
    int choice(QWidget*, const QString&, const QString&, const QStringList&) override { return -1; }
    std::optional<QString> get_text(QWidget*, const QString&, const QString&, const QString&) override {
        return QStringLiteral("Imported");
    }
    std::optional<QString> get_multiline_text(QWidget*, const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> get_item(QWidget*, const QString&, const QString&, const QStringList&, int) override {
        return std::nullopt;
    }
    std::optional<int> get_int(QWidget*, const QString&, const QString&, int, int, int) override { return std::nullopt; }
    std::optional<double> get_double(QWidget*, const QString&, const QString&, double, double, double, int) override {
        return std::nullopt;
    }
    std::optional<QColor> get_color(QWidget*, const QColor&, const QString&) override { return std::nullopt; }
    std::optional<QString> get_open_file_name(QWidget*, const QString&, const QString&, const QString&) override {
        return file;
    }
    std::optional<QString> get_save_file_name(QWidget*, const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> get_existing_directory(QWidget*, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::unique_ptr<ProgressPrompt> progress(QWidget* parent, const QString& title, const QString& label,
                                             const QString& cancel_text) override {
        return _qt.progress(parent, title, label, cancel_text);
    }
    QString last;

private:
    QtPrompts _qt;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const long rows = std::clamp(argc > 1 ? std::atol(argv[1]) : 1'000'000L, 1L, 5'000'000L);
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("big.csv"));
    {
        QFile out(csv);
        if (!out.open(QIODevice::WriteOnly)) return 1;
        QByteArray text("No.;Time;Comment;Scramble;Date;P.\r\n");
        for (long i = 0; i < rows; ++i) {
            text += QByteArray::number(static_cast<qlonglong>(i + 1)) + ";" + QByteArray::number(10 + i % 9) + "." +
                    QByteArray::number(100 + i % 900) + ";[Main][3x3];R U R' U' F2 D L2 B' U2 R2 F' D2 L;2025-01-16 " +
                    QByteArray::number(10 + i / 3600 % 13) + ":" + QByteArray::number(10 + i / 60 % 50) + ":" +
                    QByteArray::number(10 + i % 50) + ";\r\n";
            if (text.size() > (8 << 20)) {
                out.write(text);
                text.clear();
            }
        }
        out.write(text);
    }
    DatabaseManager db(dir.filePath(QStringLiteral("timer.db")), "timer");
    QWidget window;
    window.resize(1200, 800);
    window.show();
    BenchPrompts prompts;
    prompts.file = csv;
    set_prompts(&prompts);

    test::EventLoopGapWatch watch(10);
    QElapsedTimer clock;
    watch.start();
    clock.start();
    const auto outcome = run_csv_import(&window, db);
    const qint64 took = clock.elapsed();
    watch.stop();
    set_prompts(nullptr);
    std::printf("rows_imported %d\n", outcome ? outcome->report.imported : -1);
    std::printf("import_ms %lld\n", static_cast<long long>(took));
    std::printf("longest_gui_gap_ms %lld\n", static_cast<long long>(watch.longest_ms()));
    return outcome && outcome->report.imported == rows ? 0 : 1;
}
