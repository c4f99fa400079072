// The battle screen's rules without widgets: competitors, colours and numbers, the
// players list, the rebuild decision, history entries and key lookups.
#include "online/battle_room.h"

#include "core/translation_manager.h"

#include <gtest/gtest.h>

#include <limits>

namespace korvane {
namespace {

// "P3" and the like. (Built with QString: g++ 12 at -O3 warns falsely on
// std::string concatenation with to_string.)
std::string player_name(const char* prefix, int n) {
    // The number is not padded, so 7 gives "P7" and 10 gives "P10".
    return (QString::fromLatin1(prefix) + QString::number(n)).toStdString();
}

// Fields not named here, such as the cube size and the spectators, keep the defaults of RoomInfo;
// a test that needs them sets them on the returned value.
RoomInfo room_info(std::vector<std::string> players, std::vector<std::string> seated,
              std::vector<std::string> ready = {}, std::string host = {}) {
    RoomInfo r;
    r.room_name = "Room";
    r.players = std::move(players);
    r.seated_list = std::move(seated);
    r.ready_list = std::move(ready);
    r.host_name = std::move(host);
    return r;
}

// Order is kept, so comparing the result with a list checks the order of the competitors as well
// as who they are.
std::vector<std::string> names_of(const std::vector<Competitor>& list) {
    std::vector<std::string> out;
    for (const Competitor& c : list) out.push_back(c.name);
    return out;
}

class BattleRoomTest : public testing::Test {
protected:
    // The expected labels are English and the language is shared by the whole process, so TearDown
    // sets "ja" again for the tests that follow.
    void SetUp() override { TranslationManager::set_language("en"); }
    void TearDown() override { TranslationManager::set_language("ja"); }
};

TEST_F(BattleRoomTest, competitors_are_seated_players_in_player_order_with_their_colours) {
    // "Zed" holds a seat but is no player; "Ann" is listed twice among the players.
    const RoomInfo r = room_info({"Ann", "Me", "Bo", "Cy", "Ann", "Dee"}, {"Dee", "Bo", "Me", "Ann", "Zed", "Cy"});
    // The order comes from the players, not from the seats: Dee is first in the seated list yet
    // ends up fifth, because four other seated players precede her in the room.
    const std::vector<Competitor> c = room_competitors(r, "Me");
    ASSERT_EQ(names_of(c), (std::vector<std::string>{"Ann", "Me", "Bo", "Cy", "Dee"}));
    // Four colours are handed out in turn, so the fifth competitor (index 4) gets the first one
    // again.
    const char* colors[] = {"#4488FF", "#FF5555", "#55CC55", "#FFAA33", "#4488FF"};
    for (std::size_t i = 0; i < c.size(); ++i) {
        SCOPED_TRACE(c[i].name);
        EXPECT_EQ(c[i].color, colors[i]);
        EXPECT_EQ(c[i].number(), static_cast<int>(i) + 1);
        EXPECT_EQ(c[i].is_me, c[i].name == "Me");
    }
    // With names hidden, the label is built from the competitor's number, which is the index plus
    // one.
    EXPECT_EQ(competitor_label(c[0], true), "Player 1");
    EXPECT_EQ(competitor_label(c[1], true), "Me");  // the user's own name is never hidden
    EXPECT_EQ(competitor_label(c[2], false), "Bo");
}

TEST_F(BattleRoomTest, panels_are_capped_while_the_list_keeps_everyone) {
    std::vector<std::string> names;
    for (int i = 0; i < 11; ++i) names.push_back(player_name("P", i));
    const RoomInfo r = room_info(names, names);
    // The cap belongs to panel_competitors alone; room_competitors still returns P0 to P10.
    EXPECT_EQ(room_competitors(r, "P0").size(), 11u);
    const std::vector<Competitor> panels = panel_competitors(r, "P0");
    ASSERT_EQ(panels.size(), static_cast<std::size_t>(BATTLE_MAX_PANELS));
    // The cap keeps the front of the list: eight panels show P0 to P7, and P8 to P10 get none.
    EXPECT_EQ(panels.back().name, "P7");
    EXPECT_TRUE(players_list_html(r, "P0", false).contains("P10"));
}

TEST_F(BattleRoomTest, players_list_marks_ready_host_hidden_names_and_spectators) {
    RoomInfo r = room_info({"Ann", "Me", "<b>Bo</b>", "Watcher"}, {"Ann", "Me", "<b>Bo</b>"}, {"Me"}, "Ann");
    // The name is also the start of the word "Spectators" in the heading, so the order check below
    // searches for "Spec<", with the bracket of the following tag, to find the name itself.
    r.spectators = {"Spec"};
    const QString html = players_list_html(r, "Me", true);
    EXPECT_TRUE(html.startsWith(QString::fromUtf8("<b>🎮 Competitors:</b>")));
    // A seated player who is not ready has the chair, and the host's crown follows it; for a ready
    // player the tick takes the chair's place.
    EXPECT_TRUE(html.contains(QString::fromUtf8("🪑 👑 <b><span style=\"color: #4488FF;\">Player 1</span></b>")));
    EXPECT_TRUE(html.contains(QString::fromUtf8("✅ <b><span style=\"color: #FF5555;\">Me</span></b>")));
    EXPECT_TRUE(html.contains(QString::fromUtf8("🪑 <b><span style=\"color: #55CC55;\">Player 3</span></b>")));
    // Two are counted: Watcher, a player without a seat, and Spec from the spectators list.
    EXPECT_TRUE(html.contains(QString::fromUtf8("<b>👁 Spectators (2):</b>")));
    // Watchers are never hidden; the unseated player comes before the spectators.
    EXPECT_LT(html.indexOf(QStringLiteral("Watcher")), html.indexOf(QStringLiteral("Spec<")));

    const QString shown = players_list_html(r, "Me", false);
    // The list is HTML, so a shown name must be escaped or its own tags would format the text.
    EXPECT_TRUE(shown.contains(QStringLiteral("&lt;b&gt;Bo&lt;/b&gt;")));
    EXPECT_FALSE(shown.contains(QStringLiteral("<b>Bo</b>")));

    const QString no_watchers = players_list_html(room_info({"Me"}, {"Me"}), "Me", false);
    EXPECT_FALSE(no_watchers.contains(QString::fromUtf8("👁")));
}

TEST_F(BattleRoomTest, rebuild_follows_changes_of_competitors_or_players_as_sets) {
    const RoomInfo r = room_info({"A", "B", "C"}, {"A", "B"});
    struct Case {
        const char* name;
        std::vector<std::string> panels, last_players;
        bool rebuild;
    };
    // The room has players A, B, C with A and B seated. "new seat" lacks B among the panels, "new
    // player" lacks C among the last players, and "same" differs in order only, which must not
    // count.
    const Case cases[] = {
        {"same", {"B", "A"}, {"C", "B", "A"}, false},
        {"new seat", {"A"}, {"A", "B", "C"}, true},
        {"new player", {"A", "B"}, {"A", "B"}, true},
        {"no build yet", {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(panels_need_rebuild(r, "A", c.panels, c.last_players), c.rebuild);
    }
    // Without a panel for anyone (watching forbidden) a repeated update must not rebuild
    // for ever: the competitors of the last build count, not the panels that exist.
    std::vector<std::string> many;
    for (int i = 0; i < 10; ++i) many.push_back(player_name("P", i));
    // Ten are seated but the cap leaves P0 to P7. The comparison must use the capped list too, or
    // P8 and P9 would look like new seats on each update.
    const std::vector<Competitor> capped = panel_competitors(room_info(many, many), "");
    EXPECT_FALSE(panels_need_rebuild(room_info(many, many), "", names_of(capped), many));
}

TEST_F(BattleRoomTest, history_entries_have_three_decimals) {
    struct Case {
        std::int64_t ms;
        const char* move;
        const char* text;
    };
    // The fraction is padded to three digits (5 ms gives .005), and seconds are not carried into
    // minutes (60000 ms stays 60.000s).
    const Case cases[] = {
        {12345, "R'", "12.345s: R'"}, {5, "U", "0.005s: U"}, {0, "x", "0.000s: x"},
        {-1500, "F", "-1.500s: F"},   {60000, "M2", "60.000s: M2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(history_entry_text(c.move, c.ms), QString::fromUtf8(c.text));
    }
    // The smallest 64-bit value has no positive counterpart, so plainly negating it to split off
    // the sign would overflow; the digits must still come out exactly.
    EXPECT_EQ(history_entry_text("R", std::numeric_limits<std::int64_t>::min()), "-9223372036854775.808s: R");
}

TEST_F(BattleRoomTest, key_lookup_takes_the_first_key_in_map_order_then_the_shift_map) {
    const KeyMap keys{{"J", "U"}, {"F", "U'"}, {"I", "R"}, {"K", "R"}};
    const KeyMap shift{{"Q", "U2"}, {"K", "R"}};
    EXPECT_EQ(key_for_move(keys, shift, "R"), "I");
    EXPECT_EQ(key_for_move(keys, shift, "U2"), "Q");
    EXPECT_EQ(key_for_move(keys, shift, "B"), std::nullopt);
}

TEST_F(BattleRoomTest, remote_key_map_only_for_the_rooms_size_and_when_not_empty) {
    PlayerSettings s;
    s.key_maps_by_size[3] = KeyMap{{"J", "U"}};
    // Size 4 has an entry, but an empty one, which counts the same as having none.
    s.key_maps_by_size[4] = KeyMap{};
    EXPECT_EQ(remote_key_map_for_room(s, 3), (KeyMap{{"J", "U"}}));
    EXPECT_EQ(remote_key_map_for_room(s, 4), std::nullopt);
    EXPECT_EQ(remote_key_map_for_room(s, -2), std::nullopt);  // maps travel for cubes only
}

}  // namespace
}  // namespace korvane
