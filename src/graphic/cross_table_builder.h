#pragma once

#include "graphic/cross_solver_engine.h"

#include <QMetaType>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>

namespace korvane {

using CrossEngineHandle = std::shared_ptr<const CrossSolverEngine>;

// The cache file's name; it lives in the data folder with the program's other files.
inline constexpr const char* CROSS_TABLE_FILE = "cross_fast_table_v11.pkl.gz";

// The cache file in data_dir. Earlier versions kept it in the working folder (old_dir):
// a file found only there is moved into data_dir, or used where it is when it cannot be
// moved, so that a table built once is not built again. Without a data folder, old_dir.
QString cross_table_path(const QString& data_dir, const QString& old_dir);
// The cache file of this run: the data folder's, after taking over the working folder's.
QString default_cross_table_path();

// Loads the cross table from its cache file or builds it, on its own thread, once per
// start. A cache that does not read back as a complete, consistent table is rebuilt and
// replaced. After an abort it ends without writing or emitting anything more.
class CrossTableBuilder : public QThread {
    Q_OBJECT

public:
    explicit CrossTableBuilder(QString cache_path = default_cross_table_path(), QObject* parent = nullptr);
    ~CrossTableBuilder() override;

    // Sets the abort flag; the worker sees it at its next step.
    void abort() { _abort.store(true); }
    bool abort_requested() const { return _abort.load(); }
    const QString& cache_path() const { return _cache_path; }

signals:
    void progress(int percent, const QString& text);
    void done(korvane::CrossEngineHandle engine);

protected:
    void run() override;

private:
    std::optional<CrossTable> _load() const;
    // False when the file could not be written; the table is still good in memory.
    bool _save(const CrossTable& table) const;

    QString _cache_path;
    std::atomic<bool> _abort{false};
};

}  // namespace korvane

Q_DECLARE_METATYPE(korvane::CrossEngineHandle)
