// The collection file reader on arbitrary bytes. What it accepts goes on the
// way an import does, into the store, and back out through the export and the
// writer, which must give a file that reads and imports to the same records.
#include "algdb/alg_collection_file.h"
#include "core/data_paths.h"
#include "storage/database_manager.h"

#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using namespace korvane;

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "alg_collection_fuzz: %s\n", what);
    std::abort();
}

struct Store {
    Store() {
        require(dir.isValid(), "no temporary folder");
        set_base_dir(dir.path());
        db = std::make_unique<DatabaseManager>(QString(), "algdb");
    }
    QTemporaryDir dir;
    std::unique_ptr<DatabaseManager> db;
};

std::vector<AlgCollectionRecord> without_sort_order(std::vector<AlgCollectionRecord> records) {
    for (AlgCollectionRecord& r : records) r.sort_order.reset();
    return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Store store;
    DatabaseManager& db = *store.db;

    AlgCollectionReadResult read = parse_alg_collection(std::string_view(reinterpret_cast<const char*>(data), size));
    require(read.file.has_value() == (read.error == AlgCollectionReadError::NONE), "result and error disagree");
    if (!read.file) return 0;
    require(!read.file->algorithms.empty(), "accepted a file without records");

    // A store failure here is a fault: the exception ends the run.
    const std::string& name = read.file->collection_name;
    const AlgImportCounts counts = db.alg_import_collection(read.file->algorithms, name);
    require(counts.inserted >= 0 && counts.skipped >= 0, "negative counts");
    require(static_cast<std::size_t>(counts.inserted + counts.skipped) == read.file->algorithms.size(),
            "a record was neither inserted nor skipped");
    const std::vector<AlgCollectionRecord> records = db.alg_export_collection(name);
    require(records.size() == static_cast<std::size_t>(counts.inserted), "export differs from what was inserted");

    // The written file reads back and imports to the same records.
    const std::string text = alg_collection_text(name, records);
    const AlgCollectionReadResult again = parse_alg_collection(text);
    if (records.empty()) {
        require(again.error == AlgCollectionReadError::NO_ALGORITHMS, "an empty export was not refused");
    } else {
        require(again.file.has_value(), "an exported file does not read");
        require(again.file->collection_name == name, "the exported name changed");
        const std::string copy = name + "/copy";
        const AlgImportCounts copied = db.alg_import_collection(again.file->algorithms, "ignored", copy);
        require(copied.inserted == counts.inserted && copied.skipped == 0, "an exported file imports differently");
        require(without_sort_order(db.alg_export_collection(copy)) == without_sort_order(records),
                "records changed on the way through a file");
        db.alg_delete_collection(copy);
    }
    db.alg_delete_collection(name);
    require(db.alg_count("", "", "", name) == 0, "a deleted collection kept rows");
    return 0;
}
