#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>

// Every touch keeps the screen awake and the user logged in; a touch on a dark screen only
// switches the backlight on.
class MApplication : public QApplication {
    Q_OBJECT
public:
    // Told of every press; true when the press is to be consumed (it only woke the screen).
    using TouchFilter = std::function<bool()>;

    MApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // The program hands in the screen's power (its touched()); empty: presses act as they come.
    void setTouchFilter(TouchFilter touched) { m_touched = std::move(touched); }
    QTimer *holdTimer() { return &m_holdTimer; }
    bool holdFlag = false;

private:
    TouchFilter m_touched;
    QTimer m_holdTimer;
    QElapsedTimer m_lastTouchLog;
};
