#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace korvane::test {

// The battle server program (korvane-battle-server at `program`), started on a free
// loopback port (--port 0) and stopped (SIGTERM, then a kill) by stop() or the destructor.
// Password records use few iterations so that the tests' registrations cost little.
class ServerProcess {
public:
    ServerProcess(QString program, QString data_dir, QStringList extra_args = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Starts the program and waits (bounded) for its "Listening on" line.
    bool start();
    void stop();
    // Ends the program at once (SIGKILL), as a crash would: it closes nothing itself, the
    // system closes its sockets.
    void kill();
    bool running() const { return _process.state() != QProcess::NotRunning; }
    std::uint16_t port() const { return _port; }
    // The program's process id (0 when it is not running), for tests that stop and
    // resume it.
    qint64 pid() const { return _process.processId(); }
    // Everything the program printed so far.
    QString output();

private:
    QString _program;
    QString _data_dir;
    QStringList _extra;
    QProcess _process;
    QString _output;
    std::uint16_t _port = 0;
};

}  // namespace korvane::test
