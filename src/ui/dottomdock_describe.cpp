/*
 * Wraps the clock-and-cycle-time widget in a margin-free column that centres it vertically, in a
 * panel at least 220 pixels wide.
 */
#include "dottomdock_describe.h"

#include "dottomdock_describe_part1.h"

#include <QVBoxLayout>

DottomDock_Describe::DottomDock_Describe(const CycleStatusModel *model, QWidget *parent)
    : QWidget(parent), m_part1(new DottomDock_Describe_part1(model, this))
{
    setObjectName(QStringLiteral("DottomDock_Describe"));
    setMinimumWidth(220);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(m_part1, 0, Qt::AlignVCenter);
}
