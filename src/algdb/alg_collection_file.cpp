/*
 * Turns a collection into JSON text and back. Writing goes from the records through record_json
 * and alg_collection_text to a file; reading goes from the file's bytes to parse_alg_collection,
 * which checks just the outer shape and passes the records on as they are. The format, version and
 * count that the writer puts in are not looked at by the reader. File and parse errors come back
 * as values: an error code with a detail on reading, a text on writing.
 */
#include "algdb/alg_collection_file.h"

#include <QFile>
#include <QSaveFile>

namespace korvane {

namespace {

AlgCollectionReadResult failed(AlgCollectionReadError error, std::string detail = {}) {
    AlgCollectionReadResult result;
    result.error = error;
    result.detail = std::move(detail);
    return result;
}

// The parser's message without its "[json.exception.parse_error.101] " tag.
std::string parse_message(const char* what) {
    std::string_view text(what);
    if (!text.empty() && text.front() == '[') {
        const auto end = text.find("] ");
        if (end != std::string_view::npos) text.remove_prefix(end + 2);
    }
    return std::string(text);
}

// ordered_json keeps insertion order, so the order of these assignments is the order of the keys
// in the file. Absent or empty colours and an absent sort order are written as null; the key
// itself stays.
nlohmann::ordered_json record_json(const AlgCollectionRecord& r) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["cube_size"] = r.cube_size;
    out["method"] = r.method;
    out["category"] = r.category;
    out["name"] = r.name;
    out["moves"] = r.moves;
    out["colors"] = r.colors && !r.colors->empty() ? move_color_runs_to_json(*r.colors) : nlohmann::ordered_json();
    out["note"] = r.note;
    out["sort_order"] = r.sort_order ? nlohmann::ordered_json(*r.sort_order) : nlohmann::ordered_json();
    return out;
}

}  // namespace

AlgCollectionReadResult parse_alg_collection(std::string_view bytes) {
    // Read into the sorted-map form (see AlgFileRecord); key order means nothing here.
    nlohmann::json root;
    // The base exception is caught because parse can fail on more than syntax: a number too large
    // for a double, such as 1e999, raises out_of_range.
    try {
        root = nlohmann::json::parse(bytes.begin(), bytes.end());
    } catch (const nlohmann::json::exception& e) {
        return failed(AlgCollectionReadError::NOT_JSON, parse_message(e.what()));
    }
    if (!root.is_object()) return failed(AlgCollectionReadError::NO_ALGORITHMS);
    const auto algorithms = root.find("algorithms");
    if (algorithms == root.end() || !algorithms->is_array() || algorithms->empty())
        return failed(AlgCollectionReadError::NO_ALGORITHMS);

    // An empty text in the file still counts as a name and replaces the default.
    AlgCollectionFile file;
    if (const auto name = root.find("collection_name"); name != root.end() && name->is_string())
        file.collection_name = name->get<std::string>();
    // Moved, never copied: a copy recurses through the value's nesting, which a
    // hostile file can make as deep as it likes.
    file.algorithms.reserve(algorithms->size());
    for (auto& record : *algorithms) file.algorithms.push_back(std::move(record));

    AlgCollectionReadResult result;
    result.file = std::move(file);
    return result;
}

AlgCollectionReadResult read_alg_collection_file(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return failed(AlgCollectionReadError::UNREADABLE, f.errorString().toStdString());
    const QByteArray bytes = f.readAll();
    // readAll cannot report a failure itself and returns the bytes it got, so a read that broke
    // off would otherwise reach the parser as a shortened file.
    if (f.error() != QFileDevice::NoError)
        return failed(AlgCollectionReadError::UNREADABLE, f.errorString().toStdString());
    return parse_alg_collection(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

std::string alg_collection_text(const std::string& collection_name, const std::vector<AlgCollectionRecord>& records) {
    nlohmann::ordered_json root = nlohmann::ordered_json::object();
    root["format"] = ALG_COLLECTION_FORMAT;
    root["version"] = ALG_COLLECTION_VERSION;
    root["collection_name"] = collection_name;
    root["count"] = records.size();
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const AlgCollectionRecord& r : records) list.push_back(record_json(r));
    root["algorithms"] = std::move(list);
    // Texts that are not valid UTF-8 (only a foreign statement could store
    // one) are written with U+FFFD rather than failing the whole export.
    return root.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<std::string> write_alg_collection_file(const QString& path, const std::string& collection_name,
                                                     const std::vector<AlgCollectionRecord>& records) {
    const std::string text = alg_collection_text(collection_name, records);
    // QSaveFile writes to a temporary file and puts it in place of path on commit. A return before
    // that, after a failed open or a short write, leaves an existing file at path as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return f.errorString().toStdString();
    if (f.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) || !f.commit())
        return f.errorString().toStdString();
    return std::nullopt;
}

}  // namespace korvane
