/*
 * Keeps secrets by key, either in a map in memory or in the platform's keychain through
 * QtKeychain. The keychain calls share one path: return at once if the store has already failed,
 * check the thread with can_wait, build a job, run it in run_job, then judge the outcome.
 * QtKeychain answers by signal, so run_job makes each job a blocking call. An outcome that a
 * method does not accept goes through fail, which switches the store off.
 */
#include "core/credential_store.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace korvane {

// ---------------------------------------------------------------- in memory

std::optional<std::string> InMemoryCredentialStore::read(const std::string& key) {
    // Counted before the availability check, so refused calls show up in the counts too; write and
    // remove do the same.
    ++_reads;
    if (!_available) return std::nullopt;
    auto it = _entries.find(key);
    if (it == _entries.end()) return std::nullopt;
    return it->second;
}

bool InMemoryCredentialStore::write(const std::string& key, const std::string& value) {
    ++_writes;
    if (!_available) return false;
    _entries[key] = value;
    return true;
}

bool InMemoryCredentialStore::remove(const std::string& key) {
    ++_removes;
    if (!_available) return false;
    _entries.erase(key);
    return true;
}

// Entries survive being switched off and can be read again after set_available(true).
void InMemoryCredentialStore::set_available(bool available, std::string error) {
    _available = available;
    _error = std::move(error);
}

// ---------------------------------------------------------------- QtKeychain

namespace {

// error starts as NoError, so it means something only when finished is true: a timed-out job
// leaves finished false with NoError.
struct JobOutcome {
    bool finished = false;
    QKeychain::Error error = QKeychain::NoError;
    QString error_string;
    QString text;
};

// Starts job and waits for its finished signal for at most timeout_ms. The job deletes
// itself once it finishes, also when that happens after the time-out (the connection to
// the local loop is gone by then).
JobOutcome run_job(QKeychain::Job* job, int timeout_ms) {
    auto outcome = std::make_shared<JobOutcome>();
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(job, &QKeychain::Job::finished, &loop, [outcome, &loop](QKeychain::Job* j) {
        outcome->finished = true;
        outcome->error = j->error();
        outcome->error_string = j->errorString();
        if (auto* reader = qobject_cast<QKeychain::ReadPasswordJob*>(j))
            outcome->text = reader->textData();
        loop.quit();
    });
    // The job deletes itself when done, so callers must not use their pointer after run_job.
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->start();
    // A job that finished inside start() has already called quit(), which has no effect on a loop
    // that is not running yet; entering exec() then would wait out the whole time-out.
    if (!outcome->finished) {
        timer.start(timeout_ms);
        // Timers and queued slots still run here, so other code of the program can run in the
        // middle of a store call.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return *outcome;
}

QString error_name(QKeychain::Error error) {
    switch (error) {
        case QKeychain::NoError: return QStringLiteral("no error");
        case QKeychain::EntryNotFound: return QStringLiteral("entry not found");
        case QKeychain::CouldNotDeleteEntry: return QStringLiteral("could not delete entry");
        case QKeychain::AccessDeniedByUser: return QStringLiteral("access denied by user");
        case QKeychain::AccessDenied: return QStringLiteral("access denied");
        case QKeychain::NoBackendAvailable: return QStringLiteral("no backend available");
        case QKeychain::NotImplemented: return QStringLiteral("not implemented");
        case QKeychain::OtherError: return QStringLiteral("other error");
    }
    return QStringLiteral("unknown error");
}

// With timeout_ms 2000 a silent job gives "no answer within 2000 ms"; AccessDenied with the
// library text "locked" gives "access denied: locked".
QString describe(const JobOutcome& outcome, int timeout_ms) {
    if (!outcome.finished) return QStringLiteral("no answer within %1 ms").arg(timeout_ms);
    QString text = error_name(outcome.error);
    if (!outcome.error_string.isEmpty()) text += QStringLiteral(": ") + outcome.error_string;
    return text;
}

}  // namespace

QtKeychainCredentialStore::QtKeychainCredentialStore(QString service, int timeout_ms)
    : _service(std::move(service)), _timeout_ms(timeout_ms) {}

void QtKeychainCredentialStore::fail(const QString& why) {
    _available = false;
    _error = why.toStdString();
}

namespace {
// The local event loop needs the application object and the thread that runs it.
bool can_wait(QString* why) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        *why = QStringLiteral("no Qt application object");
        return false;
    }
    if (QThread::currentThread() != app->thread()) {
        *why = QStringLiteral("called off the GUI thread");
        return false;
    }
    return true;
}
}  // namespace

std::optional<std::string> QtKeychainCredentialStore::read(const std::string& key) {
    if (!_available) return std::nullopt;
    QString why;
    // Checked before the job is created, so there is nothing to clean up on this path. Even one
    // call from the wrong thread switches the store off.
    if (!can_wait(&why)) {
        fail(why);
        return std::nullopt;
    }
    auto* job = new QKeychain::ReadPasswordJob(_service);
    job->setKey(QString::fromStdString(key));
    const JobOutcome outcome = run_job(job, _timeout_ms);
    if (outcome.finished && outcome.error == QKeychain::NoError) return outcome.text.toStdString();
    // A missing entry is a normal answer: the result is empty but the store stays available.
    if (outcome.finished && outcome.error == QKeychain::EntryNotFound) return std::nullopt;
    fail(describe(outcome, _timeout_ms));
    return std::nullopt;
}

bool QtKeychainCredentialStore::write(const std::string& key, const std::string& value) {
    if (!_available) return false;
    QString why;
    if (!can_wait(&why)) {
        fail(why);
        return false;
    }
    auto* job = new QKeychain::WritePasswordJob(_service);
    job->setKey(QString::fromStdString(key));
    job->setTextData(QString::fromStdString(value));
    // After a time-out, false does not prove that nothing was stored: the job is not cancelled and
    // may still finish later.
    const JobOutcome outcome = run_job(job, _timeout_ms);
    if (outcome.finished && outcome.error == QKeychain::NoError) return true;
    fail(describe(outcome, _timeout_ms));
    return false;
}

bool QtKeychainCredentialStore::remove(const std::string& key) {
    if (!_available) return false;
    QString why;
    if (!can_wait(&why)) {
        fail(why);
        return false;
    }
    auto* job = new QKeychain::DeletePasswordJob(_service);
    job->setKey(QString::fromStdString(key));
    const JobOutcome outcome = run_job(job, _timeout_ms);
    if (outcome.finished &&
        (outcome.error == QKeychain::NoError || outcome.error == QKeychain::EntryNotFound))
        return true;
    fail(describe(outcome, _timeout_ms));
    return false;
}

// Each call makes a new store with its own availability, so users must share one pointer to see
// the same failure state.
std::shared_ptr<CredentialStore> make_platform_credential_store() {
    return std::make_shared<QtKeychainCredentialStore>(QStringLiteral("Korvane"), 2000);
}

}  // namespace korvane
