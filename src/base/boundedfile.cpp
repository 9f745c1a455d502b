#include "boundedfile.h"

#include <QFile>

#include <cerrno>
#include <limits>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString kindOf(mode_t mode)
{
    if (S_ISLNK(mode))
        return QStringLiteral("a symbolic link");
    if (S_ISDIR(mode))
        return QStringLiteral("a directory");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

bool readBoundedFile(const QString &path, qint64 cap, QByteArray *out, QString *problem)
{
    out->clear();
    problem->clear();
    // A QByteArray holds at most INT_MAX bytes; the one byte more is read beyond the cap.
    cap = qBound<qint64>(0, cap, std::numeric_limits<int>::max() - 1);
    const QByteArray name = QFile::encodeName(path);

    // Looked at before it is opened: a special file is never opened at all.
    struct stat before = {};
    if (::lstat(name.constData(), &before) != 0) {
        if (errno != ENOENT)
            *problem = errorText(errno);
        return false;
    }
    if (!S_ISREG(before.st_mode)) {
        *problem = kindOf(before.st_mode);
        return false;
    }
    if (before.st_size > cap) {
        *problem = QStringLiteral("larger than %1 bytes").arg(cap);
        return false;
    }

    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *problem = errno == ELOOP ? QStringLiteral("a symbolic link") : errorText(errno);
        return false;
    }
    // What was opened is what was looked at (it may have been replaced in between).
    struct stat opened = {};
    if (::fstat(fd, &opened) != 0) {
        *problem = errorText(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(opened.st_mode) || opened.st_ino != before.st_ino || opened.st_dev != before.st_dev) {
        *problem = S_ISREG(opened.st_mode) ? QStringLiteral("replaced while it was opened") : kindOf(opened.st_mode);
        ::close(fd);
        return false;
    }

    // One byte more than allowed tells a file that grew past the cap since it was looked at.
    QByteArray bytes(int(cap) + 1, Qt::Uninitialized);
    qint64 total = 0;
    while (total < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + total, size_t(bytes.size() - total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *problem = errorText(errno);
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        total += n;
    }
    ::close(fd);
    if (total > cap) {
        *problem = QStringLiteral("larger than %1 bytes").arg(cap);
        return false;
    }
    bytes.truncate(int(total));
    *out = bytes;
    return true;
}
