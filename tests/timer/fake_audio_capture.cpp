/*
 * Stands in for an audio capture facility with a device list and streams that a test sets up.
 * open_input() records the call and its thread and returns a stream holding its own samples and
 * end behaviour; the stream reports back to the facility when it is destroyed. The mutex guards
 * the records and the release flag, while atomic counters let a test watch from another thread.
 */
#include "fake_audio_capture.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace korvane::test {

class FakeAudioStream final : public AudioCaptureStream {
public:
    // Keeps a reference to the facility, which therefore has to outlive its streams: the
    // destructor still calls into it.
    FakeAudioStream(FakeAudioCapture& owner, std::vector<std::int16_t> samples, FakeAudioCapture::End end)
        : _owner(owner), _samples(std::move(samples)), _end(end) {}
    ~FakeAudioStream() override { _owner._closed(); }

    std::size_t read(std::span<std::int16_t> out, const std::atomic<bool>& keep_reading) override {
        if (_pos < _samples.size()) {
            // Hands out no more than is left: 1000 samples read in blocks of 512 come as 512 and
            // then 488.
            const std::size_t n = std::min(out.size(), _samples.size() - _pos);
            std::copy_n(_samples.begin() + static_cast<long>(_pos), n, out.begin());
            _pos += n;
            return n;
        }
        switch (_end) {
        case FakeAudioCapture::End::STOP: _active = false; return 0;
        case FakeAudioCapture::End::SILENCE:
            // A live device delivers in real time; a short nap keeps the loop polite.
            while (keep_reading.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return 0;
        case FakeAudioCapture::End::STUCK: {
            // Raised before the wait, so a test can see that the read is stuck before it calls
            // release(). The wait looks at the released flag only, not at keep_reading.
            _owner.stuck_in_read.store(true);
            std::unique_lock lock(_owner._mutex);
            _owner._released_cv.wait(lock, [this] { return _owner._released; });
            _owner.stuck_in_read.store(false);
            _active = false;
            return 0;
        }
        }
        return 0;
    }
    bool is_active() const override { return _active; }

private:
    FakeAudioCapture& _owner;
    std::vector<std::int16_t> _samples;
    FakeAudioCapture::End _end;
    std::size_t _pos = 0;
    bool _active = true;
};

void FakeAudioCapture::add_device(const std::string& name, int input_channels, int default_rate) {
    AudioInputInfo d;
    d.index = static_cast<int>(_devices.size());
    d.id = "fake:" + std::to_string(d.index);
    d.name = name;
    d.input_channels = input_channels;
    d.default_sample_rate = default_rate;
    _devices.push_back(d);
}

std::vector<AudioInputInfo> FakeAudioCapture::devices() {
    if (!listing_failure.empty()) throw std::runtime_error(listing_failure);
    return _devices;
}

std::optional<AudioInputInfo> FakeAudioCapture::default_input() {
    if (!default_index || *default_index >= static_cast<int>(_devices.size())) return std::nullopt;
    return _devices[static_cast<std::size_t>(*default_index)];
}

std::unique_ptr<AudioCaptureStream> FakeAudioCapture::open_input(const AudioInputInfo& device, int sample_rate,
                                                                 int buffer_frames) {
    if (!open_failure.empty()) throw std::runtime_error(open_failure);
    {
        std::lock_guard lock(_mutex);
        _opens.push_back({device.name, sample_rate, buffer_frames, std::this_thread::get_id()});
    }
    ++opened;
    const int now = ++open_now;
    int seen = max_open.load();
    // A failed exchange loads the present maximum into `seen`, so the loop ends once the stored
    // value is at least `now`, also when several threads open at once.
    while (now > seen && !max_open.compare_exchange_weak(seen, now)) {
    }
    return std::make_unique<FakeAudioStream>(*this, samples, end);
}

void FakeAudioCapture::release() {
    {
        std::lock_guard lock(_mutex);
        // Nothing resets the flag, so later STUCK reads return at once.
        _released = true;
    }
    _released_cv.notify_all();
}

std::vector<FakeAudioCapture::Open> FakeAudioCapture::opens() {
    std::lock_guard lock(_mutex);
    return _opens;
}

std::thread::id FakeAudioCapture::close_thread() {
    std::lock_guard lock(_mutex);
    return _close_thread;
}

void FakeAudioCapture::_closed() {
    {
        std::lock_guard lock(_mutex);
        _close_thread = std::this_thread::get_id();
    }
    --open_now;
    // Raised last: whoever sees the new count also finds the closing thread stored and open_now
    // lowered.
    ++closed;
}

}  // namespace korvane::test
