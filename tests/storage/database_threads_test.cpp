#include "storage/database_manager.h"
#include "storage/sql_probe.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace korvane {
namespace {

TEST(DatabaseThreads, each_thread_has_its_own_connection) {
    test::TempDataDir dir;
    DatabaseManager timer(QString(), "timer");
    SQLite::Database* gui = &test::thread_connection(timer);
    SQLite::Database* worker_first = nullptr;
    SQLite::Database* worker_second = nullptr;
    std::string journal;
    std::thread worker([&] {
        worker_first = &test::thread_connection(timer);
        worker_second = &test::thread_connection(timer);
        journal = worker_first->execAndGet("PRAGMA journal_mode").getString();
    });
    worker.join();
    EXPECT_NE(worker_first, gui);
    EXPECT_EQ(worker_first, worker_second);
    EXPECT_EQ(journal, "wal");
    EXPECT_EQ(&test::thread_connection(timer), gui);
}

TEST(DatabaseThreads, concurrent_writers_and_readers_lose_no_rows) {
    test::TempDataDir dir;
    DatabaseManager timer(QString(), "timer");
    constexpr int PER_THREAD = 300;
    std::atomic<bool> start{false};
    std::atomic<int> errors{0};
    std::string first_error;
    std::atomic<bool> error_taken{false};

    auto writer = [&](const std::string& session, bool read_between) {
        while (!start.load()) std::this_thread::yield();
        try {
            SQLite::Database& db = test::thread_connection(timer);
            SQLite::Statement insert(db, "INSERT INTO solves (timestamp, time_ms, session_name) VALUES (?, ?, ?)");
            SQLite::Statement count(db, "SELECT COUNT(*) FROM solves WHERE session_name = ?");
            for (int i = 0; i < PER_THREAD; ++i) {
                insert.bind(1, static_cast<double>(i));
                insert.bind(2, i);
                insert.bind(3, session);
                insert.exec();
                insert.reset();
                if (read_between) {
                    count.bind(1, session);
                    count.executeStep();
                    if (count.getColumn(0).getInt() != i + 1) ++errors;
                    count.reset();
                }
            }
        } catch (const std::exception& e) {
            ++errors;
            if (!error_taken.exchange(true)) first_error = e.what();
        }
    };

    std::thread a(writer, "A", true);
    std::thread b(writer, "B", true);
    // The GUI thread writes too, through its own connection.
    std::thread gui_start([&] { start = true; });
    gui_start.join();
    writer("GUI", false);
    a.join();
    b.join();

    EXPECT_EQ(errors.load(), 0) << first_error;
    SQLite::Statement q(*test::gui_connection(timer), "SELECT session_name, COUNT(*) FROM solves GROUP BY 1 ORDER BY 1");
    std::vector<std::pair<std::string, int>> counts;
    while (q.executeStep()) counts.emplace_back(q.getColumn(0).getString(), q.getColumn(1).getInt());
    EXPECT_EQ(counts, (std::vector<std::pair<std::string, int>>{{"A", PER_THREAD}, {"B", PER_THREAD}, {"GUI", PER_THREAD}}));
}

TEST(DatabaseThreads, worker_connection_closes_with_its_thread) {
    test::TempDataDir dir;
    DatabaseManager timer(QString(), "timer");
    std::thread worker([&] {
        test::thread_connection(timer).exec("INSERT INTO solves (timestamp, time_ms) VALUES (1, 1)");
        timer.close();  // closes only the worker's own connection
        test::thread_connection(timer).exec("INSERT INTO solves (timestamp, time_ms) VALUES (2, 2)");
    });
    worker.join();
    ASSERT_NE(test::gui_connection(timer), nullptr);
    EXPECT_EQ(test::gui_connection(timer)->execAndGet("SELECT COUNT(*) FROM solves").getInt(), 2);
}

}  // namespace
}  // namespace korvane
