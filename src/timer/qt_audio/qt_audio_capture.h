#pragma once

#include "timer/audio_capture.h"

#define KORVANE_AUDIO_MODULE_EXPORT __attribute__((visibility("default")))

namespace korvane {

// Audio capture through Qt Multimedia (QMediaDevices, QAudioSource), built as a module of its
// own that the program loads when it first asks for audio devices: Qt Multimedia and what it
// links (the PulseAudio client, Qt Network and theirs) are a good part of the program's
// libraries, which a start should not have to load and relocate.
//
// On Linux Qt reaches the devices through the PulseAudio client library, so any
// PulseAudio-compatible sound server (PulseAudio, PipeWire) serves; without one
// the device list is empty.
class QtAudioCapture final : public AudioCapture {
public:
    std::vector<AudioInputInfo> devices() override;
    std::optional<AudioInputInfo> default_input() override;
    // Must be called on the thread that reads the stream: the Qt source lives
    // there and is destroyed there.
    std::unique_ptr<AudioCaptureStream> open_input(const AudioInputInfo& device, int sample_rate,
                                                   int buffer_frames) override;
};

}  // namespace korvane
