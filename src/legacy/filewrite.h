// SPDX-License-Identifier: GPL-3.0-or-later
// Writing whole files so that a failure is reported in German with the file
// and the reason, and a file that is replaced is either the old one or the
// new one, never a part.
#pragma once

#include <QByteArray>
#include <QString>

// The German reason for a failed file operation's errno.
QString FileErrorReason(int err);

// Creates path (it must not exist yet), writes bytes, syncs and closes it.
// On failure the part written is removed and EInOutError names the file.
void WriteNewFile(const QString &path, const QByteArray &bytes);

// Replaces (or creates) path through a temporary file in the same directory,
// synced and renamed into place; the directory is synced afterwards. A new
// file gets the access rights of the file it replaces, or 0666 less the
// umask. On failure nothing has changed at path.
void WriteFileAtomically(const QString &path, const QByteArray &bytes);

// Syncs a directory's entries (after a rename). False when it failed.
bool SyncDirectory(const QString &directory);
