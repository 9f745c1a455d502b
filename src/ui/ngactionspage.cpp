#include "ngactionspage.h"

#include "app/cyclecommands.h"
#include "look.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

NgActionsPage::NgActionsPage(CycleCommands *commands, QWidget *parent) : QWidget(parent), m_commands(commands)
{
    setObjectName(QStringLiteral("_NgActions"));
    setAttribute(Qt::WA_StyledBackground);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(6, 10, 6, 10);
    col->setSpacing(12);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("_lab_ngtitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    col->addWidget(m_title);
    auto button = [this, col](const char *name, const char *icon) {
        auto *b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        b->setIcon(Look::icon(QLatin1String(icon)));
        b->setIconSize(QSize(40, 40));
        b->setMinimumHeight(120);
        b->setFocusPolicy(Qt::NoFocus);
        col->addWidget(b);
        return b;
    };
    m_redetect = button("pBtnReCheck", "retrain");
    m_dontDetect = button("pBtnNoCheck", "ng");
    m_addTemplate = button("pBtnAddTemp", "ok");
    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("_lab_nghint"));
    m_hint->setWordWrap(true);
    m_hint->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    col->addWidget(m_hint, 1);
    connect(m_redetect, &QPushButton::clicked, this, [this] {
        if (m_commands)
            m_commands->redetect();
    });
    connect(m_dontDetect, &QPushButton::clicked, this, [this] {
        if (m_commands)
            m_commands->dontDetect();
    });
    connect(m_addTemplate, &QPushButton::clicked, this, [this] {
        if (m_commands)
            m_commands->addAsTemplate();
    });
    retranslate();
}

void NgActionsPage::retranslate()
{
    m_title->setText(tr("NG报警"));
    m_redetect->setText(tr("重新检测"));
    m_dontDetect->setText(tr("不检测"));
    m_addTemplate->setText(tr("添加模板"));
    m_hint->setText(tr("开关安全门重新检测；\n先点相机图像选择报警相机，\n再点“不检测”或“添加模板”。"));
}
