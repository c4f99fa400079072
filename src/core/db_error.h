#pragma once

#include <stdexcept>
#include <string>

namespace korvane {

// A storage failure that an operation hands to its caller.
class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace korvane
