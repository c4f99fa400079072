/*
 * Copies solve rows into batches and passes these between a reading and a using thread. A batch
 * goes round through take_empty, hand_on, take_filled and give_back, with one mutex guarding the
 * queue's state and one condition variable waking either side.
 */
#include "storage/solve_row_batches.h"

namespace korvane {

void SolveRowBatch::add(const SolveRowView& row) {
    // Offsets, not pointers, since an append may move the text. They are taken before the appends:
    // with 10 bytes held, a 5-byte scramble starts at 10 and its session name at 15.
    Row r{row.id,
          row.timestamp,
          row.time_ms,
          _text.size(),
          _text.size() + row.scramble.size(),
          static_cast<std::uint32_t>(row.scramble.size()),
          static_cast<std::uint32_t>(row.session_name.size()),
          row.penalty,
          row.cube_size};
    _text.append(row.scramble);
    _text.append(row.session_name);
    _rows.push_back(r);
}

SolveRowView SolveRowBatch::view(std::size_t i) const {
    const Row& r = _rows[i];
    SolveRowView v;
    v.id = r.id;
    v.timestamp = r.timestamp;
    v.time_ms = r.time_ms;
    v.scramble = std::string_view(_text).substr(r.scramble_at, r.scramble_size);
    v.penalty = r.penalty;
    v.session_name = std::string_view(_text).substr(r.session_at, r.session_size);
    v.cube_size = r.cube_size;
    return v;
}

std::unique_ptr<SolveRowBatch> SolveRowBatchQueue::take_empty() {
    std::unique_lock lock(_mutex);
    // The reader blocks once four batches exist and none is empty, which bounds the memory when
    // the user is slower.
    _changed.wait(lock, [&] { return _cancelled || !_empty.empty() || _made < MAX_BATCHES; });
    if (_cancelled) return nullptr;
    if (_empty.empty()) {
        ++_made;
        return std::make_unique<SolveRowBatch>();
    }
    std::unique_ptr<SolveRowBatch> batch = std::move(_empty.back());
    _empty.pop_back();
    batch->clear();
    return batch;
}

void SolveRowBatchQueue::hand_on(std::unique_ptr<SolveRowBatch> batch) {
    {
        std::lock_guard lock(_mutex);
        _filled.push_back(std::move(batch));
    }
    _changed.notify_all();
}

void SolveRowBatchQueue::finish(std::exception_ptr error) {
    {
        std::lock_guard lock(_mutex);
        _finished = true;
        _error = error;
    }
    _changed.notify_all();
}

std::unique_ptr<SolveRowBatch> SolveRowBatchQueue::take_filled() {
    std::unique_lock lock(_mutex);
    _changed.wait(lock, [&] { return !_filled.empty() || _finished; });
    // Filled batches go out before the end or an error is reported, so rows read ahead of a
    // failure still arrive.
    if (!_filled.empty()) {
        std::unique_ptr<SolveRowBatch> batch = std::move(_filled.front());
        _filled.pop_front();
        return batch;
    }
    if (_error) std::rethrow_exception(_error);
    return nullptr;
}

void SolveRowBatchQueue::give_back(std::unique_ptr<SolveRowBatch> batch) {
    {
        std::lock_guard lock(_mutex);
        _empty.push_back(std::move(batch));
    }
    _changed.notify_all();
}

void SolveRowBatchQueue::cancel() {
    {
        std::lock_guard lock(_mutex);
        // Only take_empty tests this flag; a waiting take_filled still needs a batch or finish().
        _cancelled = true;
    }
    _changed.notify_all();
}

}  // namespace korvane
