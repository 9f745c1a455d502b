/*
 * A QTimer flips the phase. restart() starts it, and the first tick that finds the camera OK stops
 * it. An empty callback counts as NG, so the blink goes on.
 */
#include "alarmblink.h"

AlarmBlink::AlarmBlink(std::function<bool()> cameraOk, QObject *parent)
    : QObject(parent)
    , m_cameraOk(std::move(cameraOk))
{
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &AlarmBlink::TimerBlink);
}

void AlarmBlink::restart()
{
    m_timer.start();
}

void AlarmBlink::resetPhase()
{
    if (m_phase == 0)
        return;
    m_phase = 0;
    emit sigRepaint();
}

void AlarmBlink::TimerBlink()
{
    const bool ok = m_cameraOk && m_cameraOk();
    if (ok)
        m_timer.stop();
    m_phase = nextPhase(m_phase, ok);
    emit sigRepaint();
}
