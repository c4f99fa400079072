#include "server/battle_ranking.h"
#include "server/matchmaking_queue.h"
#include "server/password_hasher.h"
#include "server/server_options.h"

#include "protocol/online_packet.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korvane {
namespace {

TEST(BattleRanking, places_and_statuses) {
    struct Case {
        const char* name;
        std::vector<CompetitorOutcome> outcomes;
        std::vector<std::tuple<std::string, int, std::string>> expected;  // player, rank, status
    };
    const Case cases[] = {
        {"faster wins", {{"a", true, 9000, 40}, {"b", true, 7000, 35}},
         {{"b", 1, "WIN"}, {"a", 2, "LOSE"}}},
        {"equal best times draw", {{"a", true, 7000, 1}, {"b", true, 7000, 1}, {"c", true, 8000, 1}},
         {{"a", 1, "DRAW"}, {"b", 1, "DRAW"}, {"c", 3, "LOSE"}}},
        {"dnfs after every finisher, without a place", {{"a", false, 0, 3}, {"b", true, 20000, 50}, {"c", false, 4000, 9}},
         {{"b", 1, "WIN"}, {"a", UNPLACED_RANK, "DNF"}, {"c", UNPLACED_RANK, "DNF"}}},
        {"a dnf takes no medal place left by the finishers",
         {{"a", true, 9000, 1}, {"b", false, 1, 1}, {"c", true, 8000, 1}},
         {{"c", 1, "WIN"}, {"a", 2, "LOSE"}, {"b", UNPLACED_RANK, "DNF"}}},
        {"a draw ahead of a dnf", {{"a", false, 0, 0}, {"b", true, 5000, 1}, {"c", true, 5000, 1}},
         {{"b", 1, "DRAW"}, {"c", 1, "DRAW"}, {"a", UNPLACED_RANK, "DNF"}}},
        {"nobody finished: no winner", {{"a", false, 0, 0}, {"b", false, 3000, 7}},
         {{"a", UNPLACED_RANK, "DNF"}, {"b", UNPLACED_RANK, "DNF"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto results = rank_battle(c.outcomes);
        ASSERT_EQ(results.size(), c.expected.size());
        for (std::size_t i = 0; i < results.size(); ++i) {
            EXPECT_EQ(results[i].player, std::get<0>(c.expected[i]));
            EXPECT_EQ(results[i].rank, std::get<1>(c.expected[i]));
            EXPECT_EQ(results[i].status, std::get<2>(c.expected[i]));
            EXPECT_EQ(results[i].dnf, results[i].status == "DNF");
            // What the result dialog and the replay store read: 1 is the winner, 1 to 3 a medal.
            if (results[i].dnf) {
                EXPECT_GT(results[i].rank, 3);
            }
            if (i > 0) {
                EXPECT_GE(results[i].rank, results[i - 1].rank) << "rank order";
            }
        }
    }
}

TEST(MatchTolerance, follows_the_schedule_the_client_shows) {
    MatchmakingStage strict;
    strict.until_sec = 20;
    strict.tolerance_pct = 10;
    MatchmakingStage manual;
    manual.until_sec = 40;
    manual.tolerance_pct = 0;
    manual.manual_min = 15.0;
    manual.manual_max = 25.0;
    MatchmakingStage final_stage;
    final_stage.until_sec = -1;
    final_stage.tolerance_pct = 50;
    const std::vector<MatchmakingStage> custom = {manual, final_stage, strict};  // read sorted
    struct Case {
        const char* name;
        double wait;
        std::optional<std::vector<MatchmakingStage>> stages;
        double tolerance;
        bool manual;
    };
    const Case cases[] = {
        {"default, first 10 s", 5, std::nullopt, 0.20, false},
        {"default, 10 to 20 s", 15, std::nullopt, 0.35, false},
        {"default, 40 to 50 s", 49.5, std::nullopt, 0.80, false},
        {"default, from 50 s", 50, std::nullopt, -1, false},
        {"custom, first stage", 3, custom, 0.10, false},
        {"custom, manual stage", 25, custom, 0.0, true},
        {"custom, final stage", 100, custom, 0.50, false},
        {"custom without a final stage", 100, std::vector<MatchmakingStage>{strict}, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MatchTolerance t = match_tolerance(c.wait, c.stages);
        EXPECT_NEAR(t.tolerance, c.tolerance, 1e-9);
        EXPECT_EQ(t.manual_range.has_value(), c.manual);
    }
}

TEST(MatchmakingQueue, a_mutual_request_needs_both_sides_in_range) {
    MatchmakingQueue q;
    MatchmakingQueue::Entry fast{1, 3, 10000.0, std::nullopt, false, 0};
    MatchmakingStage wide;
    wide.until_sec = -1;
    wide.tolerance_pct = -1;
    MatchmakingQueue::Entry slow{2, 3, 30000.0, std::vector<MatchmakingStage>{wide}, true, 0};
    q.add(fast);
    q.add(slow);
    // slow accepts anyone, but asked for a mutual match and fast's ±20 % excludes slow.
    EXPECT_TRUE(q.take_matches(1000).empty());
    // From 50 s fast accepts anyone too.
    EXPECT_EQ(q.take_matches(50000).size(), 1u);
    EXPECT_EQ(q.size(), 0u);
    // Different puzzles never meet.
    q.add({3, 3, 0.0, std::nullopt, false, 0});
    q.add({4, 4, 0.0, std::nullopt, false, 0});
    EXPECT_TRUE(q.take_matches(100000).empty());
}

TEST(PasswordHasher, records_verify_only_their_secret) {
    const std::string digest = OnlinePacket::_hash_password("secret");
    const std::string record = PasswordHasher::make_record(digest, PasswordHasher::MIN_ITERATIONS);
    EXPECT_TRUE(PasswordHasher::verify(digest, record));
    EXPECT_FALSE(PasswordHasher::verify(OnlinePacket::_hash_password("Secret"), record));
    // Two records of one secret differ by their salt.
    EXPECT_NE(record, PasswordHasher::make_record(digest, PasswordHasher::MIN_ITERATIONS));
    for (const char* damaged : {"", "pbkdf2-sha256$1000$", "md5$1000$c2FsdA==$a2V5", "pbkdf2-sha256$-5$c2FsdA==$a2V5",
                                "pbkdf2-sha256$99999999999$c2FsdA==$a2V5"}) {
        SCOPED_TRACE(damaged);
        EXPECT_FALSE(PasswordHasher::verify(digest, damaged));
    }
}

TEST(PasswordHasher, the_sent_password_is_normalised_to_one_digest) {
    const std::string digest = OnlinePacket::_hash_password("secret");
    std::string upper = digest;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(PasswordHasher::normalise(digest, true), digest);
    EXPECT_EQ(PasswordHasher::normalise(upper, true), digest);
    EXPECT_EQ(PasswordHasher::normalise("secret", false), digest);
    EXPECT_EQ(PasswordHasher::normalise("", true), std::nullopt);
    EXPECT_EQ(PasswordHasher::normalise("secret", true), std::nullopt);
    EXPECT_EQ(PasswordHasher::normalise(std::string(63, 'a') + 'g', true), std::nullopt);
}

TEST(ServerOptions, reads_the_command_line) {
    auto r = parse_server_options({}, "/d");
    ASSERT_TRUE(r.config);
    EXPECT_EQ(r.config->port, 19876);
    EXPECT_EQ(r.config->bind_address, "127.0.0.1");
    EXPECT_EQ(r.config->data_dir, "/d");

    r = parse_server_options({"--port", "0", "--lan", "--data=/srv/k", "--admin-password-file", "/a", "--max-rooms", "7"}, "/d");
    ASSERT_TRUE(r.config);
    EXPECT_EQ(r.config->port, 0);
    EXPECT_EQ(r.config->bind_address, "0.0.0.0");
    EXPECT_EQ(r.config->data_dir, "/srv/k");
    EXPECT_EQ(r.config->admin_password_file, "/a");
    EXPECT_EQ(r.config->limits.max_rooms, 7);

    r = parse_server_options({"--max-login-line-kib", "16", "--read-kib-per-second", "512", "--max-held-mib", "32"}, "/d");
    ASSERT_TRUE(r.config);
    EXPECT_EQ(r.config->limits.max_line_bytes_before_login, 16u * 1024u);
    EXPECT_EQ(r.config->limits.read_bytes_per_second, 512.0 * 1024.0);
    EXPECT_EQ(r.config->limits.address_read_bytes_per_second, 4 * 512.0 * 1024.0);
    EXPECT_EQ(r.config->limits.max_held_bytes, 32u * 1024u * 1024u);
    EXPECT_EQ(r.config->limits.max_address_held_bytes, 8u * 1024u * 1024u);

    r = parse_server_options({"--max-queued-kib", "300", "--login-deadline-ms", "2500"}, "/d");
    ASSERT_TRUE(r.config);
    EXPECT_EQ(r.config->limits.max_queued_bytes, 300u * 1024u);
    EXPECT_EQ(r.config->limits.login_deadline_ms, 2500);

    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"--port", "70000"}, {"--port"}, {"--port", "12x"}, {"--bind", "example.com"}, {"--frobnicate"}, {"--hash-iterations", "10"},
             {"--max-login-line-kib", "0"}, {"--max-held-mib", "-1"},
             {"--max-queued-kib", "0"}, {"--login-deadline-ms", "0"}}) {
        SCOPED_TRACE(bad.front());
        r = parse_server_options(bad, "/d");
        EXPECT_FALSE(r.config);
        EXPECT_EQ(r.exit_code, 2);
    }
    r = parse_server_options({"--help"}, "/d");
    EXPECT_FALSE(r.config);
    EXPECT_EQ(r.exit_code, 0);
}

}  // namespace
}  // namespace korvane
