#pragma once
// Keeps its SQLite::Database behind a pointer to an implementation of its own: a mention
// in a comment is no fault.
#include <memory>
class HiddenStore {
    struct Impl;
    std::unique_ptr<Impl> _impl;
};
