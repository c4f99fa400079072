#pragma once
// A header seen outside storage that keeps an SQLite handle in a member.
#include <memory>
class ExposedStore {
    std::unique_ptr<SQLite::Database> _db;
};
