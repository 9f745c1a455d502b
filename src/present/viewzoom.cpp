/*
 * Keeps one zoom factor and a pan offset for a fitted picture. press records the pointer and the
 * image point under it, and zoomTo scales about that point. drag pans only while zoomed, and
 * toView and toImage map between view and image pixels with the current factor and offset.
 */
#include "viewzoom.h"

#include <algorithm>

void ViewZoom::press(QPointF p, QSize view, QSize image)
{
    m_press = p;
    if (view.isEmpty())
        return;
    // For example, view width 800, image width 1600, factor 2, offset -400 and p.x 400 give
    // (400+400)*1600/1600 = 800.
    m_centre = QPointF((p.x() - m_offset.x()) * image.width() / (view.width() * m_factor),
                       (p.y() - m_offset.y()) * image.height() / (view.height() * m_factor));
}

void ViewZoom::zoomTo(double z)
{
    z = std::clamp(z, kMin, kMax);
    // At kMin the offset is cleared, so zooming back to 1 always shows the fitted picture; a z of
    // 7 is clamped to 5 first.
    if (z == kMin) {
        m_offset = QPointF();
    } else {
        m_offset.setX(m_centre.x() - (m_centre.x() - m_offset.x()) / m_factor * z);
        m_offset.setY(m_centre.y() - (m_centre.y() - m_offset.y()) / m_factor * z);
    }
    m_factor = z;
}

bool ViewZoom::drag(QPointF p)
{
    if (m_factor <= kMin)
        return false;
    m_offset += p - m_press;
    m_press = p;
    return true;
}

void ViewZoom::reset()
{
    m_factor = kMin;
    m_offset = QPointF();
}

QPointF ViewZoom::toView(QPointF imagePoint, QSize view, QSize image) const
{
    if (image.isEmpty())
        return QPointF();
    return QPointF(imagePoint.x() * view.width() * m_factor / image.width() + m_offset.x(),
                   imagePoint.y() * view.height() * m_factor / image.height() + m_offset.y());
}

QPoint ViewZoom::toImage(QPointF viewPoint, QSize view, QSize image) const
{
    if (image.isEmpty() || view.isEmpty())
        return QPoint();
    const double sx = double(view.width()) / image.width() * m_factor;
    const double sy = double(view.height()) / image.height() * m_factor;
    // int() truncates toward zero, so any view point that maps between -1 and 1 lands on pixel 0.
    return QPoint(int((viewPoint.x() - m_offset.x()) / sx), int((viewPoint.y() - m_offset.y()) / sy));
}
