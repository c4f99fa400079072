#include "app/data_path_check.h"

#include "core/console.h"
#include "widgets/prompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace korvane {

std::vector<DataPathIssue> find_data_path_issues(const QString& data_dir, const QStringList& database_files) {
    std::vector<DataPathIssue> issues;
    const QFileInfo folder(data_dir);
    // SQLite needs the folder itself for the "-wal" and "-shm" companions of every file.
    if (folder.isDir() && !folder.isWritable())
        issues.push_back({DataPathProblem::FOLDER_READ_ONLY, folder.absoluteFilePath(), {}});
    for (const QString& path : database_files) {
        const QFileInfo info(path);
        const QString absolute = info.absoluteFilePath();
        if (info.isSymLink() && !info.exists()) {
            issues.push_back({DataPathProblem::DANGLING_LINK, absolute, QFile::symLinkTarget(path)});
        } else if (info.isDir()) {
            issues.push_back({DataPathProblem::FOLDER_IN_PLACE, absolute, {}});
        } else if (info.exists() && !info.isFile()) {
            issues.push_back({DataPathProblem::NOT_A_FILE, absolute, {}});
        }
    }
    return issues;
}

QString set_aside_path(const QString& path, const QDateTime& when) {
    const QFileInfo info(path);
    const QString stamp = when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QDir dir = info.absoluteDir();
    for (int n = 1;; ++n) {
        const QString tail = n == 1 ? QString() : QStringLiteral("-%1").arg(n);
        const QString candidate = dir.filePath(info.fileName() + QStringLiteral(".set-aside-") + stamp + tail);
        // A dangling link "exists" for the name too.
        const QFileInfo taken(candidate);
        if (!taken.exists() && !taken.isSymLink()) return candidate;
    }
}

DataPathBox data_path_box(const DataPathIssue& issue, const QString& set_aside_as) {
    DataPathBox box;
    const QString fresh = QStringLiteral("\n\nKorvane can rename it to %1 and start with a fresh data file in its "
                                         "place. Nothing is deleted.")
                              .arg(QFileInfo(set_aside_as).fileName());
    switch (issue.problem) {
    case DataPathProblem::FOLDER_READ_ONLY:
        box.title = QStringLiteral("Data Folder Read-Only");
        box.text = QStringLiteral("Korvane keeps its data in the folder %1, but that folder is read-only: Korvane "
                                  "cannot create or change its data files in it.\n\nMake the folder writable, or "
                                  "move Korvane to a folder you may write to, then choose Try Again.")
                       .arg(issue.path);
        box.buttons = {QStringLiteral("Try Again"), QStringLiteral("Quit")};
        return box;
    case DataPathProblem::FOLDER_IN_PLACE:
        box.title = QStringLiteral("Folder in Place of a Data File");
        box.text = QStringLiteral("Korvane keeps data in the file %1, but a folder of that name is where the file "
                                  "should be, so the file cannot be opened.")
                       .arg(issue.path) +
                   fresh;
        break;
    case DataPathProblem::DANGLING_LINK:
        box.title = QStringLiteral("Broken Link to a Data File");
        box.text = QStringLiteral("Korvane keeps data in the file %1, but that is a link to %2, which does not "
                                  "exist, so the file cannot be opened.")
                       .arg(issue.path, issue.link_target) +
                   fresh;
        break;
    case DataPathProblem::NOT_A_FILE:
        box.title = QStringLiteral("Data File Is Not a File");
        box.text = QStringLiteral("Korvane keeps data in the file %1, but what is there is not an ordinary file "
                                  "(it is a pipe, a socket or a device), so it cannot be opened as one.")
                       .arg(issue.path) +
                   fresh;
        break;
    }
    box.buttons = {QStringLiteral("Set It Aside and Start Fresh"), QStringLiteral("Quit")};
    box.offers_set_aside = true;
    return box;
}

bool resolve_data_path_issues(Prompts& prompts, const QString& data_dir, const QStringList& database_files,
                              const QDateTime& when) {
    while (true) {
        const std::vector<DataPathIssue> issues = find_data_path_issues(data_dir, database_files);
        if (issues.empty()) return true;
        const DataPathIssue& issue = issues.front();
        const QString aside = set_aside_path(issue.path, when);
        const DataPathBox box = data_path_box(issue, aside);
        console_line(QStringLiteral("[Storage] %1: %2").arg(box.title, issue.path));
        if (prompts.choice(nullptr, box.title, box.text, box.buttons) != 0) return false;
        if (!box.offers_set_aside) continue;  // Try Again: the folder is checked anew
        // A rename moves the link itself, never what it points to.
        if (!QDir().rename(issue.path, aside)) {
            const QString message =
                QStringLiteral("Korvane could not rename %1 to %2. Nothing was changed.").arg(issue.path, aside);
            console_line(message);
            prompts.critical(nullptr, QStringLiteral("Korvane"), message);
            return false;
        }
        console_line(QStringLiteral("[Storage] Set %1 aside as %2").arg(issue.path, aside));
    }
}

}  // namespace korvane
