// SPDX-License-Identifier: GPL-3.0-or-later
// The table cursor over one SQLite table file: its schema read from the file,
// its records read whole in index order and kept so, each post and delete
// written through in one transaction, and the safe creation of table files.
#include "tables/table.h"

#include "tables/dberrors.h"
#include "tables/engine.h"
#include "tables/sqliteconnection.h"

#include "base/filenames.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

struct OrderPart {
    int column;
    bool descending;
    bool noCase;
};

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

QStringList splitFields(const QString &fields)
{
    QStringList list;
    for (const QString &part : fields.split(u';', Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            list.append(name);
    }
    return list;
}

// UTF-16 compared in code point order, as SQLite compares UTF-8 bytes.
int compareText(const QString &a, const QString &b, bool noCase)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        if (noCase) {
            if (x >= u'A' && x <= u'Z')
                x = static_cast<char16_t>(x + 32);
            if (y >= u'A' && y <= u'Z')
                y = static_cast<char16_t>(y + 32);
        }
        if (x == y)
            continue;
        const bool xs = x >= 0xD800 && x <= 0xDFFF;
        const bool ys = y >= 0xD800 && y <= 0xDFFF;
        if (xs != ys && (x >= 0xD800 && y >= 0xD800))
            return xs ? 1 : -1;
        return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// SQLite's order of values: empty, then numbers, then texts.
int compareValues(const TValue &a, const TValue &b, TFieldType type, bool noCase)
{
    const int ka = IsNullValue(a) ? 0 : (std::holds_alternative<QString>(a) ? 2 : 1);
    const int kb = IsNullValue(b) ? 0 : (std::holds_alternative<QString>(b) ? 2 : 1);
    if (type == TFieldType::ftDate && ka != 0 && kb != 0 && ka != kb) {
        // A date kept as text (written by another program) against a day
        // number: SQLite compares both as text.
        const QString ta = ka == 2 ? std::get<QString>(a) : QString::fromLatin1(IsoDateText(std::get<double>(a)));
        const QString tb = kb == 2 ? std::get<QString>(b) : QString::fromLatin1(IsoDateText(std::get<double>(b)));
        return compareText(ta, tb, noCase);
    }
    if (ka != kb)
        return ka < kb ? -1 : 1;
    if (ka == 0)
        return 0;
    if (ka == 2)
        return compareText(std::get<QString>(a), std::get<QString>(b), noCase);
    const auto *ia = std::get_if<qint64>(&a);
    const auto *ib = std::get_if<qint64>(&b);
    if (ia && ib)
        return *ia < *ib ? -1 : (*ia > *ib ? 1 : 0);
    const double da = ia ? static_cast<double>(*ia) : std::get<double>(a);
    const double db = ib ? static_cast<double>(*ib) : std::get<double>(b);
    return da < db ? -1 : (da > db ? 1 : 0);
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

TValue variantToValue(const QVariant &key, TFieldType type)
{
    if (!key.isValid() || key.isNull())
        return std::monostate();
    if (IsIntegerType(type))
        return static_cast<qint64>(key.toLongLong());
    if (type == TFieldType::ftDate) {
        if (key.typeId() == QMetaType::QDate)
            return DateToValue(key.toDate());
        return key.toDouble();
    }
    if (type == TFieldType::ftFloat || type == TFieldType::ftCurrency)
        return key.toDouble();
    return key.toString();
}

QVariant valueToVariant(const TValue &v, TFieldType type)
{
    if (const auto *i = std::get_if<qint64>(&v))
        return IsIntegerType(type) ? QVariant(static_cast<qint32>(*i)) : QVariant(*i);
    if (const auto *d = std::get_if<double>(&v))
        return type == TFieldType::ftDate ? QVariant(ValueToDate(*d)) : QVariant(*d);
    if (const auto *s = std::get_if<QString>(&v))
        return *s;
    return QVariant();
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

void syncPath(const QString &path, bool directory)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | (directory ? O_DIRECTORY : 0));
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

struct TTable::Schema {
    QString file;      // the resolved path
    QString tableName; // as the file spells it
    QList<TFieldDef> columns;
    std::vector<int> keyColumns;
    bool rowIdKey = false; // the key is one INTEGER PRIMARY KEY column (SQLite's rowid)
    QList<TIndexDef> indexes;
    std::vector<OrderPart> order;
    bool orderIsKey = false;
    QByteArray selectSql;
    qint64 dataVersion = -1; // of the file when the records were last read
    SqliteStatement insert;
    SqliteStatement update;
    SqliteStatement remove;

    QByteArray quotedTable() const { return QuoteIdent(tableName).toUtf8(); }
    QByteArray columnList() const
    {
        QByteArray list;
        for (const TFieldDef &c : columns) {
            if (!list.isEmpty())
                list += ", ";
            list += QuoteIdent(c.Name).toUtf8();
        }
        return list;
    }
    // Parameters ?1..?n take the columns' values in their order.
    QByteArray insertSql() const
    {
        QByteArray sql = "INSERT INTO " + quotedTable() + " (" + columnList() + ") VALUES (";
        for (qsizetype c = 0; c < columns.size(); ++c)
            sql += (c ? ", ?" : "?") + QByteArray::number(c + 1);
        return sql + ")";
    }
    // The same parameters, then one for each column of where (a rowid
    // parameter when where is empty), from ?n+1 on.
    QByteArray updateSql(const std::vector<int> &where) const
    {
        const qsizetype n = columns.size();
        QByteArray sql = "UPDATE " + quotedTable() + " SET ";
        for (qsizetype c = 0; c < n; ++c)
            sql += (c ? ", " : "") + QuoteIdent(columns[c].Name).toUtf8() + " = ?" + QByteArray::number(c + 1);
        sql += " WHERE ";
        if (where.empty())
            return sql + "rowid = ?" + QByteArray::number(n + 1);
        for (size_t k = 0; k < where.size(); ++k)
            sql += (k ? " AND " : "") + QuoteIdent(columns[where[k]].Name).toUtf8() + " = ?"
                + QByteArray::number(n + 1 + static_cast<qsizetype>(k));
        return sql;
    }
};

// Reads the table's layout from the file: its one table (named like the
// file, or the only one there), the columns, the key and the indexes.
std::unique_ptr<TTable::Schema> TTable::loadSchema(SqliteConnection &db)
{
    auto schema = std::make_unique<TTable::Schema>();
    schema->file = db.path();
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
        schema->tableName = names[found];
        createSql = sqls[found];
    }
    const QByteArray table = schema->tableName.toUtf8();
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
                keyParts.append({pk, static_cast<int>(schema->columns.size())});
            schema->columns.append(def);
        }
        if (rc != SQLITE_DONE)
            db.fail(rc, EngineAction::Open);
    }
    std::sort(keyParts.begin(), keyParts.end());
    for (const auto &part : keyParts)
        schema->keyColumns.push_back(part.second);
    if (schema->keyColumns.size() == 1) {
        TFieldDef &key = schema->columns[schema->keyColumns.front()];
        if (key.DataType == TFieldType::ftInteger) {
            schema->rowIdKey = true;
            if (autoIncrement)
                key.DataType = TFieldType::ftAutoInc;
        }
    }
    if (!schema->keyColumns.empty()) {
        QStringList fields;
        for (int c : schema->keyColumns)
            fields.append(schema->columns[c].Name);
        schema->indexes.append(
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
            schema->indexes.append(def);
        }
        if (rc != SQLITE_DONE)
            db.fail(rc, EngineAction::Open);
    }
    return schema;
}

TTable::TTable(QString name)
    : TDataSet(std::move(name))
{
}

TTable::~TTable() = default;

void TTable::SetTableName(const QString &fileName)
{
    if (Active())
        throw EDatabaseError(DbMessages::DatabaseOpen());
    m_tableName = fileName;
}

QString TTable::FilePath() const
{
    if (m_tableName.isEmpty())
        return QString();
    return FindTableFile(DatabaseName(), m_tableName);
}

QString TTable::existingFile() const
{
    const QString path = FilePath();
    if (path.isEmpty())
        throw EDBEngineError(DbMessages::FileMissing().arg(JoinPath(TableDirectory(DatabaseName()), m_tableName)),
                             SQLITE_CANTOPEN);
    return path;
}

SqliteConnection &TTable::connection()
{
    if (!m_db)
        throw EDatabaseError(DbMessages::DataSetClosed());
    if (m_db->fileReplaced())
        adoptReplacedFile();
    return *m_db;
}

SqliteConnection &TTable::writeConnection()
{
    if (!m_db)
        throw EDatabaseError(DbMessages::DataSetClosed());
    bool editDropped = false;
    if (m_db->fileReplaced() && !adoptReplacedFile(&editDropped)) {
        // The write in progress was meant for records that the new file may
        // not have, or has under other row ids: it is not done.
        QString message = QStringLiteral("Die Datei '%1' wurde durch eine andere ersetzt. Die Datensätze von '%2' "
                                         "wurden neu gelesen; es wurde nichts geschrieben.")
                              .arg(m_db->path(), Name());
        if (editDropped)
            message += QStringLiteral(" Der bearbeitete Datensatz ist in der neuen Datei nicht vorhanden; "
                                      "die Änderung wurde verworfen.");
        throw EDBEngineError(message, SQLITE_SCHEMA);
    }
    return *m_db;
}

bool TTable::adoptReplacedFile(bool *editDropped)
{
    // Another file took this one's place (a table created anew): go on with
    // the new file when it has the same fields, never write into the old one.
    // Everything is read before anything is switched, so that a failure
    // leaves the table on the old connection, still seen as replaced.
    auto fresh = SqliteConnection::OpenFile(m_db->path());
    auto schema = loadSchema(*fresh);
    if (schema->columns != m_schema->columns)
        throw EDBEngineError(QStringLiteral("Die Datei '%1' wurde durch eine Tabelle mit anderen Feldern "
                                            "ersetzt; die Datenmenge '%2' muß neu geöffnet werden.")
                                 .arg(m_db->path(), Name()),
                             SQLITE_SCHEMA);
    buildOrder(*schema, m_indexFieldNames, false);
    std::vector<std::unique_ptr<TRecord>> records;
    readRows(*fresh, *schema, records);
    // The old statements belong to the old connection: they go first.
    m_schema = std::move(schema);
    m_db = std::move(fresh);
    const std::vector<std::unique_ptr<TRecord>> &held = Records();
    const bool same = std::equal(held.begin(), held.end(), records.begin(), records.end(),
                                 [](const std::unique_ptr<TRecord> &a, const std::unique_ptr<TRecord> &b) {
                                     return a->RowId == b->RowId && a->Values == b->Values;
                                 });
    if (same)
        return true;
    const bool editKept = AdoptReplacedRecords(std::move(records), m_schema->keyColumns);
    if (editDropped)
        *editDropped = !editKept;
    return false;
}

void TTable::buildOrder(Schema &s, const QString &fieldNames, bool check) const
{
    const QStringList wanted = splitFields(fieldNames);
    const TIndexDef *index = nullptr;
    for (const TIndexDef &def : s.indexes) {
        const QStringList fields = splitFields(def.Fields);
        bool match = wanted.isEmpty() ? def.Options.testFlag(TIndexOption::ixPrimary) : wanted.size() <= fields.size();
        for (qsizetype i = 0; match && i < wanted.size(); ++i)
            match = fields[i].compare(wanted[i], Qt::CaseInsensitive) == 0;
        if (match) {
            index = &def;
            break;
        }
    }
    if (!index && !wanted.isEmpty()) {
        if (check)
            throw EDatabaseError(DbMessages::NoIndexForFields().arg(m_tableName, fieldNames));
        // A file without that index (one that replaced ours) is read in
        // the order of its key.
        for (const TIndexDef &def : s.indexes) {
            if (def.Options.testFlag(TIndexOption::ixPrimary))
                index = &def;
        }
    }
    std::vector<OrderPart> order;
    QByteArray orderBy;
    if (index) {
        for (const QString &f : splitFields(index->Fields)) {
            const int column = IndexOfFieldDef(s.columns, f);
            order.push_back({column, index->Options.testFlag(TIndexOption::ixDescending),
                             index->Options.testFlag(TIndexOption::ixCaseInsensitive)});
        }
    }
    s.orderIsKey = index && index->Options.testFlag(TIndexOption::ixPrimary);
    for (const OrderPart &p : order) {
        orderBy += QuoteIdent(s.columns[p.column].Name).toUtf8();
        if (p.noCase)
            orderBy += " COLLATE NOCASE";
        if (p.descending)
            orderBy += " DESC";
        orderBy += ", ";
    }
    orderBy += "rowid";
    s.order = std::move(order);
    s.selectSql = "SELECT rowid, " + s.columnList() + " FROM " + s.quotedTable() + " ORDER BY " + orderBy;
}

void TTable::readRecords(std::vector<std::unique_ptr<TRecord>> &records)
{
    SqliteConnection &db = connection();
    readRows(db, *m_schema, records);
}

void TTable::readRows(SqliteConnection &db, Schema &s, std::vector<std::unique_ptr<TRecord>> &records)
{
    // Read before the rows: a write that comes in between shows as a change.
    s.dataVersion = db.dataVersion(QStringLiteral("main"));
    SqliteStatement stmt = db.prepare(s.selectSql, EngineAction::Read);
    const int n = static_cast<int>(s.columns.size());
    std::vector<TFieldType> types;
    types.reserve(static_cast<size_t>(n));
    for (const TFieldDef &c : s.columns)
        types.push_back(c.DataType);
    records.clear();
    // Short texts repeat from record to record ("Ja", "Nein"): they share one
    // string instead of allocating their own.
    struct Interned {
        QByteArray bytes;
        QString text;
    };
    std::vector<std::vector<Interned>> interned(static_cast<size_t>(n));
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        auto record = std::make_unique<TRecord>();
        record->RowId = sqlite3_column_int64(stmt.get(), 0);
        record->Values.reserve(static_cast<size_t>(n));
        for (int c = 0; c < n; ++c) {
            const TFieldType type = types[static_cast<size_t>(c)];
            if (type == TFieldType::ftString && sqlite3_column_type(stmt.get(), c + 1) == SQLITE_TEXT) {
                const char *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt.get(), c + 1));
                const int length = sqlite3_column_bytes(stmt.get(), c + 1);
                if (length > 0 && length <= 12) {
                    std::vector<Interned> &pool = interned[static_cast<size_t>(c)];
                    const auto hit = std::find_if(pool.begin(), pool.end(), [&](const Interned &i) {
                        return i.bytes.size() == length && std::memcmp(i.bytes.constData(), text, static_cast<size_t>(length)) == 0;
                    });
                    if (hit != pool.end()) {
                        record->Values.emplace_back(hit->text);
                        continue;
                    }
                    if (pool.size() < 8)
                        pool.push_back({QByteArray(text, length), QString::fromUtf8(text, length)});
                }
            }
            record->Values.push_back(ReadColumn(stmt.get(), c + 1, type));
        }
        records.push_back(std::move(record));
    }
    if (rc != SQLITE_DONE)
        db.fail(rc, EngineAction::Read);
}

void TTable::InternalOpen(QList<TFieldDef> &columns, std::vector<std::unique_ptr<TRecord>> &records)
{
    if (m_tableName.isEmpty())
        throw EDatabaseError(DbMessages::NoTableName().arg(Name()));
    const QString path = existingFile();
    try {
        m_db = SqliteConnection::OpenFile(path);
        m_schema = loadSchema(*m_db);
        buildOrder(*m_schema, m_indexFieldNames, true);
        readRecords(records);
    } catch (...) {
        m_schema.reset();
        m_db.reset();
        throw;
    }
    columns = m_schema->columns;
    FieldDefs = m_schema->columns;
    IndexDefs = m_schema->indexes;
}

void TTable::InternalClose()
{
    m_schema.reset();
    m_db.reset();
}

void TTable::InternalPost(TRecord &record, const TRecord *old)
{
    SqliteConnection &db = writeConnection();
    Schema &s = *m_schema;
    const int n = static_cast<int>(s.columns.size());
    SqliteStatement &stmt = old ? s.update : s.insert;
    if (!stmt)
        stmt = db.prepare(old ? s.updateSql({}) : s.insertSql(), EngineAction::Write, true);
    SqliteConnection::Transaction transaction(db);
    {
        StatementReset reset{stmt.get()};
        for (int c = 0; c < n; ++c)
            BindValue(stmt.get(), c + 1, record.Values[static_cast<size_t>(c)], s.columns[c].DataType);
        if (old)
            sqlite3_bind_int64(stmt.get(), n + 1, old->RowId);
        const int rc = sqlite3_step(stmt.get());
        if (rc != SQLITE_DONE)
            db.fail(rc, EngineAction::Write);
        if (old && sqlite3_changes(db.handle()) == 0)
            throw EDBEngineError(QStringLiteral("Der Datensatz ist in der Datei '%1' nicht mehr vorhanden; "
                                                "ein anderes Programm hat ihn gelöscht.")
                                     .arg(db.path()),
                                 SQLITE_NOTFOUND);
    }
    transaction.commit();
    if (!old) {
        record.RowId = sqlite3_last_insert_rowid(db.handle());
    } else {
        record.RowId = old->RowId;
    }
    if (s.rowIdKey) {
        TValue &key = record.Values[static_cast<size_t>(s.keyColumns.front())];
        if (IsNullValue(key))
            key = record.RowId;
        else if (const auto *k = std::get_if<qint64>(&key))
            record.RowId = *k;
    }
    // Our own commits do not change data_version; the records match the
    // file as before.
}

void TTable::InternalDelete(const TRecord &record)
{
    SqliteConnection &db = writeConnection();
    Schema &s = *m_schema;
    if (!s.remove)
        s.remove = db.prepare("DELETE FROM " + s.quotedTable() + " WHERE rowid = ?1", EngineAction::Write, true);
    SqliteConnection::Transaction transaction(db);
    {
        StatementReset reset{s.remove.get()};
        sqlite3_bind_int64(s.remove.get(), 1, record.RowId);
        const int rc = sqlite3_step(s.remove.get());
        if (rc != SQLITE_DONE)
            db.fail(rc, EngineAction::Write);
    }
    transaction.commit();
}

void TTable::InternalRefresh(std::vector<std::unique_ptr<TRecord>> &records)
{
    readRecords(records);
}

int TTable::CompareRecords(const TRecord &a, const TRecord &b) const
{
    for (const OrderPart &p : m_schema->order) {
        const int c = compareValues(a.Values[static_cast<size_t>(p.column)], b.Values[static_cast<size_t>(p.column)],
                                    m_schema->columns[p.column].DataType, p.noCase);
        if (c != 0)
            return p.descending ? -c : c;
    }
    return a.RowId < b.RowId ? -1 : (a.RowId > b.RowId ? 1 : 0);
}

void TTable::reread()
{
    std::vector<std::unique_ptr<TRecord>> records;
    readRecords(records);
    ReplaceRecords(std::move(records));
}

void TTable::SetIndexFieldNames(const QString &fieldNames)
{
    if (!Active()) {
        m_indexFieldNames = fieldNames;
        return;
    }
    CheckBrowseMode();
    if (fieldNames.compare(m_indexFieldNames, Qt::CaseInsensitive) == 0)
        return;
    SqliteConnection &db = connection();
    buildOrder(*m_schema, fieldNames, true);
    m_indexFieldNames = fieldNames;
    // The records in memory are the file's as long as nobody else wrote;
    // then they are merely sorted anew, else read again in the new order.
    if (db.dataVersion(QStringLiteral("main")) == m_schema->dataVersion)
        SortRecords();
    else
        reread();
    DataEvent(TDataEvent::deDataSetChange);
}

namespace {

// The index of the record with this key among records; -1 when none.
int findKey(const std::vector<std::unique_ptr<TRecord>> &records, const std::vector<int> &columns,
            const QList<TFieldDef> &defs, const QVariant &key, bool sortedByKey)
{
    if (columns.empty())
        return -1;
    const int column = columns.front();
    const TFieldType type = defs[column].DataType;
    const TValue wanted = variantToValue(key, type);
    if (IsNullValue(wanted))
        return -1;
    auto cmp = [&](const TRecord &r) {
        return compareValues(r.Values[static_cast<size_t>(column)], wanted, type, false);
    };
    if (sortedByKey && columns.size() == 1) {
        const auto it = std::lower_bound(records.begin(), records.end(), 0,
                                         [&](const std::unique_ptr<TRecord> &r, int) { return cmp(*r) < 0; });
        if (it != records.end() && cmp(**it) == 0)
            return static_cast<int>(it - records.begin());
        return -1;
    }
    for (size_t i = 0; i < records.size(); ++i) {
        if (cmp(*records[i]) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

bool TTable::FindKey(const QVariant &key)
{
    CheckBrowseMode();
    const int index = findKey(Records(), m_schema->keyColumns, m_schema->columns, key, m_schema->orderIsKey);
    if (index < 0)
        return false;
    SetCurrentIndex(index);
    return true;
}

QVariant TTable::LookupKey(const QVariant &key, const QString &resultField) const
{
    if (!Active() || !m_schema)
        return QVariant();
    const int column = IndexOfFieldDef(m_schema->columns, resultField);
    if (column < 0)
        throw EDatabaseError(DbMessages::FieldNotFound().arg(resultField));
    const int index = findKey(Records(), m_schema->keyColumns, m_schema->columns, key, m_schema->orderIsKey);
    if (index < 0)
        return QVariant();
    const TValue &value = Records()[static_cast<size_t>(index)]->Values[static_cast<size_t>(column)];
    if (IsNullValue(value))
        return QString(); // found, and empty
    return valueToVariant(Records()[static_cast<size_t>(index)]->Values[static_cast<size_t>(column)],
                          m_schema->columns[column].DataType);
}

// The definitions as the table file holds them now, through the open
// connection or a short-lived one of its own. Reading them never switches
// an open table to a file that replaced its own: that may drop an edit.
auto TTable::readSchema() -> std::unique_ptr<Schema>
{
    if (Active() && m_db && !m_db->fileReplaced())
        return loadSchema(*m_db);
    const QString path = Active() && m_db ? m_db->path() : existingFile();
    auto db = SqliteConnection::OpenFile(path);
    return loadSchema(*db);
}

void TTable::UpdateFieldDefs()
{
    FieldDefs = readSchema()->columns;
}

void TTable::UpdateIndexDefs()
{
    IndexDefs = readSchema()->indexes;
}

// --- Creating tables and copying rows --------------------------------------------

namespace {

QByteArray createTableSql(const QString &table, const QList<TFieldDef> &fields, const QList<TIndexDef> &indexes)
{
    const TIndexDef *primary = nullptr;
    for (const TIndexDef &def : indexes) {
        if (def.Options.testFlag(TIndexOption::ixPrimary))
            primary = &def;
    }
    QStringList keyFields = primary ? splitFields(primary->Fields) : QStringList();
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
        QStringList quoted;
        for (const QString &k : keyFields)
            quoted.append(QuoteIdent(k));
        sql += QStringLiteral("  PRIMARY KEY (") + quoted.join(QStringLiteral(", ")) + QStringLiteral(")\n");
    }
    sql += QStringLiteral(");\n");
    for (const TIndexDef &def : indexes) {
        if (def.Options.testFlag(TIndexOption::ixPrimary))
            continue;
        const QStringList parts = splitFields(def.Fields);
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

} // namespace

int TTable::copyRows(SqliteConnection &db, Schema &target, const TTable &source)
{
    if (!source.Active() || !source.m_db)
        throw EDatabaseError(DbMessages::DataSetClosed());
    // The records as the source's file holds them now, not as the source
    // read them when it opened: another dataset over the same file (the
    // check type dialog's) or another program may have changed them since.
    auto reader = SqliteConnection::OpenFile(source.m_db->path());
    auto stored = loadSchema(*reader);
    stored->selectSql = "SELECT rowid, " + stored->columnList() + " FROM " + stored->quotedTable() + " ORDER BY rowid";
    std::vector<std::unique_ptr<TRecord>> records;
    readRows(*reader, *stored, records);
    reader.reset();

    const int n = static_cast<int>(target.columns.size());
    std::vector<int> from;
    for (const TFieldDef &c : target.columns)
        from.push_back(IndexOfFieldDef(stored->columns, c.Name));
    SqliteStatement insert = db.prepare(target.insertSql(), EngineAction::Write);

    // The key that decides between adding and updating: the primary key, or
    // else the first unique index.
    QStringList keyFields;
    for (const TIndexDef &def : target.indexes) {
        if (def.Options.testFlag(TIndexOption::ixPrimary) || (keyFields.isEmpty() && def.Options.testFlag(TIndexOption::ixUnique)))
            keyFields = splitFields(def.Fields);
    }
    SqliteStatement update;
    std::vector<int> keyColumns;
    if (!keyFields.isEmpty()) {
        for (const QString &field : keyFields)
            keyColumns.push_back(IndexOfFieldDef(target.columns, field));
        update = db.prepare(target.updateSql(keyColumns), EngineAction::Write);
    }
    int copied = 0;
    std::vector<TValue> values(static_cast<size_t>(n));
    for (const auto &record : records) {
        for (int c = 0; c < n; ++c) {
            const int f = from[static_cast<size_t>(c)];
            values[static_cast<size_t>(c)] = f < 0 ? TValue() : convertValue(record->Values[static_cast<size_t>(f)],
                                                                            target.columns[c].DataType);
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
        ++copied;
    }
    return copied;
}

void TTable::createFile(const TTable *rowsFrom)
{
    if (Active())
        throw EDatabaseError(DbMessages::DatabaseOpen());
    if (m_tableName.isEmpty())
        throw EDatabaseError(DbMessages::NoTableName().arg(Name()));
    const QString directory = TableDirectory(DatabaseName());
    if (!QFileInfo(directory).isDir())
        throw EDBEngineError(QStringLiteral("Das Verzeichnis '%1' existiert nicht.").arg(directory), SQLITE_CANTOPEN);
    if (FieldDefs.isEmpty())
        throw EDatabaseError(QStringLiteral("Für die Tabelle '%1' sind keine Felder definiert.").arg(m_tableName));
    if (rowsFrom && !rowsFrom->Active())
        throw EDatabaseError(DbMessages::DataSetClosed());
    const QString existing = FindTableFile(directory, m_tableName);
    const QString target = existing.isEmpty() ? JoinPath(directory, m_tableName) : existing;
    const QString table = TableNameOfFile(m_tableName);

    // The new file is built whole beside the target and takes its place in
    // one rename: the old table is there until the new one is complete.
    QTemporaryFile reserve(JoinPath(directory, QStringLiteral(".%1-XXXXXX.tmp").arg(m_tableName)));
    if (!reserve.open())
        throw EDBEngineError(DbMessages::NoWriteAccessToDirectory()
                                 .arg(target, directory),
                             SQLITE_CANTOPEN);
    const QString temp = reserve.fileName();
    reserve.setAutoRemove(false);
    reserve.close();
    auto cleanup = [&temp] {
        QFile::remove(temp + QStringLiteral("-journal"));
        QFile::remove(temp);
    };
    try {
        {
            auto db = SqliteConnection::CreateFile(temp);
            SqliteConnection::Transaction transaction(*db);
            const QByteArray ddl = createTableSql(table, FieldDefs, IndexDefs);
            db->exec(ddl.constData(), EngineAction::Create);
            if (rowsFrom) {
                auto schema = loadSchema(*db);
                copyRows(*db, *schema, *rowsFrom);
            }
            transaction.commit();
        }
        // QTemporaryFile made the file private; the table gets the old
        // file's access rights, or those of any new file.
        struct stat st {};
        mode_t mode = 0;
        if (::stat(QFile::encodeName(target).constData(), &st) == 0) {
            mode = st.st_mode & 07777;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        ::chmod(QFile::encodeName(temp).constData(), mode);
        syncPath(temp, false);
        settleOldFile(target);
        if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
            const int err = errno;
            throw EngineError(SQLITE_CANTOPEN, nullptr, target, EngineAction::Create, err);
        }
        syncPath(directory, true);
    } catch (const EDBEngineError &error) {
        cleanup();
        // Messages about the building file name the table being created.
        QString message = error.message();
        message.replace(temp, target);
        throw EDBEngineError(message, error.SqliteCode());
    } catch (...) {
        cleanup();
        throw;
    }
}

void TTable::CreateTable()
{
    createFile(nullptr);
}

void TTable::CreateTableWithRows(const TTable &source)
{
    createFile(&source);
}
