#pragma once

// Builds Stackmat frames and the audio a timer sends them as: a 1200 baud serial
// line, idle high, each byte a start bit, eight data bits least significant
// first and one stop bit. Header-only so the decoder benchmark can use it too.

#include <cstdint>
#include <vector>

namespace korvane::test {

using Bytes = std::vector<std::uint8_t>;

// Gen 4: 0xAC, flags, minutes, tens of seconds, seconds, then the three
// millisecond digits, info, and the low byte of the sum of bytes 1 to 8.
inline Bytes gen4_bytes(std::uint8_t command, std::int64_t ms, std::uint8_t info = 0) {
    Bytes b{0xAC, command,
            static_cast<std::uint8_t>(ms / 60000),
            static_cast<std::uint8_t>(ms / 10000 % 6),
            static_cast<std::uint8_t>(ms / 1000 % 10),
            static_cast<std::uint8_t>(ms / 100 % 10),
            static_cast<std::uint8_t>(ms / 10 % 10),
            static_cast<std::uint8_t>(ms % 10),
            info};
    unsigned sum = 0;
    for (std::size_t i = 1; i <= 8; ++i) sum += b[i];
    b.push_back(static_cast<std::uint8_t>(sum));
    return b;
}

// Gen 2: 0xAC, flags, pad lights L and R, minutes, seconds, the two digits of
// the hundredths, and the low byte of the sum of bytes 1 to 7.
inline Bytes gen2_bytes(std::uint8_t command, std::uint8_t left, std::uint8_t right, std::int64_t ms) {
    const std::int64_t centis = ms / 10 % 100;
    Bytes b{0xAC, command, left, right,
            static_cast<std::uint8_t>(ms / 60000),
            static_cast<std::uint8_t>(ms / 1000 % 60),
            static_cast<std::uint8_t>(centis / 10),
            static_cast<std::uint8_t>(centis % 10)};
    unsigned sum = 0;
    for (std::size_t i = 1; i <= 7; ++i) sum += b[i];
    b.push_back(static_cast<std::uint8_t>(sum));
    return b;
}

// G5: flags, the time in milliseconds as 32-bit big-endian, and the low byte
// of the sum of bytes 0 to 4.
inline Bytes g5_bytes(std::uint8_t command, std::uint32_t ms) {
    Bytes b{command, static_cast<std::uint8_t>(ms >> 24), static_cast<std::uint8_t>(ms >> 16),
            static_cast<std::uint8_t>(ms >> 8), static_cast<std::uint8_t>(ms)};
    unsigned sum = 0;
    for (std::uint8_t v : b) sum += v;
    b.push_back(static_cast<std::uint8_t>(sum));
    return b;
}

struct SignalShape {
    double sample_rate = 44100.0;
    double baud = 1200.0;        // a timer's clock may be a little off
    int amplitude = 8000;        // line levels are +amplitude and -amplitude
    int noise = 0;               // peak of a deterministic noise added to every sample
    int idle_bits_before = 40;   // line idle before the first byte
    int idle_bits_between_frames = 12;
};

class SerialSignal {
public:
    explicit SerialSignal(const SignalShape& shape) : _shape(shape) {}

    void idle(int bits) {
        for (int i = 0; i < bits; ++i) bit(1);
    }
    void byte(std::uint8_t value) {
        bit(0);
        for (int i = 0; i < 8; ++i) bit((value >> i) & 1u);
        bit(1);
    }
    void bytes(const Bytes& values) {
        for (std::uint8_t v : values) byte(v);
    }
    // One level held for one bit time.
    void bit(int level) {
        _end += _shape.sample_rate / _shape.baud;
        while (static_cast<double>(_samples.size()) < _end) {
            int v = level ? _shape.amplitude : -_shape.amplitude;
            if (_shape.noise > 0) {
                _seed = _seed * 1103515245u + 12345u;
                v += static_cast<int>((_seed >> 16) % static_cast<unsigned>(2 * _shape.noise + 1)) - _shape.noise;
            }
            _samples.push_back(static_cast<std::int16_t>(v));
        }
    }
    const std::vector<std::int16_t>& samples() const { return _samples; }

private:
    SignalShape _shape;
    double _end = 0.0;
    unsigned _seed = 1;
    std::vector<std::int16_t> _samples;
};

// The audio of `frames` sent one after another with idle gaps between them.
inline std::vector<std::int16_t> stackmat_signal(const std::vector<Bytes>& frames, const SignalShape& shape = {}) {
    SerialSignal signal(shape);
    signal.idle(shape.idle_bits_before);
    for (const Bytes& frame : frames) {
        signal.bytes(frame);
        signal.idle(shape.idle_bits_between_frames);
    }
    return signal.samples();
}

}  // namespace korvane::test
