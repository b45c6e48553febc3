// SPDX-License-Identifier: GPL-3.0-or-later
// The backend of checkbooks on a PostgreSQL server: the table and query
// backends of tables/backend.h over the program's shared libpq connection,
// the layout of a server table, creating tables (and copying a directory
// checkbook into a server), and the translation of the program's SQL
// dialect into the server's.
//
// A table on the server has its columns in small letters, an identity and a
// version column that the layout does not show (a table whose key is one
// integer column has that column as its identity instead), and a trigger
// that announces every change with NOTIFY talvero, payload the table's name.
#pragma once

#include "tables/backend.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The schema version that this program writes into talvero_schema and reads.
constexpr int ServerSchemaVersion = 1;

// The server's side of the factory functions of tables/backend.h, for a
// location for which IsServerLocation holds; each fails with the engine's
// German message.
std::unique_ptr<TTableBackend> OpenServerTableBackend(const QString &location, const QString &tableFile);
std::unique_ptr<TQueryBackend> OpenServerQueryBackend(const QString &location);
TTableLayout ReadServerTableLayout(const QString &location, const QString &tableFile);
bool ServerTableExists(const QString &location, const QString &tableFile);
void CreateServerTable(const QString &location, const QString &tableFile, const QList<TFieldDef> &fields,
                       const QList<TIndexDef> &indexes, const TTableRows *rows);

// The server's name of the table that a table file holds (SCHECK.DB: scheck).
QString ServerTableName(const QString &tableFile);

// One table for CreateServerTables.
struct TServerTableDef {
    QString tableFile;
    QList<TFieldDef> fields;
    QList<TIndexDef> indexes;
    const TTableRows *rows = nullptr;
};

// Creates the tables in one transaction, each replacing a table of its name,
// with their rows (COPY; the rows the server took are counted and compared
// with those given). When refuseIfExists names a table file whose table is
// there already, nothing is done and the message says that the database
// holds a checkbook. All or nothing. Returns the rows written per table.
std::vector<qint64> CreateServerTables(const QString &location, const std::vector<TServerTableDef> &tables,
                                       const QString &refuseIfExists = QString());

// The program's SQL dialect in the server's: parameters :name become $1,
// $2, ... (the same name the same number, names in order of appearance into
// parameters); identifiers in double quotes are folded to small letters as
// the server folds unquoted ones; text constants in single quotes stay as
// they are; an ORDER BY puts empty values first as SQLite does. Only one
// SELECT is allowed: anything else, or a SELECT that would write or lock
// (INTO, FOR UPDATE / SHARE), sets problem to the German message.
QByteArray TranslateServerQuery(const QByteArray &sql, QStringList &parameters, QString &problem);
