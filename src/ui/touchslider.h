#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QSlider;

// A horizontal slider for fingers: a wide groove and handle with − and + buttons (repeating
// while held) that move it by one step, and the value shown beside it.
class TouchSlider : public QWidget {
    Q_OBJECT
public:
    explicit TouchSlider(QWidget *parent = nullptr);

    void setRange(int minimum, int maximum);
    void setStep(int step);
    int value() const;
    void setValue(int value);

    QSlider *slider() const { return m_slider; }
    QPushButton *minusButton() const { return m_minus; }
    QPushButton *plusButton() const { return m_plus; }
    QLabel *valueLabel() const { return m_label; }

signals:
    void valueChanged(int value);

private:
    QPushButton *m_minus;
    QSlider *m_slider;
    QPushButton *m_plus;
    QLabel *m_label;
};
