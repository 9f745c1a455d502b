/*
 * A row of camera buttons in one QButtonGroup whose ids are camera indices, or -1 for all cameras;
 * clicks reach sigClicked as that id, and setCameras rebuilds the row before retranslate labels
 * it.
 */
#include "multiplebtngroup.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

MultipleBtnGroup::MultipleBtnGroup(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("_pBtnGroup"));
    m_group = new QButtonGroup(this);
    m_group->setObjectName(QStringLiteral("btnGroup"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(6);
    connect(m_group, &QButtonGroup::idClicked, this, &MultipleBtnGroup::sigClicked);
}

void MultipleBtnGroup::setCameras(int count, int own)
{
    // Old buttons leave the group and are deleted, so ids from an earlier camera count never
    // linger.
    for (QAbstractButton *b : m_group->buttons()) {
        m_group->removeButton(b);
        delete b;
    }
    m_own = own;
    auto add = [this](int id) {
        auto *b = new QPushButton(this);
        b->setObjectName(id == kAllCameras ? QStringLiteral("buttonAll") : QStringLiteral("button%1").arg(id));
        b->setFixedSize(id == kAllCameras ? kButtonWidth + 40 : kButtonWidth, kButtonHeight);
        b->setFocusPolicy(Qt::NoFocus);
        b->setEnabled(id != m_own);
        m_group->addButton(b, id);
        m_row->addWidget(b);
    };
    for (int c = 0; c < count; ++c)
        add(c);
    // With count 3 the ids are 0, 1, 2 and -1: four buttons.
    if (count > 1)
        add(kAllCameras);
    retranslate();
}

QAbstractButton *MultipleBtnGroup::button(int id) const
{
    return m_group->button(id);
}

int MultipleBtnGroup::buttonCount() const
{
    return m_group->buttons().size();
}

void MultipleBtnGroup::retranslate()
{
    for (QAbstractButton *b : m_group->buttons()) {
        const int id = m_group->id(b);
        // Camera ids start at 0, so id 0 reads as camera 1.
        b->setText(id == kAllCameras ? tr("所有相机") : tr("相机%1").arg(id + 1));
    }
}
