#include "server/server_options.h"

#include <QFile>
#include <QHostAddress>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>

namespace korvane {

namespace {

std::optional<long long> number(const std::string& text) {
    long long v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

}  // namespace

std::string server_usage() {
    return "Usage: korvane-battle-server [options]\n"
           "  --port N                   TCP port (default 19876; 0 picks a free one)\n"
           "  --bind ADDRESS             address to listen on (default 127.0.0.1)\n"
           "  --lan                      listen on every network interface (0.0.0.0)\n"
           "  --data DIR                 folder of the account file (created when missing)\n"
           "  --admin-password-file F    enables the /login chat command with the password in F\n"
           "  --server-password-file F   every login must give the password in F\n"
           "  --max-connections N        connections in all (default 1000)\n"
           "  --max-connections-per-address N   (default 32)\n"
           "  --max-rooms N              (default 500)\n"
           "  --messages-per-second N    packets per second per connection (default 40)\n"
           "  --hash-iterations N        PBKDF2 iterations of new password records (default 120000)\n"
           "  --registrations-per-second N   new accounts per second in all (default 5; one address\n"
           "                             a fifth of it)\n"
           "  --max-accounts-per-address-per-day N   accounts one address may make in any 24 hours\n"
           "                             (default 50)\n"
           "  --max-login-line-kib N     longest line before login, in KiB (default 64)\n"
           "  --read-kib-per-second N    bytes read per second per connection, in KiB (default 1024;\n"
           "                             an address may take four times as much)\n"
           "  --answer-kib-per-second N  bytes sent per second per connection before its friend and\n"
           "                             room lists wait, in KiB (default 256; an address four times)\n"
           "  --max-held-mib N           unfinished lines all connections may hold, in MiB (default 64;\n"
           "                             one address a quarter)\n"
           "  --max-queued-kib N         bytes waiting to be sent to one connection, in KiB, before it\n"
           "                             is closed as not reading (default 256)\n"
           "  --login-deadline-ms N      time a new connection has to send its login or registration;\n"
           "                             until then it gives way to newcomers when full (default 5000)\n"
           "  --connections-per-second-per-address N  new connections per second of one address, with\n"
           "                             a burst of four times as many (default 10; 0: no limit)\n"
           "  --address-logins-per-minute N   successful logins and password changes of one address\n"
           "                             per minute, with a burst of two thirds of it (default 60)\n"
           "  --account-logins-per-minute N   successful logins of one account per minute, with a\n"
           "                             burst of half of it (default 6)\n"
           "  --help                     this text\n";
}

ServerOptionsResult parse_server_options(const std::vector<std::string>& args, const std::string& default_data_dir) {
    ServerConfig config;
    config.data_dir = default_data_dir;
    ServerLimits& l = config.limits;
    const auto fail = [](std::string text) { return ServerOptionsResult{std::nullopt, std::move(text) + "\n" + server_usage(), 2}; };

    struct Numeric {
        long long min;
        long long max;
        std::function<void(long long)> set;
    };
    const std::map<std::string, Numeric> numeric = {
        {"--port", {0, 65535, [&](long long v) { config.port = static_cast<int>(v); }}},
        {"--max-connections", {1, 100000, [&](long long v) { l.max_connections = static_cast<int>(v); }}},
        {"--max-connections-per-address", {1, 100000, [&](long long v) { l.max_connections_per_address = static_cast<int>(v); }}},
        {"--max-rooms", {1, 100000, [&](long long v) { l.max_rooms = static_cast<int>(v); }}},
        {"--messages-per-second", {1, 100000, [&](long long v) {
             l.messages_per_second = static_cast<double>(v);
             l.message_burst = std::max(l.message_burst, static_cast<double>(v) * 5);
         }}},
        {"--hash-iterations", {1000, 10000000, [&](long long v) { l.hash_iterations = static_cast<int>(v); }}},
        {"--registrations-per-second", {1, 100000, [&](long long v) {
             l.registrations_per_second = static_cast<double>(v);
             l.registration_burst = std::max(l.registration_burst, static_cast<double>(v) * 4);
             l.address_registrations_per_second = l.registrations_per_second / 5;
             l.address_registration_burst = std::max(5.0, l.registration_burst / 4);
         }}},
        {"--max-accounts-per-address-per-day", {1, 1'000'000, [&](long long v) {
             l.max_accounts_per_address_per_day = static_cast<int>(v);
         }}},
        {"--max-login-line-kib", {1, 4096, [&](long long v) { l.max_line_bytes_before_login = static_cast<std::size_t>(v) * 1024u; }}},
        {"--read-kib-per-second", {1, 1'000'000, [&](long long v) {
             l.read_bytes_per_second = static_cast<double>(v) * 1024.0;
             l.read_burst_bytes = std::max(l.read_burst_bytes, l.read_bytes_per_second * 2);
             l.address_read_bytes_per_second = l.read_bytes_per_second * 4;
             l.address_read_burst_bytes = std::max(l.address_read_burst_bytes, l.address_read_bytes_per_second * 2);
         }}},
        {"--answer-kib-per-second", {1, 1'000'000, [&](long long v) {
             l.answer_bytes_per_second = static_cast<double>(v) * 1024.0;
             l.answer_burst_bytes = l.answer_bytes_per_second * 4;
             l.address_answer_bytes_per_second = l.answer_bytes_per_second * 4;
             l.address_answer_burst_bytes = l.address_answer_bytes_per_second * 2;
         }}},
        {"--max-queued-kib", {16, 1024 * 1024, [&](long long v) { l.max_queued_bytes = static_cast<std::size_t>(v) * 1024u; }}},
        {"--login-deadline-ms", {100, 600000, [&](long long v) { l.login_deadline_ms = static_cast<int>(v); }}},
        {"--connections-per-second-per-address", {0, 1'000'000, [&](long long v) {
             l.connections_per_second_per_address = static_cast<double>(v);
             l.connection_burst_per_address = static_cast<double>(v) * 4;
         }}},
        {"--address-logins-per-minute", {1, 1'000'000, [&](long long v) {
             l.address_logins_per_minute = static_cast<double>(v);
             l.address_login_burst = std::max(1.0, std::floor(static_cast<double>(v) * 2 / 3));
         }}},
        {"--account-logins-per-minute", {1, 1'000'000, [&](long long v) {
             l.account_logins_per_minute = static_cast<double>(v);
             l.account_login_burst = std::max(1.0, std::floor(static_cast<double>(v) / 2));
         }}},
        {"--max-held-mib", {1, 65536, [&](long long v) {
             l.max_held_bytes = static_cast<std::size_t>(v) * 1024u * 1024u;
             l.max_address_held_bytes = l.max_held_bytes / 4;
         }}},
    };
    const std::map<std::string, std::string*> texts = {
        {"--bind", &config.bind_address},
        {"--data", &config.data_dir},
        {"--admin-password-file", &config.admin_password_file},
        {"--server-password-file", &config.server_password_file},
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        if (const auto eq = name.find('='); eq != std::string::npos && name.rfind("--", 0) == 0) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        if (name == "--help" || name == "-h") return {std::nullopt, server_usage(), 0};
        if (name == "--lan") {
            config.bind_address = "0.0.0.0";
            continue;
        }
        const auto n = numeric.find(name);
        const auto t = texts.find(name);
        if (n == numeric.end() && t == texts.end()) return fail("Unknown option: " + name);
        if (!value) {
            if (i + 1 >= args.size()) return fail("Missing value for " + name);
            value = args[++i];
        }
        if (n != numeric.end()) {
            const auto v = number(*value);
            if (!v || *v < n->second.min || *v > n->second.max)
                return fail("Bad value for " + name + ": " + *value);
            n->second.set(*v);
        } else {
            *t->second = *value;
        }
    }
    if (QHostAddress(QString::fromStdString(config.bind_address)).isNull())
        return fail("Not an IP address: " + config.bind_address);
    if (config.data_dir.empty()) return fail("No data folder given");
    return {config, {}, 0};
}

std::optional<std::string> read_secret_file(const std::string& path) {
    if (path.empty()) return std::string();
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray first = file.readLine(4096);
    return QString::fromUtf8(first).trimmed().toStdString();
}

}  // namespace korvane
