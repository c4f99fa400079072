#pragma once

#include <QObject>
#include <QThreadPool>

#include <functional>
#include <string>

namespace korvane {

// Where the slow password hashing runs. The server's one thread must not stop for it: a
// record at the default iterations takes a tenth of a second or more, and every relay of
// every battle would wait that long. The answer is handed back on the server's thread.
class PasswordWork {
public:
    virtual ~PasswordWork() = default;
    // False (and no call of done) when too much work is waiting already.
    virtual bool verify(std::string secret, std::string record, std::function<void(bool)> done) = 0;
    virtual bool make_record(std::string secret, int iterations, std::function<void(std::string)> done) = 0;
};

// Does the work at once, inside the call (tests).
class InlinePasswordWork final : public PasswordWork {
public:
    bool verify(std::string secret, std::string record, std::function<void(bool)> done) override;
    bool make_record(std::string secret, int iterations, std::function<void(std::string)> done) override;
};

// A small pool of worker threads; answers are queued to the thread that owns this object.
// Destroying it waits for the work under way; answers not delivered by then are dropped.
class ThreadedPasswordWork final : public QObject, public PasswordWork {
    Q_OBJECT
public:
    explicit ThreadedPasswordWork(int threads, int max_pending, QObject* parent = nullptr);
    ~ThreadedPasswordWork() override;

    bool verify(std::string secret, std::string record, std::function<void(bool)> done) override;
    bool make_record(std::string secret, int iterations, std::function<void(std::string)> done) override;

private:
    QThreadPool _pool;
    int _max_pending;
    int _pending = 0;
};

}  // namespace korvane
