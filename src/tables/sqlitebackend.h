// SPDX-License-Identifier: GPL-3.0-or-later
// The SQLite backend: a table is one file of a directory holding one table,
// read through memory-mapped I/O, written one short transaction per post or
// delete; a query attaches the files its text names, read-only. Internal to
// the table engine; the datasets reach it through tables/backend.h.
#pragma once

#include "tables/backend.h"

#include <memory>

class SqliteConnection;

std::unique_ptr<TTableBackend> OpenSqliteTable(const QString &directory, const QString &fileName);
std::unique_ptr<TQueryBackend> OpenSqliteQuery(const QString &directory);
TTableLayout ReadSqliteLayout(const QString &directory, const QString &fileName);
void CreateSqliteTable(const QString &directory, const QString &fileName, const QList<TFieldDef> &fields,
                       const QList<TIndexDef> &indexes, const TTableRows *rows);

// The layout of the one table in an open file (the table named like the
// file, or the only one there).
TTableLayout LoadSqliteLayout(SqliteConnection &db);
