// SPDX-License-Identifier: GPL-3.0-or-later
// Whole files read and written so that nothing is lost and nothing hangs.
// A file is read only when it is a regular file (a FIFO, a device or a
// socket under a table's or a setting's name would block the program or feed
// it for ever), found so without blocking, and never beyond its size or a
// bound. A file is replaced atomically: the new content goes into a
// temporary file beside it, which is synced and renamed into place, so the
// file is either the old one or the new one. Every write is checked, its
// flush and sync included (a buffered writer may call a failed flush a
// success); a failure is reported in German with the file and the reason,
// and the old file is then unchanged. Every atomic write of the program goes
// through here.
#pragma once

#include "base/errors.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

// The German reason for a failed file operation's errno.
QString FileErrorReason(int err);

// A write that failed: the message names the file and the reason; both are
// kept apart for a caller that words its own message.
class EFileWriteError : public EInOutError {
public:
    // For errno err (FileErrorReason), or for a reason of its own.
    EFileWriteError(const QString &path, int err);
    EFileWriteError(const QString &path, const QString &reason);
    const QString &path() const noexcept { return m_path; }
    const QString &reason() const noexcept { return m_reason; }
    // The errno behind it; 0 for a reason of its own.
    int errorNumber() const noexcept { return m_errno; }

private:
    QString m_path;
    QString m_reason;
    int m_errno = 0;
};

// --- Reading ---------------------------------------------------------------

// "'<path>' ist keine gewöhnliche Datei."
QString NotARegularFileMessage(const QString &path);

// What a path names, links followed, found without opening it.
enum class FileKind { Missing, Regular, Directory, Other };
FileKind KindOfFile(const QString &path);

// A file larger than the bound of ReadRegularFile is refused, or read as far
// as the bound.
enum class OverLimit { Refuse, Truncate };

// Reads the regular file at path: opened without blocking and without
// becoming the controlling terminal, its kind checked before the open and on
// the open file, and read up to its size at the open (a file that grows is
// not followed) and at most maxBytes. EInOutError: NotARegularFileMessage,
// "Die Datei '%1' kann nicht gelesen werden: <Grund>.", or, for Refuse, "Die
// Datei '%1' ist zu groß: <Größe> Bytes, erwartet höchstens <maxBytes>."
QByteArray ReadRegularFile(const QString &path, qint64 maxBytes, OverLimit overLimit = OverLimit::Refuse);

// --- Writing ---------------------------------------------------------------

// Creates path (it must not exist yet), writes bytes, syncs and closes it.
// On failure the part written is removed and EFileWriteError names the file.
void WriteNewFile(const QString &path, const QByteArray &bytes);

// Replaces (or creates) path with bytes, atomically (see the file comment).
// A new file gets the access rights of the file it replaces, or 0666 less
// the umask. Temporaries that interrupted writes of path left behind are
// removed first. On failure (EFileWriteError) nothing has changed at path.
void WriteFileAtomically(const QString &path, const QByteArray &bytes);

// The same for content that produce writes into the device it is given
// (buffered, so that a large file is never whole in memory). A failed write
// fails the device's later writes as well; it is reported once produce has
// returned. An error that produce raises removes the temporary file and
// travels on unchanged.
void WriteFileAtomically(const QString &path, const std::function<void(QIODevice &)> &produce);

// Creates path with bytes as WriteFileAtomically writes a new file, with the
// access rights mode; a file that is there already, or comes meanwhile,
// stays as it is and the write fails ("die Datei ist schon da").
void CreateFileAtomically(const QString &path, const QByteArray &bytes, int mode);

// A temporary file beside a target, for content that another writer builds
// under its own name (SQLite a table): made empty, private and locked, named
// "." + the target's file name + infix + six random characters. Removed with
// its "-journal" when dropped, unless it has replaced the target. The lock
// tells RemoveStaleTemporaries of another run that it is in use.
class TTemporaryBeside {
public:
    // EFileWriteError (naming the target) when the file cannot be made.
    explicit TTemporaryBeside(const QString &target, const QString &infix = QStringLiteral("."));
    ~TTemporaryBeside();
    TTemporaryBeside(const TTemporaryBeside &) = delete;
    TTemporaryBeside &operator=(const TTemporaryBeside &) = delete;

    const QString &path() const { return m_path; }
    const QString &target() const { return m_target; }

    // Syncs the file, gives it the access rights of the target (those of a
    // new file when there is none) and renames it over the target, then
    // syncs the directory. EFileWriteError naming the target on failure;
    // the target is then unchanged.
    void ReplaceTarget();

private:
    QString m_target;
    QString m_path;
    int m_fd = -1;
    bool m_replaced = false;
};

// Removes what interrupted runs left beside target: the files named as
// TTemporaryBeside names them for infix, and their "-journal", unless a
// running program holds them. Failures are not reported.
void RemoveStaleTemporaries(const QString &target, const QString &infix = QStringLiteral("."));

// Syncs a directory's entries (after a rename). False when it failed.
bool SyncDirectory(const QString &directory);
