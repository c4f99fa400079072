// The collection file: one algorithm collection as a JSON file, written by the
// export and read by the import of the algorithm tab.
#pragma once

#include "storage/algorithm_records.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

inline constexpr const char* ALG_COLLECTION_FORMAT = "korvane_alg_collection";
inline constexpr const char* ALG_COLLECTION_VERSION = "12.2.0";
// The name proposed for a file that does not give one.
inline constexpr const char* ALG_COLLECTION_UNNAMED = "imported";

// A collection file as read: the name it proposes and its records, still
// unchecked (DatabaseManager::alg_import_collection decides what it stores).
struct AlgCollectionFile {
    std::string collection_name = ALG_COLLECTION_UNNAMED;
    std::vector<AlgFileRecord> algorithms;  // never empty
};

enum class AlgCollectionReadError {
    NONE,
    UNREADABLE,     // the file cannot be opened or read
    NOT_JSON,       // not UTF-8 JSON
    NO_ALGORITHMS,  // the top level is no object, or "algorithms" is no non-empty array
};

struct AlgCollectionReadResult {
    std::optional<AlgCollectionFile> file;  // present exactly when error is NONE
    AlgCollectionReadError error = AlgCollectionReadError::NONE;
    std::string detail;  // the reading or parsing error's text, for UNREADABLE and NOT_JSON
};

// Reads a collection from the bytes of a file. Only "collection_name" and
// "algorithms" are read; a name that is absent or not text proposes "imported".
AlgCollectionReadResult parse_alg_collection(std::string_view bytes);
AlgCollectionReadResult read_alg_collection_file(const QString& path);

// The file's text: UTF-8 with an indent of 2, characters outside ASCII as
// they are; the records in the order given, each with its keys in field order.
std::string alg_collection_text(const std::string& collection_name, const std::vector<AlgCollectionRecord>& records);
// Writes the file atomically. Returns the error's text when it cannot be written.
std::optional<std::string> write_alg_collection_file(const QString& path, const std::string& collection_name,
                                                     const std::vector<AlgCollectionRecord>& records);

}  // namespace korvane
