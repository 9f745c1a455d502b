/*
 * A numeric field that keeps a whole stored number and shows it divided by a display scale. The −
 * and + buttons and the typed text all go through setValue, which clamps to the range and emits
 * valueChanged only on a real change. showValue rewrites the text from m_value after every change,
 * so the field never keeps text that differs from the stored value.
 */
#include "editbox.h"

#include "look.h"

#include <QVariant>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include <cmath>

EditBox::EditBox(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("EditBox"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    Look::stepButtons(this, m_minus, m_plus);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("_edit_value"));
    m_field->setProperty("keypad", QStringLiteral("numeric"));
    m_field->setAlignment(Qt::AlignCenter);
    m_field->setMinimumHeight(64);
    m_field->setMinimumWidth(120);
    m_field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*\\.?[0-9]*")), m_field));
    m_unit = new QLabel(this);
    m_unit->setObjectName(QStringLiteral("_lab_unit"));
    row->addWidget(m_minus);
    row->addWidget(m_field, 1);
    row->addWidget(m_plus);
    row->addWidget(m_unit);
    // No clamping here: setValue bounds the sum, so + at the maximum leaves the value unchanged
    // and emits nothing.
    connect(m_minus, &QPushButton::clicked, this, [this]() { setValue(m_value - m_step); });
    connect(m_plus, &QPushButton::clicked, this, [this]() { setValue(m_value + m_step); });
    connect(m_field, &QLineEdit::editingFinished, this, &EditBox::takeTyped);
    showValue();
}

void EditBox::setRange(int minimum, int maximum)
{
    m_min = minimum;
    // Raising a smaller maximum to the minimum keeps qBound's precondition (min ≤ max) true.
    m_max = qMax(minimum, maximum);
    // Re-clamps the current value into the new range, emitting valueChanged if that moved it.
    setValue(m_value);
    showValue();
}

void EditBox::setScale(int scale)
{
    m_scale = qMax(1, scale);
    showValue();
}

void EditBox::setStep(int step)
{
    m_step = qMax(1, step);
}

void EditBox::setUnit(const QString &unit)
{
    m_unit->setText(unit);
    m_unit->setVisible(!unit.isEmpty());
}

void EditBox::setValue(int stored)
{
    const int v = qBound(m_min, stored, m_max);
    const bool changed = v != m_value;
    m_value = v;
    showValue();
    if (changed)
        emit valueChanged(v);
}

QString EditBox::text() const
{
    return m_field->text();
}

// Counts the powers of ten in the scale: 100 gives 2 and 10 gives 1; 25 gives 1, and 1 or less
// gives 0.
int EditBox::decimals() const
{
    int d = 0;
    for (int s = m_scale; s >= 10; s /= 10)
        ++d;
    return d;
}

void EditBox::showValue()
{
    // The C locale always writes a dot, matching the validator and the parsing in takeTyped
    // whatever the system locale is.
    m_field->setText(QLocale::c().toString(m_value / double(m_scale), 'f', decimals()));
}

void EditBox::takeTyped()
{
    bool ok = false;
    const double shown = QLocale::c().toDouble(m_field->text(), &ok);
    if (!ok || !std::isfinite(shown)) {
        showValue();
        return;
    }
    // Scale 10 and typed "1.25" give 12.5, which rounds away from zero to 13.
    const double stored = std::round(shown * m_scale);
    // Clamped as a double first: a huge typed number must not overflow the int.
    setValue(int(qBound(double(m_min), stored, double(m_max))));
}
