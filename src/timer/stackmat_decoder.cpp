#include "timer/stackmat_decoder.h"

namespace korvane {

namespace {

// Low 8 bits of the sum of bytes [first, last).
std::uint8_t checksum(std::span<const std::uint8_t> bytes, std::size_t first, std::size_t last) {
    unsigned sum = 0;
    for (std::size_t i = first; i < last; ++i) sum += bytes[i];
    return static_cast<std::uint8_t>(sum & 0xFFu);
}

constexpr std::size_t layout_slot(StackmatLayout layout) { return static_cast<std::size_t>(layout); }

}  // namespace

std::size_t frame_bytes(StackmatLayout layout) {
    switch (layout) {
    case StackmatLayout::GEN4: return GEN4_FRAME_BYTES;
    case StackmatLayout::GEN2: return GEN2_FRAME_BYTES;
    case StackmatLayout::G5: return G5_FRAME_BYTES;
    }
    return GEN4_FRAME_BYTES;
}

std::optional<StackmatFrame> parse_gen4_frame(std::span<const std::uint8_t> b) {
    if (b.size() != GEN4_FRAME_BYTES || b[0] != STACKMAT_SYNC || checksum(b, 1, 9) != b[9]) return std::nullopt;
    StackmatFrame f;
    f.layout = StackmatLayout::GEN4;
    f.time_ms = std::int64_t{b[2]} * 60000 + std::int64_t{b[3]} * 10000 + std::int64_t{b[4]} * 1000 +
                std::int64_t{b[5]} * 100 + std::int64_t{b[6]} * 10 + std::int64_t{b[7]};
    f.running = (b[1] & 0x02u) != 0;
    f.green_light = (b[1] & 0x0Cu) == 0x0Cu || (f.time_ms == 0 && !f.running);
    return f;
}

std::optional<StackmatFrame> parse_gen2_frame(std::span<const std::uint8_t> b) {
    if (b.size() != GEN2_FRAME_BYTES || b[0] != STACKMAT_SYNC || checksum(b, 1, 8) != b[8]) return std::nullopt;
    StackmatFrame f;
    f.layout = StackmatLayout::GEN2;
    f.time_ms = std::int64_t{b[4]} * 60000 + std::int64_t{b[5]} * 1000 + (std::int64_t{b[6]} * 10 + b[7]) * 10;
    f.running = (b[1] & 0x01u) != 0;
    f.green_light = (b[2] > 0 && b[3] > 0) || (f.time_ms == 0 && !f.running);
    return f;
}

std::optional<StackmatFrame> parse_g5_frame(std::span<const std::uint8_t> b) {
    if (b.size() != G5_FRAME_BYTES || checksum(b, 0, 5) != b[5]) return std::nullopt;
    const std::int64_t ms = (std::int64_t{b[1]} << 24) | (std::int64_t{b[2]} << 16) | (std::int64_t{b[3]} << 8) |
                            std::int64_t{b[4]};
    if (ms > G5_MAX_TIME_MS) return std::nullopt;
    StackmatFrame f;
    f.layout = StackmatLayout::G5;
    f.time_ms = ms;
    f.running = (b[0] & 0x01u) != 0;
    f.green_light = ms == 0 && !f.running;
    return f;
}

// ---- frame finder

std::span<const std::uint8_t> StackmatFrameFinder::_tail(std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) _window[i] = _at(n - 1 - i);
    return {_window.data(), n};
}

bool StackmatFrameFinder::_record(StackmatLayout layout, bool passed) {
    std::uint32_t& history = _passed[layout_slot(layout)];
    history = (history << 1) | (passed ? 1u : 0u);
    return passed && ((history >> frame_bytes(layout)) & 1u) != 0;
}

std::optional<StackmatFrame> StackmatFrameFinder::push_byte(std::uint8_t byte) {
    _ring[_count % RING_BYTES] = byte;
    ++_count;
    // A lock lapses after two frame lengths without a frame of its layout, so a
    // timer of another kind plugged in later is found again.
    if (_locked && _count - _locked_at > 2 * frame_bytes(*_locked)) _locked.reset();

    std::optional<StackmatFrame> gen4;
    std::optional<StackmatFrame> gen2;
    std::optional<StackmatFrame> g5;
    if (_count >= GEN4_FRAME_BYTES && _at(GEN4_FRAME_BYTES - 1) == STACKMAT_SYNC)
        gen4 = parse_gen4_frame(_tail(GEN4_FRAME_BYTES));
    if (_count >= GEN2_FRAME_BYTES && _at(GEN2_FRAME_BYTES - 1) == STACKMAT_SYNC)
        gen2 = parse_gen2_frame(_tail(GEN2_FRAME_BYTES));
    // A passing window of a layout with the sync byte takes the lock at once, so
    // the G5 search is held off from the first sign of such a stream.
    if (gen4 || gen2) {
        _locked = gen4 ? StackmatLayout::GEN4 : StackmatLayout::GEN2;
        _locked_at = _count;
    }
    // Six zero bytes are a valid G5 frame (time 0, the green light), so in a run
    // of them every window passes, in step or not. Once locked, G5 frames are
    // therefore taken only in the lock's step: the window that straddles the last
    // zero frame and the next one can never pass for a frame.
    const bool sync_locked = _locked && *_locked != StackmatLayout::G5;
    const bool g5_in_step = !_locked || (_count - _locked_at) % G5_FRAME_BYTES == 0;
    if (!sync_locked && g5_in_step && _count >= G5_FRAME_BYTES) g5 = parse_g5_frame(_tail(G5_FRAME_BYTES));

    // Every layout keeps its history, so the first frame in step wins in the
    // order Gen 4, Gen 2, G5.
    const bool gen4_ok = _record(StackmatLayout::GEN4, gen4.has_value());
    const bool gen2_ok = _record(StackmatLayout::GEN2, gen2.has_value());
    const bool g5_ok = _record(StackmatLayout::G5, g5.has_value());
    if (gen4_ok) return gen4;
    if (gen2_ok) return gen2;
    if (g5_ok) {
        // A G5 stream has no sync byte to show: only frames in step lock it.
        _locked = StackmatLayout::G5;
        _locked_at = _count;
        return g5;
    }
    return std::nullopt;
}

void StackmatFrameFinder::reset() { *this = StackmatFrameFinder{}; }

// ---- sample decoder

StackmatDecoder::StackmatDecoder(double sample_rate)
    : _sample_rate(sample_rate), _samples_per_bit(sample_rate / BAUD_RATE) {}

void StackmatDecoder::feed(std::span<const std::int16_t> samples, std::vector<StackmatFrame>& frames) {
    // Kept in locals through the loop: the per-sample step is a few comparisons
    // and one subtraction.
    int level = _level;
    bool receiving = _receiving;
    double countdown = _countdown;
    int bit_index = _bit_index;
    unsigned value = _byte;
    const double per_bit = _samples_per_bit;

    for (const std::int16_t s : samples) {
        const int previous = level;
        if (s > THRESHOLD) {
            level = 1;
        } else if (s < -THRESHOLD) {
            level = 0;
        }
        if (!receiving) {
            if (previous == 1 && level == 0) {
                // Start bit: the first data bit is sampled in its middle, 1.5 bit times on.
                receiving = true;
                countdown = 1.5 * per_bit;
                bit_index = 0;
                value = 0;
            }
            continue;
        }
        countdown -= 1.0;
        if (countdown > 0.0) continue;
        if (level) value |= 1u << bit_index;
        ++bit_index;
        countdown += per_bit;
        if (bit_index == 8) {
            receiving = false;
            ++_bytes_received;
            if (auto frame = _finder.push_byte(static_cast<std::uint8_t>(value))) frames.push_back(*frame);
        }
    }

    _level = level;
    _receiving = receiving;
    _countdown = countdown;
    _bit_index = bit_index;
    _byte = value;
}

void StackmatDecoder::reset() {
    _level = 1;
    _receiving = false;
    _countdown = 0.0;
    _bit_index = 0;
    _byte = 0;
    _bytes_received = 0;
    _finder.reset();
}

}  // namespace korvane
