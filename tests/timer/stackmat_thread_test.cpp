/*
 * Plays synthesised Stackmat audio to a worker thread through a fake capture device, and checks
 * the reported times, the printed lines and when streams open and close. A test first sets up the
 * capture, then builds the input, then starts it. Frames are decoded on the worker but delivered
 * through the Qt event loop, so the tests wait for them while that loop runs. The last test puts
 * the timer logic and a database behind the same input and looks at the stored solve.
 */
#include "timer/stackmat_thread.h"

#include "fake_audio_capture.h"
#include "stackmat_signal.h"
#include "tavrel_fixture.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace korvane {
namespace {

using test::Bytes;
using test::FakeAudioCapture;
using test::gen4_bytes;

// The arguments of one data_received signal, comparable so that a whole run can be checked against
// a list.
struct Received {
    qint64 time_ms;
    bool running;
    bool green_light;
    bool operator==(const Received&) const = default;
};

// The rate must equal the one the worker opens the device with, because the bit time follows from
// it: 48000 / 1200 baud is 40 samples per bit, 44100 / 1200 is 36.75.
std::vector<std::int16_t> gen4_audio(const std::vector<Bytes>& frames, double rate) {
    test::SignalShape shape;
    shape.sample_rate = rate;
    return test::stackmat_signal(frames, shape);
}

class StackmatThreadTest : public testing::Test {
protected:
    StackmatThreadTest() {
        // The second argument is the number of input channels, and 0 marks a device that cannot be
        // listened to. The third is the default rate, where 0 means that none is known.
        capture->add_device("HDMI output", 0, 48000);
        capture->add_device("Built-in microphone", 2, 48000);
        capture->add_device("USB line in", 1, 0);
        // Indexes count output devices too, so 1 is the microphone.
        capture->default_index = 1;
    }
    ~StackmatThreadTest() override {
        capture->release();  // a test that left a read stuck
        // Ends the input while context and received still exist. Members are destroyed in reverse
        // order, so otherwise both would go before the input that reports to them.
        input.reset();
    }

    // A short stop wait keeps the cases where a read outlasts it quick.
    void make_input() {
        input = std::make_unique<StackmatThread>(capture, nullptr, std::chrono::milliseconds(50));
        // The context object lives on the test's thread, so a signal emitted by the worker is
        // queued to that thread. This also lets the lambda fill received without a lock.
        QObject::connect(input.get(), &StackmatInput::data_received, &context,
                         [this](qint64 ms, bool running, bool green) {
                             // Accumulates with and, so a single delivery on a wrong thread leaves
                             // the flag false.
                             on_gui_thread = on_gui_thread && QThread::currentThread() == qApp->thread();
                             received.push_back({ms, running, green});
                         });
    }
    // Keeps the event loop turning while it waits; a plain sleep would hold back the queued
    // frames. Gives up after 5 seconds and returns false.
    bool wait_for(const std::function<bool()>& done) { return QTest::qWaitFor(done, 5000); }

    // Shared with the input, since a worker stuck in a read can outlive the input and still needs
    // the capture.
    std::shared_ptr<FakeAudioCapture> capture = std::make_shared<FakeAudioCapture>();
    std::unique_ptr<StackmatThread> input;
    QObject context;
    std::vector<Received> received;
    bool on_gui_thread = true;
};

TEST_F(StackmatThreadTest, lists_the_input_devices_in_device_order) {
    make_input();
    EXPECT_TRUE(input->is_available());
    const std::vector<StackmatDevice> devices = input->get_input_devices();
    ASSERT_EQ(devices.size(), 2u);
    // Leaving out the output device does not renumber the others: these are the indexes that
    // set_device takes.
    EXPECT_EQ(devices[0].index, 1);
    EXPECT_EQ(devices[0].name, "Built-in microphone");
    EXPECT_EQ(devices[1].index, 2);
    EXPECT_EQ(devices[1].name, "USB line in");
}

TEST_F(StackmatThreadTest, without_input_devices_listening_never_starts) {
    // Replaced before make_input, because the input keeps the capture it was built with.
    capture = std::make_shared<FakeAudioCapture>();
    capture->add_device("HDMI output", 0, 48000);
    make_input();
    EXPECT_FALSE(input->is_available());
    EXPECT_TRUE(input->get_input_devices().empty());
    input->start_listening();
    EXPECT_FALSE(input->is_listening());
    EXPECT_EQ(capture->opened.load(), 0);
}

TEST_F(StackmatThreadTest, a_failing_enumeration_prints_and_lists_nothing) {
    capture->listing_failure = "sound server gone";
    make_input();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(input->get_input_devices().empty());
    // A failed listing comes back as an empty list and a printed line, not as an exception.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error getting devices: sound server gone\n");
}

TEST_F(StackmatThreadTest, the_default_input_is_read_on_a_worker_and_frames_arrive_on_the_gui_thread) {
    // Six frames go out and five come back: the first one only puts the frame finder in step, so
    // its content is never reported.
    const std::vector<Bytes> frames = {gen4_bytes(0x0C, 0), gen4_bytes(0x0C, 0), gen4_bytes(0x02, 10),
                                       gen4_bytes(0x02, 2500), gen4_bytes(0x00, 4321), gen4_bytes(0x00, 4321)};
    capture->samples = gen4_audio(frames, 48000);
    make_input();

    testing::internal::CaptureStdout();
    input->start_listening();
    EXPECT_TRUE(input->is_listening());
    ASSERT_TRUE(wait_for([&] { return received.size() == 5; }));
    // Stops before the captured text is read, so the worker has finished printing by then.
    input->stop_listening();
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(received, (std::vector<Received>{
                            {0, false, true}, {10, true, false}, {2500, true, false}, {4321, false, false},
                            {4321, false, false}}));
    EXPECT_TRUE(on_gui_thread);
    EXPECT_EQ(out,
              "Stackmat: Using default device: Built-in microphone\n"
              "Stackmat: Sample rate = 48000, Samples/bit = 40.00\n"
              "Stackmat: Signal detected (level=8000)\n");

    // Opened with the device's rate and a 1024-frame buffer, and closed by the
    // stop, on the worker's thread.
    const auto opens = capture->opens();
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].device, "Built-in microphone");
    EXPECT_EQ(opens[0].sample_rate, 48000);
    EXPECT_EQ(opens[0].buffer_frames, StackmatThread::BUFFER_FRAMES);
    EXPECT_NE(opens[0].thread, std::this_thread::get_id());
    EXPECT_EQ(capture->closed.load(), 1);
    // The stream must be closed by the thread that opened it, not by the caller of stop_listening.
    EXPECT_EQ(capture->close_thread(), opens[0].thread);
    EXPECT_FALSE(input->is_listening());
}

TEST_F(StackmatThreadTest, a_chosen_device_without_a_default_rate_is_read_at_44100) {
    capture->samples = gen4_audio({gen4_bytes(0x00, 777), gen4_bytes(0x00, 777)}, 44100);
    make_input();
    // Overrides the default device 1. Device 2 has a default rate of 0, so the worker falls back
    // to 44100, the rate of the audio above.
    input->set_device(2);

    testing::internal::CaptureStdout();
    input->start_listening();
    ASSERT_TRUE(wait_for([&] { return received.size() == 1; }));
    input->stop_listening();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Stackmat: Using device 2: USB line in\n"
              "Stackmat: Sample rate = 44100, Samples/bit = 36.75\n"
              "Stackmat: Signal detected (level=8000)\n");
    EXPECT_EQ(received, (std::vector<Received>{{777, false, false}}));
    EXPECT_EQ(capture->opens().at(0).sample_rate, 44100);
}

TEST_F(StackmatThreadTest, failures_end_the_worker_with_a_line_and_a_new_start_tries_again) {
    struct Case {
        const char* name;
        std::optional<int> device;
        std::string open_failure;
        std::string line;
    };
    const Case cases[] = {
        {"busy device", std::nullopt, "device busy", "Stackmat Audio Error: device busy\n"},
        {"unknown index", 7, "", "Stackmat Audio Error: no input device with index 7\n"},
        {"output only", 0, "", "Stackmat Audio Error: no input device with index 0\n"},
    };
    // The input is built anew in each round. The two index cases leave open_failure empty, so
    // their error comes from the device check and not from opening.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        capture->open_failure = c.open_failure;
        make_input();
        input->set_device(c.device);
        testing::internal::CaptureStdout();
        input->start_listening();
        ASSERT_TRUE(wait_for([&] { return !input->is_listening(); }));
        const std::string out = testing::internal::GetCapturedStdout();
        // Searches for the line instead of comparing the whole output, as other lines may be
        // printed before the error.
        EXPECT_NE(out.find(c.line), std::string::npos) << out;
    }

    // Reuses the input whose worker has just failed on device 0: a failure must not block a later
    // start. opened reaches 1 here, so the failed attempts did not count.
    capture->open_failure.clear();
    input->set_device(std::nullopt);
    input->start_listening();
    EXPECT_TRUE(input->is_listening());
    ASSERT_TRUE(wait_for([&] { return capture->opened.load() == 1; }));
    input->stop_listening();
    EXPECT_EQ(capture->closed.load(), 1);
}

TEST_F(StackmatThreadTest, a_stream_that_stops_ends_the_worker_after_its_frames) {
    capture->samples = gen4_audio({gen4_bytes(0x02, 50), gen4_bytes(0x02, 60)}, 48000);
    capture->end = FakeAudioCapture::End::STOP;
    make_input();
    input->start_listening();
    ASSERT_TRUE(wait_for([&] { return !input->is_listening(); }));
    // A second wait is needed because the worker can be over while its last frame is still queued
    // for this thread.
    ASSERT_TRUE(wait_for([&] { return received.size() == 1; }));
    EXPECT_EQ(received, (std::vector<Received>{{60, true, false}}));
    EXPECT_EQ(capture->closed.load(), 1);
}

TEST_F(StackmatThreadTest, stop_ends_a_blocking_read_and_joins_the_worker) {
    make_input();
    input->start_listening();
    input->start_listening();  // already running: nothing
    // Without this wait the stop could come before the stream is open, and no blocking read would
    // be interrupted.
    ASSERT_TRUE(wait_for([&] { return capture->opened.load() == 1; }));
    input->stop_listening();
    // Joined within the stop: the stream is already closed.
    EXPECT_EQ(capture->closed.load(), 1);
    // Still 1, so the second start_listening did not bring up another worker.
    EXPECT_EQ(capture->opened.load(), 1);
    EXPECT_FALSE(input->is_listening());
}

TEST_F(StackmatThreadTest, a_read_that_outlasts_the_stop_never_overlaps_the_next_worker) {
    capture->end = FakeAudioCapture::End::STUCK;
    make_input();
    input->start_listening();
    ASSERT_TRUE(wait_for([&] { return capture->stuck_in_read.load(); }));
    input->stop_listening();  // gives up after its bounded wait
    EXPECT_FALSE(input->is_listening());
    // The old worker is still inside its read and has not closed the stream, although the input
    // already reports that it is not listening.
    EXPECT_EQ(capture->closed.load(), 0);

    capture->end = FakeAudioCapture::End::SILENCE;
    capture->samples = gen4_audio({gen4_bytes(0x0C, 0), gen4_bytes(0x0C, 0)}, 48000);
    input->start_listening();
    EXPECT_TRUE(input->is_listening());
    // Gives the new worker time to open too early. It counts as listening but has to hold back
    // until the old stream is closed.
    QTest::qWait(100);
    EXPECT_EQ(capture->opened.load(), 1) << "the new worker opened while the old one still read";

    // Lets the old read return. Its worker closes the stream, and only then may the next one open,
    // which max_open confirms by never passing 1.
    capture->release();
    ASSERT_TRUE(wait_for([&] { return capture->opened.load() == 2; }));
    ASSERT_TRUE(wait_for([&] { return received.size() == 1; }));
    EXPECT_EQ(capture->max_open.load(), 1);
    input->stop_listening();
    EXPECT_EQ(capture->closed.load(), 2);
}

TEST_F(StackmatThreadTest, a_worker_outliving_its_input_ends_by_itself) {
    capture->end = FakeAudioCapture::End::STUCK;
    make_input();
    input->start_listening();
    ASSERT_TRUE(wait_for([&] { return capture->stuck_in_read.load(); }));
    // Destroys the input while its worker is stuck. The worker must later close the stream by
    // itself and must not report to the object that is gone.
    input.reset();
    capture->release();
    ASSERT_TRUE(wait_for([&] { return capture->closed.load() == 1; }));
    EXPECT_TRUE(received.empty());
}

// The whole road: audio of a Gen 4 solve, through the worker and the timer
// logic, to a stored row that carries the timer's own time.
TEST(StackmatSolve, a_solve_on_the_audio_input_is_stored_with_the_timers_time) {
    test::TempDataDir dir;
    DatabaseManager db{dir.file("timer_solves.db"), "timer"};
    test::TestClock clock;  // never moves: a time the logic measured would be 0

    std::vector<Bytes> frames(3, gen4_bytes(0x0C, 0));
    for (std::int64_t ms = 10; ms < 7890; ms += 80) frames.push_back(gen4_bytes(0x02, ms));
    // The last running frame says 7850 ms (10 + 98 * 80), so a stored 7892 can only come from
    // these stopped frames.
    for (int i = 0; i < 4; ++i) frames.push_back(gen4_bytes(0x00, 7892));
    auto capture = std::make_shared<FakeAudioCapture>();
    capture->add_device("Built-in microphone", 1, 44100);
    capture->default_index = 0;
    capture->samples = gen4_audio(frames, 44100);

    auto worker = std::make_unique<test::ScriptedScrambleWorker>();
    // Taken before the move below, which hands ownership to the logic; the pointer is good only
    // while the logic keeps the worker.
    test::ScriptedScrambleWorker* scrambles = worker.get();
    TavrelLogic::Options options;
    options.clock = &clock;
    options.scramble_worker = std::move(worker);
    options.stackmat = std::make_unique<StackmatThread>(capture);
    options.cube_colors = [] { return ColorMap{}; };
    TavrelLogic logic(db, std::move(options));
    logic.current_session_name = "Comp";
    logic.generate_new_scramble();
    scrambles->deliver(3, "R U R' U'");
    // The second scramble is there for the next solve, and the stored row must still carry the
    // first.
    scrambles->deliver(3, "F2 D");

    std::vector<int> states;
    // Connected before the mode is set, so that the list also catches the first change to IDLE.
    QObject::connect(&logic, &TavrelLogic::state_changed, [&](int s) { states.push_back(s); });
    testing::internal::CaptureStdout();
    logic.set_mode(TimerMode::STACKMAT);
    ASSERT_TRUE(QTest::qWaitFor([&] { return logic.state() == TimerState::FINISHED; }, 5000));
    logic.set_mode(TimerMode::WCA_INSPECTION);
    testing::internal::GetCapturedStdout();

    const std::vector<SolveData> rows = db.get_all_solves();
    // Four stopped frames with the same time must store one solve, not four.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].time_ms, 7892);
    EXPECT_EQ(rows[0].penalty, Penalty::NONE);
    EXPECT_EQ(rows[0].scramble, "R U R' U'");
    EXPECT_EQ(rows[0].session_name, "Comp");
    EXPECT_EQ(rows[0].cube_size, 3);
    const auto s = [](TimerState t) { return static_cast<int>(t); };
    // READY, RUNNING and FINISHED appear once, though several frames arrive for each: repeated
    // frames must not announce the same state again.
    EXPECT_EQ(states, (std::vector<int>{s(TimerState::IDLE), s(TimerState::READY), s(TimerState::RUNNING),
                                        s(TimerState::FINISHED), s(TimerState::IDLE)}));
}

}  // namespace
}  // namespace korvane
