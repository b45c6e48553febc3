// SPDX-License-Identifier: GPL-3.0-or-later
// The seam between the datasets and the place where a checkbook's tables
// live: a directory of SQLite files (the default) or a database on a
// PostgreSQL server. A table cursor keeps the order of its rows as their
// identities and fetches records on demand through a TTableBackend; a query
// runs its SQL text through a TQueryBackend. Every write names its row by
// identity and by what proves it unchanged since it was read, so that a
// change another program made meanwhile is refused, never overwritten.
#pragma once

#include "tables/dberrors.h"
#include "tables/fields.h"
#include "tables/record.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// A table as it declares itself: its columns in their order (a server's
// identity and version columns are not among them), its key and its indexes.
struct TTableLayout {
    QString tableName;            // as the table spells it
    QList<TFieldDef> columns;
    std::vector<int> keyColumns;  // positions in columns; empty without key
    // The key is one integer column whose value is the row identity itself
    // (a check type's number): Insert fills it in when it is empty.
    bool rowIdKey = false;
    QList<TIndexDef> indexes;     // the primary key first, when there is one
    // Whether the identity of a deleted row may be given to a new one (an
    // SQLite rowid without AUTOINCREMENT); a server's identity column never
    // hands one out twice.
    bool identitiesReused = true;
};

// One part of an order: a column, ascending unless descending, texts
// compared without regard to ASCII case when noCase. Empty values come
// first, then numbers, then texts (SQLite's order of values), and rows that
// compare equal are ordered by identity.
struct TOrderPart {
    int column;
    bool descending;
    bool noCase;
    bool operator==(const TOrderPart &) const = default;
};

// The rows a search leaves in a table cursor: those in which every word is
// found in at least one of the columns' texts as the register shows them
// (see tables/rowfilter.h: RowMatchesFilter is the one rule, which a backend
// may apply itself or mirror exactly in its SQL). No words: every row.
struct TRowFilter {
    QStringList words;        // folded by FoldSearchText
    std::vector<int> columns; // positions in the layout's columns
    // A column (a position in the layout's columns) whose values over the
    // rows the filter leaves ReadFilteredOrder sums; -1 for none.
    int sumColumn = -1;
    bool operator==(const TRowFilter &) const = default;
};

// What ReadFilteredOrder gathers besides the identities, in the same read.
struct TFilterTotals {
    qint64 rows = 0; // the rows of the whole table, left or not
    // The sum of the filter's sumColumn over the rows left: numbers as read
    // for the column's type (a server's numeric as its double), empty values
    // not counted; added so that nothing is lost on the way (as SQL's SUM
    // over the same rows gives it). 0 without sumColumn or without rows.
    double sum = 0;
    bool operator==(const TFilterTotals &) const = default;
};

// A write found that another table took the place of the one whose order
// was read (a file renamed over it): identities read before mean nothing
// there. Nothing was written; the next ReadOrder reads the new table.
class ETableReplaced : public EDBEngineError {
public:
    using EDBEngineError::EDBEngineError;
};

// The ends of an order: how many rows there are, and the identities of the
// first and of the last rows, read together.
struct TOrderEdges {
    int size = 0;
    std::vector<qint64> first; // from the start of the order
    std::vector<qint64> last;  // up to its end, in order
};

class TTableBackend {
public:
    virtual ~TTableBackend() = default;

    // How messages name the table: the file's path, or the server's
    // database and table (never with a password).
    virtual QString Location() const = 0;
    virtual const TTableLayout &Layout() const = 0;
    // Whether writes are refused from the start (a file or a role that may
    // only be read); a write then fails with the engine's message.
    virtual bool ReadOnly() const = 0;

    // The identities of all rows (those the filter leaves, when given) in
    // the order of the parts, then by identity ascending. What is read here
    // is the state ChangedElsewhere compares with.
    virtual std::vector<qint64> ReadOrder(const std::vector<TOrderPart> &order, const TRowFilter *filter = nullptr) = 0;
    // The number of rows and the identities of the first and the last count
    // rows in the order (the two overlap when there are fewer than 2 ×
    // count rows), read in one go; what is read is the state
    // ChangedElsewhere compares with. The default reads the whole order.
    virtual TOrderEdges ReadOrderEdges(const std::vector<TOrderPart> &order, int count);
    // Whether another instance of this backend may read the same table on a
    // thread of its own meanwhile (each with a connection of its own): the
    // dataset then reads the whole order there while the ends are shown.
    virtual bool ReadsOnAnotherThread() const { return false; }
    // This instance reads the whole order once and goes: its reads need not
    // keep what they read at hand.
    virtual void ReadOnceOnly() {}

    // ReadOrder with a filter (words given), which also tells how many rows
    // the table holds and sums filter.sumColumn over the rows left, all of
    // one state of the table. The default asks ReadOrder twice and fetches
    // the rows left to sum them: right, and slow on a large table; a backend
    // gathers both in its one pass over the rows where it can (the SQLite
    // backend does), or in its SQL.
    virtual std::vector<qint64> ReadFilteredOrder(const std::vector<TOrderPart> &order, const TRowFilter &filter,
                                                  TFilterTotals &totals);
    // The records of these identities as stored now, in any order; rows that
    // no longer exist are left out. Each record carries its RowId, Version
    // and Proof.
    virtual void Fetch(const qint64 *ids, size_t count, std::vector<std::unique_ptr<TRecord>> &records) = 0;

    // Each write is one transaction that waits a few seconds at most for
    // another program's lock, then fails with "Das Scheckbuch wird gerade
    // von einem anderen Programm gesperrt. ..." (see DbMessages); nothing is
    // half-written. A write to a table that was replaced meanwhile raises
    // ETableReplaced. Insert sets RowId (and an empty rowIdKey column),
    // Version and Proof. Update writes record's values over the row named by
    // original's identity and proof and gives record its new Version and
    // Proof; Remove deletes that row. Both return false, having written
    // nothing, when no such row is stored any more: another program changed
    // or deleted it.
    virtual void Insert(TRecord &record) = 0;
    virtual bool Update(const TRecord &original, TRecord &record) = 0;
    virtual bool Remove(const TRecord &original) = 0;

    // Whether another connection (another program, or another dataset of
    // this one) committed a change to the table since the last ReadOrder.
    // Called about twice a second while the program is idle: it must be
    // cheap (well under 0.1 ms) and never wait for a lock.
    virtual bool ChangedElsewhere() = 0;
    // A socket that becomes readable when another program may have
    // committed (a server's notification channel), so that the change is
    // looked at at once rather than at the next round; -1 when changes are
    // only found by asking.
    virtual int ChangeSocket() const { return -1; }
};

class TQueryBackend {
public:
    virtual ~TQueryBackend() = default;

    // Makes sql ready to run. The text is the program's dialect: each table
    // is named after its file without extension (Scheck, scheckar), in any
    // case, quoted or not; text constants in single quotes; parameters
    // written :name. Returns the parameter names in the order Execute takes
    // their values. A text that does not run, or one that would write, fails
    // with the engine's message naming dataSetName where that helps.
    virtual QStringList Prepare(const QByteArray &sql, const QString &dataSetName) = 0;
    // Values that change whenever a table the prepared text reads may have
    // changed since (commits of any connection, this program's included).
    virtual std::vector<qint64> Versions() = 0;
    // Runs the prepared text. declared gives the query's declared field for
    // a result column's name (nullptr when none), whose type wins. Records
    // are numbered 1, 2, ... in RowId.
    virtual void Execute(const std::vector<TValue> &params,
                         const std::function<const TField *(const QString &)> &declared,
                         QList<TFieldDef> &columns, std::vector<std::unique_ptr<TRecord>> &records) = 0;
};

// Rows to put into a table being created: the source's columns and records.
struct TTableRows {
    QList<TFieldDef> columns;
    std::vector<std::unique_ptr<TRecord>> records;
};

// Whether a dataset's DatabaseName names a database on a server (a
// PostgreSQL URI "postgresql://..." or "postgres://...", or "service=NAME")
// rather than a directory.
bool IsServerLocation(const QString &databaseName);

// The backends for a dataset's DatabaseName and table file name (SCHECK.DB
// is the table Scheck: in a directory the file of that name in any case, on
// a server the table scheck). Opening fails with the engine's message.
std::unique_ptr<TTableBackend> OpenTableBackend(const QString &databaseName, const QString &tableName);
std::unique_ptr<TQueryBackend> OpenQueryBackend(const QString &databaseName);

// The layout of a stored table, read afresh.
TTableLayout ReadTableLayout(const QString &databaseName, const QString &tableName);
// Whether that table exists.
bool TableExists(const QString &databaseName, const QString &tableName);
// Creates the table from the definitions, with rows when given (of rows with
// the same primary key the last one holds), replacing a table of that name:
// all or nothing, the old table stays whole when anything fails.
void CreateStoredTable(const QString &databaseName, const QString &tableName, const QList<TFieldDef> &fields,
                       const QList<TIndexDef> &indexes, const TTableRows *rows);
