#pragma once

#include <QWidget>

class CycleStatusModel;
class QTimer;

// The clock and the cycle time of the bottom dock: the date and time as
// "yyyy-MM-dd hh:mm:ss" and, below it, the cycle time of the status model. Checked every
// 100 ms, repainted only when one of the two texts changed. The fonts are larger than a
// desk screen's so that both read from two metres.
class DottomDock_Describe_part1 : public QWidget {
    Q_OBJECT
public:
    explicit DottomDock_Describe_part1(const CycleStatusModel *model, QWidget *parent = nullptr);

    // The texts as due now, and as drawn by the last paint.
    QString clockText() const;
    QString cycleText() const;
    QString paintedClock() const { return m_paintedClock; }
    QString paintedCycle() const { return m_paintedCycle; }

public slots:
    // Repaints when a text changed.
    void tick();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const CycleStatusModel *m_model;
    QTimer *m_timer;
    QString m_paintedClock;
    QString m_paintedCycle;
};
