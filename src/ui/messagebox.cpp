/*
 * Builds the message overlay with a centred OK button that hides it. showMessage sets the
 * translated OK text and notice title each time, so a language change shows with the next message.
 */
#include "messagebox.h"

#include "look.h"
#include "uitexts.h"

#include <QPushButton>
#include <QVBoxLayout>

MessageBox::MessageBox(QWidget *host) : OverlayBox(host, QStringLiteral("pMessageBox"))
{
    m_ok = new QPushButton(Look::icon(QStringLiteral("ok")), QString(), this);
    m_ok->setObjectName(QStringLiteral("pBtnBoxOk"));
    m_ok->setIconSize(QSize(36, 36));
    m_layout->addWidget(m_ok, 0, Qt::AlignHCenter);
    connect(m_ok, &QPushButton::clicked, this, &MessageBox::hideMessage);
}

void MessageBox::showMessage(const QString &text)
{
    m_ok->setText(Text(UiTexts::Ok));
    popUp(Text(UiTexts::Notice), text);
}

void MessageBox::hideMessage()
{
    hide();
}
