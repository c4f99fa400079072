#pragma once

#include <QObject>
#include <QTimer>

namespace korvane {

// Saves the settings a short while after a change, so that changes that come in
// bursts (column resizes, tab drags) are written once. A save made meanwhile
// carries them; whatever still waits is written when this object goes.
class DelayedSettingsSave : public QObject {
    Q_OBJECT
public:
    static constexpr int DELAY_MS = 300;

    explicit DelayedSettingsSave(QObject* parent = nullptr);
    // Writes what still waits.
    ~DelayedSettingsSave() override;

    // The settings fields changed: save them after the delay.
    void schedule();
    // Saves the settings now, with whatever was waiting.
    void save_now();
    // Saves now if a change still waits, else does nothing.
    void flush();

private:
    QTimer _timer;
    // Settings fields changed but not yet saved.
    bool _pending = false;
};

}  // namespace korvane
