#include "timer/qt_audio/qt_audio_capture.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QEventLoop>
#include <QIODevice>
#include <QMediaDevices>
#include <QPointer>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace korvane {

namespace {

AudioInputInfo describe(const QAudioDevice& device, int index) {
    AudioInputInfo info;
    info.index = index;
    info.id = device.id().toStdString();
    info.name = device.description().toStdString();
    info.input_channels = device.maximumChannelCount();
    info.default_sample_rate = device.preferredFormat().sampleRate();
    return info;
}

// How long a read sleeps when the source has nothing yet: short against one
// block of 512 frames (about 11 ms at 44.1 kHz) and against the stop's wait.
constexpr auto POLL_INTERVAL = std::chrono::milliseconds(3);

class QtAudioCaptureStream final : public AudioCaptureStream {
public:
    QtAudioCaptureStream(const QAudioDevice& device, int sample_rate, int buffer_frames) {
        QAudioFormat format;
        format.setSampleRate(sample_rate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format)) {
            throw std::runtime_error("device does not take 16-bit mono input at " + std::to_string(sample_rate) +
                                     " Hz");
        }
        // The worker is a plain thread: the event loop gives it the event
        // dispatcher that the source's own timer and notifications need.
        _events = std::make_unique<QEventLoop>();
        _source = std::make_unique<QAudioSource>(device, format);
        _source->setBufferSize(static_cast<qsizetype>(buffer_frames) * 2);
        _io = _source->start();
        if (!_io || _source->error() != QAudio::NoError) {
            throw std::runtime_error("could not open the input stream (Qt audio error " +
                                     std::to_string(static_cast<int>(_source->error())) + ")");
        }
    }

    ~QtAudioCaptureStream() override {
        // Stopping closes the stream and deletes its reader; all on this thread.
        if (_source) _source->stop();
        _source.reset();
        _events.reset();
    }

    std::size_t read(std::span<std::int16_t> out, const std::atomic<bool>& keep_reading) override {
        const std::size_t wanted = out.size() * sizeof(std::int16_t);
        auto* bytes = reinterpret_cast<char*>(out.data());
        std::size_t got = 0;
        // A sample split across two reads keeps its first byte here.
        if (_carry) {
            bytes[got++] = *_carry;
            _carry.reset();
        }
        while (got < wanted && is_active()) {
            const qint64 n = _io->read(bytes + got, static_cast<qint64>(wanted - got));
            if (n > 0) {
                got += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 || !keep_reading.load()) break;
            // A lost sound server stops the source here, which deletes its reader.
            _events->processEvents(QEventLoop::AllEvents);
            std::this_thread::sleep_for(POLL_INTERVAL);
        }
        if (got % 2 != 0) _carry = bytes[--got];
        return got / 2;
    }

    bool is_active() const override {
        if (!_io) return false;
        const QAudio::Error error = _source->error();
        return _source->state() != QAudio::StoppedState && error != QAudio::FatalError &&
               error != QAudio::OpenError;
    }

private:
    std::unique_ptr<QEventLoop> _events;
    std::unique_ptr<QAudioSource> _source;
    QPointer<QIODevice> _io;  // owned by the source, which deletes it when it stops
    std::optional<char> _carry;
};

}  // namespace

std::vector<AudioInputInfo> QtAudioCapture::devices() {
    std::vector<AudioInputInfo> out;
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    out.reserve(static_cast<std::size_t>(inputs.size()));
    for (qsizetype i = 0; i < inputs.size(); ++i) out.push_back(describe(inputs[i], static_cast<int>(i)));
    return out;
}

std::optional<AudioInputInfo> QtAudioCapture::default_input() {
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) return std::nullopt;
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        if (inputs[i].id() == device.id()) return describe(inputs[i], static_cast<int>(i));
    }
    return describe(device, 0);
}

std::unique_ptr<AudioCaptureStream> QtAudioCapture::open_input(const AudioInputInfo& info, int sample_rate,
                                                               int buffer_frames) {
    const QByteArray id = QByteArray::fromStdString(info.id);
    for (const QAudioDevice& device : QMediaDevices::audioInputs()) {
        if (device.id() == id) return std::make_unique<QtAudioCaptureStream>(device, sample_rate, buffer_frames);
    }
    throw std::runtime_error("input device \"" + info.name + "\" is no longer present");
}

}  // namespace korvane

// The module's one entry point, looked up by name when the program first needs audio.
extern "C" KORVANE_AUDIO_MODULE_EXPORT korvane::AudioCapture* korvane_create_audio_capture() {
    return new korvane::QtAudioCapture();
}
