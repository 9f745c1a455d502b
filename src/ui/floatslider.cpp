#include "floatslider.h"

#include <QLabel>
#include <QSlider>

FloatSlider::FloatSlider(QWidget *parent) : TouchSlider(parent)
{
    setObjectName(QStringLiteral("FloatSlider"));
    setAttribute(Qt::WA_StyledBackground);
    setRange(kMinimum, kMaximum);
    setStep(10);  // 0.10 per step of a button
    valueLabel()->setMinimumWidth(96);
    m_reset.setSingleShot(true);
    m_reset.setInterval(kResetMs);
    connect(&m_reset, &QTimer::timeout, this, &FloatSlider::setToMinimum);
    // Connected after TouchSlider's own label update, so the label reads as a factor.
    connect(this, &TouchSlider::valueChanged, this, &FloatSlider::changed);
    valueLabel()->setText(valueText(value()));
}

QString FloatSlider::valueText(int value)
{
    return QString::number(double(value) / 100.0, 'f', 2);
}

void FloatSlider::setResetInterval(int ms)
{
    m_reset.setInterval(ms);
}

void FloatSlider::setToMinimum()
{
    m_reset.stop();
    if (value() == kMinimum) {
        // Already there: the zoom is put back all the same (offsets of an earlier pan).
        emit updateValue(floatValue());
        return;
    }
    setValue(kMinimum);
}

void FloatSlider::restartResetTimer()
{
    if (value() > kMinimum)
        m_reset.start();
}

void FloatSlider::changed(int value)
{
    valueLabel()->setText(valueText(value));
    if (value > kMinimum)
        m_reset.start();
    else
        m_reset.stop();
    emit updateValue(float(value) / 100.0f);
}
