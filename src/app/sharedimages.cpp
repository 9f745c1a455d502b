#include "sharedimages.h"

#include <QDir>
#include <QStringList>

SharedImages &SharedImages::instance()
{
    static SharedImages images;
    return images;
}

const QStringList &SharedImages::files()
{
    static const QStringList list = {
        QStringLiteral("./images/logo.bmp"),       QStringLiteral("./images/background.png"),
        QStringLiteral("./images/title.png"),      QStringLiteral("./images/line.png"),
        QStringLiteral("./images/edit.png"),       QStringLiteral(":/slideru.png"),
        QStringLiteral(":/sliderd.png"),           QStringLiteral(":/slidert.png"),
        QStringLiteral("./images/buttonu.png"),    QStringLiteral("./images/buttond.png"),
        QStringLiteral("./images/OUT1.png"),       QStringLiteral("./images/OUT0.png"),
        QStringLiteral("./images/Origin.png"),     QStringLiteral("./images/MoveUp.png"),
        QStringLiteral("./images/MoveDown.png"),   QStringLiteral("./images/MoveLeft.png"),
        QStringLiteral("./images/MoveRight.png"),  QStringLiteral("./images/EnlargeScale.png"),
        QStringLiteral("./images/ReductionScale.png")};
    return list;
}

void SharedImages::load(const QString &dir)
{
    m_images.clear();
    for (const QString &name : files()) {
        const QString path = name.startsWith(QLatin1Char(':')) ? name : QDir(dir).filePath(name);
        m_images.insert(name, QImage(path));
    }
}

int SharedImages::loadedCount() const
{
    int n = 0;
    for (const QImage &img : m_images)
        n += img.isNull() ? 0 : 1;
    return n;
}
