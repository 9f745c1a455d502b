#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

// A numeric field for a stored whole number: minimum, maximum and step in the stored unit,
// a display scale (the field shows stored / scale, so scale 10 shows tenths of a second as
// seconds with one decimal), a unit label and − / + buttons that repeat while held. A typed
// value is taken when the field is confirmed or loses the focus, rounded to the stored unit and
// clamped to the range; text that is no number puts the previous value back.
class EditBox : public QWidget {
    Q_OBJECT
public:
    explicit EditBox(QWidget *parent = nullptr);

    void setRange(int minimum, int maximum);
    void setScale(int scale);  // 1, 10, 100 ...
    void setStep(int step);
    void setUnit(const QString &unit);
    int minimum() const { return m_min; }
    int maximum() const { return m_max; }
    int scale() const { return m_scale; }
    int step() const { return m_step; }

    int value() const { return m_value; }
    // Clamped to the range; emits valueChanged when it changed.
    void setValue(int stored);

    QString text() const;
    QLineEdit *field() const { return m_field; }
    QPushButton *minusButton() const { return m_minus; }
    QPushButton *plusButton() const { return m_plus; }

signals:
    void valueChanged(int stored);

private:
    void takeTyped();
    void showValue();
    int decimals() const;

    QPushButton *m_minus;
    QLineEdit *m_field;
    QPushButton *m_plus;
    QLabel *m_unit;
    int m_min = 0;
    int m_max = 100;
    int m_scale = 1;
    int m_step = 1;
    int m_value = 0;
};
