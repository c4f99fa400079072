#include "timer/stackmat_thread.h"

#include "core/console.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace korvane {

// What one worker shares with the input: its own running flag, its end, and the
// object it emits on, which the input clears before it goes away.
struct StackmatThread::Worker {
    std::atomic<bool> running{true};
    std::thread thread;

    std::mutex mutex;
    std::condition_variable ended_cv;
    bool ended = false;
    StackmatThread* owner = nullptr;  // guarded by `mutex`

    bool has_ended() {
        std::lock_guard lock(mutex);
        return ended;
    }
    bool wait_ended(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex);
        return ended_cv.wait_for(lock, limit, [this] { return ended; });
    }
    void emit_frame(const StackmatFrame& frame) {
        std::lock_guard lock(mutex);
        // Checked under the lock: once stopped or orphaned, nothing more goes out.
        if (owner && running.load()) emit owner->data_received(frame.time_ms, frame.running, frame.green_light);
    }
    void mark_ended() {
        {
            std::lock_guard lock(mutex);
            ended = true;
        }
        ended_cv.notify_all();
    }
};

namespace {

using Worker = StackmatThread::Worker;

std::string two_decimals(double value) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.2f", value);
    return text.data();
}

AudioInputInfo choose_device(AudioCapture& capture, std::optional<int> index) {
    if (!index) {
        std::optional<AudioInputInfo> device = capture.default_input();
        if (!device) throw std::runtime_error("no default input device");
        console_line("Stackmat: Using default device: " + device->name);
        return *device;
    }
    for (AudioInputInfo& device : capture.devices()) {
        if (device.index == *index && device.input_channels > 0) {
            console_line("Stackmat: Using device " + std::to_string(device.index) + ": " + device.name);
            return device;
        }
    }
    throw std::runtime_error("no input device with index " + std::to_string(*index));
}

void listen(Worker& worker, AudioCapture& capture, std::optional<int> index) {
    const AudioInputInfo device = choose_device(capture, index);
    const int rate = device.default_sample_rate > 0 ? device.default_sample_rate : StackmatThread::SAMPLE_RATE;
    StackmatDecoder decoder(rate);
    console_line("Stackmat: Sample rate = " + std::to_string(rate) +
                 ", Samples/bit = " + two_decimals(decoder.samples_per_bit()));

    const std::unique_ptr<AudioCaptureStream> stream =
        capture.open_input(device, rate, StackmatThread::BUFFER_FRAMES);
    std::array<std::int16_t, StackmatThread::READ_FRAMES> block{};
    std::vector<StackmatFrame> frames;
    bool signal_seen = false;
    while (worker.running.load() && stream->is_active()) {
        const std::size_t n = stream->read(block, worker.running);
        const std::span<const std::int16_t> samples(block.data(), n);
        if (!signal_seen) {
            int level = 0;
            for (const std::int16_t s : samples) level = std::max(level, std::abs(static_cast<int>(s)));
            if (level > StackmatDecoder::THRESHOLD) {
                signal_seen = true;
                console_line("Stackmat: Signal detected (level=" + std::to_string(level) + ")");
            }
        }
        frames.clear();
        decoder.feed(samples, frames);
        for (const StackmatFrame& frame : frames) worker.emit_frame(frame);
    }
    // The stream closes here, on the thread that opened it.
}

// The worker's entry: no exception leaves it, and it always reports its end.
void run_worker(std::shared_ptr<Worker> worker, std::shared_ptr<AudioCapture> capture, std::optional<int> index,
                std::vector<std::shared_ptr<Worker>> earlier) {
    try {
        // An earlier worker still blocked in a read holds the device: wait it out,
        // as long as this one is still wanted.
        for (const auto& old : earlier) {
            while (worker->running.load() && !old->wait_ended(std::chrono::milliseconds(20))) {
            }
        }
        if (worker->running.load()) listen(*worker, *capture, index);
    } catch (const std::exception& e) {
        console_line(std::string("Stackmat Audio Error: ") + e.what());
    } catch (...) {
        console_line(std::string_view("Stackmat Audio Error: unknown failure"));
    }
    worker->mark_ended();
}

}  // namespace

StackmatThread::StackmatThread(std::shared_ptr<AudioCapture> capture, QObject* parent,
                               std::chrono::milliseconds stop_wait)
    : StackmatInput(parent), _capture(capture ? std::move(capture) : system_audio_capture()), _stop_wait(stop_wait) {}

StackmatThread::~StackmatThread() {
    stop_listening();
    _reap();
    // A worker still blocked in a read must not reach this object any more; it
    // keeps what it uses alive itself and ends once its read returns.
    for (const auto& worker : _lingering) {
        {
            std::lock_guard lock(worker->mutex);
            worker->owner = nullptr;
        }
        worker->thread.detach();
    }
}

std::vector<AudioInputInfo> StackmatThread::_inputs() const {
    std::vector<AudioInputInfo> inputs;
    try {
        for (AudioInputInfo& device : _capture->devices()) {
            if (device.input_channels > 0) inputs.push_back(std::move(device));
        }
    } catch (const std::exception& e) {
        console_line(std::string("Error getting devices: ") + e.what());
    }
    return inputs;
}

bool StackmatThread::is_available() const { return !_inputs().empty(); }

std::vector<StackmatDevice> StackmatThread::get_input_devices() {
    std::vector<StackmatDevice> out;
    for (AudioInputInfo& device : _inputs()) out.push_back({device.index, std::move(device.name)});
    return out;
}

void StackmatThread::set_device(std::optional<int> index) { _device = index; }

bool StackmatThread::is_listening() const { return _current && _current->running.load() && !_current->has_ended(); }

void StackmatThread::start_listening() {
    if (is_listening()) return;
    if (!is_available()) return;
    // A worker that ended on its own (a failure, a lost device) is replaced.
    if (_current) {
        _current->running.store(false);
        _lingering.push_back(std::move(_current));
    }
    _reap();

    auto worker = std::make_shared<Worker>();
    worker->owner = this;
    worker->thread = std::thread(run_worker, worker, _capture, _device, _lingering);
    _current = std::move(worker);
}

void StackmatThread::stop_listening() {
    if (!_current) return;
    std::shared_ptr<Worker> worker = std::move(_current);
    worker->running.store(false);
    if (worker->wait_ended(_stop_wait)) {
        worker->thread.join();
        return;
    }
    _lingering.push_back(std::move(worker));
}

void StackmatThread::_reap() {
    auto ended = std::stable_partition(_lingering.begin(), _lingering.end(),
                                       [](const std::shared_ptr<Worker>& w) { return !w->has_ended(); });
    for (auto it = ended; it != _lingering.end(); ++it) (*it)->thread.join();
    _lingering.erase(ended, _lingering.end());
}

}  // namespace korvane
