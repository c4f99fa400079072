#pragma once

#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace korvane {

// A store of secrets by key (the two online passwords of the settings). Implementations
// never write a secret into a file in clear text, and never put one into a message.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    // The secret stored under key; nothing when there is no entry or when the store does
    // not answer (then available() turns false).
    virtual std::optional<std::string> read(const std::string& key) = 0;
    // Stores value under key. False when the store does not answer.
    virtual bool write(const std::string& key, const std::string& value) = 0;
    // Removes the entry of key; a missing entry counts as removed. False when the store
    // does not answer.
    virtual bool remove(const std::string& key) = 0;
    // False once the store has failed to answer; it stays false for the session.
    virtual bool available() const = 0;
    // Why the store stopped answering (for a console line); never holds a secret.
    virtual std::string last_error() const = 0;
};

// Secrets kept in memory for the lifetime of the object: the test double and the
// session-only fallback. Counts the calls, and can be told not to answer.
class InMemoryCredentialStore final : public CredentialStore {
public:
    InMemoryCredentialStore() = default;

    std::optional<std::string> read(const std::string& key) override;
    bool write(const std::string& key, const std::string& value) override;
    bool remove(const std::string& key) override;
    bool available() const override { return _available; }
    std::string last_error() const override { return _available ? std::string() : _error; }

    // Test controls.
    void set_available(bool available, std::string error = "store switched off");
    const std::map<std::string, std::string>& entries() const { return _entries; }
    void set_entry(const std::string& key, const std::string& value) { _entries[key] = value; }
    int read_count() const { return _reads; }
    int write_count() const { return _writes; }
    int remove_count() const { return _removes; }
    void reset_counts() { _reads = _writes = _removes = 0; }

private:
    std::map<std::string, std::string> _entries;
    bool _available = true;
    std::string _error;
    int _reads = 0;
    int _writes = 0;
    int _removes = 0;
};

// The platform credential store through QtKeychain (Secret Service on Linux, Keychain on
// macOS, Credential Manager on Windows); one entry per key under one service name.
// Each call waits for QtKeychain's answer in a local event loop (user input is held back)
// for at most timeout_ms. A call that fails for any reason other than a missing entry, or
// that times out, makes the store unavailable for the rest of the session; QtKeychain's
// insecure (clear-text) fallback stays off. Needs a QCoreApplication; GUI thread only.
class QtKeychainCredentialStore final : public CredentialStore {
public:
    explicit QtKeychainCredentialStore(QString service = QStringLiteral("Korvane"),
                                       int timeout_ms = 2000);

    std::optional<std::string> read(const std::string& key) override;
    bool write(const std::string& key, const std::string& value) override;
    bool remove(const std::string& key) override;
    bool available() const override { return _available; }
    std::string last_error() const override { return _error; }

    const QString& service() const { return _service; }

private:
    void fail(const QString& why);

    QString _service;
    int _timeout_ms;
    bool _available = true;
    std::string _error;
};

// The store the program uses: QtKeychain under the service name "Korvane".
std::shared_ptr<CredentialStore> make_platform_credential_store();

}  // namespace korvane
