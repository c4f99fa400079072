// deps: korvane_algdb
// Collection file figures: importing a 10,000-record file into a new
// collection (one insert per record, one commit), exporting it again, and
// reading hostile files as wide (one record of 100,000 keys) and as deep
// (100,000 levels) as their size allows. Median of several runs; one
// "name: value unit" line each.
#include "algdb/alg_collection_file.h"
#include "core/data_paths.h"
#include "storage/database_manager.h"

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace korvane;

namespace {

constexpr int RECORDS = 10'000;
constexpr int RUNS = 5;

template <typename F>
double median_ms(F&& body) {
    std::vector<double> ms;
    for (int i = 0; i < RUNS; ++i) {
        const auto start = std::chrono::steady_clock::now();
        body(i);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

void line(const char* name, double value, const char* unit) { std::printf("%s: %.1f %s\n", name, value, unit); }

// Categories of 100 cases each, every fourth one with colours.
std::vector<AlgCollectionRecord> records() {
    std::vector<AlgCollectionRecord> out;
    for (int i = 0; i < RECORDS; ++i) {
        AlgCollectionRecord r{"3x3", "CFOP", "Cat " + std::to_string(i / 100), "Case " + std::to_string(i),
                              "R U R' U' R' F R2 U' R' U' R U R' F'", std::nullopt, "", i % 100 + 1};
        if (i % 4 == 0) r.colors = MoveColorRuns{{"R ", "#FF6B6B"}, {"U ", "#FFEE58"}, {"R' ", "#FF6B6B"}};
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace

int main() {
    QTemporaryDir dir;
    set_base_dir(dir.path());
    DatabaseManager db(QString(), "algdb");
    db.alg_bulk_insert(records(), "source");
    const std::string text = alg_collection_text("source", db.alg_export_collection("source"));

    line("import_10000_records_ms", median_ms([&](int run) {
             const AlgCollectionReadResult read = parse_alg_collection(text);
             const AlgImportCounts counts =
                 db.alg_import_collection(read.file->algorithms, "copy " + std::to_string(run));
             if (counts.inserted != RECORDS) std::printf("unexpected count %d\n", counts.inserted);
         }),
         "ms");
    line("export_10000_records_ms", median_ms([&](int) {
             const std::string out = alg_collection_text("source", db.alg_export_collection("source"));
             if (out.size() != text.size()) std::printf("unexpected size\n");
         }),
         "ms");

    std::string wide = "{\"algorithms\": [{";
    for (int i = 0; i < 100'000; ++i) wide += (i ? ", \"k" : "\"k") + std::to_string(i) + "\": 0";
    wide += "}]}";
    line("read_record_of_100000_keys_ms", median_ms([&](int) { parse_alg_collection(wide); }), "ms");

    const std::string deep =
        "{\"algorithms\": [{\"colors\": " + std::string(100'000, '[') + std::string(100'000, ']') + "}]}";
    line("read_record_100000_deep_ms", median_ms([&](int) {
             const AlgCollectionReadResult read = parse_alg_collection(deep);
             db.alg_import_collection(read.file->algorithms, "deep");
         }),
         "ms");
    return 0;
}
