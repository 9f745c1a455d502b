#pragma once

#include <QObject>
#include <QTimer>

// The display backlight and the screen-off timer. A touch while the screen is dark only wakes
// it; otherwise it restarts the screen-off and automatic-logout timers.
class ScreenPower : public QObject {
    Q_OBJECT
public:
    explicit ScreenPower(QObject *parent = nullptr);

    // Switches the backlight through the platform layer and remembers the state.
    void SetBacklight(bool on);
    bool screenDark() const { return m_screenDark; }

    // Seconds of inactivity before the screen goes dark (0 = never); restarts the timer.
    void setScreenOffTime(int seconds);
    // Seconds before an automatic logout (0 = never); restarts the timer.
    void setAutoLogoutTime(int seconds);

    // An NG stop: a dark screen lights up and the screen-off timer starts again (seconds; 0:
    // it stays lit). Any thread: carried to the screen's thread.
    void wakeForAlarm(int screenOffSeconds);

    // A press anywhere on the screen. Returns true when the event is to be consumed.
    bool touched();

    QTimer *screenOffTimer() { return &m_screenOff; }
    QTimer *logoutTimer() { return &m_logout; }

signals:
    void sigAutoLogout();

public slots:
    void TimerLCD();  // screen-off timer: backlight off

private:
    QTimer m_screenOff;
    QTimer m_logout;
    int m_screenOffSeconds = 0;
    int m_logoutSeconds = 0;
    bool m_screenDark = false;
};
