#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QThreadPool>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>

namespace korvane {

// Who a piece of password work is for. Work is served in turn by `queue` (the address
// group of the peer), so that one address's many requests never make another wait behind
// them; `wanted` is asked on the owner's thread just before the work starts, and work no
// longer wanted (its connection gone, its request replaced) is dropped unrun: `dropped`
// is called instead of the answer.
struct PasswordTask {
    std::string queue;
    std::function<bool()> wanted;
    std::function<void()> dropped;
};

// Where the slow password hashing runs. The server's one thread must not stop for it: a
// record at the default iterations takes a tenth of a second or more, and every relay of
// every battle would wait that long. The answer is handed back on the server's thread.
class PasswordWork {
public:
    virtual ~PasswordWork() = default;
    // False (and no call of done or dropped) when too much work is waiting already, in all
    // or from the task's queue.
    virtual bool verify(PasswordTask task, std::string secret, std::string record, std::function<void(bool)> done) = 0;
    virtual bool make_record(PasswordTask task, std::string secret, int iterations,
                             std::function<void(std::string)> done) = 0;
};

// Does the work at once, inside the call (tests).
class InlinePasswordWork final : public PasswordWork {
public:
    bool verify(PasswordTask task, std::string secret, std::string record, std::function<void(bool)> done) override;
    bool make_record(PasswordTask task, std::string secret, int iterations,
                     std::function<void(std::string)> done) override;
};

// Items waiting in queues of their own, taken one from each queue in turn: a queue that
// comes new waits for at most one item of every other, however long those queues are. A
// queue that has had nothing taken for `rest_ms` (a newcomer: a person who just came) goes
// before those that are busy, behind other newcomers only, so that it waits for no round
// of the busy ones at all. Bounded in all and per queue. One thread only.
template <typename Item>
class TurnQueue {
public:
    TurnQueue(std::size_t max_items, std::size_t max_per_queue, std::int64_t rest_ms = 5000)
        : _max(max_items), _max_per_queue(max_per_queue), _rest_ms(rest_ms) {}

    bool push(const std::string& queue, Item item, std::int64_t now_ms) {
        if (_size >= _max) return false;
        auto [it, fresh] = _queues.try_emplace(queue);
        if (it->second.size() >= _max_per_queue) return false;
        it->second.push_back(std::move(item));
        ++_size;
        if (fresh) {
            const auto served = _served.find(queue);
            if (served == _served.end() || now_ms - served->second >= _rest_ms)
                _turns.insert(_turns.begin() + static_cast<std::ptrdiff_t>(_newcomers++), queue);
            else
                _turns.push_back(queue);
        }
        return true;
    }
    // The oldest item of the queue whose turn it is; false when nothing waits.
    bool pop(Item& out, std::int64_t now_ms) {
        if (_turns.empty()) return false;
        const std::string queue = std::move(_turns.front());
        _turns.pop_front();
        if (_newcomers > 0) --_newcomers;
        const auto it = _queues.find(queue);
        out = std::move(it->second.front());
        it->second.pop_front();
        --_size;
        if (it->second.empty()) _queues.erase(it);
        else _turns.push_back(queue);
        _served[queue] = now_ms;
        if (_served.size() > 2 * _max + 64) _forget_rested(now_ms);
        return true;
    }
    std::size_t size() const { return _size; }

private:
    void _forget_rested(std::int64_t now_ms) {
        for (auto it = _served.begin(); it != _served.end();) {
            if (now_ms - it->second >= _rest_ms) it = _served.erase(it);
            else ++it;
        }
    }

    std::size_t _max;
    std::size_t _max_per_queue;
    std::int64_t _rest_ms;
    std::size_t _size = 0;
    std::unordered_map<std::string, std::deque<Item>> _queues;
    std::deque<std::string> _turns;  // newcomers first
    std::size_t _newcomers = 0;
    std::unordered_map<std::string, std::int64_t> _served;  // when each queue last had an item taken
};

// A small pool of worker threads fed in turn by queue; answers are queued to the thread
// that owns this object, and the next work is chosen there. Destroying it waits for the
// work under way; answers not delivered by then, and work not started, are dropped
// without a call.
class ThreadedPasswordWork final : public QObject, public PasswordWork {
    Q_OBJECT
public:
    ThreadedPasswordWork(int threads, int max_pending, int max_pending_per_queue, QObject* parent = nullptr);
    ~ThreadedPasswordWork() override;

    bool verify(PasswordTask task, std::string secret, std::string record, std::function<void(bool)> done) override;
    bool make_record(PasswordTask task, std::string secret, int iterations,
                     std::function<void(std::string)> done) override;

private:
    struct Job {
        std::function<bool()> wanted;
        std::function<void()> dropped;
        // Runs on a worker; what it returns runs on the owner's thread.
        std::function<std::function<void()>()> work;
    };
    bool _submit(PasswordTask task, std::function<std::function<void()>()> work);
    void _start_more();

    std::int64_t _now_ms() const;

    QThreadPool _pool;
    QElapsedTimer _clock;
    int _threads;
    int _running = 0;
    TurnQueue<Job> _waiting;
};

}  // namespace korvane
