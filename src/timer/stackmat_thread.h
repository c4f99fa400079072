#pragma once

#include "timer/audio_capture.h"
#include "timer/stackmat_decoder.h"
#include "timer/stackmat_input.h"

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace korvane {

// The Stackmat input on a real audio capture facility: a plain worker thread
// reads 512-frame blocks of 16-bit mono audio at the device's default rate,
// decodes them and emits each frame's time and flags. The signal is emitted on
// the worker and reaches the timer logic queued.
//
// Stopping clears the worker's running flag, which also ends a read in progress,
// and waits a bounded time for the worker. A worker that outlasts the wait ends
// by itself once its read returns; a new start waits, on its own thread, until
// every earlier worker has ended, so two workers never read at once.
class StackmatThread final : public StackmatInput {
    Q_OBJECT
public:
    // Used when a device reports no default rate.
    static constexpr int SAMPLE_RATE = 44100;
    static constexpr int BUFFER_FRAMES = 1024;
    static constexpr int READ_FRAMES = 512;
    static constexpr std::chrono::milliseconds STOP_WAIT{1000};

    // An empty `capture` takes the system's facility.
    explicit StackmatThread(std::shared_ptr<AudioCapture> capture = {}, QObject* parent = nullptr,
                            std::chrono::milliseconds stop_wait = STOP_WAIT);
    ~StackmatThread() override;

    // True when the facility lists at least one input device.
    bool is_available() const override;
    std::vector<StackmatDevice> get_input_devices() override;
    void set_device(std::optional<int> index) override;
    void start_listening() override;
    void stop_listening() override;
    bool is_listening() const override;

    std::optional<int> device() const { return _device; }

    struct Worker;

private:
    std::vector<AudioInputInfo> _inputs() const;
    // Joins the workers that have ended since the last look.
    void _reap();

    std::shared_ptr<AudioCapture> _capture;
    std::chrono::milliseconds _stop_wait;
    std::optional<int> _device;
    std::shared_ptr<Worker> _current;
    // Stopped workers whose read outlasted the stop's wait.
    std::vector<std::shared_ptr<Worker>> _lingering;
};

}  // namespace korvane
