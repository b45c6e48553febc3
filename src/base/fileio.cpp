// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-file reads and writes with POSIX calls, for the errno behind every
// failure and for control of what blocks.
#include "base/fileio.h"

#include "base/filenames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Enough to keep the number of writes small, little enough to never matter.
constexpr qsizetype WriteChunk = 64 * 1024;

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// Writes all of data to fd; the errno of the failure, 0 on success.
int writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return ENOSPC;
        data += n;
        size -= n;
    }
    return 0;
}

// The process's file creation mask, read without changing it (umask()
// itself sets it, for a moment, for every thread).
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        const QByteArray text = status.read(8192);
        const qsizetype at = text.indexOf("\nUmask:");
        if (at >= 0) {
            bool ok = false;
            const qsizetype end = text.indexOf('\n', at + 1);
            const uint mask = text.mid(at + 7, end - at - 7).trimmed().toUInt(&ok, 8);
            if (ok)
                return static_cast<mode_t>(mask & 0777);
        }
    }
    return 022;
}

// The path a write of path goes to: a link is followed to the file it names,
// so that it stays a link.
QString writeTarget(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

QString temporaryPrefix(const QString &target, const QString &infix)
{
    return u'.' + QFileInfo(target).fileName() + infix;
}

QString randomSuffix()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    for (int i = 0; i < 6; ++i)
        suffix += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(62)]);
    return suffix;
}

// A new temporary file beside target, locked, with mode (less the umask);
// its fd, or -1 with errno set. A file that another run's clean-up removed
// between its creation and the lock is made again.
int createTemporary(const QString &target, const QString &infix, mode_t mode, QString &path)
{
    const QString directory = QFileInfo(target).absolutePath();
    const QString prefix = temporaryPrefix(target, infix);
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = JoinPath(directory, prefix + randomSuffix());
        const int fd = ::open(encoded(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        struct stat st {};
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0)
            return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

[[noreturn]] void failWrite(const QString &path, int err)
{
    throw EFileWriteError(path, err);
}

// Buffers what it is given and writes it to a file descriptor in chunks.
// The first failure is kept; every later write fails at once.
class DescriptorDevice : public QIODevice {
public:
    explicit DescriptorDevice(int fd) : m_fd(fd) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

    bool isSequential() const override { return true; }

    // Writes what is buffered and syncs the file; the errno of the first
    // failure, 0 when everything reached the disk.
    int finish()
    {
        flushBuffer();
        if (!m_err && ::fsync(m_fd) != 0)
            m_err = errno;
        return m_err;
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }

    qint64 writeData(const char *data, qint64 size) override
    {
        if (m_err)
            return -1;
        m_buffer.append(data, static_cast<qsizetype>(size));
        if (m_buffer.size() >= WriteChunk)
            flushBuffer();
        return m_err ? -1 : size;
    }

private:
    void flushBuffer()
    {
        if (!m_err && !m_buffer.isEmpty())
            m_err = writeAll(m_fd, m_buffer.constData(), m_buffer.size());
        m_buffer.clear();
        if (m_err)
            setErrorString(FileErrorReason(m_err));
    }

    int m_fd;
    int m_err = 0;
    QByteArray m_buffer;
};

QString readReason(int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("sie existiert nicht");
    case EACCES:
    case EPERM:
        return QStringLiteral("keine Leseberechtigung");
    case EIO:
        return QStringLiteral("Ein- oder Ausgabefehler");
    default:
        return QString::fromLocal8Bit(std::strerror(err));
    }
}

[[noreturn]] void failRead(const QString &path, int err)
{
    throw EInOutError(QStringLiteral("Die Datei '%1' kann nicht gelesen werden: %2.").arg(path, readReason(err)));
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

EFileWriteError::EFileWriteError(const QString &path, const QString &reason)
    : EInOutError(QStringLiteral("Die Datei '%1' kann nicht geschrieben werden: %2.").arg(path, reason)),
      m_path(path), m_reason(reason)
{
}

EFileWriteError::EFileWriteError(const QString &path, int err) : EFileWriteError(path, FileErrorReason(err))
{
    m_errno = err;
}

QString NotARegularFileMessage(const QString &path)
{
    return QStringLiteral("'%1' ist keine gewöhnliche Datei.").arg(path);
}

FileKind KindOfFile(const QString &path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(encoded(path).constData(), &st) != 0)
        return FileKind::Missing;
    if (S_ISREG(st.st_mode))
        return FileKind::Regular;
    if (S_ISDIR(st.st_mode))
        return FileKind::Directory;
    return FileKind::Other;
}

QByteArray ReadRegularFile(const QString &path, qint64 maxBytes, OverLimit overLimit)
{
    const QByteArray name = encoded(path);
    struct stat st {};
    // Looked at before the open: opening some devices does something.
    if (::stat(name.constData(), &st) != 0)
        failRead(path, errno);
    if (!S_ISREG(st.st_mode))
        throw EInOutError(NotARegularFileMessage(path));
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        failRead(path, errno);
    // And on the open file, which may have been put in place meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw EInOutError(NotARegularFileMessage(path));
    }
    qint64 size = st.st_size;
    if (size > maxBytes) {
        if (overLimit == OverLimit::Refuse) {
            ::close(fd);
            throw EInOutError(QStringLiteral("Die Datei '%1' ist zu groß: %2 Bytes, erwartet höchstens %3.")
                                  .arg(path)
                                  .arg(size)
                                  .arg(maxBytes));
        }
        size = maxBytes;
    }
    QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            failRead(path, err);
        }
        if (n == 0)
            break; // shrunk meanwhile
        got += n;
    }
    ::close(fd);
    bytes.truncate(got);
    return bytes;
}

void WriteNewFile(const QString &path, const QByteArray &bytes)
{
    const QByteArray name = encoded(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        failWrite(path, errno);
    int err = writeAll(fd, bytes.constData(), bytes.size());
    if (!err && ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && !err)
        err = errno;
    if (err) {
        ::unlink(name.constData());
        failWrite(path, err);
    }
}

namespace {

// What differs between replacing a file and creating one.
struct AtomicWrite {
    bool replace = true; // false: a file that is there at the end stays
    mode_t newMode = 0;  // of a new file; 0: 0666 less the umask
};

void writeAtomically(const QString &path, const std::function<void(QIODevice &)> &produce, const AtomicWrite &how)
{
    const QString target = writeTarget(path);
    RemoveStaleTemporaries(target);
    struct stat old {};
    const bool replacing = ::stat(encoded(target).constData(), &old) == 0;
    if (replacing && S_ISDIR(old.st_mode))
        failWrite(path, EISDIR);
    // Renamed over a FIFO or a device it would take its place; followed
    // through a link to one, it would replace a file of the system.
    if (replacing && !S_ISREG(old.st_mode))
        throw EFileWriteError(path, QStringLiteral("an ihrer Stelle steht keine gewöhnliche Datei"));
    if (replacing && !how.replace)
        failWrite(path, EEXIST);
    QString temp;
    // A new file is made as any other (0666 less the umask); one that
    // replaces a file is private until it has that file's access rights.
    const bool ownMode = replacing || how.newMode != 0;
    const int fd = createTemporary(target, QStringLiteral("."), ownMode ? 0600 : 0666, temp);
    if (fd < 0)
        failWrite(path, errno);
    const QByteArray tempName = encoded(temp);
    int err = 0;
    if (ownMode && ::fchmod(fd, replacing ? (old.st_mode & 07777) : how.newMode) != 0)
        err = errno;
    if (!err) {
        DescriptorDevice device(fd);
        try {
            produce(device);
        } catch (...) {
            ::close(fd);
            ::unlink(tempName.constData());
            throw;
        }
        err = device.finish();
    }
    if (::close(fd) != 0 && !err)
        err = errno;
    if (!err) {
        const int renamed = how.replace
            ? ::rename(tempName.constData(), encoded(target).constData())
            : ::renameat2(AT_FDCWD, tempName.constData(), AT_FDCWD, encoded(target).constData(), RENAME_NOREPLACE);
        if (renamed != 0)
            err = errno;
    }
    if (err) {
        ::unlink(tempName.constData());
        failWrite(path, err);
    }
    SyncDirectory(QFileInfo(target).absolutePath());
}

} // namespace

void WriteFileAtomically(const QString &path, const QByteArray &bytes)
{
    writeAtomically(path, [&bytes](QIODevice &device) { device.write(bytes); }, {});
}

void WriteFileAtomically(const QString &path, const std::function<void(QIODevice &)> &produce)
{
    writeAtomically(path, produce, {});
}

void CreateFileAtomically(const QString &path, const QByteArray &bytes, int mode)
{
    writeAtomically(path, [&bytes](QIODevice &device) { device.write(bytes); },
                    {false, static_cast<mode_t>(mode & 07777)});
}

TTemporaryBeside::TTemporaryBeside(const QString &target, const QString &infix) : m_target(target)
{
    m_fd = createTemporary(target, infix, 0600, m_path);
    if (m_fd < 0)
        failWrite(target, errno);
}

TTemporaryBeside::~TTemporaryBeside()
{
    if (!m_replaced) {
        ::unlink(encoded(m_path + QStringLiteral("-journal")).constData());
        ::unlink(encoded(m_path).constData());
    }
    // The lock goes with the descriptor, after the removal: no other run
    // may take the file for a stale one while it is still here.
    if (m_fd >= 0)
        ::close(m_fd);
}

void TTemporaryBeside::ReplaceTarget()
{
    const QByteArray temp = encoded(m_path);
    const QByteArray target = encoded(m_target);
    struct stat st {};
    const mode_t mode = ::stat(target.constData(), &st) == 0 ? (st.st_mode & 07777) : (0666 & ~currentUmask());
    int err = 0;
    // The builder wrote through a descriptor of its own; syncing any
    // descriptor of the file syncs its data.
    if (::fsync(m_fd) != 0)
        err = errno;
    if (!err && ::fchmod(m_fd, mode) != 0)
        err = errno;
    if (!err && ::rename(temp.constData(), target.constData()) != 0)
        err = errno;
    if (err)
        failWrite(m_target, err);
    m_replaced = true;
    SyncDirectory(QFileInfo(m_target).absolutePath());
}

void RemoveStaleTemporaries(const QString &target, const QString &infix)
{
    const QFileInfo info(target);
    const QDir directory(info.absolutePath());
    const QRegularExpression pattern(u'^' + QRegularExpression::escape(temporaryPrefix(target, infix))
                                     + QStringLiteral("[A-Za-z0-9]{6}(-journal)?$"));
    const QStringList entries =
        directory.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries) {
        const QRegularExpressionMatch match = pattern.match(entry);
        if (!match.hasMatch())
            continue;
        const QByteArray path = encoded(directory.filePath(entry));
        if (match.hasCaptured(1)) {
            // A journal outlives its database only when the run was cut short.
            if (!QFileInfo::exists(directory.filePath(entry.chopped(8))))
                ::unlink(path.constData());
            continue;
        }
        const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        // Held by a run that is still writing it: left alone.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::unlink(encoded(directory.filePath(entry + QStringLiteral("-journal"))).constData());
            ::unlink(path.constData());
        }
        ::close(fd);
    }
}

bool SyncDirectory(const QString &directory)
{
    const int fd = ::open(encoded(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}
