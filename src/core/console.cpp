#include "core/console.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace korvane {

namespace {
std::mutex& console_mutex() {
    static std::mutex m;
    return m;
}
}  // namespace

void console_line(std::string_view line) {
    std::string whole(line);
    whole += '\n';
    std::lock_guard lock(console_mutex());
    std::fwrite(whole.data(), 1, whole.size(), stdout);
    std::fflush(stdout);
}

void console_line(const QString& line) { console_line(line.toStdString()); }

}  // namespace korvane
