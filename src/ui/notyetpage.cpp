/*
 * Builds a page that covers its host, with a title, a wrapped text and one large back button, and
 * keeps it hidden until open() fills the texts and stores what back must do. open() sizes the page
 * to the host's rectangle and raises it over its siblings. The event filter on the host keeps that
 * cover through later resizes. Tapping back hides the page and then runs the stored callback, so
 * each open() leads to at most one call of its callback.
 */
#include "notyetpage.h"

#include "look.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char *const kPageStyle = R"(
QFrame#pNotYetPage { background-color: #262E34; }
QLabel#_lab_pagetitle { font-size: 44px; font-weight: bold; color: #FFC107; }
QLabel#_lab_pagetext { font-size: 34px; color: #ffffff; }
QPushButton#pCButtonReturn {
    min-width: 320px; min-height: 100px; font-size: 34px; font-weight: bold;
    background-color: #2687F2; border: none; border-radius: 8px;
}
QPushButton#pCButtonReturn:pressed { background-color: #FFC107; color: #2687F2; }
)";

} // namespace

NotYetPage::NotYetPage(QWidget *host) : QFrame(host)
{
    setObjectName(QStringLiteral("pNotYetPage"));
    // Lets the style sheet's background colour paint the whole frame; the rule selects it by the
    // object name set just above.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString::fromLatin1(kPageStyle));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(60, 60, 60, 60);
    col->setSpacing(40);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("_lab_pagetitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("_lab_pagetext"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    m_back = new QPushButton(Look::icon(QStringLiteral("Arrow2LeftBold")), tr("返回"), this);
    m_back->setObjectName(QStringLiteral("pCButtonReturn"));
    m_back->setIconSize(QSize(48, 48));
    m_back->setFocusPolicy(Qt::NoFocus);
    // Equal stretches above and below keep the title, the text and the button together in the
    // vertical middle of the page.
    col->addStretch(1);
    col->addWidget(m_title);
    col->addWidget(m_text);
    col->addWidget(m_back, 0, Qt::AlignCenter);
    col->addStretch(1);
    connect(m_back, &QPushButton::clicked, this, &NotYetPage::SlotReturn);
    // Watching the host's resize events is how the page keeps covering it; without a host there is
    // nothing to follow.
    if (host)
        host->installEventFilter(this);
    hide();
}

QString NotYetPage::title() const { return m_title->text(); }
QString NotYetPage::text() const { return m_text->text(); }

void NotYetPage::open(const QString &title, const QString &text, std::function<void()> onBack)
{
    m_title->setText(title);
    m_text->setText(text);
    m_onBack = std::move(onBack);
    // The host's rect starts at (0, 0), which is right for a child placed in its parent's
    // coordinates.
    if (QWidget *host = parentWidget())
        setGeometry(host->rect());
    show();
    raise();
}

void NotYetPage::SlotReturn()
{
    hide();
    // Taken first: the call may open this page again.
    std::function<void()> back = std::move(m_onBack);
    // A moved-from std::function is valid but unspecified, so it is cleared explicitly before the
    // call; a callback that calls open() then keeps the new callback.
    m_onBack = nullptr;
    if (back)
        back();
}

bool NotYetPage::eventFilter(QObject *watched, QEvent *event)
{
    // The page follows the host even while hidden, and the event is passed on, never swallowed.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QFrame::eventFilter(watched, event);
}
