/*
 * Runs password hashing either directly inside the call or on a thread pool. In the threaded form
 * a request waits in a turn queue, is hashed on a worker, and its answer is posted back to the
 * thread owning the object, which then starts the next job. The waiting queue and the running
 * count are touched only on that thread and need no lock, so requests must be made from it as
 * well.
 */
#include "server/password_work.h"

#include "server/password_hasher.h"

#include <QMetaObject>
#include <QPointer>

namespace korvane {

namespace {
// A task without a `wanted` function always counts as wanted.
bool still_wanted(const PasswordTask& task) { return !task.wanted || task.wanted(); }
void drop(const PasswordTask& task) {
    if (task.dropped) task.dropped();
}
}  // namespace

// The answer, or the dropped call, happens before this returns, so the caller's state must be
// ready beforehand. It never refuses work.
bool InlinePasswordWork::verify(PasswordTask task, std::string secret, std::string record,
                                std::function<void(bool)> done) {
    if (!still_wanted(task)) drop(task);
    else done(PasswordHasher::verify(secret, record));
    return true;
}

bool InlinePasswordWork::make_record(PasswordTask task, std::string secret, int iterations,
                                     std::function<void(std::string)> done) {
    if (!still_wanted(task)) drop(task);
    else done(PasswordHasher::make_record(secret, iterations));
    return true;
}

ThreadedPasswordWork::ThreadedPasswordWork(int threads, int max_pending, int max_pending_per_queue, QObject* parent)
    : QObject(parent),
      _threads(std::max(1, threads)),
      _waiting(static_cast<std::size_t>(std::max(1, max_pending)), static_cast<std::size_t>(std::max(1, max_pending_per_queue))) {
    _pool.setMaxThreadCount(_threads);
    _clock.start();
}

std::int64_t ThreadedPasswordWork::_now_ms() const { return _clock.elapsed(); }

// Waiting here keeps the object alive while workers still post answers to it; answers posted but
// not yet delivered are discarded along with the object.
ThreadedPasswordWork::~ThreadedPasswordWork() { _pool.waitForDone(); }

bool ThreadedPasswordWork::verify(PasswordTask task, std::string secret, std::string record,
                                  std::function<void(bool)> done) {
    // Two stages: the outer function hashes on a worker, and the function it returns carries the
    // result to the owner's thread, so `done` never runs on a worker.
    return _submit(std::move(task), [secret = std::move(secret), record = std::move(record), done = std::move(done)] {
        const bool ok = PasswordHasher::verify(secret, record);
        return std::function<void()>([done, ok] { done(ok); });
    });
}

bool ThreadedPasswordWork::make_record(PasswordTask task, std::string secret, int iterations,
                                       std::function<void(std::string)> done) {
    return _submit(std::move(task), [secret = std::move(secret), iterations, done = std::move(done)] {
        std::string record = PasswordHasher::make_record(secret, iterations);
        return std::function<void()>([done, record = std::move(record)] { done(record); });
    });
}

bool ThreadedPasswordWork::_submit(PasswordTask task, std::function<std::function<void()>()> work) {
    // A refused push destroys the job with its callbacks uncalled.
    if (!_waiting.push(task.queue, Job{std::move(task.wanted), std::move(task.dropped), std::move(work)}, _now_ms()))
        return false;
    // Started from the event loop, not inside the caller's request: the caller's state is
    // complete before `wanted` is asked.
    QMetaObject::invokeMethod(this, [this] { _start_more(); }, Qt::QueuedConnection);
    return true;
}

void ThreadedPasswordWork::_start_more() {
    Job job;
    // The free slot is checked first, so a job leaves the queue only when it can start at once.
    // Until then it keeps its place in the turns and can still be found unwanted.
    while (_running < _threads && _waiting.pop(job, _now_ms())) {
        // An unwanted job uses up its queue's turn but no worker slot, and the loop goes on to the
        // next one.
        if (job.wanted && !job.wanted()) {
            if (job.dropped) job.dropped();
            continue;
        }
        // Counted from here until the answer reaches the owner's thread, so a worker that has
        // finished hashing still holds its slot until then. With two threads, at most two jobs are
        // being hashed or awaiting delivery.
        ++_running;
        QPointer<ThreadedPasswordWork> self(this);
        _pool.start([self, work = std::move(job.work)] {
            std::function<void()> answer = work();
            QMetaObject::invokeMethod(self.data(), [self, answer = std::move(answer)] {
                // The slot is freed before the answer runs, and the next job is chosen after it,
                // so `wanted` already sees whatever the answer changed.
                --self->_running;
                answer();
                self->_start_more();
            }, Qt::QueuedConnection);
        });
    }
}

}  // namespace korvane
