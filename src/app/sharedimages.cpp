/*
 * Holds, as one process-wide instance, the pictures the screens share, keyed by the exact names in
 * files(). load() reads every listed name: names starting with ':' come from Qt resources, and the
 * others are read with a size bound from the working folder. A name that fails still gets an
 * entry, holding a null image, so image() then returns null. loadedCount() counts the pictures
 * that did load.
 */
#include "sharedimages.h"

#include "base/boundedfile.h"

#include <QDir>
#include <QStringList>

#include <glog/logging.h>

SharedImages &SharedImages::instance()
{
    // Function-local static, built on first use.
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
    // Cleared so a reload keeps nothing from an earlier folder.
    m_images.clear();
    for (const QString &name : files()) {
        // Qt resource paths are read as they are, without the folder.
        if (name.startsWith(QLatin1Char(':'))) {
            m_images.insert(name, QImage(name));
            continue;
        }
        // A picture of the working folder is read bounded: a pipe or a link in its place is
        // refused (logged), never waited on; the screens then go without it.
        QByteArray data;
        QString problem;
        // Only a failure that reports a reason is logged.
        if (!readBoundedFile(QDir(dir).filePath(name), kMaxImageBytes, &data, &problem) && !problem.isEmpty())
            LOG(ERROR) << "picture " << name.toStdString() << " refused: " << problem.toStdString();
        // Inserted even on failure; empty data gives a null image.
        m_images.insert(name, QImage::fromData(data));
    }
}

int SharedImages::loadedCount() const
{
    int n = 0;
    // Null images are not counted; for example, 19 listed names with 2 missing gives 17.
    for (const QImage &img : m_images)
        n += img.isNull() ? 0 : 1;
    return n;
}
