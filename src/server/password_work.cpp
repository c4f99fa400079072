#include "server/password_work.h"

#include "server/password_hasher.h"

#include <QMetaObject>
#include <QPointer>

namespace korvane {

bool InlinePasswordWork::verify(std::string secret, std::string record, std::function<void(bool)> done) {
    done(PasswordHasher::verify(secret, record));
    return true;
}

bool InlinePasswordWork::make_record(std::string secret, int iterations, std::function<void(std::string)> done) {
    done(PasswordHasher::make_record(secret, iterations));
    return true;
}

ThreadedPasswordWork::ThreadedPasswordWork(int threads, int max_pending, QObject* parent)
    : QObject(parent), _max_pending(max_pending) {
    _pool.setMaxThreadCount(std::max(1, threads));
}

ThreadedPasswordWork::~ThreadedPasswordWork() { _pool.waitForDone(); }

bool ThreadedPasswordWork::verify(std::string secret, std::string record, std::function<void(bool)> done) {
    if (_pending >= _max_pending) return false;
    ++_pending;
    QPointer<ThreadedPasswordWork> self(this);
    _pool.start([self, secret = std::move(secret), record = std::move(record), done = std::move(done)]() mutable {
        const bool ok = PasswordHasher::verify(secret, record);
        QMetaObject::invokeMethod(self.data(), [self, ok, done = std::move(done)] {
            --self->_pending;
            done(ok);
        }, Qt::QueuedConnection);
    });
    return true;
}

bool ThreadedPasswordWork::make_record(std::string secret, int iterations, std::function<void(std::string)> done) {
    if (_pending >= _max_pending) return false;
    ++_pending;
    QPointer<ThreadedPasswordWork> self(this);
    _pool.start([self, secret = std::move(secret), iterations, done = std::move(done)]() mutable {
        std::string record = PasswordHasher::make_record(secret, iterations);
        QMetaObject::invokeMethod(self.data(), [self, record = std::move(record), done = std::move(done)] {
            --self->_pending;
            done(record);
        }, Qt::QueuedConnection);
    });
    return true;
}

}  // namespace korvane
