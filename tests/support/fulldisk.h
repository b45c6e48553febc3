// SPDX-License-Identifier: GPL-3.0-or-later
// A full disk for a test, two ways, each in a child process:
//   - SmallFileSystem: a tmpfs of 64 KiB mounted over the directory in a
//     mount namespace of the child's own (as root, or as a user where user
//     namespaces are allowed) and filled up, so that writes fail with
//     ENOSPC as on a real disk; where no namespace can be had the run is
//     skipped;
//   - FileSizeLimit: RLIMIT_FSIZE of 0 with SIGXFSZ ignored, as the program
//     ignores it, so that every write fails with EFBIG.
// setup fills the directory while there is room; work then runs on the
// full disk. The files of the directory are compared before and after, in
// the child, since a tmpfs of its namespace is seen by nobody else.
#pragma once

#include "support/child.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace testsupport {

enum class FullDisk { SmallFileSystem, FileSizeLimit };

struct FullDiskRun {
    QString skipped;    // why the disk could not be had; empty when work ran
    QString failure;    // of the fixture itself
    QString result;     // what work returned
    QStringList before; // the directory's files (hidden ones too) after setup
    QStringList after;  // and after work
    QStringList changed; // files whose bytes work changed
};

namespace fulldisk {

inline const QString Filler = QStringLiteral(".Fuellung");

inline QMap<QString, QByteArray> snapshot(const QString &directory)
{
    QMap<QString, QByteArray> files;
    const QDir dir(directory);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (name == Filler)
            continue;
        QFile file(dir.filePath(name));
        files.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(nicht lesbar)"));
    }
    return files;
}

inline bool writeText(const char *path, const QByteArray &text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.constData(), static_cast<size_t>(text.size())) == text.size();
    ::close(fd);
    return written;
}

// A mount namespace of the child's own with a small tmpfs over directory.
inline QString mountSmallFileSystem(const QString &directory)
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid != 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return QStringLiteral("no user namespace");
        writeText("/proc/self/setgroups", "deny");
        if (!writeText("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1")
            || !writeText("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1"))
            return QStringLiteral("no user mapping");
    } else if (::unshare(CLONE_NEWNS) != 0) {
        return QStringLiteral("no mount namespace");
    }
    // Nothing mounted here may reach the machine's own mount table.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return QStringLiteral("mounts cannot be made private");
    if (::mount("tmpfs", QFile::encodeName(directory).constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
        return QStringLiteral("no tmpfs");
    return QString();
}

// Fills the file system of directory to its last byte.
inline bool fill(const QString &directory)
{
    const int fd = ::open(QFile::encodeName(QDir(directory).filePath(Filler)).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'x');
    for (int i = 0; i < 100000; ++i) {
        if (::write(fd, block.constData(), static_cast<size_t>(block.size())) != block.size())
            break;
    }
    // The last page may take a few bytes more.
    while (::write(fd, "x", 1) == 1) {
    }
    ::close(fd);
    return true;
}

} // namespace fulldisk

inline FullDiskRun runOnFullDisk(FullDisk how, const QString &directory,
                                 const std::function<void(const QString &)> &setup,
                                 const std::function<QString(const QString &)> &work)
{
    const ChildRun child = runInChild([&]() -> QByteArray {
        QByteArray out;
        QDataStream stream(&out, QIODevice::WriteOnly);
        QString skipped, failure, result;
        QMap<QString, QByteArray> before, after;
        if (how == FullDisk::SmallFileSystem)
            skipped = fulldisk::mountSmallFileSystem(directory);
        if (skipped.isEmpty()) {
            setup(directory);
            before = fulldisk::snapshot(directory);
            if (how == FullDisk::SmallFileSystem) {
                if (!fulldisk::fill(directory))
                    failure = QStringLiteral("the small file system could not be filled");
            } else {
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit none{0, RLIM_INFINITY};
                if (::setrlimit(RLIMIT_FSIZE, &none) != 0)
                    failure = QStringLiteral("no file size limit");
            }
            if (failure.isEmpty()) {
                try {
                    result = work(directory);
                } catch (const Exception &error) {
                    result = error.message();
                }
            }
            after = fulldisk::snapshot(directory);
        }
        QStringList changed;
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (after.contains(it.key()) && after.value(it.key()) != it.value())
                changed << it.key();
        }
        stream << skipped << failure << result << before.keys() << after.keys() << changed;
        return out;
    });
    FullDiskRun run;
    if (!child.ended || child.code != 0) {
        run.failure = QStringLiteral("the child ended with %1: %2")
                          .arg(child.ended ? QString::number(child.code) : QStringLiteral("no exit"),
                               QString::fromUtf8(child.output));
        return run;
    }
    QDataStream in(child.output);
    in >> run.skipped >> run.failure >> run.result >> run.before >> run.after >> run.changed;
    return run;
}

} // namespace testsupport
