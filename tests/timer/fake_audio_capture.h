#pragma once

#include "timer/audio_capture.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace korvane::test {

// A capture facility whose streams play given samples as fast as they are read.
// Configure it before a stream opens; each stream takes the settings of its open.
class FakeAudioCapture final : public AudioCapture {
public:
    // What a stream does once its samples are played.
    enum class End {
        STOP,     // the stream stops, as when a device is unplugged
        SILENCE,  // reads block in silence until the reader gives up
        STUCK,    // one read blocks, ignoring the reader, until release()
    };

    struct Open {
        std::string device;
        int sample_rate = 0;
        int buffer_frames = 0;
        std::thread::id thread;
    };

    std::vector<AudioInputInfo> devices() override;
    std::optional<AudioInputInfo> default_input() override;
    std::unique_ptr<AudioCaptureStream> open_input(const AudioInputInfo& device, int sample_rate,
                                                   int buffer_frames) override;

    // Adds a device at the next index.
    void add_device(const std::string& name, int input_channels, int default_rate);

    // Lets a stuck read return.
    void release();
    std::vector<Open> opens();
    std::thread::id close_thread();

    std::optional<int> default_index;
    std::string listing_failure;  // non-empty: devices() throws this
    std::string open_failure;     // non-empty: open_input throws this
    std::vector<std::int16_t> samples;
    End end = End::SILENCE;

    std::atomic<int> opened{0};
    std::atomic<int> closed{0};
    std::atomic<int> open_now{0};
    std::atomic<int> max_open{0};
    std::atomic<bool> stuck_in_read{false};

private:
    friend class FakeAudioStream;
    void _closed();

    std::vector<AudioInputInfo> _devices;
    std::mutex _mutex;
    std::condition_variable _released_cv;
    bool _released = false;
    std::vector<Open> _opens;
    std::thread::id _close_thread;
};

}  // namespace korvane::test
