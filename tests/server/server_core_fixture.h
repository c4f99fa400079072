#pragma once

#include "protocol/online_packet.h"
#include "protocol/online_payloads.h"
#include "storage/account_store.h"
#include "server/battle_server_core.h"
#include "server/password_hasher.h"
#include "server/password_work.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace korvane::test {

// Keeps every packet the core sends, per connection, parsed back as a client would.
class RecordingOutbox : public ServerOutbox {
public:
    void send(ConnectionId id, const std::string& bytes) override {
        ASSERT_FALSE(bytes.empty());
        ASSERT_EQ(bytes.back(), '\n') << "a packet ends with one newline";
        const auto packet = OnlinePacket::parse(std::string_view(bytes).substr(0, bytes.size() - 1));
        ASSERT_TRUE(packet) << bytes;
        sent[id].push_back(*packet);
        bytes_sent[id] += bytes.size();
    }
    void close(ConnectionId id) override { closed.insert(id); }
    void login_refused(ConnectionId id) override { refused_logins.insert(id); }
    void charge(ConnectionId payer, std::size_t bytes) override { charged[payer] += bytes; }

    // The packets of one connection since the last take, which forgets them.
    std::vector<ReceivedPacket> take(ConnectionId id) {
        auto out = std::move(sent[id]);
        sent[id].clear();
        return out;
    }
    static std::vector<ReceivedPacket> of_type(const std::vector<ReceivedPacket>& packets, std::string_view type) {
        std::vector<ReceivedPacket> out;
        for (const auto& p : packets)
            if (p.type == type) out.push_back(p);
        return out;
    }
    static std::vector<std::string> types(const std::vector<ReceivedPacket>& packets) {
        std::vector<std::string> out;
        for (const auto& p : packets) out.push_back(p.type);
        return out;
    }

    std::map<ConnectionId, std::vector<ReceivedPacket>> sent;
    std::map<ConnectionId, std::size_t> bytes_sent;  // in all, whatever was taken
    std::map<ConnectionId, std::size_t> charged;     // bytes others were sent on its account
    std::set<ConnectionId> closed;
    std::set<ConnectionId> refused_logins;  // told that their login was refused
};

// Keeps the password work until the test runs it, as the worker threads would answer later,
// and asks whether it is still wanted when it runs, as they do before they start it;
// refuses new work beyond `capacity`.
class DeferredPasswordWork : public PasswordWork {
public:
    bool verify(PasswordTask task, std::string secret, std::string record, std::function<void(bool)> done) override {
        if (jobs.size() >= capacity) return false;
        queues.push_back(task.queue);
        jobs.push_back([=, this] {
            if (task.wanted && !task.wanted()) return task.dropped ? task.dropped() : void();
            ++hashed;
            done(PasswordHasher::verify(secret, record));
        });
        return true;
    }
    bool make_record(PasswordTask task, std::string secret, int iterations, std::function<void(std::string)> done) override {
        if (jobs.size() >= capacity) return false;
        queues.push_back(task.queue);
        jobs.push_back([=, this] {
            if (task.wanted && !task.wanted()) return task.dropped ? task.dropped() : void();
            ++hashed;
            done(PasswordHasher::make_record(secret, iterations));
        });
        return true;
    }
    void run_all() {
        auto pending = std::move(jobs);
        jobs.clear();
        queues.clear();
        for (auto& job : pending) job();
    }
    std::vector<std::function<void()>> jobs;
    std::vector<std::string> queues;  // the queue each job was asked for in
    int hashed = 0;                   // jobs that were run, not dropped
    std::size_t capacity = 2;
};

// A core on a fresh account file, a test clock and a recording outbox. Password records
// use the fewest iterations, so registrations cost nothing.
class ServerCoreTest : public testing::Test {
protected:
    // Logins are not limited either: tests of other things log one account in many times.
    static ServerLimits fast_limits() {
        ServerLimits l;
        l.hash_iterations = 1000;
        l.account_logins_per_minute = l.account_login_burst = 1e6;
        l.address_logins_per_minute = l.address_login_burst = 1e6;
        return l;
    }

    void make_core(ServerLimits limits = fast_limits(), ServerSecrets secrets = {}) {
        core = std::make_unique<BattleServerCore>(limits, std::move(secrets), store, *work, out, clock, 42);
    }
    void SetUp() override { make_core(); }

    ConnectionId open() {
        const ConnectionId id = next_id++;
        core->connection_opened(id);
        return id;
    }
    void send(ConnectionId id, const std::string& packet) {
        core->line_received(id, std::string_view(packet).substr(0, packet.size() - 1));
    }
    // Registers over a one-shot connection, as the lobby's register button does.
    std::vector<ReceivedPacket> register_account(const std::string& user_id, const std::string& password,
                                                 const std::string& display_name) {
        const ConnectionId id = open();
        send(id, OnlinePacket::build_register(user_id, password, display_name));
        auto packets = out.take(id);
        core->connection_closed(id);
        return packets;
    }
    // Registers (when needed) and logs in; returns the connection. Its packets so far are
    // dropped.
    ConnectionId login(const std::string& name, bool stealth = false) {
        if (!store.find(name)) register_account(name, "pw-" + name, name);
        const ConnectionId id = open();
        send(id, OnlinePacket::build_login(name, name, "pw-" + name, stealth));
        const auto packets = out.take(id);
        EXPECT_FALSE(RecordingOutbox::of_type(packets, "LOGIN_OK").empty()) << name;
        return id;
    }
    // Lets the coalesced lobby and room list updates go out.
    void flush() {
        clock.advance(1000);
        core->tick();
    }
    void advance(std::int64_t ms, std::int64_t step = 100) {
        for (std::int64_t t = 0; t < ms; t += step) {
            clock.advance(step);
            core->tick();
        }
    }

    TempDataDir dir;
    AccountStore store{dir.file("accounts.db").toStdString()};
    TestClock clock;
    InlinePasswordWork inline_work;
    PasswordWork* work = &inline_work;
    RecordingOutbox out;
    std::unique_ptr<BattleServerCore> core;
    ConnectionId next_id = 1;
};

}  // namespace korvane::test
