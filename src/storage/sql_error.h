// Storage-internal: every store hands a database failure to its caller as
// DbError, never as SQLiteCpp's own exception type.
#pragma once

#include "core/db_error.h"

#include <SQLiteCpp/Exception.h>

namespace korvane {

template <typename F>
auto rethrow_as_db_error(F&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const SQLite::Exception& e) {
        throw DbError(e.what());
    }
}

}  // namespace korvane
