#include "core/credential_store.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(InMemoryCredentialStore, reads_writes_removes_and_counts) {
    InMemoryCredentialStore store;
    EXPECT_TRUE(store.available());
    EXPECT_FALSE(store.read("online_password").has_value());
    EXPECT_TRUE(store.write("online_password", "a"));
    EXPECT_EQ(store.read("online_password"), "a");
    EXPECT_TRUE(store.write("online_password", "b"));
    EXPECT_EQ(store.read("online_password"), "b");
    EXPECT_TRUE(store.remove("online_password"));
    EXPECT_TRUE(store.remove("online_password"));  // a missing entry counts as removed
    EXPECT_FALSE(store.read("online_password").has_value());
    EXPECT_EQ(store.read_count(), 4);
    EXPECT_EQ(store.write_count(), 2);
    EXPECT_EQ(store.remove_count(), 2);
    store.reset_counts();
    EXPECT_EQ(store.read_count() + store.write_count() + store.remove_count(), 0);
}

TEST(InMemoryCredentialStore, switched_off_answers_nothing) {
    InMemoryCredentialStore store;
    store.set_entry("k", "v");
    store.set_available(false, "locked");
    EXPECT_FALSE(store.available());
    EXPECT_EQ(store.last_error(), "locked");
    EXPECT_FALSE(store.read("k").has_value());
    EXPECT_FALSE(store.write("k", "w"));
    EXPECT_FALSE(store.remove("k"));
    EXPECT_EQ(store.entries().at("k"), "v");  // nothing changed
}

// Without any session bus QtKeychain cannot reach a Secret Service: the store gives up
// quickly, turns unavailable for good, and never falls back to a clear-text file.
TEST(QtKeychainCredentialStore, without_a_session_bus_turns_unavailable) {
    const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/korvane-no-bus");
    QtKeychainCredentialStore store(QStringLiteral("Korvane-unit-test"), 2000);
    QElapsedTimer timer;
    timer.start();
    const bool wrote = store.write("online_password", "x-secret");
    const auto read = store.read("online_password");
    if (saved.isNull()) qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
    // Some platforms might still offer a store; on Linux without a bus there is none.
    if (wrote) GTEST_SKIP() << "a credential store answered without a session bus";
    EXPECT_FALSE(store.available());
    EXPECT_FALSE(read.has_value());
    EXPECT_FALSE(store.last_error().empty());
    EXPECT_EQ(store.last_error().find("x-secret"), std::string::npos);
    EXPECT_LT(timer.elapsed(), 5000);
    // Once unavailable it does not try again.
    EXPECT_FALSE(store.write("online_password", "y"));
    EXPECT_FALSE(store.remove("online_password"));
}

}  // namespace
}  // namespace korvane
