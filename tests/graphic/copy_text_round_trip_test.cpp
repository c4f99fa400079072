#include "graphic/replay_data_parser.h"

#include "copy_text_cases.h"
#include "support/test_clock.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using test::CopyTextCase;

class CopyTextRoundTrip : public testing::TestWithParam<CopyTextCase> {};

TEST_P(CopyTextRoundTrip, reads_back_the_solve) {
    const CopyTextCase& c = GetParam();
    test::expect_copy_text_round_trip(c, ReplayDataParser::parse(c.text));
}

// The paste box may add a line feed at the end, and Windows clipboards bring
// carriage returns: neither changes what is read.
TEST_P(CopyTextRoundTrip, reads_the_same_with_crlf_and_a_final_line_feed) {
    const CopyTextCase& c = GetParam();
    std::string crlf;
    for (const char* p = c.text; *p; ++p) {
        if (*p == '\n') crlf += '\r';
        crlf += *p;
    }
    crlf += "\r\n";
    test::TestClock clock;
    EXPECT_EQ(ReplayDataParser::parse(crlf, clock), ReplayDataParser::parse(c.text, clock));
}

INSTANTIATE_TEST_SUITE_P(Graphic, CopyTextRoundTrip, testing::ValuesIn(test::copy_text_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// What the import needs of the plain form: the inspection line becomes
// inspection moves, the stage lines keep their tags for the preview.
TEST(CopyTextRoundTrip, plain_stage_lines_carry_their_tags) {
    const CopyTextCase* cfop = nullptr;
    for (const CopyTextCase& c : test::copy_text_cases()) {
        if (std::string(c.name) == "plain_cfop_stages_3x3") cfop = &c;
    }
    ASSERT_NE(cfop, nullptr);
    const std::optional<ParsedReplay> r = ReplayDataParser::parse(cfop->text);
    ASSERT_TRUE(r);
    std::vector<std::string> tags;
    for (const ParsedReplayMove& m : r->moves) tags.push_back(m.stage);
    EXPECT_EQ(tags, (std::vector<std::string>{"inspection", "inspection", "cross", "cross", "f2l", "f2l", "f2l",
                                              "oll", "pll"}));
}

}  // namespace
}  // namespace korvane
