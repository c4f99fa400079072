/*
 * Worker threads share one job queue under a mutex and sleep on a condition variable until a job
 * or the stop flag arrives. A job holds either a line, which is parsed and passed to the deliver
 * callback on that worker, or a packet, which is merely destroyed there. Parsing and delivery run
 * outside the lock, so a slow line holds up neither the callers nor the other workers.
 */
#include "server/packet_parse_pool.h"

#include <time.h>

namespace korvane {

namespace {

double thread_cpu_ms() {
    // Only the difference of two readings taken on the same thread means anything; time the thread
    // spends waiting for a processor is not counted.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace

PacketParsePool::PacketParsePool(int threads, Deliver deliver) : _deliver(std::move(deliver)) {
    for (int i = 0; i < std::max(1, threads); ++i) _threads.emplace_back([this] { _run(); });
}

PacketParsePool::~PacketParsePool() {
    {
        const std::lock_guard lock(_mutex);
        _stop = true;
        _jobs.clear();
    }
    _wake.notify_all();
    for (std::thread& t : _threads) t.join();
}

void PacketParsePool::parse(std::uint64_t connection, std::string line) {
    {
        const std::lock_guard lock(_mutex);
        _jobs.push_back(Job{connection, std::move(line), std::nullopt});
    }
    _wake.notify_one();
}

void PacketParsePool::dispose(ReceivedPacket packet) {
    {
        const std::lock_guard lock(_mutex);
        // The filled third field marks the job as a disposal; the connection and the line are then
        // ignored.
        _jobs.push_back(Job{0, {}, std::move(packet)});
    }
    _wake.notify_one();
}

PacketParsePool::Result PacketParsePool::parse_now(std::uint64_t connection, std::string_view line) {
    Result r;
    r.connection = connection;
    r.line_bytes = line.size();
    const double start = thread_cpu_ms();
    r.packet = OnlinePacket::parse(line, OnlinePacket::MAX_VALUES);
    r.parse_ms = thread_cpu_ms() - start;
    return r;
}

void PacketParsePool::_run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stop || !_jobs.empty(); });
            // Stop is tested before the queue, so a worker leaves without taking another job.
            if (_stop) return;
            job = std::move(_jobs.front());
            _jobs.pop_front();
        }
        if (job.garbage) continue;  // destroyed here, leaving the scope
        try {
            Result r = parse_now(job.connection, job.line);
            // The swap frees a possibly large buffer before delivery, where clear() could keep its
            // capacity allocated.
            std::string().swap(job.line);
            _deliver(std::move(r));
        } catch (...) {
            // Nothing may leave a thread's entry. A lost result stalls only its own
            // connection, which the idle check closes in time.
        }
    }
}

}  // namespace korvane
