// deps: korvane_graphic korvane_storage
// The cross table as a user meets it, once per fresh process (run it as a new process per figure):
//   cross_table_cold_bench build        the first build in the process, in ms
//   cross_table_cold_bench save FILE    builds and writes the cache file as the builder does
//   cross_table_cold_bench load FILE    reads, unpacks and checks that cache file, in ms (and the
//                                       part of it spent reading and unpacking)
#include "graphic/cross_table.h"
#include "storage/gzip.h"

#include <QFile>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>

using namespace korvane;

namespace {

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    std::atomic<bool> abort{false};
    if (argc == 2 && std::strcmp(argv[1], "build") == 0) {
        const auto start = std::chrono::steady_clock::now();
        const std::optional<CrossTable> table = build_cross_table(abort);
        const double ms = ms_since(start);
        if (!table || table->size() != CROSS_STATE_COUNT) return 1;
        std::printf("build_ms %.1f\n", ms);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "save") == 0) {
        const std::optional<CrossTable> table = build_cross_table(abort);
        QFile file(QString::fromLocal8Bit(argv[2]));
        if (!table || !file.open(QIODevice::WriteOnly)) return 1;
        const QByteArray data = gzip_compress(serialize_cross_table(*table), 1);
        return file.write(data) == data.size() ? 0 : 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "load") == 0) {
        const auto start = std::chrono::steady_clock::now();
        QFile file(QString::fromLocal8Bit(argv[2]));
        if (!file.open(QIODevice::ReadOnly)) return 1;
        const std::optional<QByteArray> bytes = gzip_decompress(file.readAll(), 32u * 1024u * 1024u);
        const double unpack_ms = ms_since(start);
        const std::optional<CrossTable> table = bytes ? parse_cross_table(*bytes) : std::nullopt;
        const double ms = ms_since(start);
        if (!table || table->size() != CROSS_STATE_COUNT) return 1;
        std::printf("load_ms %.1f (read and unpack %.1f)\n", ms, unpack_ms);
        return 0;
    }
    std::fprintf(stderr, "usage: cross_table_cold_bench build | save FILE | load FILE\n");
    return 2;
}
