// SQL stays inside src/storage: no other folder includes SQLite or SQLiteCpp,
// names an SQLiteCpp type, or includes a storage header that brings them along.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace korvane {
namespace {

using Sources = std::map<std::string, std::string>;  // path below src/ -> text

bool in_storage(const std::string& path) { return path.rfind("storage/", 0) == 0; }

std::vector<std::string> includes_of(const std::string& text) {
    static const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\s*([<"][^>"]+[>"]))"),
                                            QRegularExpression::MultilineOption);
    std::vector<std::string> out;
    auto it = include.globalMatch(QString::fromStdString(text));
    while (it.hasNext()) out.push_back(it.next().captured(1).toStdString());
    return out;
}

bool names_sqlite_directly(const std::string& include) {
    return include.rfind("<SQLiteCpp/", 0) == 0 || include == "<sqlite3.h>";
}

// The storage headers that bring SQLite or SQLiteCpp along, directly or through
// another storage header.
std::set<std::string> sql_headers(const Sources& sources) {
    std::set<std::string> out;
    bool grew = true;
    while (grew) {
        grew = false;
        for (const auto& [path, text] : sources) {
            if (!in_storage(path) || path.size() < 2 || path.substr(path.size() - 2) != ".h" || out.count(path))
                continue;
            for (const std::string& inc : includes_of(text)) {
                if (names_sqlite_directly(inc) || out.count(inc.substr(1, inc.size() - 2))) {
                    out.insert(path);
                    grew = true;
                    break;
                }
            }
        }
    }
    return out;
}

// "path: what" for each place outside storage that reaches SQL.
std::vector<std::string> sql_leaks(const Sources& sources) {
    const std::set<std::string> internal = sql_headers(sources);
    std::vector<std::string> out;
    for (const auto& [path, text] : sources) {
        if (in_storage(path)) continue;
        for (const std::string& inc : includes_of(text)) {
            if (names_sqlite_directly(inc)) out.push_back(path + ": includes " + inc);
            if (internal.count(inc.substr(1, inc.size() - 2)))
                out.push_back(path + ": includes " + inc + ", which brings SQLiteCpp along");
        }
        if (text.find("SQLite::") != std::string::npos || text.find("namespace SQLite") != std::string::npos)
            out.push_back(path + ": names an SQLiteCpp type");
    }
    return out;
}

Sources read_src_tree() {
    Sources out;
    const QString root = QStringLiteral(KORVANE_SOURCE_DIR "/src/");
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) continue;
        out[file.mid(root.size()).toStdString()] = f.readAll().toStdString();
    }
    return out;
}

TEST(SqlContainment, finds_each_kind_of_leak_in_a_planted_tree) {
    const Sources planted = {
        {"storage/pool.h", "#include <SQLiteCpp/Database.h>\n"},
        {"storage/uses_pool.h", "#include \"storage/pool.h\"\n"},
        {"storage/records.h", "#include <string>\n"},
        {"timer/a.cpp", "#include \"storage/records.h\"\n  #include <sqlite3.h>\n"},
        {"timer/b.cpp", "#include \"storage/uses_pool.h\"\n"},
        {"app/c.h", "namespace SQLite {\nclass Database;\n}\n"},
    };
    EXPECT_THAT(sql_leaks(planted),
                testing::UnorderedElementsAre(
                    "timer/a.cpp: includes <sqlite3.h>",
                    "timer/b.cpp: includes \"storage/uses_pool.h\", which brings SQLiteCpp along",
                    "app/c.h: names an SQLiteCpp type"));
}

TEST(SqlContainment, no_folder_but_storage_reaches_sql) {
    const Sources sources = read_src_tree();
    ASSERT_GT(sources.size(), 50u) << "source tree not found under " KORVANE_SOURCE_DIR;
    ASSERT_TRUE(sources.count("storage/database_manager.h"));
    EXPECT_THAT(sql_leaks(sources), testing::IsEmpty());
    // The front that every folder includes stays free of SQL itself.
    EXPECT_FALSE(sql_headers(sources).count("storage/database_manager.h"));
}

}  // namespace
}  // namespace korvane
