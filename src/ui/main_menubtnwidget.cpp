/*
 * Builds the main menu page: a logo button above seven tool buttons, styled by a local style sheet
 * keyed on object names and the menuButton property. The logo is read from disk on every show and
 * scaled to the room its button has. Each resize recomputes the icon sizes so that the button
 * texts stay whole. No click is connected here; the buttons are handed out for the owner to wire.
 */
#include "main_menubtnwidget.h"

#include "look.h"

#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariant>

namespace {

const char *const kMenuStyle = R"(
QWidget#_Main_MenuBtn { background-color: #1B2126; }
QPushButton#pBtnLogo {
    background-color: #262E34; border: none; border-radius: 0px; min-height: 0px; min-width: 0px; padding: 0px;
}
QToolButton[menuButton="true"] {
    min-height: 74px; border: none; border-radius: 0px; padding: 2px 2px;
    background-color: #4F5963; color: #ffffff; font-size: 20px; font-weight: bold;
}
QToolButton[menuButton="true"]:pressed { background-color: #2687F2; }
QToolButton#pBtnHelp { min-height: 64px; background-color: #3D4449; }
QToolButton#pBtnHelp:pressed { background-color: #2687F2; }
)";

} // namespace

Main_MenuBtnWidget::Main_MenuBtnWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("_Main_MenuBtn"));
    // Lets the style sheet's background colour paint this plain QWidget.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString::fromLatin1(kMenuStyle));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 1);
    col->setSpacing(1);

    m_logo = new QPushButton(this);
    m_logo->setObjectName(QStringLiteral("pBtnLogo"));
    m_logo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_logo->setFocusPolicy(Qt::NoFocus);
    // The logo takes what the buttons leave, the buttons grow with the screen: bigger targets
    // for gloved fingers on a tall screen.
    col->addWidget(m_logo, 1);

    m_system = addButton("pBtnSetSystem", tr("系统参数"), "SetSystem");
    m_area = addButton("pBtnSetROI", tr("区域设置"), "SetROI");
    m_statistics = addButton("pBtnStatistics", tr("生产统计"), "Statistics");
    m_temperature = addButton("pBtnTemperatureChart", tr("温度波形图"), "TemperatureChart");
    m_cavity = addButton("pBtnCavityManual", tr("模腔手动抓拍"), "CavityManual");
    m_product = addButton("pBtnProductManual", tr("成品手动抓拍"), "ProductManual");
    m_help = addButton("pBtnHelp", tr("帮助"), "help");
    m_help->setIconSize(QSize(32, 32));
}

QToolButton *Main_MenuBtnWidget::addButton(const char *objectName, const QString &text, const char *icon)
{
    auto *b = new QToolButton(this);
    b->setObjectName(QLatin1String(objectName));
    b->setProperty("menuButton", true);
    b->setText(text);
    b->setIcon(Look::icon(QLatin1String(icon)));
    b->setIconSize(QSize(40, 40));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    b->setFocusPolicy(Qt::NoFocus);
    // Stretch 4 against the logo's 1: with seven buttons the logo gets about 1 part in 29 of the
    // spare height.
    static_cast<QVBoxLayout *>(layout())->addWidget(b, 4);
    return b;
}

void Main_MenuBtnWidget::reloadLogo()
{
    const QPixmap logo(QStringLiteral("./logo/logo.png"));
    if (logo.isNull()) {
        m_logo->setIcon(QIcon());
        return;
    }
    // The room is the button's size, its width bounded by this widget's, less 8 px on each axis;
    // expandedTo then keeps at least 16 × 16, so a tiny button still gets a valid scale target.
    const QSize room = m_logo->size().boundedTo(QSize(width(), m_logo->height())) - QSize(8, 8);
    const QPixmap scaled = logo.scaled(room.expandedTo(QSize(16, 16)), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_logo->setIcon(QIcon(scaled));
    m_logo->setIconSize(scaled.size());
}

void Main_MenuBtnWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Read again on each show, so a logo file replaced while the menu was hidden appears the next
    // time it shows.
    reloadLogo();
}

void Main_MenuBtnWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Each button's text keeps its lines whole; the icon takes what is left of the button's
    // height (40 px at most, none below 16 px).
    for (QToolButton *b : {m_system, m_area, m_statistics, m_temperature, m_cavity, m_product, m_help}) {
        const int lines = b->text().count(QLatin1Char('\n')) + 1;
        const int text = lines * b->fontMetrics().lineSpacing() + kTextPadding;
        // Example: a 74 px button with one line at 24 px line spacing needs 34 px for text,
        // leaving 40 px for the icon; at 45 px high only 11 px is left, below kMinIcon, so the
        // icon is dropped.
        int icon = qMin(b == m_help ? kHelpIcon : kMaxIcon, b->height() - text);
        if (icon < kMinIcon)
            icon = 0;
        b->setIconSize(QSize(icon, icon));
    }
}
