#pragma once

#include "touchslider.h"

#include <QTimer>

// The zoom slider of the camera shown alone: whole steps of 100 .. 500 shown divided by 100
// with two decimals (1.00 .. 5.00), a − and a + button for gloved fingers, and a timer that
// puts it back to its minimum 30 s after the last use (a touch of the slider, a step of a
// button, or a pan of the view through restartResetTimer()).
class FloatSlider : public TouchSlider {
    Q_OBJECT
public:
    static constexpr int kMinimum = 100;
    static constexpr int kMaximum = 500;
    static constexpr int kResetMs = 30000;

    explicit FloatSlider(QWidget *parent = nullptr);

    float floatValue() const { return float(value()) / 100.0f; }
    // The text shown beside the slider ("2.50").
    static QString valueText(int value);

    // How long the slider stays away from its minimum when nothing uses it.
    void setResetInterval(int ms);
    int resetInterval() const { return m_reset.interval(); }
    bool resetPending() const { return m_reset.isActive(); }

public slots:
    // Back to 1.00 (the zoom follows through updateValue).
    void setToMinimum();
    // The view was used (a pan): the 30 s count starts again while zoomed.
    void restartResetTimer();

signals:
    void updateValue(float value);

private:
    void changed(int value);

    QTimer m_reset;
};
