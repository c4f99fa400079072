#include "algdb/alg_browse_state.h"

#include "storage/database_manager.h"

namespace korvane {

void AlgBrowseState::set_selection(const QString& size, const QString& method, const QString& category) {
    _size = size;
    _method = method;
    _category = category;
}

QString AlgBrowseState::key() const { return _size + QLatin1Char('/') + _method + QLatin1Char('/') + _category; }

void AlgBrowseState::load_category() {
    std::vector<AlgRecord> records;
    if (_store) {
        records = _store->alg_get_all(_size.toStdString(), _method.toStdString(), _category.toStdString(),
                                      _collection.toStdString());
    } else if (const std::vector<AlgRecord>* cached = cached_category()) {
        records = *cached;
    }
    QStringList names = names_of(records);
    _records[_collection][key()] = std::move(records);
    _pattern_names = std::move(names);
}

bool AlgBrowseState::names_from_cache() {
    const std::vector<AlgRecord>* cached = cached_category();
    if (!cached) return false;
    _pattern_names = names_of(*cached);
    return true;
}

QStringList AlgBrowseState::names_of(const std::vector<AlgRecord>& records) {
    QStringList names;
    for (const AlgRecord& r : records) {
        const QString name = QString::fromStdString(r.name);
        if (!name.isEmpty() && !names.contains(name)) names.push_back(name);
    }
    return names;
}

const std::map<QString, std::vector<AlgRecord>>& AlgBrowseState::alg_data() const {
    static const std::map<QString, std::vector<AlgRecord>> none;
    const auto it = _records.find(_collection);
    return it != _records.end() ? it->second : none;
}

const std::vector<AlgRecord>* AlgBrowseState::cached_category() const {
    const std::map<QString, std::vector<AlgRecord>>& cache = alg_data();
    const auto it = cache.find(key());
    return it != cache.end() ? &it->second : nullptr;
}

std::vector<AlgRecord> AlgBrowseState::shown_records() const {
    const std::vector<AlgRecord>* cached = cached_category();
    if (!cached) return {};
    if (_pattern.isEmpty()) return *cached;
    std::vector<AlgRecord> out;
    const std::string name = _pattern.toStdString();
    for (const AlgRecord& r : *cached)
        if (r.name == name) out.push_back(r);
    return out;
}

}  // namespace korvane
