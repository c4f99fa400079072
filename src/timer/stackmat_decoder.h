#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace korvane {

// The three frame layouts a Stackmat-compatible timer sends.
enum class StackmatLayout {
    GEN4,  // 10 bytes: sync 0xAC, flags, six time digits, info, checksum
    GEN2,  // 9 bytes: sync 0xAC, flags, pad lights L and R, minutes, seconds, two hundredths digits, checksum
    G5,    // 6 bytes: flags, 32-bit big-endian milliseconds, checksum; no sync byte
};

// One checked frame: the timer's own time, whether it runs, and its green light.
struct StackmatFrame {
    std::int64_t time_ms = 0;
    bool running = false;
    bool green_light = false;
    StackmatLayout layout = StackmatLayout::GEN4;

    bool operator==(const StackmatFrame&) const = default;
};

inline constexpr std::uint8_t STACKMAT_SYNC = 0xAC;
inline constexpr std::size_t GEN4_FRAME_BYTES = 10;
inline constexpr std::size_t GEN2_FRAME_BYTES = 9;
inline constexpr std::size_t G5_FRAME_BYTES = 6;
// A G5 frame beyond a day is line noise, not a time.
inline constexpr std::int64_t G5_MAX_TIME_MS = 86'400'000;

std::size_t frame_bytes(StackmatLayout layout);

// Checks one frame of exactly its layout's length: sync byte (where the layout
// has one), checksum and, for G5, the time limit. Nothing on a failed check.
std::optional<StackmatFrame> parse_gen4_frame(std::span<const std::uint8_t> bytes);
std::optional<StackmatFrame> parse_gen2_frame(std::span<const std::uint8_t> bytes);
std::optional<StackmatFrame> parse_g5_frame(std::span<const std::uint8_t> bytes);

// Finds frames in the byte stream, one byte at a time.
//
// A window that passes a layout's check is not yet a frame: any 6 bytes pass the
// G5 checksum about once in 256, so the bytes of a 10- or 9-byte stream, read
// out of step, would now and then pass as a G5 frame (a running solve could then
// see a false "stopped" frame and end). A frame is emitted only when the window
// of the same layout one frame length earlier passed too, and while a layout
// with the sync byte is locked, G5 windows are not considered at all.
class StackmatFrameFinder {
public:
    static constexpr std::size_t RING_BYTES = 32;

    // Takes the next received byte; returns the frame it completes, if any.
    std::optional<StackmatFrame> push_byte(std::uint8_t byte);
    void reset();

    // The layout confirmed last, while its lock lasts.
    std::optional<StackmatLayout> locked_layout() const { return _locked; }

private:
    // Byte `back` places from the newest (0 is the newest).
    std::uint8_t _at(std::size_t back) const { return _ring[(_count - 1 - back) % RING_BYTES]; }
    std::span<const std::uint8_t> _tail(std::size_t n);
    // Shifts this byte's check result into `layout`'s history; true when the
    // window one frame length earlier passed as well.
    bool _record(StackmatLayout layout, bool passed);

    std::array<std::uint8_t, RING_BYTES> _ring{};
    std::array<std::uint8_t, GEN4_FRAME_BYTES> _window{};
    std::uint64_t _count = 0;  // bytes received so far
    // Per layout: bit i is set when its window ending i bytes back passed.
    std::array<std::uint32_t, 3> _passed{};
    std::optional<StackmatLayout> _locked;
    std::uint64_t _locked_at = 0;  // byte count at which the lock was last taken or renewed
};

// Turns 16-bit mono audio of a Stackmat's 1200 baud serial line into frames:
// line levels with a dead band, a UART receiver timed from the sample rate
// (8 data bits, least significant first; stop bits ignored) and the frame finder.
// Pure: it keeps its state between blocks and touches no device.
class StackmatDecoder {
public:
    static constexpr int BAUD_RATE = 1200;
    // Beyond this level, in 16-bit sample units, a sample counts as a line level.
    static constexpr int THRESHOLD = 300;

    explicit StackmatDecoder(double sample_rate);

    double sample_rate() const { return _sample_rate; }
    double samples_per_bit() const { return _samples_per_bit; }

    // Feeds one block of samples; appends every frame it completes to `frames`.
    void feed(std::span<const std::int16_t> samples, std::vector<StackmatFrame>& frames);
    // Back to an idle line, as after construction.
    void reset();

    const StackmatFrameFinder& finder() const { return _finder; }
    std::uint64_t bytes_received() const { return _bytes_received; }

private:
    double _sample_rate;
    double _samples_per_bit;
    int _level = 1;  // the line idles high
    bool _receiving = false;
    double _countdown = 0.0;
    int _bit_index = 0;
    unsigned _byte = 0;
    std::uint64_t _bytes_received = 0;
    StackmatFrameFinder _finder;
};

}  // namespace korvane
