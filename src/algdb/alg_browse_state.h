#pragma once

#include "storage/algorithm_records.h"

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

namespace korvane {

class DatabaseManager;

// What the algorithm tab is looking at, shared by its panels: the selected size
// key, method, category and case (pattern), the current collection, and the
// records read for each category, by collection. Without a store the records
// live in this cache alone.
class AlgBrowseState {
public:
    explicit AlgBrowseState(DatabaseManager* store) : _store(store) {}

    DatabaseManager* store() const { return _store; }

    const QString& size() const { return _size; }
    const QString& method() const { return _method; }
    const QString& category() const { return _category; }
    const QString& pattern() const { return _pattern; }
    const QString& collection() const { return _collection; }
    const QStringList& pattern_names() const { return _pattern_names; }

    void set_selection(const QString& size, const QString& method, const QString& category);
    void set_pattern(const QString& pattern) { _pattern = pattern; }
    void set_collection(const QString& collection) { _collection = collection; }
    // Drops every record read for a collection.
    void forget_collection(const QString& collection) { _records.erase(collection); }

    // size/method/category of the selection: the key of the category cache.
    QString key() const;
    // Reads the current category (from the store, or the cache without one),
    // stores it under its key and recomputes the pattern names. A store
    // failure changes nothing and reaches the caller.
    void load_category();
    // Recomputes the pattern names from the cached category; false when the
    // current collection has not read it yet.
    bool names_from_cache();

    // The category cache of the current collection, by key().
    const std::map<QString, std::vector<AlgRecord>>& alg_data() const;
    // The cache entry of the current category, or null.
    const std::vector<AlgRecord>* cached_category() const;
    std::vector<AlgRecord>& cache_of_current_category() { return _records[_collection][key()]; }
    // The shown records: the cached category filtered by the current pattern,
    // or all of it with no pattern current.
    std::vector<AlgRecord> shown_records() const;

    // The distinct non-empty names of records, in first-seen order.
    static QStringList names_of(const std::vector<AlgRecord>& records);

private:
    DatabaseManager* _store;
    QString _size, _method, _category, _pattern;
    QString _collection = QStringLiteral("default");
    // By collection, then by key(): another collection's records of the same
    // category are never shown for the current one.
    std::map<QString, std::map<QString, std::vector<AlgRecord>>> _records;
    QStringList _pattern_names;
};

}  // namespace korvane
