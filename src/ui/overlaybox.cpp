/*
 * Provides the base of the non-blocking boxes drawn inside a host widget: a title, a word-wrapped
 * text with a minimum width, and a vertical layout that subclasses extend with their own rows.
 * popUp() sets the texts, sizes and places the box, then shows and raises it. centre() works out
 * the size and either anchors the box's bottom right corner to the rectangle the host supplies or
 * centres it. The filter on the host runs centre() again after each resize while the box is
 * visible.
 */
#include "overlaybox.h"

#include <QVariant>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

OverlayBox::OverlayBox(QWidget *host, const QString &objectName) : QFrame(host)
{
    setObjectName(objectName);
    // The dynamic property lets style sheet rules select all overlay boxes at once.
    setProperty("overlay", true);
    setAttribute(Qt::WA_StyledBackground);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(24, 16, 24, 24);
    m_layout->setSpacing(16);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("_lab_boxtitle"));
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("_lab_boxtext"));
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setMinimumWidth(420);
    m_layout->addWidget(m_title);
    m_layout->addWidget(m_text, 1);
    if (host)
        host->installEventFilter(this);
    hide();
}

QString OverlayBox::title() const { return m_title->text(); }
QString OverlayBox::text() const { return m_text->text(); }

void OverlayBox::popUp(const QString &title, const QString &text)
{
    m_title->setText(title);
    // The language tables break long texts with "\r\n".
    m_text->setText(QString(text).remove(QLatin1Char('\r')));
    adjustSize();
    centre();
    show();
    raise();
}

void OverlayBox::centre()
{
    if (QWidget *host = parentWidget()) {
        adjustSize();
        // A word-wrapped text of several lines needs the height its lines take at the width
        // the box got, which the size hint does not promise: the last line would be cut.
        QSize wanted = size();
        if (layout() && layout()->hasHeightForWidth())
            wanted.setHeight(qMax(wanted.height(), layout()->totalHeightForWidth(wanted.width())));
        // Capped to the host, so a long text never makes the box larger than the widget it sits
        // in.
        const QSize s = wanted.boundedTo(host->size());
        resize(s);
        const QRect place = m_place ? m_place() : QRect();
        if (place.isValid()) {
            // Right edges line up: with place.right() 799 and a width of 300, the box starts at x
            // 500, and never left of the host's edge.
            const int x = qMax(0, place.right() + 1 - s.width());
            // Bottom edges line up, clamped so the whole box stays inside the host vertically.
            const int y = qBound(0, place.bottom() + 1 - s.height(), host->height() - s.height());
            move(x, y);
            return;
        }
        // Centred: a host of 1024 by 768 and a box of 400 by 200 give (312, 284).
        move((host->width() - s.width()) / 2, (host->height() - s.height()) / 2);
    }
}

bool OverlayBox::eventFilter(QObject *watched, QEvent *event)
{
    // Hidden boxes are left alone; popUp() places them when they are shown.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        centre();
    return QFrame::eventFilter(watched, event);
}
