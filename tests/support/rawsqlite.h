// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing a table file straight through SQLite's C API, as
// another program would, to set up what a test needs and to see what the
// engine left on disk.
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTest>

#include <sqlite3.h>

namespace testsupport {

// Runs sql on file (created when missing); SQLite's message when it refuses,
// an empty text when all went through.
inline QString rawExecError(const QString &file, const QString &sql)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(file).constData(), &db) != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return message;
    }
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    QString message = QString::fromUtf8(error ? error : "");
    if (rc != SQLITE_OK && message.isEmpty())
        message = QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_free(error);
    sqlite3_close(db);
    return message;
}

// The same, failing the running test when SQLite refuses.
inline void rawExec(const QString &file, const QString &sql)
{
    const QString message = rawExecError(file, sql);
    QVERIFY2(message.isEmpty(), qPrintable(message));
}

enum class RawAccess {
    ReadOnly,
    // Opened for writing, so that a hot journal left by a killed writer is
    // rolled back before the rows are read.
    ReadWrite,
};

// The rows of an SQL statement on file, each its columns joined by "|", NULL
// as "NULL". A file that cannot be opened gives the one row "<cannot open>";
// a statement SQLite refuses, or a read that fails part way, ends the rows
// with SQLite's message, so that no comparison passes by accident.
inline QStringList rawRows(const QString &file, const QString &sql, RawAccess access = RawAccess::ReadOnly)
{
    sqlite3 *db = nullptr;
    const int flags = access == RawAccess::ReadWrite ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {QStringLiteral("<cannot open>")};
    }
    QStringList rows;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK) {
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            QStringList cells;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
                cells << (text ? QString::fromUtf8(text) : QStringLiteral("NULL"));
            }
            rows << cells.join(u'|');
        }
        if (rc != SQLITE_DONE)
            rows << QString::fromUtf8(sqlite3_errmsg(db));
    } else {
        rows << QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

} // namespace testsupport
