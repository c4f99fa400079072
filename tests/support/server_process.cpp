/*
 * Runs the server program as a child process and learns its port from the text it prints. start()
 * empties the collected output, launches the child and polls until the listening line appears;
 * stop() and kill() end it and then collect what it still printed.
 */
#include "support/server_process.h"

#include <QElapsedTimer>
#include <QRegularExpression>

namespace korvane::test {

ServerProcess::ServerProcess(QString program, QString data_dir, QStringList extra_args)
    : _program(std::move(program)), _data_dir(std::move(data_dir)), _extra(std::move(extra_args)) {
    _process.setProcessChannelMode(QProcess::MergedChannels);
}

ServerProcess::~ServerProcess() { stop(); }

bool ServerProcess::start() {
    _port = 0;
    // Reads out what an earlier run left buffered, so that the clear below drops it too and an old
    // listening line cannot match.
    output();
    _output.clear();
    _process.start(_program,
                   QStringList{"--port", "0", "--bind", "127.0.0.1", "--data", _data_dir, "--hash-iterations", "1000"} + _extra);
    if (!_process.waitForStarted(5000)) return false;
    const QRegularExpression listening(QStringLiteral("Listening on 127\\.0\\.0\\.1:(\\d+)"));
    QElapsedTimer timer;
    timer.start();
    // A child that exits early ends the loop without using up the ten seconds.
    while (timer.elapsed() < 10000 && running()) {
        _process.waitForReadyRead(100);
        const QRegularExpressionMatch m = listening.match(output());
        if (m.hasMatch()) {
            _port = static_cast<std::uint16_t>(m.captured(1).toUInt());
            return true;
        }
    }
    return false;
}

void ServerProcess::stop() {
    if (!running()) return;
    _process.terminate();
    if (!_process.waitForFinished(5000)) {
        _process.kill();
        _process.waitForFinished(2000);
    }
    output();
}

void ServerProcess::kill() {
    if (!running()) return;
    _process.kill();
    _process.waitForFinished(5000);
    output();
}

QString ServerProcess::output() {
    if (_process.isOpen()) _output += QString::fromUtf8(_process.readAll());
    return _output;
}

}  // namespace korvane::test
