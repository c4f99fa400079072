#include "puzzle/scramble_manager.h"
#include "scramble_doubles.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace korvane {
namespace {

using test::GeneratorGuard;
using test::ScriptedEngine;
using B = ScriptedEngine::Behaviour;

// Collects what the worker sends, on the thread that owns it (the GUI thread).
struct Receiver {
    struct Result {
        std::string scramble;
        std::string key;
        StickerState stickers;
    };
    explicit Receiver(ScrambleManager& manager) {
        QObject::connect(&manager, &ScrambleManager::scramble_ready, &context,
                         [this](const std::string& s, const std::string& k, const StickerState& st) {
                             on_gui_thread = on_gui_thread && QThread::currentThread() == qApp->thread();
                             results.push_back({s, k, st});
                         });
        QObject::connect(&manager, &ScrambleManager::error_occurred, &context, [this](const std::string& e) {
            on_gui_thread = on_gui_thread && QThread::currentThread() == qApp->thread();
            errors.push_back(e);
        });
    }
    bool wait_for(std::size_t count) {
        return QTest::qWaitFor([&] { return results.size() + errors.size() >= count; }, 5000);
    }
    QObject context;
    std::vector<Result> results;
    std::vector<std::string> errors;
    bool on_gui_thread = true;
};

StickerState stickers_of(int n, const std::string& scramble, const ColorMap& colors = {}) {
    NxNCubeModel m(n, colors);
    std::istringstream in(scramble);
    for (std::string t; in >> t;) m.apply_move(t);
    return m.state;
}

TEST(ScrambleManager, serves_each_request_with_its_sticker_state) {
    GeneratorGuard guard;
    ScrambleGenerator::set_library("random");
    const ColorMap colors = {{"U", "#010101"}, {"L", "#020202"}, {"F", "#030303"},
                             {"R", "#040404"}, {"B", "#050505"}, {"D", "#060606"}};
    ScrambleManager manager(nullptr, colors, 99);
    Receiver receiver(manager);
    manager.start();
    for (int n = 2; n <= 7; ++n) {
        manager.request(n);
        ASSERT_TRUE(receiver.wait_for(static_cast<std::size_t>(n - 1)));
        const auto& r = receiver.results.back();
        EXPECT_EQ(r.key, "scramble_type_rnd");
        EXPECT_EQ(r.stickers.size(), static_cast<std::size_t>(6 * n * n));
        EXPECT_EQ(r.stickers, stickers_of(n, r.scramble, colors));
    }
    // Colours handed over with a request apply from that request on.
    manager.request(3, {});
    ASSERT_TRUE(receiver.wait_for(7));
    EXPECT_EQ(receiver.results.back().stickers, stickers_of(3, receiver.results.back().scramble));
    EXPECT_TRUE(receiver.errors.empty());
    EXPECT_TRUE(receiver.on_gui_thread);
    EXPECT_TRUE(manager.stop());
}

TEST(ScrambleManager, results_arrive_as_queued_calls) {
    GeneratorGuard guard;
    ScrambleGenerator::set_library("random");
    ScrambleManager manager;
    Receiver receiver(manager);
    std::atomic<int> emitted{0};
    QObject::connect(&manager, &ScrambleManager::scramble_ready, &manager,
                     [&emitted](auto&&...) { ++emitted; }, Qt::DirectConnection);
    manager.start();
    manager.request(3);
    while (emitted.load() == 0) std::this_thread::yield();
    // Emitted on the worker, but nothing reaches the receiver until the GUI thread runs its events.
    EXPECT_TRUE(receiver.results.empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(receiver.results.size(), 1u);
    EXPECT_TRUE(receiver.on_gui_thread);
    EXPECT_TRUE(manager.stop());
}

TEST(ScrambleManager, latest_waiting_request_wins) {
    GeneratorGuard guard;
    auto engine = std::make_shared<ScriptedEngine>(B::BLOCKS, "R U R'");
    ScrambleGenerator::set_sources(engine, nullptr);
    ScrambleManager manager;
    Receiver receiver(manager);
    manager.start();

    manager.request(3);
    engine->wait_until_blocked();
    manager.request(4);
    manager.request(5);
    engine->release();
    ASSERT_TRUE(receiver.wait_for(2));
    QTest::qWait(20);  // a third result would be a fault; give it a moment to show

    ASSERT_EQ(receiver.results.size(), 2u);
    EXPECT_EQ(receiver.results[0].key, "scramble_type_random_state_333");
    EXPECT_EQ(receiver.results[0].stickers, stickers_of(3, "R U R'"));
    EXPECT_EQ(receiver.results[1].key, "scramble_type_random_state_555");
    EXPECT_EQ(receiver.results[1].stickers.size(), 150u);
    EXPECT_EQ(engine->calls(), (std::vector<std::string>{"3", "5"}));
    // Engine calls get the budget and the thread's abort flag.
    EXPECT_EQ(engine->last_limits().budget_ms, ScrambleGenerator::ENGINE_BUDGET_MS);
    ASSERT_NE(engine->last_limits().abort, nullptr);
    EXPECT_FALSE(engine->last_limits().abort->load());
    EXPECT_TRUE(manager.stop());
}

TEST(ScrambleManager, bad_size_reports_and_the_loop_goes_on) {
    GeneratorGuard guard;
    ScrambleGenerator::set_library("random");
    ScrambleManager manager;
    Receiver receiver(manager);
    manager.start();
    manager.request(8);
    ASSERT_TRUE(receiver.wait_for(1));
    EXPECT_EQ(receiver.errors, (std::vector<std::string>{"Cube size must be between 2 and 7, got 8"}));
    manager.request(2);
    ASSERT_TRUE(receiver.wait_for(2));
    ASSERT_EQ(receiver.results.size(), 1u);
    EXPECT_EQ(receiver.results[0].stickers.size(), 24u);
    EXPECT_TRUE(manager.stop());
}

TEST(ScrambleManager, work_under_way_at_stop_is_emitted_then_nothing) {
    GeneratorGuard guard;
    auto engine = std::make_shared<ScriptedEngine>(B::BLOCKS, "F2");
    ScrambleGenerator::set_sources(engine, nullptr);
    ScrambleManager manager;
    Receiver receiver(manager);
    manager.start();
    manager.request(3);
    engine->wait_until_blocked();

    bool stopped = false;
    std::thread stopper([&] { stopped = manager.stop(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !manager.is_running(); }, 5000));
    ASSERT_NE(engine->last_limits().abort, nullptr);
    EXPECT_TRUE(engine->last_limits().abort->load());  // the engine is told to give up
    manager.request(4);
    engine->release();
    stopper.join();
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(manager.isFinished());

    QCoreApplication::processEvents();
    manager.request(2);
    QTest::qWait(20);
    ASSERT_EQ(receiver.results.size(), 1u);
    EXPECT_EQ(receiver.results[0].scramble, "F2");
    EXPECT_TRUE(receiver.errors.empty());
    EXPECT_EQ(engine->calls(), (std::vector<std::string>{"3"}));
}

TEST(ScrambleManager, stop_of_an_idle_or_unstarted_thread_is_prompt) {
    ScrambleManager idle;
    idle.start();
    EXPECT_TRUE(idle.stop());
    EXPECT_TRUE(idle.isFinished());

    ScrambleManager never_started;
    EXPECT_TRUE(never_started.stop(0));
}

TEST(ScrambleManager, destroying_a_busy_manager_waits_for_its_thread) {
    GeneratorGuard guard;
    auto engine = std::make_shared<ScriptedEngine>(B::BLOCKS, "U");
    ScrambleGenerator::set_sources(engine, nullptr);
    auto manager = std::make_unique<ScrambleManager>();
    // Set by the worker itself as its run ends, so it is true only if the thread really finished.
    std::atomic<bool> worker_ended{false};
    QObject::connect(manager.get(), &QThread::finished, manager.get(), [&] { worker_ended = true; },
                     Qt::DirectConnection);
    manager->start();
    manager->request(3);
    engine->wait_until_blocked();
    std::thread releaser([&] {
        // Released only once the owner has begun to stop it.
        while (!engine->last_limits().abort->load()) std::this_thread::yield();
        engine->release();
    });
    manager.reset();  // must not return while the thread runs
    EXPECT_TRUE(worker_ended.load());
    releaser.join();
}

}  // namespace
}  // namespace korvane
