// SPDX-License-Identifier: GPL-3.0-or-later
// Copying the checkbook of a directory into a database on a PostgreSQL
// server: both tables with their layout, their check types and their
// checks, in one transaction, the rows the server took counted against
// those read. A database that holds a checkbook already is left alone.
#pragma once

#include <QString>

struct ServerCopyResult {
    qint64 checks = 0;
    qint64 types = 0;
};

// Raises the German message (no checkbook in directory, one in the old
// Paradox format, a connection text that cannot be used, a server that
// fails, a database with a checkbook) and then nothing was written.
ServerCopyResult CopyCheckbookToServer(const QString &directory, const QString &connection);
