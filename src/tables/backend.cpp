// SPDX-License-Identifier: GPL-3.0-or-later
// Which backend a dataset's DatabaseName reaches: a server connection text
// goes to the server backend, everything else is a directory of SQLite files.
// Also what a backend gets unless it does better itself.
#include "tables/backend.h"

#include "tables/compensatedsum.h"
#include "tables/engine.h"
#include "tables/pgbackend.h"
#include "tables/sqlitebackend.h"

#include <algorithm>

// Routes each request to the server or the SQLite implementation by the form of the DatabaseName,
// and supplies general versions of the edge and filter reads. Those two defaults are built on
// ReadOrder and Fetch alone, so a backend overrides them for speed, not to be correct. The free
// functions keep no state: each tests the location afresh.
TOrderEdges TTableBackend::ReadOrderEdges(const std::vector<TOrderPart> &order, int count)
{
    const std::vector<qint64> ids = ReadOrder(order);
    TOrderEdges edges;
    edges.size = static_cast<int>(ids.size());
    // Fewer rows than count shorten both ends, which then overlap: with 5 rows and a count of 8, n
    // is 5 and first and last both hold all five.
    const auto n = static_cast<std::ptrdiff_t>(std::min<size_t>(static_cast<size_t>(count), ids.size()));
    edges.first.assign(ids.begin(), ids.begin() + n);
    edges.last.assign(ids.end() - n, ids.end());
    return edges;
}

std::vector<qint64> TTableBackend::ReadFilteredOrder(const std::vector<TOrderPart> &order, const TRowFilter &filter,
                                                     TFilterTotals &totals)
{
    // Starting from zeros leaves the sum at 0 when no column is summed, whatever the caller passed
    // in.
    totals = TFilterTotals();
    totals.rows = static_cast<qint64>(ReadOrder(order).size());
    // Read last, so that the state ChangedElsewhere compares with is the one
    // of the rows left.
    std::vector<qint64> ids = ReadOrder(order, &filter);
    if (filter.sumColumn < 0)
        return ids;
    TCompensatedSum sum;
    // Records are held at most 512 at a time: 1300 rows take three fetches of 512, 512 and 276.
    constexpr size_t Batch = 512;
    for (size_t from = 0; from < ids.size(); from += Batch) {
        std::vector<std::unique_ptr<TRecord>> records;
        Fetch(ids.data() + from, std::min(Batch, ids.size() - from), records);
        for (const auto &record : records)
            sum.addValue(record->Values[filter.sumColumn]);
    }
    totals.sum = sum.value();
    return ids;
}

bool IsServerLocation(const QString &databaseName)
{
    // The blanks are dropped for this test alone; the functions below pass the location on as they
    // got it.
    const QString text = databaseName.trimmed();
    return text.startsWith(QStringLiteral("postgresql://"), Qt::CaseInsensitive)
        || text.startsWith(QStringLiteral("postgres://"), Qt::CaseInsensitive)
        || text.startsWith(QStringLiteral("service="), Qt::CaseInsensitive);
}

std::unique_ptr<TTableBackend> OpenTableBackend(const QString &databaseName, const QString &tableName)
{
    if (IsServerLocation(databaseName))
        return OpenServerTableBackend(databaseName, tableName);
    return OpenSqliteTable(databaseName, tableName);
}

std::unique_ptr<TQueryBackend> OpenQueryBackend(const QString &databaseName)
{
    if (IsServerLocation(databaseName))
        return OpenServerQueryBackend(databaseName);
    return OpenSqliteQuery(databaseName);
}

TTableLayout ReadTableLayout(const QString &databaseName, const QString &tableName)
{
    if (IsServerLocation(databaseName))
        return ReadServerTableLayout(databaseName, tableName);
    return ReadSqliteLayout(databaseName, tableName);
}

bool TableExists(const QString &databaseName, const QString &tableName)
{
    if (IsServerLocation(databaseName))
        return ServerTableExists(databaseName, tableName);
    // In a directory a table exists when a file is found for it; an empty path means there is
    // none.
    return !FindTableFile(databaseName, tableName).isEmpty();
}

void CreateStoredTable(const QString &databaseName, const QString &tableName, const QList<TFieldDef> &fields,
                       const QList<TIndexDef> &indexes, const TTableRows *rows)
{
    if (IsServerLocation(databaseName)) {
        CreateServerTable(databaseName, tableName, fields, indexes, rows);
        return;
    }
    CreateSqliteTable(databaseName, tableName, fields, indexes, rows);
}
