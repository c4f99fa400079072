#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvane {

// One audio device as the capture facility reports it.
struct AudioInputInfo {
    int index = 0;     // position in the facility's device order
    std::string id;    // the facility's own key, stable while the device stays plugged in
    std::string name;
    int input_channels = 0;
    int default_sample_rate = 0;  // 0 when the device reports none
};

// An open input: signed 16-bit mono samples at the rate it was opened with.
// Used only by the thread that opened it; closing is destruction.
class AudioCaptureStream {
public:
    virtual ~AudioCaptureStream() = default;
    // Blocks until `out` is full. Returns fewer samples only when the stream has
    // stopped or `keep_reading` was cleared meanwhile. Samples lost to an
    // overflow are not an error.
    virtual std::size_t read(std::span<std::int16_t> out, const std::atomic<bool>& keep_reading) = 0;
    // False once the stream has stopped for good (device gone, server failure).
    virtual bool is_active() const = 0;
};

// The audio capture facility behind the Stackmat input. The Stackmat worker
// calls it from its own thread, the Timer tab's device list from the GUI thread.
class AudioCapture {
public:
    virtual ~AudioCapture() = default;
    // Every audio device, in device order. Throws std::runtime_error when the
    // facility cannot enumerate.
    virtual std::vector<AudioInputInfo> devices() = 0;
    // The system's default input; none when there is no input at all.
    virtual std::optional<AudioInputInfo> default_input() = 0;
    // Opens `device` for 16-bit mono input at `sample_rate` with a buffer of
    // `buffer_frames` frames. Throws std::runtime_error on failure.
    virtual std::unique_ptr<AudioCaptureStream> open_input(const AudioInputInfo& device, int sample_rate,
                                                           int buffer_frames) = 0;
};

// The system's facility (Qt Multimedia). Without a sound server it reports no
// devices, which leaves the Stackmat mode disabled.
std::shared_ptr<AudioCapture> system_audio_capture();

// The facility of the first module among `paths` that loads, loaded on first use; when none
// loads there are no devices and nothing opens. system_audio_capture is this on the module
// beside the executable and the one the build made.
std::shared_ptr<AudioCapture> module_audio_capture(std::vector<std::string> paths);

}  // namespace korvane
