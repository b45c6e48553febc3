// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-file writes with POSIX calls, for the errno behind every failure.
#include "legacy/filewrite.h"

#include "base/errors.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const QString &path, int err)
{
    throw EInOutError(QStringLiteral("Die Datei '%1' kann nicht geschrieben werden: %2.").arg(path, FileErrorReason(err)));
}

// Writes all of bytes to fd; the errno of the failure, 0 on success.
int writeAll(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            // An interrupted write stored nothing, so p and left still describe the same bytes and
            // the call is simply repeated.
            if (errno == EINTR)
                continue;
            return errno;
        }
        // A write that takes no bytes sets no errno; reporting it as a full disk ends a loop that
        // would otherwise never advance.
        if (n == 0)
            return ENOSPC;
        p += n;
        left -= n;
    }
    // The kernel may accept data and fail to store it later; syncing here brings that error out
    // before the caller reports success or renames.
    if (::fsync(fd) != 0)
        return errno;
    return 0;
}

} // namespace

QString FileErrorReason(int err)
{
    switch (err) {
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
        return QStringLiteral("der Datenträger ist voll");
    case EACCES:
    case EPERM:
        return QStringLiteral("keine Schreibberechtigung");
    case EROFS:
        return QStringLiteral("der Datenträger ist schreibgeschützt");
    case ENOENT:
        return QStringLiteral("das Verzeichnis existiert nicht");
    case EEXIST:
        return QStringLiteral("die Datei ist schon da");
    case EISDIR:
        return QStringLiteral("an ihrer Stelle steht ein Verzeichnis");
    case EIO:
        return QStringLiteral("Ein- oder Ausgabefehler");
    default:
        return QString::fromLocal8Bit(std::strerror(err));
    }
}

void WriteNewFile(const QString &path, const QByteArray &bytes)
{
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL makes the test for an existing file and the creation one step, so the unlink further
    // down can only hit a file this call created.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        fail(path, errno);
    const int err = writeAll(fd, bytes);
    const int closed = ::close(fd) == 0 ? 0 : errno;
    if (err || closed) {
        ::unlink(name.constData());
        fail(path, err ? err : closed);
    }
}

void WriteFileAtomically(const QString &path, const QByteArray &bytes)
{
    const QString directory = QFileInfo(path).absolutePath();
    // mkstemp replaces the six X in this buffer with the name it chose, so temp is the real name
    // afterwards. /a/b.csv gives /a/.b.csv.XXXXXX: the same directory, because rename cannot cross
    // file systems.
    QByteArray temp = QFile::encodeName(directory + QStringLiteral("/.") + QFileInfo(path).fileName()
                                        + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        fail(path, errno);
    struct stat st {};
    mode_t mode;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        // The umask can only be read by setting it, so it is put back at once. With 022 a new file
        // gets 0666 & ~022 = 0644; without the fchmod below it would keep mkstemp's 0600.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    int err = ::fchmod(fd, mode) == 0 ? 0 : errno;
    if (!err)
        err = writeAll(fd, bytes);
    if (::close(fd) != 0 && !err)
        err = errno;
    // Reached with err still 0 only when rights, data, sync and close all succeeded, so an
    // incomplete file never takes the place of path.
    if (!err && std::rename(temp.constData(), QFile::encodeName(path).constData()) != 0)
        err = errno;
    if (err) {
        ::unlink(temp.constData());
        fail(path, err);
    }
    SyncDirectory(directory);
}

bool SyncDirectory(const QString &directory)
{
    const int fd = ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}
