#include "iowidget_item.h"

#include "look.h"

#include <QPainter>

IOWidget_Item::IOWidget_Item(QWidget *parent) : QPushButton(parent)
{
    setObjectName(QStringLiteral("IOWidget_Item"));
    // Full size on a wide screen; narrower (never below kMinWidth) when twenty lamps, the clock
    // and the buttons share a 1280-pixel row.
    setMinimumSize(kMinWidth, kSize);
    setMaximumSize(kSize, kSize);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    // A lamp, not a key: a touch on it does nothing and draws nothing.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

QSize IOWidget_Item::sizeHint() const
{
    return QSize(kSize, kSize);
}

QSize IOWidget_Item::minimumSizeHint() const
{
    return QSize(kMinWidth, kSize);
}

void IOWidget_Item::setWarning(bool warning)
{
    if (warning == m_warning)
        return;
    m_warning = warning;
    update();
}

QColor IOWidget_Item::lampColour() const
{
    if (!m_state)
        return QColor(0x37, 0x40, 0x48);  // dark: off
    return m_warning ? QColor(0xE5, 0x39, 0x35) : QColor(0x22, 0xC5, 0x5E);
}

bool IOWidget_Item::setLampState(bool on)
{
    if (on == m_state)
        return false;
    m_state = on;
    update();
    return true;
}

void IOWidget_Item::setLabel(const QString &label)
{
    if (label == m_label)
        return;
    m_label = label;
    setToolTip(label);
    update();
}

void IOWidget_Item::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A light ring keeps the lamp visible against the dark background whatever its state; a
    // dark lamp is off, a lit one is on.
    p.setPen(QPen(m_state ? QColor(0xEE, 0xEE, 0xEE) : QColor(0x90, 0xA4, 0xAE), 2));
    p.setBrush(lampColour());
    p.drawEllipse(QRectF((width() - kLampPx) / 2.0, 1, kLampPx, kLampPx));

    QFont f(QLatin1String(Look::FontFamily));
    f.setPixelSize(kLabelPx);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    const QRect box(0, kLampPx + 4, width(), height() - kLampPx - 4);
    // Long names shrink until they fit the lamp's width.
    while (f.pixelSize() > kMinLabelPx && p.fontMetrics().horizontalAdvance(m_label) > width()) {
        f.setPixelSize(f.pixelSize() - 1);
        p.setFont(f);
    }
    p.drawText(box, Qt::AlignHCenter | Qt::AlignVCenter, m_label);
}
