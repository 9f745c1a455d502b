#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

class ScreenPower;

// Every touch keeps the screen awake and the user logged in; a touch on a dark screen only
// switches the backlight on.
class MApplication : public QApplication {
    Q_OBJECT
public:
    MApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    void setScreenPower(ScreenPower *power) { m_power = power; }
    QTimer *holdTimer() { return &m_holdTimer; }
    bool holdFlag = false;

private:
    ScreenPower *m_power = nullptr;
    QTimer m_holdTimer;
    QElapsedTimer m_lastTouchLog;
};
