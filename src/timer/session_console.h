#pragma once

#include "core/console.h"

#include <exception>
#include <string>

namespace korvane {

// The console line of a session tab step that failed: "[Sessions] <what>: <reason>".
inline void print_session_failure(const char* what, const std::exception& e) {
    console_line(std::string("[Sessions] ") + what + ": " + e.what());
}

}  // namespace korvane
