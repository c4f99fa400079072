// Pictures of the CSV import for a person to look at (not a benchmark): the
// result box after a file with two good rows and a cut line, the one after a
// file with a good row, a bad time and an unclosed quote, the one after a web
// timer's export with comments and eight bad rows, its details open and Qt's
// own texts in Japanese, and the progress window halfway through storing.
// Writes <stem>-1.png, <stem>-1b.png, <stem>-1c.png and <stem>-4.png.
// Usage: csv_import_screenshots <file stem>
#include "core/qt_translations.h"
#include "storage/database_manager.h"
#include "tools/csv_import_flow.h"
#include "widgets/qt_prompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>

using namespace korvane;

namespace {

CsvImportReport import_file(DatabaseManager& db, const QTemporaryDir& dir, const QByteArray& text) {
    const QString path = dir.filePath(QStringLiteral("in.csv"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return {};
    out.write(text);
    out.close();
    return db.import_csv_file(path, "Imported");
}

QString import_box_text(DatabaseManager& db, const QTemporaryDir& dir, const QByteArray& text) {
    return csv_import_result_text(import_file(db, dir, text), QStringLiteral("Imported"));
}

bool grab_box(const QString& text, const QString& file, const QString& details = {}) {
    // As the Qt prompts show an information box.
    QMessageBox box(QMessageBox::Information, QStringLiteral("Import Complete"), text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setDetailedText(details);
    box.show();
    QApplication::processEvents();
    // Opened as a user would, with the box's own Show Details button.
    for (QAbstractButton* button : box.buttons())
        if (box.buttonRole(button) == QMessageBox::ActionRole) button->click();
    QApplication::processEvents();
    return box.grab().save(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: csv_import_screenshots <file stem>\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QString stem = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir dir;
    DatabaseManager db(dir.filePath(QStringLiteral("timer.db")), "timer");
    const QByteArray header("No.;Time;Comment;Scramble;Date;P.\r\n");
    bool ok = grab_box(import_box_text(db, dir,
                                       header + "1;12.345;[3x3];R;2025-01-16 08:49:47;\r\n"
                                                "2;13.000;[3x3];U;2025-01-16 08:50:00;\r\n3;14.5"),
                       stem + QStringLiteral("-1.png"));
    ok = grab_box(import_box_text(db, dir,
                                  header + "1;12.345;[3x3];R;2025-01-16 08:49:47;\r\n2;abc;[3x3];U;2025-01-16 08:49:48;\r\n"
                                           "3;13.000;[3x3];\"F R;2025-01-16 08:49:49;\r\n"),
                  stem + QStringLiteral("-1b.png")) && ok;
    QByteArray damaged = header + "1;12.345;Hola;R;2025-01-16 08:49:47;\r\n2;13.000;\"two; parts\";U;2025-01-16 08:49:48;\r\n";
    for (int i = 0; i < 8; ++i) damaged += QByteArray::number(i + 3) + ";x" + QByteArray::number(i) + ";;F;2025-01-16 08:49:49;\r\n";
    apply_qt_translations("ja");
    const CsvImportReport report = import_file(db, dir, damaged);
    ok = grab_box(csv_import_result_text(report, QStringLiteral("Imported")), stem + QStringLiteral("-1c.png"),
                  csv_import_details_text(report)) &&
         ok;
    apply_qt_translations("en");

    QWidget window;
    window.resize(1200, 800);
    window.show();
    QtPrompts prompts;
    const auto progress = prompts.progress(&window, QStringLiteral("Import CSV"),
                                           QString::fromUtf8("Importing solves...\nインポート中..."),
                                           QString::fromUtf8("Cancel / キャンセル"));
    progress->set_progress(1300, 2000);
    QApplication::processEvents();
    QWidget* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("progress_prompt")) shown = w;
    ok = shown && shown->grab().save(stem + QStringLiteral("-4.png")) && ok;
    std::printf("%s\n", ok ? "written" : "failed");
    return ok ? 0 : 1;
}
