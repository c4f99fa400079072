#pragma once

#include "server/server_config.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The outcome of reading the command line: a configuration, or the text to print
// (an error, or the usage when help was asked for) with the exit code.
struct ServerOptionsResult {
    std::optional<ServerConfig> config;
    std::string message;
    int exit_code = 0;
};

// Reads the options of korvane-battle-server (arguments without the program name).
// default_data_dir is used when --data is not given.
ServerOptionsResult parse_server_options(const std::vector<std::string>& args, const std::string& default_data_dir);

// The usage text.
std::string server_usage();

// The first line of a secret file without its surrounding white space; nothing when the
// file cannot be read. An empty path gives an empty secret (the check is off).
std::optional<std::string> read_secret_file(const std::string& path);

}  // namespace korvane
