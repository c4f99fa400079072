#pragma once

#include <QObject>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// One audio input the Stackmat timer may be plugged into.
struct StackmatDevice {
    int index = 0;
    std::string name;
};

// What the timer logic and the Timer tab need of the Stackmat input: a device
// list, a device choice, start and stop, and the decoded frames. Frames are
// emitted on the input's own thread and reach the logic queued.
class StackmatInput : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~StackmatInput() override = default;

    // False when no audio capture facility is present: the Stackmat mode is then
    // offered disabled and listening never starts.
    virtual bool is_available() const = 0;
    // Every input device, in device order; empty without a capture facility.
    virtual std::vector<StackmatDevice> get_input_devices() = 0;
    // The device of the next start; none is the system's default input.
    virtual void set_device(std::optional<int> index) = 0;
    virtual void start_listening() = 0;
    virtual void stop_listening() = 0;
    virtual bool is_listening() const = 0;

signals:
    void data_received(qint64 time_ms, bool running, bool green_light);
};

// No Stackmat at all: no devices, never listens. For tests and benchmarks that
// must not touch the audio system.
class NoStackmatInput final : public StackmatInput {
    Q_OBJECT
public:
    using StackmatInput::StackmatInput;
    bool is_available() const override { return false; }
    std::vector<StackmatDevice> get_input_devices() override { return {}; }
    void set_device(std::optional<int>) override {}
    void start_listening() override {}
    void stop_listening() override {}
    bool is_listening() const override { return false; }
};

}  // namespace korvane
