#include "productioncounters.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>

namespace {
int32_t inRange(const QString &token)
{
    bool ok = false;
    const qlonglong v = token.toLongLong(&ok);
    return ok && v >= 0 && v <= 100000000 ? int32_t(v) : 0;
}
} // namespace

void ProductionCounters::clear()
{
    *this = ProductionCounters();
}

void ProductionCounters::CountRead(const QString &path)
{
    clear();
    // Only a regular file of a sensible size is read: a pipe or a device would block the start.
    const QFileInfo info(path);
    QFile f(path);
    if (!info.isFile() || info.size() > kMaxFileBytes || !f.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    const QStringList t = QString::fromLatin1(f.read(kMaxFileBytes))
                              .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    auto at = [&t](int i) { return i < t.size() ? inRange(t[i]) : 0; };
    for (int c = 0; c < 8; ++c) {
        cameraTotal[c] = at(2 * c);
        cameraNg[c] = at(2 * c + 1);
    }
    total = at(16);
    ng = at(17);
}

QString ProductionCounters::text() const
{
    QString s;
    for (int c = 0; c < 8; ++c)
        s += QStringLiteral("%1 %2 ").arg(cameraTotal[c]).arg(cameraNg[c]);
    s += QStringLiteral("%1 %2 ").arg(total).arg(ng);
    return s;
}

bool ProductionCounters::CountWrite(const QString &path) const
{
    // Written to a temporary file and renamed, so a power cut never leaves a half file.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    f.write(text().toLatin1());
    return f.commit();
}
