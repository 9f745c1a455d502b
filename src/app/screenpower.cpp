/*
 * Drives the display backlight with two single-shot timers: the screen-off timer darkens the
 * screen and the logout timer emits sigAutoLogout. Each touch restarts both timers and lights a
 * dark screen.
 */
#include "screenpower.h"

#include "base/threadhop.h"
#include "platform/platformcommands.h"

ScreenPower::ScreenPower(QObject *parent) : QObject(parent)
{
    // Single-shot: each fires once per start, then only touched() or the setters arm it again.
    m_screenOff.setSingleShot(true);
    m_logout.setSingleShot(true);
    connect(&m_screenOff, &QTimer::timeout, this, &ScreenPower::TimerLCD);
    connect(&m_logout, &QTimer::timeout, this, &ScreenPower::sigAutoLogout);
}

void ScreenPower::SetBacklight(bool on)
{
    PlatformCommands::instance().setBacklight(on);
    // The state remembered is the one asked for, not read back from the display.
    m_screenDark = !on;
}

void ScreenPower::TimerLCD()
{
    SetBacklight(false);
}

void ScreenPower::setScreenOffTime(int seconds)
{
    m_screenOffSeconds = seconds;
    // Seconds become milliseconds; zero or negative stops the timer.
    if (seconds > 0)
        m_screenOff.start(seconds * 1000);
    else
        m_screenOff.stop();
}

void ScreenPower::setAutoLogoutTime(int seconds)
{
    m_logoutSeconds = seconds;
    if (seconds > 0)
        m_logout.start(seconds * 1000);
    else
        m_logout.stop();
}

void ScreenPower::wakeForAlarm(int screenOffSeconds)
{
    // runOn carries the work to this object's thread; a lit screen is left alone and its timer is
    // not restarted.
    runOn(this, [this, screenOffSeconds] {
        if (!m_screenDark)
            return;
        SetBacklight(true);
        if (screenOffSeconds > 0)
            setScreenOffTime(screenOffSeconds);
    });
}

bool ScreenPower::touched()
{
    if (m_logoutSeconds > 0)
        m_logout.start(m_logoutSeconds * 1000);
    if (m_screenOffSeconds > 0)
        m_screenOff.start(m_screenOffSeconds * 1000);
    // The timers restart before the dark check, so a waking touch also rearms them.
    if (m_screenDark) {
        SetBacklight(true);
        return true;
    }
    return false;
}
