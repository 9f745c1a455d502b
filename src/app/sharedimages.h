#pragma once

#include <QHash>
#include <QImage>
#include <QString>

// Pictures loaded once at start-up and shared by the screens. A missing file stays empty.
class SharedImages {
public:
    static SharedImages &instance();
    static const QStringList &files();
    // The screens' pictures are small: a file above this is not one of them.
    static constexpr qint64 kMaxImageBytes = qint64(16) << 20;

    void load(const QString &dir = QStringLiteral("."));
    QImage image(const QString &name) const { return m_images.value(name); }
    int loadedCount() const;

private:
    QHash<QString, QImage> m_images;
};
