#include "tools/csv_import_flow.h"

#include "storage/csv_import_run.h"
#include "storage/solve_csv_import.h"
#include "widgets/prompts.h"

#include <QEventLoop>
#include <QStringList>
#include <QTimer>

namespace korvane {

namespace {

QString import_fixed(const char* text) { return QString::fromUtf8(text); }

QString csv_skip_reason(const CsvSkippedRow& skip) { return QString::fromStdString(csv_skip_reason_text(skip)); }

// Reading the file is the first half of the bar, storing its rows the second.
void show_import_progress(ProgressPrompt& window, const CsvImportProgress& p) {
    constexpr std::int64_t HALF = 1000;
    const std::int64_t rows_total = p.rows_total.load();
    if (rows_total > 0) {
        window.set_progress(HALF + p.rows_stored.load() * HALF / rows_total, 2 * HALF);
        return;
    }
    const std::int64_t bytes_total = p.bytes_total.load();
    if (bytes_total <= 0) {
        window.set_progress(0, 0);
        return;
    }
    window.set_progress(p.bytes_read.load() * HALF / bytes_total, 2 * HALF);
}

// The skipped rows that the report names (those of an unclosed quote counted each).
int listed_rows(const CsvImportReport& report) {
    int rows = 0;
    for (const CsvSkippedRow& skip : report.skipped_rows) rows += skip.rows;
    return rows;
}

}  // namespace

QString csv_import_skip_lines(const CsvImportReport& report) {
    if (report.skipped_rows.empty()) return {};
    QString text = QStringLiteral("%1 imported, %2 skipped.\n%1件インポート、%2件スキップ。")
                       .arg(report.imported)
                       .arg(report.skipped);
    int named = 0;
    for (std::size_t i = 0; i < report.skipped_rows.size() && i < CSV_SKIPS_NAMED; ++i) {
        const CsvSkippedRow& skip = report.skipped_rows[i];
        text += QStringLiteral("\nLine %1: %2").arg(skip.line).arg(csv_skip_reason(skip));
        named += skip.rows;
    }
    const int unnamed = report.skipped - named;
    if (unnamed > 0)
        text += listed_rows(report) == report.skipped
                    ? QStringLiteral("\n... and %1 more, every one in the details").arg(unnamed)
                    : QStringLiteral("\n... and %1 more; the details name the first %2").arg(unnamed).arg(CSV_SKIPS_LISTED);
    return text;
}

QString csv_import_details_text(const CsvImportReport& report) {
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(report.skipped_rows.size()) + 1);
    for (const CsvSkippedRow& skip : report.skipped_rows)
        lines << QStringLiteral("Line %1: %2").arg(skip.line).arg(csv_skip_reason(skip));
    const int unlisted = report.skipped - listed_rows(report);
    if (unlisted > 0) lines << QStringLiteral("... and %1 more, not listed").arg(unlisted);
    return lines.join(QLatin1Char('\n'));
}

QString csv_import_result_text(const CsvImportReport& report, const QString& session) {
    QString text;
    if (report.imported > 0) {
        text = import_fixed("Successfully imported %1 solves into session '%2'.\n"
                            "%1件のソルブをセッション '%2' にインポートしました。")
                   .arg(report.imported)
                   .arg(session);
        // The comment cell only chose the puzzle: the timer has no place for the text.
        if (report.comments_not_kept > 0)
            text += import_fixed("\n%1 of them had a comment, which is not kept: the timer stores no comments.\n"
                                 "うち%1件のコメントは保存されません（タイマーはコメントを保存しません）。")
                        .arg(report.comments_not_kept);
    } else {
        text = import_fixed("No data was imported. Please check the file format.\n"
                            "データがインポートされませんでした。ファイル形式を確認してください。");
    }
    const QString skips = csv_import_skip_lines(report);
    if (!skips.isEmpty()) text += QStringLiteral("\n\n") + skips;
    return text;
}

std::optional<CsvImportOutcome> run_csv_import(QWidget* parent, DatabaseManager& db, int poll_ms) {
    const auto file = prompts().get_open_file_name(
        parent, QStringLiteral("Import CSV"), QString(),
        QStringLiteral("CSV Files (*.csv);;Text Files (*.txt);;All Files (*)"));
    if (!file || file->isEmpty()) return std::nullopt;
    const auto name = prompts().get_text(
        parent, import_fixed("Session Name / セッション名"),
        import_fixed("Enter session name for imported data:\nインポートデータのセッション名を入力:"),
        QStringLiteral("Imported"));
    if (!name || name->isEmpty()) return std::nullopt;

    CsvImportOutcome outcome;
    outcome.session_name = name->toStdString();
    {
        const auto window = prompts().progress(parent, QStringLiteral("Import CSV"),
                                               import_fixed("Importing solves...\nインポート中..."),
                                               import_fixed("Cancel / キャンセル"));
        CsvImportRun run(db, *file, outcome.session_name);
        // The loop turns while the thread works: the window repaints, its
        // timers run, and the progress window answers its Cancel button.
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(poll_ms);
        bool cancelling = false;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (run.finished()) {
                loop.quit();
                return;
            }
            show_import_progress(*window, run.progress());
            if (!cancelling && window->cancel_requested()) {
                cancelling = true;
                run.abort();
                window->set_label(import_fixed("Cancelling...\nキャンセル中..."));
            }
        });
        poll.start();
        if (!run.finished()) loop.exec();
        run.wait();
        outcome.report = run.report();
    }

    const CsvImportReport& report = outcome.report;
    if (report.cancelled) {
        prompts().information(parent, QStringLiteral("Import Cancelled"),
                              import_fixed("The import was cancelled. Nothing was imported.\n"
                                           "インポートを中止しました。何もインポートされていません。"));
    } else {
        const bool stored = report.imported > 0;
        prompts().message_with_details(parent, stored ? QMessageBox::Information : QMessageBox::Warning,
                                       stored ? QStringLiteral("Import Complete") : QStringLiteral("Import Failed"),
                                       csv_import_result_text(report, *name), csv_import_details_text(report));
    }
    return outcome;
}

}  // namespace korvane
