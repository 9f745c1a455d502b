/*
 * Paints the current date and time above the model's cycle time, and repaints only when either
 * text differs from what the last paint drew. A 100 ms timer and the model's changed signal both
 * call tick. paintEvent stores the texts it draws, so tick compares against what is on screen, and
 * a new second shows within 100 ms.
 */
#include "dottomdock_describe_part1.h"

#include "look.h"
#include "present/cyclestatusmodel.h"

#include <QDateTime>
#include <QPainter>
#include <QTimer>

DottomDock_Describe_part1::DottomDock_Describe_part1(const CycleStatusModel *model, QWidget *parent)
    : QWidget(parent), m_model(model), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("DottomDock_Describe_part1"));
    setFixedHeight(80);
    setMinimumWidth(220);
    connect(m_timer, &QTimer::timeout, this, &DottomDock_Describe_part1::tick);
    m_timer->start(100);
    if (m_model)
        connect(m_model, &CycleStatusModel::changed, this, &DottomDock_Describe_part1::tick);
}

QString DottomDock_Describe_part1::clockText() const
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString DottomDock_Describe_part1::cycleText() const
{
    return m_model ? m_model->cycleTimeText() : QString();
}

void DottomDock_Describe_part1::tick()
{
    if (clockText() != m_paintedClock || cycleText() != m_paintedCycle)
        update();
}

void DottomDock_Describe_part1::paintEvent(QPaintEvent *)
{
    m_paintedClock = clockText();
    m_paintedCycle = cycleText();
    QPainter p(this);
    p.setPen(Qt::white);
    // As large as the width allows, from 26 (clock) and 30 (cycle) pixels down.
    auto fit = [&](const QString &text, int pixels, bool bold) {
        QFont f(QLatin1String(Look::FontFamily));
        f.setBold(bold);
        f.setPixelSize(pixels);
        // Shrinks the font one pixel at a time while the text is wider than the widget less 10,
        // and stops at 14 pixels even if the text still overflows.
        while (f.pixelSize() > 14 && QFontMetrics(f).horizontalAdvance(text) > width() - 10)
            f.setPixelSize(f.pixelSize() - 1);
        p.setFont(f);
    };
    fit(m_paintedClock, 26, false);
    // The clock fills the top 38 pixels and the cycle time the other 42 of the fixed 80-pixel
    // height.
    p.drawText(QRect(8, 0, width() - 8, 38), Qt::AlignLeft | Qt::AlignVCenter, m_paintedClock);
    fit(m_paintedCycle, 30, true);
    p.setPen(QColor(0x00, 0xFF, 0xFF));
    p.drawText(QRect(8, 38, width() - 8, 42), Qt::AlignLeft | Qt::AlignVCenter, m_paintedCycle);
}
