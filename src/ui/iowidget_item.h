#pragma once

#include <QColor>
#include <QPushButton>

// One IO lamp (60 x 60, narrower on a small screen): a circle lit green while its IO is on (red
// for a warning lamp such as the alarm) and dark while off, with the IO's name below. It has no
// action. It repaints only when its state or its label changes.
class IOWidget_Item : public QPushButton {
    Q_OBJECT
public:
    static constexpr int kSize = 60;
    static constexpr int kMinWidth = 36;

    explicit IOWidget_Item(QWidget *parent = nullptr);

    bool lampState() const { return m_state; }
    // Returns whether the state changed (and a repaint was asked for).
    bool setLampState(bool on);
    void setLabel(const QString &label);
    // Lit in red (a warning) rather than green.
    void setWarning(bool warning);
    bool warning() const { return m_warning; }
    // The colour of the lamp's circle as it is painted now.
    QColor lampColour() const;
    QString label() const { return m_label; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static constexpr int kLampPx = 34;
    static constexpr int kLabelPx = 15;
    static constexpr int kMinLabelPx = 10;

    bool m_state = false;
    bool m_warning = false;
    QString m_label;
};
