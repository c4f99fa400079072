// What clients send the battle server: any bytes, cut into lines, from three logged-in
// users and one anonymous connection that may close and come back, with the clock moving
// between lines. Every answer must be one well-formed packet, and nothing may throw.
//
// A line's first byte picks its sender (low two bits) and what happens besides: '!' moves
// the clock by the second byte in seconds and runs the timers; '#' closes the connection
// that the second byte picks and opens a new one in its place.
#include "core/clock.h"
#include "protocol/online_packet.h"
#include "storage/account_store.h"
#include "server/battle_server_core.h"
#include "server/password_hasher.h"
#include "server/password_work.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace korvane;

class FuzzClock final : public Clock {
public:
    std::int64_t now_ms() const override { return _now; }
    double wall_seconds() const override { return 1.7e9 + static_cast<double>(_now) / 1000.0; }
    void advance(std::int64_t ms) { _now += ms; }

private:
    std::int64_t _now = 1'000'000;
};

class CheckingOutbox final : public ServerOutbox {
public:
    void send(ConnectionId, const std::string& bytes) override {
        if (bytes.empty() || bytes.back() != '\n') __builtin_trap();
        const std::string_view line(bytes.data(), bytes.size() - 1);
        if (line.find('\n') != std::string_view::npos || !OnlinePacket::parse(line)) __builtin_trap();
    }
    void close(ConnectionId) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    AccountStore store(":memory:");
    InlinePasswordWork work;
    CheckingOutbox out;
    FuzzClock clock;
    ServerLimits limits;
    limits.hash_iterations = PasswordHasher::MIN_ITERATIONS;
    ServerSecrets secrets;
    secrets.admin_password = "admin";
    BattleServerCore core(limits, secrets, store, work, out, clock, 1);

    ConnectionId ids[4] = {1, 2, 3, 4};
    ConnectionId next = 5;
    const char* names[3] = {"alice", "bob", "carol"};
    for (int i = 0; i < 3; ++i) {
        const std::string reg = OnlinePacket::build_register(names[i], "pw", names[i]);
        core.connection_opened(100 + i);
        core.line_received(100 + i, std::string_view(reg).substr(0, reg.size() - 1));
        core.connection_closed(100 + i);
        const std::string login = OnlinePacket::build_login(names[i], names[i], "pw");
        core.connection_opened(ids[i]);
        core.line_received(ids[i], std::string_view(login).substr(0, login.size() - 1));
    }
    core.connection_opened(ids[3]);

    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty()) {
        const std::size_t nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
        if (line.empty()) continue;
        const unsigned char head = static_cast<unsigned char>(line[0]);
        ConnectionId& who = ids[head & 3];
        if (head == '!') {
            clock.advance(line.size() > 1 ? static_cast<unsigned char>(line[1]) * 1000 : 1000);
            core.tick();
            continue;
        }
        if (head == '#') {
            ConnectionId& gone = ids[line.size() > 1 ? static_cast<unsigned char>(line[1]) & 3 : 3];
            core.connection_closed(gone);
            gone = next++;
            core.connection_opened(gone);
            continue;
        }
        core.line_received(who, line.substr(1));
    }
    for (ConnectionId id : ids) core.connection_closed(id);
    if (core.connection_count() != 0 || core.room_count() != 0) __builtin_trap();
    return 0;
}
