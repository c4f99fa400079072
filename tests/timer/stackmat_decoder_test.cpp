#include "timer/stackmat_decoder.h"

#include "stackmat_signal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace korvane {

void PrintTo(const StackmatFrame& f, std::ostream* os) {
    static const char* names[] = {"GEN4", "GEN2", "G5"};
    *os << names[static_cast<int>(f.layout)] << "{" << f.time_ms << " ms" << (f.running ? ", running" : "")
        << (f.green_light ? ", green" : "") << "}";
}

namespace {

using test::Bytes;
using test::g5_bytes;
using test::gen2_bytes;
using test::gen4_bytes;

constexpr auto GEN4 = StackmatLayout::GEN4;
constexpr auto GEN2 = StackmatLayout::GEN2;
constexpr auto G5 = StackmatLayout::G5;

std::optional<StackmatFrame> parse(StackmatLayout layout, const Bytes& b) {
    switch (layout) {
    case GEN4: return parse_gen4_frame(b);
    case GEN2: return parse_gen2_frame(b);
    case G5: return parse_g5_frame(b);
    }
    return std::nullopt;
}

Bytes with_byte(Bytes b, std::size_t i, std::uint8_t v) {
    b[i] = v;
    return b;
}

// Frame vectors built from the byte tables of the three layouts.
struct ParseCase {
    const char* name;
    StackmatLayout layout;
    Bytes bytes;
    std::optional<StackmatFrame> expected;
};

class StackmatParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(StackmatParseTest, reads_time_and_flags_or_refuses) {
    const ParseCase& c = GetParam();
    EXPECT_EQ(parse(c.layout, c.bytes), c.expected);
}

// 0, 1, 2, 3, 4, 5 in bytes 2 to 7 of a Gen 4 frame.
const Bytes GEN4_12345 = {0xAC, 0x00, 0, 1, 2, 3, 4, 5, 0x00, 15};

INSTANTIATE_TEST_SUITE_P(
    Stackmat, StackmatParseTest,
    testing::ValuesIn(std::vector<ParseCase>{
        {"gen4_digits_make_12345_ms", GEN4, GEN4_12345, StackmatFrame{12345, false, false, GEN4}},
        {"gen4_bit_1_is_running", GEN4, gen4_bytes(0x02, 83456), StackmatFrame{83456, true, false, GEN4}},
        {"gen4_bits_2_and_3_are_the_green_light", GEN4, gen4_bytes(0x0C, 1500), StackmatFrame{1500, false, true, GEN4}},
        {"gen4_one_of_bits_2_and_3_is_not", GEN4, gen4_bytes(0x04, 1500), StackmatFrame{1500, false, false, GEN4}},
        {"gen4_zero_and_stopped_is_green", GEN4, gen4_bytes(0x00, 0), StackmatFrame{0, false, true, GEN4}},
        {"gen4_zero_and_running_is_not_green", GEN4, gen4_bytes(0x02, 0), StackmatFrame{0, true, false, GEN4}},
        {"gen4_info_byte_is_only_summed", GEN4, gen4_bytes(0x00, 7001, 0x5A), StackmatFrame{7001, false, false, GEN4}},
        {"gen4_wrong_checksum", GEN4, with_byte(GEN4_12345, 9, 16), std::nullopt},
        {"gen4_without_sync", GEN4, with_byte(GEN4_12345, 0, 0xAB), std::nullopt},
        {"gen4_short", GEN4, Bytes(GEN4_12345.begin(), GEN4_12345.end() - 1), std::nullopt},
        {"gen2_1_min_5_s_42_hundredths", GEN2, {0xAC, 0x00, 0, 0, 1, 5, 4, 2, 12}, StackmatFrame{65420, false, false, GEN2}},
        {"gen2_bit_0_is_running", GEN2, gen2_bytes(0x01, 0, 0, 3210), StackmatFrame{3210, true, false, GEN2}},
        {"gen2_both_pads_lit_is_green", GEN2, gen2_bytes(0x00, 1, 2, 3210), StackmatFrame{3210, false, true, GEN2}},
        {"gen2_one_pad_is_not_green", GEN2, gen2_bytes(0x00, 1, 0, 3210), StackmatFrame{3210, false, false, GEN2}},
        {"gen2_zero_command_0_no_pads_is_green", GEN2, gen2_bytes(0x00, 0, 0, 0), StackmatFrame{0, false, true, GEN2}},
        {"gen2_wrong_checksum", GEN2, with_byte(gen2_bytes(0x00, 0, 0, 3210), 8, 0), std::nullopt},
        {"g5_time_is_big_endian_ms", G5, g5_bytes(0x00, 0x0001E240), StackmatFrame{123456, false, false, G5}},
        {"g5_bit_0_is_running", G5, g5_bytes(0x01, 999), StackmatFrame{999, true, false, G5}},
        {"g5_zero_and_stopped_is_green", G5, g5_bytes(0x00, 0), StackmatFrame{0, false, true, G5}},
        {"g5_green_needs_time_zero", G5, g5_bytes(0x0C, 10), StackmatFrame{10, false, false, G5}},
        {"g5_a_day_is_accepted", G5, g5_bytes(0x00, 86'400'000), StackmatFrame{86'400'000, false, false, G5}},
        {"g5_beyond_a_day_is_refused", G5, g5_bytes(0x00, 86'400'001), std::nullopt},
        {"g5_wrong_checksum", G5, with_byte(g5_bytes(0x00, 999), 5, 0), std::nullopt},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// ---- frame finder

std::vector<StackmatFrame> find_frames(StackmatFrameFinder& finder, const Bytes& stream) {
    std::vector<StackmatFrame> out;
    for (std::uint8_t b : stream) {
        if (auto f = finder.push_byte(b)) out.push_back(*f);
    }
    return out;
}

Bytes concat(const std::vector<Bytes>& parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(StackmatFrameFinder, emits_each_layout_from_its_second_frame_on) {
    struct Case {
        const char* name;
        std::vector<Bytes> frames;
        StackmatLayout layout;
    };
    const Case cases[] = {
        {"gen4", {gen4_bytes(0x0C, 0), gen4_bytes(0x02, 10), gen4_bytes(0x02, 20), gen4_bytes(0x00, 30)}, GEN4},
        {"gen2", {gen2_bytes(0x00, 1, 1, 0), gen2_bytes(0x01, 0, 0, 10), gen2_bytes(0x00, 0, 0, 20)}, GEN2},
        {"g5", {g5_bytes(0x00, 0), g5_bytes(0x01, 10), g5_bytes(0x01, 20), g5_bytes(0x00, 30)}, G5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StackmatFrameFinder finder;
        // Junk first, as when listening starts in the middle of a frame.
        const std::vector<StackmatFrame> got = find_frames(finder, concat({{0x13, 0x37, 0x00}, concat(c.frames)}));
        std::vector<StackmatFrame> expected;
        for (std::size_t i = 1; i < c.frames.size(); ++i) expected.push_back(*parse(c.layout, c.frames[i]));
        EXPECT_EQ(got, expected);
        EXPECT_EQ(finder.locked_layout(), c.layout);
    }
}

TEST(StackmatFrameFinder, a_gen4_tail_with_a_wrong_checksum_falls_back_to_gen2) {
    // The first Gen 2 frame's checksum is 0xAC, so the 10-byte tail ending with
    // the second frame starts with the sync byte but fails the Gen 4 checksum.
    const Bytes first = gen2_bytes(0x00, 0x50, 0x50, 12000);  // 0x50 + 0x50 + 12 = 0xAC
    ASSERT_EQ(first.back(), 0xAC);
    const Bytes second = gen2_bytes(0x00, 0, 0, 65420);
    const Bytes tail10 = concat({{first.back()}, second});
    ASSERT_FALSE(parse_gen4_frame(tail10));

    StackmatFrameFinder finder;
    EXPECT_EQ(find_frames(finder, concat({first, second})),
              (std::vector<StackmatFrame>{{65420, false, false, GEN2}}));
}

TEST(StackmatFrameFinder, a_running_gen4_stream_never_yields_a_g5_frame) {
    // 20 s of running Gen 4 frames, one per 10 ms.
    Bytes stream;
    for (std::int64_t ms = 0; ms < 20000; ms += 10) {
        const Bytes f = gen4_bytes(0x02, ms);
        stream.insert(stream.end(), f.begin(), f.end());
    }
    // Read out of step, some windows of this stream pass every G5 check as a
    // stopped frame: a search that took them at once would end the solve.
    int stopped_g5_windows = 0;
    for (std::size_t end = G5_FRAME_BYTES; end <= stream.size(); ++end) {
        const Bytes w(stream.begin() + static_cast<long>(end - G5_FRAME_BYTES), stream.begin() + static_cast<long>(end));
        if ((end % GEN4_FRAME_BYTES) == 0) continue;  // a real Gen 4 frame ends here
        if (auto f = parse_g5_frame(w); f && !f->running) ++stopped_g5_windows;
    }
    ASSERT_GT(stopped_g5_windows, 10);

    StackmatFrameFinder finder;
    const std::vector<StackmatFrame> got = find_frames(finder, stream);
    ASSERT_EQ(got.size(), 1999u);
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i], (StackmatFrame{static_cast<std::int64_t>(i + 1) * 10, true, false, GEN4})) << "frame " << i;
    }
}

TEST(StackmatFrameFinder, a_sync_lock_holds_g5_off_until_it_lapses) {
    const Bytes gen4_stream = concat({gen4_bytes(0x02, 100), gen4_bytes(0x02, 110), gen4_bytes(0x02, 120)});
    // Six valid G5 frames right after a locked Gen 4 stream.
    Bytes g5_stream;
    for (int i = 0; i < 6; ++i) {
        const Bytes f = g5_bytes(0x00, 5000);
        g5_stream.insert(g5_stream.end(), f.begin(), f.end());
    }
    StackmatFrameFinder finder;
    EXPECT_EQ(find_frames(finder, gen4_stream).size(), 2u);
    EXPECT_EQ(finder.locked_layout(), GEN4);

    // The lock lasts two Gen 4 frame lengths past the last Gen 4 frame: the G5
    // frames ending 6, 12 and 18 bytes on are not looked at, the one at 24 is
    // the first seen, and those at 30 and 36 are emitted.
    const std::vector<StackmatFrame> got = find_frames(finder, g5_stream);
    EXPECT_EQ(got, (std::vector<StackmatFrame>(2, {5000, false, false, G5})));
    EXPECT_EQ(finder.locked_layout(), G5);

    // And a Gen 4 timer plugged in again takes over at once.
    EXPECT_EQ(find_frames(finder, concat({gen4_bytes(0x0C, 0), gen4_bytes(0x0C, 0)})),
              (std::vector<StackmatFrame>{{0, false, true, GEN4}}));
    EXPECT_EQ(finder.locked_layout(), GEN4);
}

TEST(StackmatFrameFinder, g5_frames_after_a_run_of_zero_frames_stay_in_step) {
    // In 00 00 00 00 00 00 | 01 00 00 00 01 02 the window 00 01 00 00 00 01
    // passes every G5 check (16,777,216 ms), and so does the all-zero window six
    // bytes before it.
    const Bytes stream = concat({g5_bytes(0x00, 0), g5_bytes(0x00, 0), g5_bytes(0x00, 0), g5_bytes(0x01, 1),
                                 g5_bytes(0x01, 2)});
    ASSERT_TRUE(parse_g5_frame(Bytes{0x00, 0x01, 0x00, 0x00, 0x00, 0x01}));
    StackmatFrameFinder finder;
    const std::vector<StackmatFrame> got = find_frames(finder, stream);
    EXPECT_EQ(got, (std::vector<StackmatFrame>{
                       {0, false, true, G5}, {0, false, true, G5}, {1, true, false, G5}, {2, true, false, G5}}));
}

TEST(StackmatFrameFinder, a_broken_frame_costs_the_one_after_it) {
    Bytes broken = gen4_bytes(0x02, 210);
    broken[5] ^= 0x01;
    StackmatFrameFinder finder;
    const auto got = find_frames(
        finder, concat({gen4_bytes(0x02, 200), broken, gen4_bytes(0x02, 220), gen4_bytes(0x02, 230)}));
    EXPECT_EQ(got, (std::vector<StackmatFrame>{{230, true, false, GEN4}}));
}

// ---- audio

std::vector<StackmatFrame> decode(const std::vector<std::int16_t>& samples, double rate, std::size_t block = 512) {
    StackmatDecoder decoder(rate);
    std::vector<StackmatFrame> out;
    for (std::size_t i = 0; i < samples.size(); i += block) {
        const std::size_t n = std::min(block, samples.size() - i);
        decoder.feed(std::span<const std::int16_t>(samples.data() + i, n), out);
    }
    return out;
}

TEST(StackmatDecoder, bit_time_follows_the_sample_rate) {
    EXPECT_DOUBLE_EQ(StackmatDecoder(44100).samples_per_bit(), 36.75);
    EXPECT_DOUBLE_EQ(StackmatDecoder(48000).samples_per_bit(), 40.0);
    EXPECT_DOUBLE_EQ(StackmatDecoder(96000).samples_per_bit(), 80.0);
}

TEST(StackmatDecoder, at_48khz_the_first_data_bit_is_read_60_samples_after_the_start_edge) {
    // High idle, the start edge at sample 100, then low except for the one
    // sample `high_sample`: only a receiver that reads bit 0 exactly there gets
    // 0x01. That byte opens a G5 frame with flags 0x01; a second frame follows,
    // so the finder reports the second only when the first one checked out.
    auto frames_with_high_at = [](int high_sample) {
        std::vector<std::int16_t> s(100, 5000);
        s.resize(500, -5000);
        s[static_cast<std::size_t>(high_sample)] = 5000;
        s.resize(520, 5000);  // stop bit and a short idle
        test::SignalShape shape;
        shape.sample_rate = 48000;
        shape.idle_bits_before = 2;
        test::SerialSignal rest(shape);
        rest.idle(2);
        const Bytes f = g5_bytes(0x01, 777);
        rest.bytes(Bytes(f.begin() + 1, f.end()));
        rest.idle(4);
        rest.bytes(f);
        rest.idle(10);
        s.insert(s.end(), rest.samples().begin(), rest.samples().end());
        StackmatDecoder decoder(48000);
        std::vector<StackmatFrame> frames;
        decoder.feed(s, frames);
        return frames;
    };
    EXPECT_EQ(frames_with_high_at(160), (std::vector<StackmatFrame>{{777, true, false, G5}}));
    EXPECT_TRUE(frames_with_high_at(159).empty());
    EXPECT_TRUE(frames_with_high_at(161).empty());
}

struct SignalCase {
    const char* name;
    double rate;
    double baud;
    int amplitude;
    int noise;
    std::vector<Bytes> frames;
    StackmatLayout layout;
};

class StackmatSignalTest : public testing::TestWithParam<SignalCase> {};

// A solve as a timer sends it: green light at zero, running, stopped.
std::vector<Bytes> gen4_solve() {
    return {gen4_bytes(0x0C, 0), gen4_bytes(0x0C, 0), gen4_bytes(0x02, 10), gen4_bytes(0x02, 1234),
            gen4_bytes(0x02, 12340), gen4_bytes(0x00, 12345), gen4_bytes(0x00, 12345)};
}
std::vector<Bytes> gen2_solve() {
    return {gen2_bytes(0x00, 1, 1, 0), gen2_bytes(0x00, 1, 1, 0), gen2_bytes(0x01, 0, 0, 10),
            gen2_bytes(0x01, 0, 0, 59990), gen2_bytes(0x00, 0, 0, 65420), gen2_bytes(0x00, 0, 0, 65420)};
}
std::vector<Bytes> g5_solve() {
    return {g5_bytes(0x00, 0), g5_bytes(0x00, 0), g5_bytes(0x01, 1), g5_bytes(0x01, 4321),
            g5_bytes(0x00, 98765), g5_bytes(0x00, 98765)};
}

TEST_P(StackmatSignalTest, decodes_every_frame_after_the_first) {
    const SignalCase& c = GetParam();
    test::SignalShape shape;
    shape.sample_rate = c.rate;
    shape.baud = c.baud;
    shape.amplitude = c.amplitude;
    shape.noise = c.noise;
    const std::vector<std::int16_t> samples = test::stackmat_signal(c.frames, shape);

    std::vector<StackmatFrame> expected;
    for (std::size_t i = 1; i < c.frames.size(); ++i) expected.push_back(*parse(c.layout, c.frames[i]));
    // Block boundaries must not matter: the decoder keeps its state between them.
    for (std::size_t block : {std::size_t{512}, std::size_t{1}, std::size_t{37}}) {
        SCOPED_TRACE(block);
        EXPECT_EQ(decode(samples, c.rate, block), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Stackmat, StackmatSignalTest,
    testing::ValuesIn(std::vector<SignalCase>{
        {"gen4_44k1", 44100, 1200, 8000, 0, gen4_solve(), GEN4},
        {"gen4_48k", 48000, 1200, 8000, 0, gen4_solve(), GEN4},
        {"gen2_44k1", 44100, 1200, 8000, 0, gen2_solve(), GEN2},
        {"gen2_48k", 48000, 1200, 8000, 0, gen2_solve(), GEN2},
        {"g5_44k1", 44100, 1200, 8000, 0, g5_solve(), G5},
        {"g5_48k", 48000, 1200, 8000, 0, g5_solve(), G5},
        // A timer whose clock runs 2 % off.
        {"gen4_44k1_fast_clock", 44100, 1224, 8000, 0, gen4_solve(), GEN4},
        {"gen4_48k_slow_clock", 48000, 1176, 8000, 0, gen4_solve(), GEN4},
        // A weak line whose samples often fall inside the dead band, where the
        // level must hold.
        {"gen4_44k1_weak_and_noisy", 44100, 1200, 1000, 900, gen4_solve(), GEN4},
        {"g5_48k_weak_and_noisy", 48000, 1200, 1000, 900, g5_solve(), G5},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StackmatDecoder, a_signal_inside_the_dead_band_gives_nothing) {
    test::SignalShape shape;
    shape.amplitude = 290;
    EXPECT_TRUE(decode(test::stackmat_signal(gen4_solve(), shape), 44100).empty());
    shape.amplitude = 310;
    EXPECT_EQ(decode(test::stackmat_signal(gen4_solve(), shape), 44100).size(), gen4_solve().size() - 1);
}

}  // namespace
}  // namespace korvane
