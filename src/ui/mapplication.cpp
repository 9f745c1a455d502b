/*
 * Sees every event delivery: it logs presses at most once a second and lets the touch filter
 * swallow a press that only woke the screen. A release stops the hold timer unless holdFlag is
 * set.
 */
#include "mapplication.h"

#include <QDebug>
#include <QMouseEvent>

#include <glog/logging.h>

MApplication::MApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool MApplication::notify(QObject *receiver, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        // An invalid timer means no press has been logged yet.
        if (!m_lastTouchLog.isValid() || m_lastTouchLog.elapsed() >= 1000) {
            m_lastTouchLog.start();
            LOG(INFO) << "MApplication::notify touch once! "
                      << (receiver ? receiver->objectName().toStdString() : std::string())
                      << " event " << int(event->type());
        }
        if (m_touched && m_touched())
            return true;  // the touch only wakes the screen
    } else if (event->type() == QEvent::MouseButtonRelease && !holdFlag) {
        m_holdTimer.stop();
    }
    return QApplication::notify(receiver, event);
}
