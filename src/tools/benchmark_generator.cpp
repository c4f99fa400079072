#include "tools/benchmark_generator.h"

#include "core/cube_sizes.h"
#include "storage/database_manager.h"
#include "puzzle/random_moves.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <utility>

namespace korvane {

namespace {

constexpr double ONE_YEAR_SECONDS = 31'536'000.0;
constexpr const char* GRAPHIC_SESSION = "Benchmark";

int scramble_length_of(CubeSizeCode size) {
    const auto it = WCA_SCRAMBLE_LENGTHS.find(size);
    return it == WCA_SCRAMBLE_LENGTHS.end() ? 21 : it->second;
}

}  // namespace

std::optional<double> read_benchmark_date(const std::string& text, bool end_of_day) {
    static const QRegularExpression form(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    const QRegularExpressionMatch m = form.match(QString::fromStdString(text));
    if (!m.hasMatch()) return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid()) return std::nullopt;
    const QDateTime at(date, end_of_day ? QTime(23, 59, 59) : QTime(0, 0, 0));
    return static_cast<double>(at.toSecsSinceEpoch());
}

BenchmarkRange check_benchmark_input(const BenchmarkInput& input) {
    BenchmarkRange out;
    if (input.min_time >= input.max_time) {
        out.error = BenchmarkInputError::MIN_NOT_BELOW_MAX;
        return out;
    }
    if (input.mean_time < input.min_time || input.mean_time > input.max_time) {
        out.error = BenchmarkInputError::MEAN_OUTSIDE_RANGE;
        return out;
    }
    const QString start_text = QString::fromStdString(input.start_text).trimmed();
    const QString end_text = QString::fromStdString(input.end_text).trimmed();
    out.start_time = input.now - ONE_YEAR_SECONDS;
    if (!start_text.isEmpty()) {
        const auto start = read_benchmark_date(start_text.toStdString(), false);
        if (!start) {
            out.error = BenchmarkInputError::BAD_START_DATE;
            return out;
        }
        out.start_time = *start;
    }
    out.end_time = input.now;
    if (!end_text.isEmpty()) {
        const auto end = read_benchmark_date(end_text.toStdString(), true);
        if (!end) {
            out.error = BenchmarkInputError::BAD_END_DATE;
            return out;
        }
        out.end_time = *end;
    }
    if (out.start_time >= out.end_time) out.error = BenchmarkInputError::START_NOT_BEFORE_END;
    return out;
}

int benchmark_penalty(double r, double ok_rate, double plus2_rate) {
    if (r < ok_rate) return static_cast<int>(Penalty::NONE);
    if (r < ok_rate + plus2_rate) return static_cast<int>(Penalty::PLUS_2);
    return static_cast<int>(Penalty::DNF);
}

std::int64_t benchmark_time_ms(double seconds, double min_time, double max_time) {
    return static_cast<std::int64_t>(std::clamp(seconds, min_time, max_time) * 1000.0);
}

int graphic_penalty_of(int penalty) {
    switch (penalty) {
    case static_cast<int>(Penalty::PLUS_2):
        return static_cast<int>(GraphicPenalty::PLUS_2);
    case static_cast<int>(Penalty::DNF):
        return static_cast<int>(GraphicPenalty::DNF);
    default:
        return static_cast<int>(GraphicPenalty::OK);
    }
}

BenchmarkGenerator::BenchmarkGenerator(BenchmarkConfig config, std::uint64_t seed)
    : _config(std::move(config)), _rng(seed), _scramble_length(scramble_length_of(_config.cube_size)) {}

std::vector<BulkSolveRow> BenchmarkGenerator::next_batch(std::size_t max_rows) {
    std::vector<BulkSolveRow> rows;
    next_batch(max_rows, rows);
    return rows;
}

void BenchmarkGenerator::next_batch(std::size_t max_rows, std::vector<BulkSolveRow>& rows) {
    const std::int64_t n =
        std::max<std::int64_t>(0, std::min<std::int64_t>(static_cast<std::int64_t>(max_rows), _config.count - _generated));
    // The rows of the previous batch are written over: their strings keep
    // their memory, so a batch costs no allocation after the first.
    rows.resize(static_cast<std::size_t>(n));
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::normal_distribution<double> gauss(_config.mean_time, _config.time_stddev);
    const double span = _config.end_time - _config.start_time;
    for (BulkSolveRow& r : rows) {
        // The smallest of the `remaining` uniform draws on [_position, 1]:
        // 1 - V^(1/remaining) of what is left, V uniform on (0, 1].
        const double remaining = static_cast<double>(_config.count - _generated);
        const double v = 1.0 - uniform(_rng);
        _position += (1.0 - _position) * -std::expm1(std::log(v) / remaining);
        r.timestamp = _config.start_time + _position * span;
        r.time_ms = benchmark_time_ms(gauss(_rng), _config.min_time, _config.max_time);
        r.penalty = benchmark_penalty(uniform(_rng), _config.ok_rate, _config.plus2_rate);
        if (_config.with_scramble)
            random_cube_moves_into(_rng, _scramble_length, _config.cube_size, r.scramble);
        else
            r.scramble.clear();
        r.session_name = _config.session_name;
        r.cube_size = _config.cube_size;
        ++_generated;
    }
}

BenchmarkRun::BenchmarkRun(BenchmarkConfig config, std::uint64_t seed, DatabaseManager* db, std::string graphic_source,
                           std::size_t batch_rows)
    : _generator(std::move(config), seed),
      _db(db),
      _graphic_source(std::move(graphic_source)),
      _batch_rows(std::max<std::size_t>(1, batch_rows)) {}

bool BenchmarkRun::step() {
    if (_bulk && _generator.done() && _bulk->indexes_to_build() > 0) {
        // After the last batch: one index rebuilt per step, so that the
        // dialog's event loop turns between them, then the commit.
        _bulk->build_next_index();
        if (_bulk->indexes_to_build() == 0) _bulk->commit();
        return !finished();
    }
    if (_generator.done()) return false;
    std::vector<BulkSolveRow>& rows = _rows;
    _generator.next_batch(_batch_rows, rows);
    if (_db && _graphic_source.empty()) {
        // The batches go into one open transaction, a savepoint each; the
        // counts come from what the store committed.
        if (!_bulk) _bulk = _db->begin_bulk_solve_run(count());
        ++_sent_batches;
        _bulk->insert(rows);
        // A run that holds the indexes back rebuilds them at each commit: it
        // commits once, after the steps that rebuild them (or at finish()).
        if (_bulk->rebuilds_indexes()) {
            if (_generator.done() && _bulk->indexes_to_build() == 0) _bulk->commit();
        } else if (_bulk->pending_rows() >= COMMIT_ROWS || _generator.done()) {
            _bulk->commit();
        }
        return !finished();
    }
    int written = 0;
    if (_db) {
        std::vector<BulkGraphicSolveRow> graphic;
        graphic.reserve(rows.size());
        for (BulkSolveRow& r : rows)
            graphic.push_back({r.timestamp, r.time_ms, graphic_penalty_of(r.penalty), std::move(r.scramble),
                               GRAPHIC_SESSION, r.cube_size, _graphic_source});
        written = _db->bulk_insert_graphic_solves(graphic);
    }
    // The store answers 0 for a batch it rolled back.
    if (written > 0)
        _stored += written;
    else
        ++_failed_batches;
    return !_generator.done();
}

bool BenchmarkRun::finished() const {
    return _generator.done() && !(_bulk && _bulk->indexes_to_build() > 0);
}

void BenchmarkRun::finish() {
    if (_bulk) _bulk->commit();
}

std::int64_t BenchmarkRun::stored() const { return _stored + (_bulk ? _bulk->committed_rows() : 0); }

int BenchmarkRun::failed_batches() const {
    if (!_bulk) return _failed_batches;
    return _failed_batches + _sent_batches - _bulk->committed_batches() - _bulk->pending_batches();
}

int BenchmarkRun::progress_percent() const {
    if (count() <= 0) return 100;
    return static_cast<int>(std::min<std::int64_t>(100, attempted() * 100 / count()));
}

}  // namespace korvane
