#pragma once

#include <QPushButton>

// One IO lamp of the bottom dock (60 x 60, narrower on a small screen): a filled circle, green
// when its state is true and red when false, with the IO's name below. It has no action. It repaints only when its state or its
// label changes.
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
    QString label() const { return m_label; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_state = false;
    QString m_label;
};
