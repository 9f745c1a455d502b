/*
 * Keeps the hourly OK and NG counts of one statistics node and derives its figures from them:
 * recomputeSums rebuilds the day, night and total sums from the 24 hourly slots, addHours merges
 * another node's hours in, and hoursText and parseHours turn the hours into and out of the
 * space-separated text the table stores.
 */
#include "statnode.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

void StatNode::recomputeSums()
{
    dayNg = dayOk = nightNg = nightOk = ngTotal = okTotal = 0;
    for (int h = 0; h < 24; ++h) {
        // Hours 8 through 19 count as day, twelve slots; for example, hour 19 adds to dayOk and
        // hour 20 adds to nightOk.
        const bool day = h >= 8 && h <= 19;
        (day ? dayOk : nightOk) += okByHour[h];
        (day ? dayNg : nightNg) += ngByHour[h];
        okTotal += okByHour[h];
        ngTotal += ngByHour[h];
    }
}

void StatNode::clearHours()
{
    for (int h = 0; h < 24; ++h)
        okByHour[h] = ngByHour[h] = 0;
}

void StatNode::addHours(const StatNode &other)
{
    for (int h = 0; h < 24; ++h) {
        okByHour[h] += other.okByHour[h];
        ngByHour[h] += other.ngByHour[h];
    }
}

QString StatNode::hoursText(const int32_t (&hours)[24])
{
    QString text;
    for (int h = 0; h < 24; ++h)
        text += QStringLiteral("%1 ").arg(hours[h]);
    return text;
}

void StatNode::parseHours(const QString &text, int32_t (&hours)[24])
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // SkipEmptyParts drops the blank after the trailing space that hoursText leaves, so "1 2 "
    // reads as 1, 2 and then 22 zeros.
    const QStringList parts = text.split(blanks, Qt::SkipEmptyParts);
    for (int h = 0; h < 24; ++h)
        hours[h] = h < parts.size() ? parts[h].toInt() : 0;
}
