#pragma once

#include <QPointF>
#include <QSize>

// Zoom and pan of the camera shown alone. Offsets are in view pixels; the zoom centre is in
// image pixels. A zoom of 1.00 is the fitted picture without any offset, so panning has no
// effect there.
class ViewZoom {
public:
    static constexpr double kMin = 1.0;
    static constexpr double kMax = 5.0;

    double factor() const { return m_factor; }
    QPointF offset() const { return m_offset; }
    QPointF centre() const { return m_centre; }

    // A press (or a move) on the view at `p`: remembers it and the image point under it.
    void press(QPointF p, QSize view, QSize image);
    void moveCentre(QPointF p, QSize view, QSize image) { press(p, view, image); }
    // Zooms to z (clamped to 1..5) about the zoom centre; 1.00 resets the offsets.
    void zoomTo(double z);
    // A drag with the button held: the offsets follow the pointer (only when zoomed).
    // Returns whether the view moved.
    bool drag(QPointF p);
    // Back to 1.00 without offsets (slider at its minimum).
    void reset();

    // Maps an image point to the view, for painting.
    QPointF toView(QPointF imagePoint, QSize view, QSize image) const;
    // The image pixel under a view point (truncated), the inverse of toView.
    QPoint toImage(QPointF viewPoint, QSize view, QSize image) const;

private:
    double m_factor = 1.0;
    QPointF m_offset;
    QPointF m_press;
    QPointF m_centre;
};
