#pragma once

// Sizes read from /proc/<pid>/status, for the tests and benchmarks that watch a process's memory.

#include <fstream>
#include <string>

namespace korvane::test {

// One size line of /proc/<pid>/status in KiB: "VmRSS" (resident set size) or, say, "RssAnon"
// (its part that is the process's own memory, without mapped files such as a database that
// SQLite maps). pid 0 is this process. -1 when it cannot be read (the process has ended).
inline long status_kib(long pid = 0, const std::string& key = "VmRSS") {
    std::ifstream status(pid == 0 ? std::string("/proc/self/status") : "/proc/" + std::to_string(pid) + "/status");
    const std::string label = key + ':';
    std::string word;
    while (status >> word)
        if (word == label) {
            long kib = -1;
            status >> kib;
            return kib;
        }
    return -1;
}

inline double status_mib(long pid = 0, const std::string& key = "VmRSS") {
    const long kib = status_kib(pid, key);
    return kib < 0 ? -1.0 : static_cast<double>(kib) / 1024.0;
}

}  // namespace korvane::test
