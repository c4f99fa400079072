#include "server_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

namespace korvane::test {

ServerProcess::ServerProcess(QString data_dir, QStringList extra_args)
    : _data_dir(std::move(data_dir)), _extra(std::move(extra_args)) {
    _process.setProcessChannelMode(QProcess::MergedChannels);
}

ServerProcess::~ServerProcess() { stop(); }

bool ServerProcess::start() {
    _port = 0;
    output();
    _output.clear();
    _process.start(QStringLiteral(KORVANE_BATTLE_SERVER_PATH),
                   QStringList{"--port", "0", "--bind", "127.0.0.1", "--data", _data_dir, "--hash-iterations", "1000"} + _extra);
    if (!_process.waitForStarted(5000)) return false;
    const QRegularExpression listening(QStringLiteral("Listening on 127\\.0\\.0\\.1:(\\d+)"));
    QElapsedTimer timer;
    timer.start();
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

QString ServerProcess::output() {
    _output += QString::fromUtf8(_process.readAll());
    return _output;
}

bool wait_until(const std::function<bool()>& pred, int timeout_ms) {
    QElapsedTimer timer;
    timer.start();
    while (!pred()) {
        if (timer.elapsed() >= timeout_ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

}  // namespace korvane::test
