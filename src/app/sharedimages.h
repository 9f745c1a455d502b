#pragma once

#include <QHash>
#include <QImage>
#include <QString>

// Pictures loaded once at start-up and shared by the screens. A missing file stays empty.
class SharedImages {
public:
    static SharedImages &instance();
    static const QStringList &files();

    void load(const QString &dir = QStringLiteral("."));
    QImage image(const QString &name) const { return m_images.value(name); }
    int loadedCount() const;

private:
    QHash<QString, QImage> m_images;
};
