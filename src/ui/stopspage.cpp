/*
 * Shows a full-window overlay of stop rows over its host widget, with a title and a back button
 * that hides it. The page starts hidden. open() fills it, sizes it to the host and raises it, and
 * update() refills it while it is open. An event filter on the host keeps it covering the host
 * whenever the host is resized.
 */
#include "stopspage.h"

#include "look.h"
#include "present/presenttexts.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char *const kPageStyle = R"(
QFrame#pStopsPage { background-color: #262E34; }
QLabel#_lab_stopstitle { font-size: 40px; font-weight: bold; color: #FFC107; }
QLabel#_lab_stopsrows { font-size: 26px; color: #ffffff; }
QPushButton#pCButtonReturn {
    min-width: 320px; min-height: 100px; font-size: 34px; font-weight: bold;
    background-color: #2687F2; border: none; border-radius: 8px;
}
QPushButton#pCButtonReturn:pressed { background-color: #FFC107; color: #2687F2; }
)";

} // namespace

StopsPage::StopsPage(QWidget *host) : QFrame(host)
{
    setObjectName(QStringLiteral("pStopsPage"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString::fromLatin1(kPageStyle));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(40, 30, 40, 30);
    col->setSpacing(24);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("_lab_stopstitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_rows = new QLabel(this);
    m_rows->setObjectName(QStringLiteral("_lab_stopsrows"));
    m_rows->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_rows->setWordWrap(true);
    m_back = new QPushButton(Look::icon(QStringLiteral("Arrow2LeftBold")), QString(), this);
    m_back->setObjectName(QStringLiteral("pCButtonReturn"));
    m_back->setIconSize(QSize(48, 48));
    m_back->setFocusPolicy(Qt::NoFocus);
    col->addWidget(m_title);
    col->addWidget(m_rows, 1);
    col->addWidget(m_back, 0, Qt::AlignCenter);
    connect(m_back, &QPushButton::clicked, this, &QWidget::hide);
    // Without a host nothing is followed: no filter is installed, and open() keeps the current
    // geometry.
    if (host)
        host->installEventFilter(this);
    hide();
}

void StopsPage::open(const QStringList &rows)
{
    update(rows);
    // Sized to the host before showing, so a host that was resized while the page was hidden is
    // still fully covered.
    if (QWidget *host = parentWidget())
        setGeometry(host->rect());
    show();
    raise();
}

void StopsPage::update(const QStringList &rows)
{
    m_title->setText(Text(PresentTexts::StopsTitle));
    m_back->setText(Text(PresentTexts::StopsBack));
    // The texts are reloaded on each call so the current language shows. At most the first
    // kShownRows rows appear, so a list of 15 rows shows rows 1 to 12; an empty list shows the
    // StopsNone text instead.
    m_rows->setText(rows.isEmpty() ? Text(PresentTexts::StopsNone) : rows.mid(0, kShownRows).join(QLatin1Char('\n')));
}

QString StopsPage::rowsText() const { return m_rows->text(); }

bool StopsPage::eventFilter(QObject *watched, QEvent *event)
{
    // Returns the base class result, so host events are only watched and never consumed.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QFrame::eventFilter(watched, event);
}
