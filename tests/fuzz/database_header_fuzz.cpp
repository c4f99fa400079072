// The first bytes of a damaged database file: any bytes, taken as the whole file. The page
// size guess must stay inside the bytes, and a repair must leave a header that SQLite reads:
// the magic text, a valid page size and the fixed fields; the repaired file then opens and
// its schema is read without a crash (it may still be reported damaged).
#include "storage/database_header_repair.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::uint32_t guessed = korvane::guess_page_size(data, static_cast<std::int64_t>(size));
    if (guessed != 0 && (guessed < 512 || guessed > 65536 || (guessed & (guessed - 1)) != 0)) __builtin_trap();

    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fuzz.db"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    const korvane::HeaderRepair repair = korvane::repair_database_header(path, false);
    if (!repair.repaired) return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) __builtin_trap();
    const QByteArray head = file.read(100);
    const auto* h = reinterpret_cast<const unsigned char*>(head.constData());
    const std::uint32_t stored = (std::uint32_t{h[16]} << 8) | h[17];
    if (std::memcmp(h, "SQLite format 3", 16) != 0 || (stored == 1 ? 65536u : stored) != repair.page_size ||
        h[21] != 64 || h[22] != 32 || h[23] != 32)
        __builtin_trap();
    try {
        SQLite::Database db("file:" + path.toStdString() + "?immutable=1", SQLite::OPEN_READONLY | SQLite::OPEN_URI);
        SQLite::Statement q(db, "SELECT name FROM sqlite_master");
        while (q.executeStep()) {
        }
    } catch (const SQLite::Exception&) {
    }
    return 0;
}
