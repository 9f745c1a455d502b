#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// The one-second blink of a camera view's NG spots. The verdict restarts the timer for every
// NG camera; each tick stops it with the phase at 0 once the camera is OK again, and otherwise
// toggles the phase between 0 and 1. Every tick asks for a repaint.
//
// GUI thread only.
class AlarmBlink : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 1000;

    // cameraOk reads the camera's OK flag at every tick.
    explicit AlarmBlink(std::function<bool()> cameraOk, QObject *parent = nullptr);

    int blinkPhase() const { return m_phase; }
    bool isActive() const { return m_timer.isActive(); }

    // The phase after one tick.
    static int nextPhase(int phase, bool cameraOk) { return cameraOk ? 0 : (phase == 0 ? 1 : 0); }

    // The verdict found the camera NG: the timer (re)starts, the phase stays.
    void restart();
    // The picture source changed in the NG alarm view: phase 0 (the timer keeps running).
    void resetPhase();

public slots:
    void TimerBlink();

signals:
    void sigRepaint();

private:
    std::function<bool()> m_cameraOk;
    QTimer m_timer;
    int m_phase = 0;
};
