// The real-keyring check: stores and reads back the online passwords through QtKeychain
// (Secret Service) via SettingsManager, and checks that the settings file never holds
// them. Run by run_keyring_test.sh inside a private D-Bus session with its own
// gnome-keyring-daemon; each phase is one process.
//
//   keyring_check store   <settings-file>   save both passwords, read them back directly
//   keyring_check check   <settings-file>   a new process reads them back, then clears one
//   keyring_check migrate <settings-file>   an older file with a password key moves it
//   keyring_check nostore <settings-file>   no store answers (no bus, locked keyring):
//                                           memory only, nothing in clear text
//
// Console lines never quote a password.

#include "core/credential_store.h"
#include "core/settings_manager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

using namespace korvane;

namespace {

const QString SERVICE = QStringLiteral("Korvane-keyring-test");

// The test secrets (never shown in a line): a fixed prefix and the random suffix that the
// script passes in KORVANE_KEYRING_TEST_SECRET, so that the script can search every file
// of the test's folders for it. The first secret holds non-ASCII text.
std::string secret_suffix() {
    const QByteArray env = qgetenv("KORVANE_KEYRING_TEST_SECRET");
    return env.isEmpty() ? std::string("7f3a") : env.toStdString();
}
const std::string PASSWORD = "kv-test-\xCE\xA9mega-" + secret_suffix();
const std::string SERVER_PASSWORD = "kv-server-" + secret_suffix();
const std::string LEGACY_PASSWORD = "kv-legacy-" + secret_suffix();

int failures = 0;

void check(bool ok, const char* what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    std::fflush(stdout);
    if (!ok) ++failures;
}

QByteArray read_bytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// The file exists, is a JSON object, and holds neither a password key nor a secret.
void check_file_clean(const QString& path, const char* when) {
    const QByteArray bytes = read_bytes(path);
    std::string label = std::string("settings file written (") + when + ")";
    check(!bytes.isEmpty(), label.c_str());
    nlohmann::ordered_json obj = nlohmann::ordered_json::parse(bytes.toStdString(), nullptr, false);
    label = std::string("settings file is a JSON object (") + when + ")";
    check(obj.is_object(), label.c_str());
    label = std::string("settings file holds no password key (") + when + ")";
    check(obj.is_object() && !obj.contains("online_password") && !obj.contains("online_server_password"),
          label.c_str());
    bool secret_found = false;
    for (const std::string& secret : {PASSWORD, SERVER_PASSWORD, LEGACY_PASSWORD, std::string("kv-test-")}) {
        if (bytes.contains(QByteArray::fromStdString(secret))) secret_found = true;
    }
    label = std::string("settings file holds no password text (") + when + ")";
    check(!secret_found, label.c_str());
}

std::shared_ptr<QtKeychainCredentialStore> keychain() {
    return std::make_shared<QtKeychainCredentialStore>(SERVICE, 5000);
}

int phase_store(const QString& file) {
    auto store = keychain();
    SettingsManager settings(file, store);
    check(settings.credential_store_available(), "the Secret Service answers at start");
    check(settings.online_password.empty() && settings.online_server_password.empty(),
          "no passwords stored before the test");
    settings.online_password = PASSWORD;
    settings.online_server_password = SERVER_PASSWORD;
    settings.online_player_name = "keyring-player";
    settings.save_settings();
    check(settings.credential_store_available(), "the Secret Service took both passwords");
    check_file_clean(file, "after storing");

    auto fresh = keychain();
    check(fresh->read("online_password") == PASSWORD, "online_password read back through QtKeychain");
    check(fresh->read("online_server_password") == SERVER_PASSWORD,
          "online_server_password read back through QtKeychain");
    check(fresh->available(), "the second QtKeychain store still answers");
    return failures == 0 ? 0 : 1;
}

int phase_check(const QString& file) {
    SettingsManager settings(file, keychain());
    check(settings.credential_store_available(), "the Secret Service answers in a new process");
    check(settings.online_password == PASSWORD, "online_password loaded from the Secret Service");
    check(settings.online_server_password == SERVER_PASSWORD,
          "online_server_password loaded from the Secret Service");
    check(settings.online_player_name == "keyring-player", "the other settings loaded from the file");

    settings.online_server_password.clear();
    settings.save_settings();
    auto fresh = keychain();
    check(!fresh->read("online_server_password").has_value() && fresh->available(),
          "a cleared password removes its entry");
    check(fresh->read("online_password") == PASSWORD, "the other entry stays");
    check_file_clean(file, "after clearing one");
    return failures == 0 ? 0 : 1;
}

int phase_migrate(const QString& file) {
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            check(false, "write the older settings file");
            return 1;
        }
        nlohmann::ordered_json old = {{"window_width", 1300}, {"online_password", LEGACY_PASSWORD}};
        f.write(QByteArray::fromStdString(old.dump(4)));
    }
    SettingsManager settings(file, keychain());
    check(settings.online_password == LEGACY_PASSWORD, "the older file's password is loaded");
    check(settings.window_width == 1300, "the older file's other keys are loaded");
    check_file_clean(file, "rewritten at once after the older file");
    auto fresh = keychain();
    check(fresh->read("online_password") == LEGACY_PASSWORD, "the older file's password moved to the store");
    return failures == 0 ? 0 : 1;
}

int phase_nostore(const QString& file) {
    QElapsedTimer timer;
    timer.start();
    auto store = std::make_shared<QtKeychainCredentialStore>(SERVICE, 2000);
    SettingsManager settings(file, store);
    settings.online_password = PASSWORD;
    settings.save_settings();
    // Where no Secret Service answers the start-up read fails already; a locked keyring
    // may answer the read (no entry) and refuse the write.
    check(!settings.credential_store_available(), "no credential store answers");
    check(settings.online_password == PASSWORD, "the password is kept in memory for the session");
    check_file_clean(file, "without a credential store");
    check(timer.elapsed() < 8000, "giving up on the store takes at most a few seconds");
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: keyring_check store|check|migrate|nostore <settings-file>\n");
        return 2;
    }
    const std::string phase = argv[1];
    const QString file = QString::fromLocal8Bit(argv[2]);
    if (phase == "store") return phase_store(file);
    if (phase == "check") return phase_check(file);
    if (phase == "migrate") return phase_migrate(file);
    if (phase == "nostore") return phase_nostore(file);
    std::fprintf(stderr, "unknown phase %s\n", phase.c_str());
    return 2;
}
