// SPDX-License-Identifier: GPL-3.0-or-later
// Table files and queries over SQLite: the layout read from the file, the
// order of the rows as row ids read through an index, records fetched by row
// id, writes that name their row by row id and by the values read, the
// change check through data_version, and the safe creation of table files.
#include "tables/sqlitebackend.h"

#include "tables/compensatedsum.h"
#include "tables/dberrors.h"
#include "tables/engine.h"
#include "tables/rowfilter.h"
#include "tables/sqliteconnection.h"

#include "base/fileio.h"
#include "base/filenames.h"

#include <QDir>
#include <QFileInfo>


#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_set>

namespace {

QString declOfType(const TFieldDef &def)
{
    switch (def.DataType) {
    case TFieldType::ftString:
        return QStringLiteral("VARCHAR(%1)").arg(def.Size > 0 ? def.Size : 255);
    case TFieldType::ftSmallint:
        return QStringLiteral("SMALLINT");
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc:
        return QStringLiteral("INTEGER");
    case TFieldType::ftFloat:
        return QStringLiteral("FLOAT");
    case TFieldType::ftCurrency:
        return QStringLiteral("CURRENCY");
    case TFieldType::ftDate:
        return QStringLiteral("DATE");
    case TFieldType::ftUnknown:
        break;
    }
    return QStringLiteral("VARCHAR(255)");
}

// Resets a statement after use, also when the use failed.
struct StatementReset {
    sqlite3_stmt *stmt;
    ~StatementReset()
    {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

QByteArray quoted(const QString &name)
{
    return QuoteIdent(name).toUtf8();
}

QByteArray columnList(const TTableLayout &layout)
{
    QByteArray list;
    for (const TFieldDef &c : layout.columns) {
        if (!list.isEmpty())
            list += ", ";
        list += quoted(c.Name);
    }
    return list;
}

// Parameters ?1..?n take the columns' values in their order.
QByteArray insertSql(const TTableLayout &layout)
{
    QByteArray sql = "INSERT INTO " + quoted(layout.tableName) + " (" + columnList(layout) + ") VALUES (";
    for (qsizetype c = 0; c < layout.columns.size(); ++c)
        sql += (c ? ", ?" : "?") + QByteArray::number(c + 1);
    return sql + ")";
}

// The row named by ?1 (its row id) and, from ?2 on, by every column's value
// as it was read: NULL-safe, so that an empty value names an empty value.
QByteArray provenRow(const TTableLayout &layout, int firstParameter)
{
    QByteArray where = "rowid = ?" + QByteArray::number(firstParameter);
    for (qsizetype c = 0; c < layout.columns.size(); ++c)
        where += " AND " + quoted(layout.columns[c].Name) + " IS ?" + QByteArray::number(firstParameter + 1 + c);
    return where;
}

QByteArray updateSql(const TTableLayout &layout)
{
    const qsizetype n = layout.columns.size();
    QByteArray sql = "UPDATE " + quoted(layout.tableName) + " SET ";
    for (qsizetype c = 0; c < n; ++c)
        sql += (c ? ", " : "") + quoted(layout.columns[c].Name) + " = ?" + QByteArray::number(c + 1);
    return sql + " WHERE " + provenRow(layout, static_cast<int>(n) + 1);
}

QByteArray deleteSql(const TTableLayout &layout)
{
    return "DELETE FROM " + quoted(layout.tableName) + " WHERE " + provenRow(layout, 1);
}

QByteArray orderBySql(const TTableLayout &layout, const std::vector<TOrderPart> &order)
{
    QByteArray orderBy;
    for (const TOrderPart &p : order) {
        orderBy += quoted(layout.columns[p.column].Name);
        if (p.noCase)
            orderBy += " COLLATE NOCASE";
        if (p.descending)
            orderBy += " DESC";
        orderBy += ", ";
    }
    return orderBy + "rowid";
}

// A stored value as SQLite holds it, kept where the engine reads it in
// another form, so that a write can name it exactly.
struct StoredValue {
    int type = SQLITE_NULL;
    qint64 integer = 0;
    double real = 0;
    QByteArray bytes;
};

struct SqliteProof : TRowProof {
    std::vector<std::optional<StoredValue>> stored; // by column; empty where Values says it
};

// Whether binding the value the engine read gives back what the file holds.
bool readsAsStored(sqlite3_stmt *stmt, int column, TFieldType type)
{
    const int kind = sqlite3_column_type(stmt, column);
    if (kind == SQLITE_NULL)
        return true;
    switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc:
        return kind == SQLITE_INTEGER;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
        return kind == SQLITE_FLOAT;
    case TFieldType::ftDate:
    case TFieldType::ftString:
    case TFieldType::ftUnknown:
        break;
    }
    // An empty text reads as no value, and a value that is no text as text.
    return kind == SQLITE_TEXT && sqlite3_column_bytes(stmt, column) > 0;
}

StoredValue storedValue(sqlite3_stmt *stmt, int column)
{
    StoredValue v;
    v.type = sqlite3_column_type(stmt, column);
    switch (v.type) {
    case SQLITE_INTEGER:
        v.integer = sqlite3_column_int64(stmt, column);
        break;
    case SQLITE_FLOAT:
        v.real = sqlite3_column_double(stmt, column);
        break;
    case SQLITE_TEXT:
        v.bytes = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)),
                             sqlite3_column_bytes(stmt, column));
        break;
    case SQLITE_BLOB:
        v.bytes = QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, column)),
                             sqlite3_column_bytes(stmt, column));
        break;
    default:
        break;
    }
    return v;
}

void bindStored(sqlite3_stmt *stmt, int parameter, const StoredValue &v)
{
    switch (v.type) {
    case SQLITE_INTEGER:
        sqlite3_bind_int64(stmt, parameter, v.integer);
        break;
    case SQLITE_FLOAT:
        sqlite3_bind_double(stmt, parameter, v.real);
        break;
    case SQLITE_TEXT:
        sqlite3_bind_text(stmt, parameter, v.bytes.constData(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT);
        break;
    case SQLITE_BLOB:
        sqlite3_bind_blob(stmt, parameter, v.bytes.constData(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT);
        break;
    default:
        sqlite3_bind_null(stmt, parameter);
        break;
    }
}

// Binds what names the stored row of record: its row id at first, then each
// column's value as read (as stored, where that differs).
void bindProvenRow(sqlite3_stmt *stmt, int first, const TTableLayout &layout, const TRecord &record)
{
    sqlite3_bind_int64(stmt, first, record.RowId);
    const auto *proof = dynamic_cast<const SqliteProof *>(record.Proof.get());
    for (qsizetype c = 0; c < layout.columns.size(); ++c) {
        const int parameter = first + 1 + static_cast<int>(c);
        if (proof && static_cast<size_t>(c) < proof->stored.size() && proof->stored[static_cast<size_t>(c)])
            bindStored(stmt, parameter, *proof->stored[static_cast<size_t>(c)]);
        else
            BindValue(stmt, parameter, record.Values[c], layout.columns[c].DataType);
    }
}

// Reads one row of a statement "SELECT rowid, columns..." into a record.
std::unique_ptr<TRecord> readRecord(sqlite3_stmt *stmt, const TTableLayout &layout)
{
    const int n = static_cast<int>(layout.columns.size());
    auto record = std::make_unique<TRecord>();
    record->RowId = sqlite3_column_int64(stmt, 0);
    record->Values.reserve(n);
    std::shared_ptr<SqliteProof> proof;
    for (int c = 0; c < n; ++c) {
        const TFieldType type = layout.columns[c].DataType;
        record->Values.push_back(ReadColumn(stmt, c + 1, type));
        if (!readsAsStored(stmt, c + 1, type)) {
            if (!proof) {
                proof = std::make_shared<SqliteProof>();
                proof->stored.resize(static_cast<size_t>(n));
            }
            proof->stored[static_cast<size_t>(c)] = storedValue(stmt, c + 1);
        }
    }
    record->Proof = std::move(proof);
    return record;
}

void finishRowIdKey(const TTableLayout &layout, TRecord &record)
{
    if (!layout.rowIdKey)
        return;
    TValue &key = record.Values[layout.keyColumns.front()];
    if (IsNullValue(key))
        key = record.RowId;
    else if (const auto *k = std::get_if<qint64>(&key))
        record.RowId = *k;
}

// Runs f with the connection waiting for no lock: a change check must not
// freeze the window while another program commits.
template<typename F>
auto withoutWaiting(sqlite3 *db, F f)
{
    sqlite3_busy_timeout(db, 0);
    struct Restore {
        sqlite3 *db;
        ~Restore() { sqlite3_busy_timeout(db, BusyTimeout()); }
    } restore{db};
    return f();
}

// A write that failed on a lock gives the checkbook's message.
[[noreturn]] void failWrite(SqliteConnection &db, int rc)
{
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
        throw EDBEngineError(DbMessages::CheckbookLocked(), rc);
    db.fail(rc, EngineAction::Write);
}

// The row ids a search leaves: a bit per id where the ids lie close
// together (SQLite numbers rows from 1 on), a hash set where they do not.
class RowSet {
public:
    void add(qint64 id) { m_ids.push_back(id); m_sorted = false; }
    bool contains(qint64 id)
    {
        if (!m_sorted)
            build();
        if (!m_bits.empty())
            return id >= m_first && id - m_first < static_cast<qint64>(m_bits.size()) && m_bits[static_cast<size_t>(id - m_first)];
        return m_hashed.count(id) != 0;
    }

private:
    void build()
    {
        m_sorted = true;
        m_bits.clear();
        m_hashed.clear();
        if (m_ids.empty())
            return;
        const auto [low, high] = std::minmax_element(m_ids.begin(), m_ids.end());
        m_first = *low;
        const quint64 span = static_cast<quint64>(*high) - static_cast<quint64>(*low) + 1;
        if (span <= 64 * static_cast<quint64>(m_ids.size()) + 4096) {
            m_bits.assign(static_cast<size_t>(span), false);
            for (qint64 id : m_ids)
                m_bits[static_cast<size_t>(id - m_first)] = true;
        } else {
            m_hashed.insert(m_ids.begin(), m_ids.end());
        }
    }

    std::vector<qint64> m_ids;
    bool m_sorted = true;
    qint64 m_first = 0;
    std::vector<bool> m_bits;
    std::unordered_set<qint64> m_hashed;
};

// ReadColumn for a column being searched, into value: a text that is ASCII
// (nearly all of them) goes into the text value already there without a
// new allocation; what it reads is ReadColumn's value in every case.
void readSearched(sqlite3_stmt *stmt, int column, TFieldType type, TValue &value)
{
    if (type != TFieldType::ftString || sqlite3_column_type(stmt, column) == SQLITE_NULL) {
        value = ReadColumn(stmt, column, type);
        return;
    }
    const auto *text = sqlite3_column_text(stmt, column);
    const int length = sqlite3_column_bytes(stmt, column);
    if (length == 0) {
        value = std::monostate();
        return;
    }
    for (int i = 0; i < length; ++i) {
        if (text[i] >= 0x80) {
            value = QString::fromUtf8(reinterpret_cast<const char *>(text), length);
            return;
        }
    }
    if (!std::holds_alternative<QString>(value))
        value = QString();
    QString &s = std::get<QString>(value);
    s.resize(length);
    QChar *out = s.data();
    for (int i = 0; i < length; ++i)
        out[i] = QChar(static_cast<char16_t>(text[i]));
}

// The row a statement "SELECT rowid, columns..." stands on, for a search:
// each column read when it is asked for, an ASCII text not read at all.
class StoredRow : public TRowMatcher::Row {
public:
    // read: the layout positions of the statement's columns from 1 on.
    StoredRow(sqlite3_stmt *stmt, const TTableLayout &layout, const std::vector<int> &read)
        : m_stmt(stmt), m_layout(layout), m_values(static_cast<size_t>(layout.columns.size())),
          m_column(static_cast<size_t>(layout.columns.size()), 0), m_read(static_cast<size_t>(layout.columns.size()), 0)
    {
        for (size_t i = 0; i < read.size(); ++i)
            m_column[static_cast<size_t>(read[i])] = static_cast<int>(i) + 1;
    }

    // The statement stands on the next row.
    void next() { std::fill(m_read.begin(), m_read.end(), 0); }

    const TValue &Value(int position) override
    {
        const auto p = static_cast<size_t>(position);
        if (!m_read[p]) {
            m_read[p] = 1;
            if (m_column[p] > 0)
                readSearched(m_stmt, m_column[p], m_layout.columns[position].DataType, m_values[p]);
            else
                m_values[p] = std::monostate();
        }
        return m_values[p];
    }

    bool AsciiText(int position, const char *&bytes, qsizetype &length) override
    {
        const int column = m_column[static_cast<size_t>(position)];
        const TFieldType type = m_layout.columns[position].DataType;
        if (column <= 0 || (type != TFieldType::ftString && type != TFieldType::ftUnknown)
            || sqlite3_column_type(m_stmt, column) == SQLITE_NULL)
            return false;
        const auto *text = sqlite3_column_text(m_stmt, column);
        const int n = sqlite3_column_bytes(m_stmt, column);
        for (int i = 0; i < n; ++i) {
            if (text[i] >= 0x80)
                return false;
        }
        bytes = reinterpret_cast<const char *>(text);
        length = n;
        return true;
    }

private:
    sqlite3_stmt *m_stmt;
    const TTableLayout &m_layout;
    std::vector<TValue> m_values;
    std::vector<int> m_column; // by layout position: the statement's column, 0 for none
    std::vector<char> m_read;
};

class SqliteTable : public TTableBackend {
public:
    explicit SqliteTable(const QString &path)
    {
        m_db = SqliteConnection::OpenFile(path);
        m_layout = LoadSqliteLayout(*m_db);
    }

    QString Location() const override { return m_db->path(); }
    const TTableLayout &Layout() const override { return m_layout; }
    bool ReadOnly() const override { return sqlite3_db_readonly(m_db->handle(), "main") == 1; }

    std::vector<qint64> ReadOrder(const std::vector<TOrderPart> &order, const TRowFilter *filter) override
    {
        return readingOrder([&] {
            if (filter && !filter->words.isEmpty())
                return filteredOrder(order, *filter, nullptr);
            return plainOrder(order);
        });
    }

    std::vector<qint64> ReadFilteredOrder(const std::vector<TOrderPart> &order, const TRowFilter &filter,
                                          TFilterTotals &totals) override
    {
        totals = TFilterTotals();
        return readingOrder([&] { return filteredOrder(order, filter, &totals); });
    }

    TOrderEdges ReadOrderEdges(const std::vector<TOrderPart> &order, int count) override
    {
        return readingOrder([&] { return orderEdges(order, count); });
    }

    bool ReadsOnAnotherThread() const override { return true; }
    void ReadOnceOnly() override { m_db->exec("PRAGMA main.cache_size=-1024", EngineAction::Read); }

    // The count and the first and last count ids in order; within a read
    // transaction.
    TOrderEdges orderEdges(const std::vector<TOrderPart> &order, int count)
    {
        TOrderEdges edges;
        {
            SqliteStatement stmt = m_db->prepare("SELECT count(*) FROM " + quoted(m_layout.tableName), EngineAction::Read);
            const int rc = sqlite3_step(stmt.get());
            if (rc != SQLITE_ROW)
                m_db->fail(rc, EngineAction::Read);
            edges.size = static_cast<int>(sqlite3_column_int64(stmt.get(), 0));
        }
        // The last rows are the first ones of the reversed order.
        std::vector<TOrderPart> reversed = order;
        for (TOrderPart &part : reversed)
            part.descending = !part.descending;
        for (const bool fromTheEnd : {false, true}) {
            QByteArray orderBy = orderBySql(m_layout, fromTheEnd ? reversed : order);
            if (fromTheEnd)
                orderBy += " DESC";
            SqliteStatement stmt = m_db->prepare("SELECT rowid FROM " + quoted(m_layout.tableName) + " ORDER BY "
                                                     + orderBy + " LIMIT " + QByteArray::number(count),
                                                 EngineAction::Read);
            std::vector<qint64> &ids = fromTheEnd ? edges.last : edges.first;
            int rc;
            while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
                ids.push_back(sqlite3_column_int64(stmt.get(), 0));
            if (rc != SQLITE_DONE)
                m_db->fail(rc, EngineAction::Read);
        }
        std::reverse(edges.last.begin(), edges.last.end());
        return edges;
    }

    void Fetch(const qint64 *ids, size_t count, std::vector<std::unique_ptr<TRecord>> &records) override
    {
        if (count == 0)
            return;
        if (!m_fetch)
            m_fetch = m_db->prepare("SELECT rowid, " + columnList(m_layout) + " FROM " + quoted(m_layout.tableName)
                                        + " WHERE rowid = ?1",
                                    EngineAction::Read, true);
        // One read transaction for the batch: the file is locked once.
        const bool batch = count > 1;
        if (batch)
            m_db->exec("BEGIN", EngineAction::Read);
        struct End {
            sqlite3 *db;
            bool active;
            ~End()
            {
                if (active)
                    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            }
        } end{m_db->handle(), batch};
        sqlite3_stmt *stmt = m_fetch.get();
        for (size_t i = 0; i < count; ++i) {
            StatementReset reset{stmt};
            sqlite3_bind_int64(stmt, 1, ids[i]);
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_ROW)
                records.push_back(readRecord(stmt, m_layout));
            else if (rc != SQLITE_DONE)
                m_db->fail(rc, EngineAction::Read);
        }
    }

    void Insert(TRecord &record) override
    {
        checkNotReplaced();
        forgetOrder();
        if (!m_insert)
            m_insert = m_db->prepare(insertSql(m_layout), EngineAction::Write, true);
        SqliteConnection::Transaction transaction(*m_db, failWrite);
        {
            StatementReset reset{m_insert.get()};
            bindValues(m_insert.get(), record);
            const int rc = sqlite3_step(m_insert.get());
            if (rc != SQLITE_DONE)
                failWrite(*m_db, rc);
        }
        transaction.commit();
        record.RowId = sqlite3_last_insert_rowid(m_db->handle());
        record.Version = 0;
        record.Proof.reset();
        finishRowIdKey(m_layout, record);
        // Our own commits leave data_version alone; the order read stays the
        // file's as far as anyone else is concerned.
    }

    bool Update(const TRecord &original, TRecord &record) override
    {
        checkNotReplaced();
        forgetOrder();
        if (!m_update)
            m_update = m_db->prepare(updateSql(m_layout), EngineAction::Write, true);
        SqliteConnection::Transaction transaction(*m_db, failWrite);
        {
            StatementReset reset{m_update.get()};
            bindValues(m_update.get(), record);
            bindProvenRow(m_update.get(), static_cast<int>(m_layout.columns.size()) + 1, m_layout, original);
            const int rc = sqlite3_step(m_update.get());
            if (rc != SQLITE_DONE)
                failWrite(*m_db, rc);
            if (sqlite3_changes(m_db->handle()) == 0)
                return false; // rolled back, nothing written
        }
        transaction.commit();
        record.RowId = original.RowId;
        record.Version = 0;
        record.Proof.reset();
        finishRowIdKey(m_layout, record);
        return true;
    }

    bool Remove(const TRecord &original) override
    {
        checkNotReplaced();
        forgetOrder();
        if (!m_remove)
            m_remove = m_db->prepare(deleteSql(m_layout), EngineAction::Write, true);
        SqliteConnection::Transaction transaction(*m_db, failWrite);
        {
            StatementReset reset{m_remove.get()};
            bindProvenRow(m_remove.get(), 1, m_layout, original);
            const int rc = sqlite3_step(m_remove.get());
            if (rc != SQLITE_DONE)
                failWrite(*m_db, rc);
            if (sqlite3_changes(m_db->handle()) == 0)
                return false;
        }
        transaction.commit();
        return true;
    }

    bool ChangedElsewhere() override
    {
        if (m_db->fileReplaced())
            return true;
        if (!m_version.has_value())
            return false;
        if (!m_dataVersion)
            m_dataVersion = m_db->prepare("PRAGMA main.data_version", EngineAction::Read, true);
        return withoutWaiting(m_db->handle(), [&] {
            StatementReset reset{m_dataVersion.get()};
            // A lock held this very moment: the commit shows at the next look.
            if (sqlite3_step(m_dataVersion.get()) != SQLITE_ROW)
                return false;
            return sqlite3_column_int64(m_dataVersion.get(), 0) != *m_version;
        });
    }

private:
    void bindValues(sqlite3_stmt *stmt, const TRecord &record) const
    {
        for (qsizetype c = 0; c < m_layout.columns.size(); ++c)
            BindValue(stmt, static_cast<int>(c) + 1, record.Values[c], m_layout.columns[c].DataType);
    }

    // Runs read, which reads the order (or its edges), with the version in
    // one read transaction: a commit that comes after them shows as a change.
    template<typename F>
    auto readingOrder(F read) -> decltype(read())
    {
        if (m_db->fileReplaced())
            switchToReplacingFile();
        m_db->exec("BEGIN", EngineAction::Read);
        struct End {
            sqlite3 *db;
            ~End() { sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr); }
        } end{m_db->handle()};
        const qint64 version = m_db->dataVersion(QStringLiteral("main"));
        m_readingVersion = version;
        auto result = read();
        m_version = version;
        return result;
    }

    // The order of all rows. The last one read is kept while nobody wrote
    // since (no commit of another connection, which data_version tells, and
    // none of ours): a search reads the order at every key typed.
    std::vector<qint64> plainOrder(const std::vector<TOrderPart> &order)
    {
        if (m_orderVersion && *m_orderVersion == m_readingVersion && m_orderParts == order)
            return m_orderIds;
        const QByteArray sql = "SELECT rowid FROM " + quoted(m_layout.tableName) + " ORDER BY "
            + orderBySql(m_layout, order);
        SqliteStatement stmt = m_db->prepare(sql, EngineAction::Read);
        std::vector<qint64> ids;
        int rc;
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
            ids.push_back(sqlite3_column_int64(stmt.get(), 0));
        if (rc != SQLITE_DONE)
            m_db->fail(rc, EngineAction::Read);
        m_orderParts = order;
        m_orderIds = ids;
        m_orderVersion = m_readingVersion;
        return ids;
    }

    // A write of ours, done or not, may have changed the order.
    void forgetOrder() { m_orderVersion.reset(); }

    // The searched columns of every row are read and the rule applied here:
    // the texts a user searches are formatted by the regional settings,
    // which SQL does not know. The rows are read in the order they lie in
    // the file and the order is taken from the index alone: reading them
    // through the index would cost a lookup of each row in the table, five
    // times the whole. The totals, when asked for, come from the same rows:
    // every row counts, the sum column of those left adds.
    std::vector<qint64> filteredOrder(const std::vector<TOrderPart> &order, const TRowFilter &filter,
                                      TFilterTotals *totals)
    {
        // A position the table does not have (a filter made for another
        // table) is not read; the matcher finds nothing there either.
        const int width = static_cast<int>(m_layout.columns.size());
        std::vector<int> read;
        for (int c : filter.columns) {
            if (c >= 0 && c < width)
                read.push_back(c);
        }
        const bool summing = totals && filter.sumColumn >= 0 && filter.sumColumn < width;
        if (summing && std::find(read.begin(), read.end(), filter.sumColumn) == read.end())
            read.push_back(filter.sumColumn);
        QByteArray columns;
        for (int c : read)
            columns += ", " + quoted(m_layout.columns[c].Name);
        SqliteStatement stmt = m_db->prepare("SELECT rowid" + columns + " FROM " + quoted(m_layout.tableName),
                                             EngineAction::Read);
        TRowMatcher matcher(filter, m_layout.columns);
        StoredRow row(stmt.get(), m_layout, read);
        RowSet left;
        TCompensatedSum sum;
        int rc;
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
            row.next();
            if (!matcher.Matches(row))
                continue;
            left.add(sqlite3_column_int64(stmt.get(), 0));
            if (summing)
                sum.addValue(row.Value(filter.sumColumn));
        }
        if (rc != SQLITE_DONE)
            m_db->fail(rc, EngineAction::Read);
        std::vector<qint64> ids = plainOrder(order);
        if (totals) {
            totals->rows = static_cast<qint64>(ids.size());
            totals->sum = sum.value();
        }
        ids.erase(std::remove_if(ids.begin(), ids.end(), [&left](qint64 id) { return !left.contains(id); }),
                  ids.end());
        return ids;
    }

    // A write that comes after another file took the table file's place
    // writes nothing: the row ids read before mean nothing in that file.
    void checkNotReplaced()
    {
        if (!m_db->fileReplaced())
            return;
        const QString path = m_db->path();
        switchToReplacingFile();
        throw ETableReplaced(QStringLiteral("Die Datei '%1' wurde durch eine andere ersetzt.").arg(path),
                             SQLITE_SCHEMA);
    }

    // Goes on with the file that replaced the table file when it has the
    // same fields. Everything is read before anything is switched, so that a
    // failure leaves the old connection in place, still seen as replaced.
    void switchToReplacingFile()
    {
        auto fresh = SqliteConnection::OpenFile(m_db->path());
        TTableLayout layout = LoadSqliteLayout(*fresh);
        if (layout.columns != m_layout.columns)
            throw EDBEngineError(QStringLiteral("Die Datei '%1' wurde durch eine Tabelle mit anderen Feldern "
                                                "ersetzt; die Tabelle muß neu geöffnet werden.")
                                     .arg(m_db->path()),
                                 SQLITE_SCHEMA);
        // The old statements belong to the old connection: they go first.
        m_fetch = SqliteStatement();
        m_insert = SqliteStatement();
        m_update = SqliteStatement();
        m_remove = SqliteStatement();
        m_dataVersion = SqliteStatement();
        m_db = std::move(fresh);
        m_layout = std::move(layout);
        m_version.reset();
        forgetOrder();
    }

    std::unique_ptr<SqliteConnection> m_db;
    TTableLayout m_layout;
    std::optional<qint64> m_version; // data_version when the order was read
    qint64 m_readingVersion = 0;     // data_version of the read in progress
    // The order last read, and the data_version it was read at.
    std::vector<TOrderPart> m_orderParts;
    std::vector<qint64> m_orderIds;
    std::optional<qint64> m_orderVersion;
    SqliteStatement m_fetch;
    SqliteStatement m_insert;
    SqliteStatement m_update;
    SqliteStatement m_remove;
    SqliteStatement m_dataVersion;
};

// --- Queries ------------------------------------------------------------------

struct Attached {
    QString schema;
    QString file;
    dev_t dev;
    ino_t ino;
};

bool blankTail(const char *tail)
{
    for (; tail && *tail; ++tail) {
        if (*tail != ' ' && *tail != '\t' && *tail != '\n' && *tail != '\r' && *tail != ';')
            return false;
    }
    return true;
}

class SqliteQuery : public TQueryBackend {
public:
    explicit SqliteQuery(QString directory) : m_directory(std::move(directory)) {}

    QStringList Prepare(const QByteArray &sql, const QString &dataSetName) override
    {
        // A table file that another one has replaced: start on a fresh
        // connection, nothing of the old one holds.
        bool fresh = !m_db;
        for (const Attached &a : m_attached)
            fresh = fresh || !SqliteConnection::SameFile(a.file, a.dev, a.ino);
        if (fresh) {
            m_statement = SqliteStatement();
            m_prepared.clear();
            m_attached.clear();
            m_db.reset();
            m_db = SqliteConnection::OpenForQueries();
            // Counters of a new connection say nothing about the old one's.
            ++m_generation;
        }
        if (m_statement && m_prepared == sql)
            return m_names;
        m_statement = SqliteStatement();
        m_prepared.clear();
        // Each table that the text names is the file of that name.
        for (int attempt = 0;; ++attempt) {
            sqlite3_stmt *stmt = nullptr;
            const char *tail = nullptr;
            const int rc = sqlite3_prepare_v3(m_db->handle(), sql.constData(), static_cast<int>(sql.size()),
                                              SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
            if (rc == SQLITE_OK) {
                m_statement = SqliteStatement(stmt);
                if (!blankTail(tail))
                    throw EDBEngineError(QStringLiteral("Die SQL-Anweisung der Datenmenge '%1' enthält mehr als "
                                                        "einen Befehl.")
                                             .arg(dataSetName),
                                         SQLITE_ERROR);
                break;
            }
            sqlite3_finalize(stmt);
            const QString message = QString::fromUtf8(sqlite3_errmsg(m_db->handle()));
            static const QString noTable = QStringLiteral("no such table: ");
            if (!message.startsWith(noTable) || attempt > 32)
                m_db->fail(rc, EngineAction::Query, m_attached.size() == 1 ? m_attached.front().file : m_directory);
            QString table = message.mid(noTable.size());
            if (table.contains(u'.'))
                table = table.section(u'.', -1);
            const QString fileName = table + QStringLiteral(".DB");
            const QString file = FindTableFile(m_directory, fileName);
            for (const Attached &a : m_attached) {
                // Attached already, and still no such table: the file holds another.
                if (a.schema.compare(table, Qt::CaseInsensitive) == 0)
                    throw EDBEngineError(QStringLiteral("Die Datei '%1' enthält keine Tabelle '%2'.").arg(a.file, table),
                                         SQLITE_ERROR);
            }
            if (file.isEmpty())
                throw EDBEngineError(QStringLiteral("Die Tabelle '%1' gibt es nicht: die Datei '%2' fehlt.")
                                         .arg(table, JoinPath(m_directory, fileName.toUpper())),
                                     SQLITE_CANTOPEN);
            Attached a{table, file, 0, 0};
            m_db->attach(file, table);
            // The file as attached; a file renamed into its place later is
            // another one.
            SqliteConnection::FileIdentity(file, a.dev, a.ino);
            m_attached.push_back(a);
        }
        if (!sqlite3_stmt_readonly(m_statement.get()))
            throw EDBEngineError(QStringLiteral("Die SQL-Anweisung der Datenmenge '%1' darf die Tabellen nur lesen.")
                                     .arg(dataSetName),
                                 SQLITE_READONLY);
        m_prepared = sql;
        m_names.clear();
        const int count = sqlite3_bind_parameter_count(m_statement.get());
        for (int i = 1; i <= count; ++i) {
            const char *raw = sqlite3_bind_parameter_name(m_statement.get(), i);
            m_names.append(raw ? QString::fromUtf8(raw + 1) : QString());
        }
        return m_names;
    }

    std::vector<qint64> Versions() override
    {
        std::vector<qint64> versions{m_generation};
        for (const Attached &a : m_attached) {
            // A file renamed into place is another file, whatever its counter says.
            if (!SqliteConnection::SameFile(a.file, a.dev, a.ino)) {
                versions.push_back(-1);
                continue;
            }
            versions.push_back(m_db->dataVersion(a.schema, a.file));
        }
        return versions;
    }

    void Execute(const std::vector<TValue> &params, const std::function<const TField *(const QString &)> &declared,
                 QList<TFieldDef> &columns, std::vector<std::unique_ptr<TRecord>> &records) override
    {
        sqlite3_stmt *stmt = m_statement.get();
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        for (size_t i = 0; i < params.size(); ++i)
            BindValue(stmt, static_cast<int>(i) + 1, params[i], TFieldType::ftUnknown);
        int rc = sqlite3_step(stmt);
        const int n = sqlite3_column_count(stmt);
        std::vector<TFieldType> types;
        columns.clear();
        for (int col = 0; col < n; ++col) {
            TFieldDef def;
            def.Name = QString::fromUtf8(sqlite3_column_name(stmt, col));
            const TField *field = declared(def.Name);
            const char *decl = sqlite3_column_decltype(stmt, col);
            if (field && !field->Calculated()) {
                def.DataType = field->DataType();
                def.Size = field->Size();
            } else if (decl) {
                def.DataType = FieldTypeFromDecl(QString::fromUtf8(decl), def.Size);
            } else {
                // A computed column: typed by its first value.
                switch (rc == SQLITE_ROW ? sqlite3_column_type(stmt, col) : SQLITE_NULL) {
                case SQLITE_INTEGER:
                    def.DataType = TFieldType::ftInteger;
                    break;
                case SQLITE_TEXT:
                    def.DataType = TFieldType::ftString;
                    def.Size = 255;
                    break;
                default:
                    def.DataType = TFieldType::ftFloat;
                    break;
                }
            }
            types.push_back(def.DataType);
            columns.append(def);
        }
        records.clear();
        for (; rc == SQLITE_ROW; rc = sqlite3_step(stmt)) {
            auto record = std::make_unique<TRecord>();
            record->RowId = static_cast<qint64>(records.size()) + 1;
            record->Values.reserve(n);
            for (int col = 0; col < n; ++col)
                record->Values.push_back(ReadColumn(stmt, col, types[static_cast<size_t>(col)]));
            records.push_back(std::move(record));
        }
        if (rc != SQLITE_DONE) {
            // A lock or damage is in one of the files read; with one, name it.
            const QString file = m_attached.size() == 1 ? m_attached.front().file : m_directory;
            const EDBEngineError error = EngineError(rc, m_db->handle(), file, EngineAction::Query);
            sqlite3_reset(stmt);
            records.clear();
            throw error;
        }
        sqlite3_reset(stmt);
    }

private:
    QString m_directory;
    std::unique_ptr<SqliteConnection> m_db;
    std::vector<Attached> m_attached;
    QByteArray m_prepared;
    QStringList m_names;
    SqliteStatement m_statement;
    qint64 m_generation = 0;
};

// --- Creating tables --------------------------------------------------------------

QByteArray createTableSql(const QString &table, const QList<TFieldDef> &fields, const QList<TIndexDef> &indexes)
{
    const TIndexDef *primary = nullptr;
    for (const TIndexDef &def : indexes) {
        if (def.Options.testFlag(TIndexOption::ixPrimary))
            primary = &def;
    }
    QStringList keyFields = primary ? SplitFieldNames(primary->Fields) : QStringList();
    // An autoincrement field is the key by its nature.
    for (const TFieldDef &f : fields) {
        if (f.DataType == TFieldType::ftAutoInc)
            keyFields = QStringList{f.Name};
    }
    const bool inlineKey = keyFields.size() == 1;
    QString sql = QStringLiteral("CREATE TABLE ") + QuoteIdent(table) + QStringLiteral(" (\n");
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const TFieldDef &f = fields[i];
        sql += QStringLiteral("  ") + QuoteIdent(f.Name) + u' ' + declOfType(f);
        const bool isKey = inlineKey && keyFields.front().compare(f.Name, Qt::CaseInsensitive) == 0;
        if (isKey) {
            sql += QStringLiteral(" PRIMARY KEY");
            if (f.DataType == TFieldType::ftAutoInc)
                sql += QStringLiteral(" AUTOINCREMENT");
        }
        if (f.Required && !isKey)
            sql += QStringLiteral(" NOT NULL");
        if (i + 1 < fields.size() || (!keyFields.isEmpty() && !inlineKey))
            sql += u',';
        sql += u'\n';
    }
    if (keyFields.size() > 1) {
        QStringList quotedKeys;
        for (const QString &k : keyFields)
            quotedKeys.append(QuoteIdent(k));
        sql += QStringLiteral("  PRIMARY KEY (") + quotedKeys.join(QStringLiteral(", ")) + QStringLiteral(")\n");
    }
    sql += QStringLiteral(");\n");
    for (const TIndexDef &def : indexes) {
        if (def.Options.testFlag(TIndexOption::ixPrimary))
            continue;
        const QStringList parts = SplitFieldNames(def.Fields);
        QStringList columns;
        for (const QString &p : parts) {
            QString c = QuoteIdent(p);
            if (def.Options.testFlag(TIndexOption::ixCaseInsensitive))
                c += QStringLiteral(" COLLATE NOCASE");
            if (def.Options.testFlag(TIndexOption::ixDescending))
                c += QStringLiteral(" DESC");
            columns.append(c);
        }
        const QString name = def.Name.isEmpty() ? table + u'_' + parts.join(u'_') : def.Name;
        sql += QStringLiteral("CREATE ") + (def.Options.testFlag(TIndexOption::ixUnique) ? QStringLiteral("UNIQUE ") : QString())
            + QStringLiteral("INDEX ") + QuoteIdent(name) + QStringLiteral(" ON ") + QuoteIdent(table) + u'('
            + columns.join(QStringLiteral(", ")) + QStringLiteral(");\n");
    }
    return sql.toUtf8();
}

// Makes sure that no journal of the old file outlives it: a journal left by
// a crash would be played into the new file that takes the old one's name.
void settleOldFile(const QString &target)
{
    const QString journal = target + QStringLiteral("-journal");
    if (!QFileInfo::exists(target) || !QFileInfo::exists(journal))
        return;
    try {
        // Opening reads the schema, and SQLite rolls a hot journal back.
        SqliteConnection::OpenFile(target);
    } catch (const Exception &) {
        // A damaged old file is being replaced anyway.
    }
    if (QFileInfo::exists(journal))
        QFile::remove(journal);
}

// A value of one field type as stored for another.
TValue convertValue(const TValue &v, TFieldType to)
{
    if (IsNullValue(v))
        return v;
    if (to == TFieldType::ftString) {
        if (const auto *i = std::get_if<qint64>(&v))
            return QString::number(*i);
        if (const auto *d = std::get_if<double>(&v))
            return QString::number(*d, 'g', 15);
        return v;
    }
    if (IsIntegerType(to)) {
        if (const auto *d = std::get_if<double>(&v))
            return static_cast<qint64>(std::llround(*d));
        return v;
    }
    if (const auto *i = std::get_if<qint64>(&v))
        return static_cast<double>(*i);
    return v;
}

// Copies rows into the table of a file being built, fields matched by name;
// of rows with the same primary key (or first unique index) the last holds.
void copyRows(SqliteConnection &db, const TTableLayout &target, const TTableRows &rows)
{
    const int n = static_cast<int>(target.columns.size());
    std::vector<int> from;
    for (const TFieldDef &c : target.columns)
        from.push_back(IndexOfFieldDef(rows.columns, c.Name));
    SqliteStatement insert = db.prepare(insertSql(target), EngineAction::Write);

    QStringList keyFields;
    for (const TIndexDef &def : target.indexes) {
        if (def.Options.testFlag(TIndexOption::ixPrimary) || (keyFields.isEmpty() && def.Options.testFlag(TIndexOption::ixUnique)))
            keyFields = SplitFieldNames(def.Fields);
    }
    SqliteStatement update;
    std::vector<int> keyColumns;
    if (!keyFields.isEmpty()) {
        QByteArray sql = "UPDATE " + quoted(target.tableName) + " SET ";
        for (int c = 0; c < n; ++c)
            sql += (c ? ", " : "") + quoted(target.columns[c].Name) + " = ?" + QByteArray::number(c + 1);
        sql += " WHERE ";
        for (qsizetype k = 0; k < keyFields.size(); ++k) {
            keyColumns.push_back(IndexOfFieldDef(target.columns, keyFields[k]));
            sql += (k ? " AND " : "") + quoted(target.columns[keyColumns.back()].Name) + " = ?"
                + QByteArray::number(n + 1 + k);
        }
        update = db.prepare(sql, EngineAction::Write);
    }
    std::vector<TValue> values(static_cast<size_t>(n));
    for (const auto &record : rows.records) {
        for (int c = 0; c < n; ++c) {
            const int f = from[static_cast<size_t>(c)];
            values[static_cast<size_t>(c)] = f < 0 ? TValue() : convertValue(record->Values[f], target.columns[c].DataType);
        }
        int rc;
        {
            StatementReset reset{insert.get()};
            for (int c = 0; c < n; ++c)
                BindValue(insert.get(), c + 1, values[static_cast<size_t>(c)], target.columns[c].DataType);
            rc = sqlite3_step(insert.get());
        }
        if (rc == SQLITE_CONSTRAINT_PRIMARYKEY || rc == SQLITE_CONSTRAINT_UNIQUE) {
            if (!update)
                db.fail(rc, EngineAction::Write);
            StatementReset reset{update.get()};
            for (int c = 0; c < n; ++c)
                BindValue(update.get(), c + 1, values[static_cast<size_t>(c)], target.columns[c].DataType);
            for (size_t k = 0; k < keyColumns.size(); ++k)
                BindValue(update.get(), n + 1 + static_cast<int>(k), values[static_cast<size_t>(keyColumns[k])],
                          target.columns[keyColumns[k]].DataType);
            rc = sqlite3_step(update.get());
        }
        if (rc != SQLITE_DONE)
            db.fail(rc, EngineAction::Write);
    }
}

} // namespace

TTableLayout LoadSqliteLayout(SqliteConnection &db)
{
    TTableLayout layout;
    const QString wanted = TableNameOfFile(QFileInfo(db.path()).fileName());
    QString createSql;
    {
        SqliteStatement stmt = db.prepare("SELECT name, sql FROM sqlite_schema WHERE type = 'table' "
                                          "AND name NOT LIKE 'sqlite!_%' ESCAPE '!' ORDER BY rowid",
                                          EngineAction::Open);
        QStringList names, sqls;
        int rc;
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
            names.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt.get(), 0))));
            sqls.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt.get(), 1))));
        }
        if (rc != SQLITE_DONE)
            db.fail(rc, EngineAction::Open);
        qsizetype found = -1;
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (names[i].compare(wanted, Qt::CaseInsensitive) == 0)
                found = i;
        }
        if (found < 0 && names.size() == 1)
            found = 0;
        if (found < 0)
            throw EDBEngineError(QStringLiteral("Die Datei '%1' enthält keine Tabelle '%2'.").arg(db.path(), wanted),
                                 SQLITE_ERROR);
        layout.tableName = names[found];
        createSql = sqls[found];
    }
    const QByteArray table = layout.tableName.toUtf8();
    const bool autoIncrement = createSql.contains(QStringLiteral("AUTOINCREMENT"), Qt::CaseInsensitive);
    QList<QPair<int, int>> keyParts; // (position in key, column)
    {
        SqliteStatement stmt = db.prepare("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1)",
                                          EngineAction::Open);
        sqlite3_bind_text(stmt.get(), 1, table.constData(), static_cast<int>(table.size()), SQLITE_TRANSIENT);
        int rc;
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
            TFieldDef def;
            def.Name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt.get(), 0)));
            const QString decl = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt.get(), 1)));
            def.DataType = FieldTypeFromDecl(decl, def.Size);
            def.Required = sqlite3_column_int(stmt.get(), 2) != 0;
            const int pk = sqlite3_column_int(stmt.get(), 3);
            if (pk > 0)
                keyParts.append({pk, static_cast<int>(layout.columns.size())});
            layout.columns.append(def);
        }
        if (rc != SQLITE_DONE)
            db.fail(rc, EngineAction::Open);
    }
    std::sort(keyParts.begin(), keyParts.end());
    for (const auto &part : keyParts)
        layout.keyColumns.push_back(part.second);
    if (layout.keyColumns.size() == 1) {
        TFieldDef &key = layout.columns[layout.keyColumns.front()];
        if (key.DataType == TFieldType::ftInteger) {
            layout.rowIdKey = true;
            if (autoIncrement) {
                key.DataType = TFieldType::ftAutoInc;
                layout.identitiesReused = false;
            }
        }
    }
    if (!layout.keyColumns.empty()) {
        QStringList fields;
        for (int c : layout.keyColumns)
            fields.append(layout.columns[c].Name);
        layout.indexes.append(
            {QString(), fields.join(u';'), TIndexOptions(TIndexOption::ixPrimary) | TIndexOption::ixUnique});
    }
    {
        SqliteStatement list = db.prepare("SELECT name, \"unique\", origin FROM pragma_index_list(?1) ORDER BY name",
                                          EngineAction::Open);
        sqlite3_bind_text(list.get(), 1, table.constData(), static_cast<int>(table.size()), SQLITE_TRANSIENT);
        int rc;
        while ((rc = sqlite3_step(list.get())) == SQLITE_ROW) {
            const QByteArray name(reinterpret_cast<const char *>(sqlite3_column_text(list.get(), 0)));
            const bool unique = sqlite3_column_int(list.get(), 1) != 0;
            const QByteArray origin(reinterpret_cast<const char *>(sqlite3_column_text(list.get(), 2)));
            if (origin == "pk")
                continue; // the key, listed above
            SqliteStatement info = db.prepare("SELECT name, \"desc\", coll FROM pragma_index_xinfo(?1) "
                                              "WHERE key = 1 ORDER BY seqno",
                                              EngineAction::Open);
            sqlite3_bind_text(info.get(), 1, name.constData(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
            QStringList fields;
            bool descending = false, noCase = false;
            int irc;
            while ((irc = sqlite3_step(info.get())) == SQLITE_ROW) {
                const char *col = reinterpret_cast<const char *>(sqlite3_column_text(info.get(), 0));
                if (!col) {
                    fields.clear(); // an index on an expression is no ordering of fields
                    break;
                }
                fields.append(QString::fromUtf8(col));
                descending = descending || sqlite3_column_int(info.get(), 1) != 0;
                noCase = noCase
                    || QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(info.get(), 2)))
                               .compare(QStringLiteral("NOCASE"), Qt::CaseInsensitive)
                        == 0;
            }
            if (irc != SQLITE_ROW && irc != SQLITE_DONE)
                db.fail(irc, EngineAction::Open);
            if (fields.isEmpty())
                continue;
            TIndexDef def;
            // A unique constraint's index has a name that SQLite reserves.
            def.Name = origin == "c" ? QString::fromUtf8(name) : QString();
            def.Fields = fields.join(u';');
            if (unique)
                def.Options |= TIndexOption::ixUnique;
            if (descending)
                def.Options |= TIndexOption::ixDescending;
            if (noCase)
                def.Options |= TIndexOption::ixCaseInsensitive;
            layout.indexes.append(def);
        }
        if (rc != SQLITE_DONE)
            db.fail(rc, EngineAction::Open);
    }
    return layout;
}

namespace {

QString existingTableFile(const QString &directory, const QString &fileName)
{
    const QString path = FindTableFile(directory, fileName);
    if (path.isEmpty())
        throw EDBEngineError(DbMessages::FileMissing().arg(JoinPath(TableDirectory(directory), fileName)),
                             SQLITE_CANTOPEN);
    return path;
}

} // namespace

std::unique_ptr<TTableBackend> OpenSqliteTable(const QString &directory, const QString &fileName)
{
    return std::make_unique<SqliteTable>(existingTableFile(directory, fileName));
}

std::unique_ptr<TQueryBackend> OpenSqliteQuery(const QString &directory)
{
    return std::make_unique<SqliteQuery>(TableDirectory(directory));
}

TTableLayout ReadSqliteLayout(const QString &directory, const QString &fileName)
{
    auto db = SqliteConnection::OpenFile(existingTableFile(directory, fileName));
    return LoadSqliteLayout(*db);
}

void CreateSqliteTable(const QString &databaseName, const QString &fileName, const QList<TFieldDef> &fields,
                       const QList<TIndexDef> &indexes, const TTableRows *rows)
{
    const QString directory = TableDirectory(databaseName);
    if (!QFileInfo(directory).isDir())
        throw EDBEngineError(QStringLiteral("Das Verzeichnis '%1' existiert nicht.").arg(directory), SQLITE_CANTOPEN);
    const QString existing = FindTableFile(directory, fileName);
    const QString target = existing.isEmpty() ? JoinPath(directory, fileName) : existing;
    const QString table = TableNameOfFile(fileName);

    // The new file is built whole beside the target and takes its place in
    // one rename: the old table is there until the new one is complete.
    // What an interrupted creation left beside it goes first.
    RemoveStaleTemporaries(target);
    std::unique_ptr<TTemporaryBeside> building;
    try {
        building = std::make_unique<TTemporaryBeside>(target);
    } catch (const EFileWriteError &) {
        throw EDBEngineError(DbMessages::NoWriteAccessToDirectory().arg(target, directory), SQLITE_CANTOPEN);
    }
    const QString temp = building->path();
    try {
        {
            auto db = SqliteConnection::CreateFile(temp);
            SqliteConnection::Transaction transaction(*db);
            const QByteArray ddl = createTableSql(table, fields, indexes);
            db->exec(ddl.constData(), EngineAction::Create);
            if (rows) {
                const TTableLayout layout = LoadSqliteLayout(*db);
                copyRows(*db, layout, *rows);
            }
            transaction.commit();
        }
        settleOldFile(target);
        // With the old file's access rights, or those of any new file.
        try {
            building->ReplaceTarget();
        } catch (const EFileWriteError &error) {
            throw EngineError(SQLITE_CANTOPEN, nullptr, target, EngineAction::Create, error.errorNumber());
        }
    } catch (const EDBEngineError &error) {
        // Messages about the building file name the table being created.
        QString message = error.message();
        message.replace(temp, target);
        throw EDBEngineError(message, error.SqliteCode());
    }
}
