// deps: korvane_timer
// The Stackmat decoder on 60 s of audio: a Gen 4 timer sending running frames
// back to back, fed in the worker's 512-sample blocks on one thread. The target
// is 60 s of audio in at most 100 ms; the time per iteration is that figure.
// Cases: 44.1 kHz and 48 kHz, a clean line and a weak, noisy one.
#include "timer/stackmat_decoder.h"

#include "timer/stackmat_signal.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <span>
#include <vector>

namespace {

constexpr double AUDIO_SECONDS = 60.0;

std::vector<std::int16_t> running_timer_audio(double rate, int amplitude, int noise) {
    korvane::test::SignalShape shape;
    shape.sample_rate = rate;
    shape.amplitude = amplitude;
    shape.noise = noise;
    shape.idle_bits_before = 10;
    shape.idle_bits_between_frames = 2;
    korvane::test::SerialSignal signal(shape);
    signal.idle(shape.idle_bits_before);
    const auto wanted = static_cast<std::size_t>(rate * AUDIO_SECONDS);
    for (std::int64_t ms = 0; signal.samples().size() < wanted; ms += 10) {
        signal.bytes(korvane::test::gen4_bytes(0x02, ms % 600000));
        signal.idle(shape.idle_bits_between_frames);
    }
    std::vector<std::int16_t> samples = signal.samples();
    samples.resize(wanted);
    return samples;
}

void decode_60s(benchmark::State& state) {
    const double rate = static_cast<double>(state.range(0));
    const bool noisy = state.range(1) != 0;
    const std::vector<std::int16_t> audio = running_timer_audio(rate, noisy ? 1000 : 8000, noisy ? 900 : 0);
    std::vector<korvane::StackmatFrame> frames;
    frames.reserve(1024);
    std::size_t total_frames = 0;
    for (auto _ : state) {
        korvane::StackmatDecoder decoder(rate);
        total_frames = 0;
        for (std::size_t i = 0; i < audio.size(); i += 512) {
            const std::size_t n = std::min<std::size_t>(512, audio.size() - i);
            frames.clear();
            decoder.feed(std::span<const std::int16_t>(audio.data() + i, n), frames);
            total_frames += frames.size();
        }
        benchmark::DoNotOptimize(total_frames);
    }
    // A decoder that lost frames would be fast for the wrong reason.
    state.counters["frames"] = static_cast<double>(total_frames);
    state.counters["samples/s"] =
        benchmark::Counter(static_cast<double>(audio.size()), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(decode_60s)
    ->ArgNames({"rate", "noisy"})
    ->Args({44100, 0})
    ->Args({48000, 0})
    ->Args({44100, 1})
    ->Args({48000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
