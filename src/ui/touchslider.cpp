/*
 * Wraps a QSlider with minus and plus buttons and a value label in one row, and re-emits the
 * slider's value as valueChanged. The buttons and all setters go through the inner slider. Its
 * range clamping and its valueChanged signal are therefore the one path by which the label and any
 * listeners learn of a change.
 */
#include "touchslider.h"

#include "look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

TouchSlider::TouchSlider(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TouchSlider"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    Look::stepButtons(this, m_minus, m_plus);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("_slider"));
    m_slider->setMinimumHeight(64);
    m_slider->setFocusPolicy(Qt::NoFocus);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("_lab_slidervalue"));
    m_label->setMinimumWidth(72);
    m_label->setAlignment(Qt::AlignCenter);
    row->addWidget(m_minus);
    row->addWidget(m_slider, 1);
    row->addWidget(m_plus);
    row->addWidget(m_label);
    // Moves by one singleStep. QSlider clamps at the range ends, so at a limit the value stays put
    // and no signal is emitted.
    connect(m_minus, &QPushButton::clicked, this, [this]() { m_slider->setValue(m_slider->value() - m_slider->singleStep()); });
    connect(m_plus, &QPushButton::clicked, this, [this]() { m_slider->setValue(m_slider->value() + m_slider->singleStep()); });
    connect(m_slider, &QSlider::valueChanged, this, [this](int v) {
        m_label->setNum(v);
        emit valueChanged(v);
    });
    m_label->setNum(m_slider->value());
}

void TouchSlider::setRange(int minimum, int maximum)
{
    m_slider->setRange(minimum, maximum);
    // Set again because a range change that leaves the value unchanged emits no valueChanged to
    // update the label.
    m_label->setNum(m_slider->value());
}

void TouchSlider::setStep(int step)
{
    // A step of 0 or less becomes 1, and the page step is ten steps, so a step of 5 gives a page
    // step of 50.
    m_slider->setSingleStep(qMax(1, step));
    m_slider->setPageStep(qMax(1, step) * 10);
}

int TouchSlider::value() const { return m_slider->value(); }
void TouchSlider::setValue(int value) { m_slider->setValue(value); }
