// SPDX-License-Identifier: GPL-3.0-or-later
// Tables and queries of a checkbook on a PostgreSQL server behind the
// engine's backend seam: a table's layout read from the catalog, its order
// as identities (empty values first, then by identity, as SQLite orders),
// records fetched by identity, and every write one statement (or one
// transaction) that names its row by identity and version.
#include "tables/pgbackend.h"

#include "tables/dberrors.h"
#include "tables/engine.h"
#include "tables/pgconnection.h"
#include "tables/rowfilter.h"

#include <QHash>
#include <QSet>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>

namespace {

// PostgreSQL fixes the object ids of its built-in types, so they are the same in each database. A
// column's type can therefore be told by comparing numbers, atttypid from the catalog or PQftype
// from a result, without asking for the type's name.
constexpr Oid DateOid = 1082;
constexpr Oid Int2Oid = 21;
constexpr Oid Int4Oid = 23;
constexpr Oid Int8Oid = 20;
constexpr Oid NumericOid = 1700;
constexpr Oid Float4Oid = 700;
constexpr Oid Float8Oid = 701;
constexpr Oid VarcharOid = 1043;

// A name as the server spells it, in double quotes.
QByteArray quoteName(const QString &name)
{
    // A double quote inside the name is doubled, so it cannot end the quoted name early: a"b
    // becomes "a""b". Letters keep their case here, which suits names that were read from the
    // catalog; ident() is for names that come from the program.
    QString n = name;
    n.replace(u'"', QStringLiteral("\"\""));
    return '"' + n.toUtf8() + '"';
}

// A name of the program's on the server: in small letters, as the server
// folds names without quotes.
QByteArray ident(const QString &name)
{
    return quoteName(name.toLower());
}

// How the layout spells a server name: first letter capital, as the
// checkbook's own names are (ausstelldatum: Ausstelldatum).
QString displayName(const QString &serverName)
{
    // Only the first letter is raised, so capitals further inside a name do not survive the way to
    // the server and back: ByDatum is stored as bydatum and shown as Bydatum.
    QString n = serverName;
    if (!n.isEmpty())
        n[0] = n.at(0).toUpper();
    return n;
}

QStringList splitFields(const QString &fields)
{
    // Blanks around a name and empty parts are dropped, so "Datum; Nummer;" gives the two names
    // Datum and Nummer.
    QStringList list;
    for (const QString &part : fields.split(u';', Qt::SkipEmptyParts)) {
        if (!part.trimmed().isEmpty())
            list.append(part.trimmed());
    }
    return list;
}

QString quoted(const QString &name)
{
    return QStringLiteral("\u201E%1\u201C").arg(name);
}

// The field type a column's server type stands for, and its size.
TFieldType fieldTypeOf(Oid type, int typmod, int &size)
{
    // Stays 0 for types without a length; the two string cases below set it.
    size = 0;
    switch (type) {
    case DateOid:
        return TFieldType::ftDate;
    case Int2Oid:
        return TFieldType::ftSmallint;
    case Int4Oid:
    case Int8Oid:
        return TFieldType::ftInteger;
    // A numeric's modifier is precision times 65536 plus scale, plus 4. For numeric(12,2) that is
    // 786438; less 4, the low 16 bits are 2, hence an amount. A numeric without precision has the
    // modifier -1 and fails the first test, so it is read as floating point.
    case NumericOid:
        // numeric(p,2) holds amounts; other numbers are floating point to us.
        return typmod >= 4 && ((typmod - 4) & 0xffff) == 2 ? TFieldType::ftCurrency : TFieldType::ftFloat;
    case Float4Oid:
    case Float8Oid:
        return TFieldType::ftFloat;
    case VarcharOid:
        // The modifier of a varchar is its length plus 4: varchar(40) carries 44 and gives 40. A
        // varchar without a length carries -1 and gets 255.
        size = typmod > 4 ? typmod - 4 : 255;
        return TFieldType::ftString;
    default:
        // A type without a field type of its own is handled as its text form, with the same size
        // as a varchar without a length.
        size = 255;
        return TFieldType::ftString;
    }
}

QByteArray columnType(const TFieldDef &def)
{
    // The counterpart of fieldTypeOf(): what is created here must be read back there as a matching
    // field type. Change the scale of the currency column, for example, and the test for scale 2
    // no longer recognises amounts. An ftAutoInc column comes out as a plain integer; tableSql()
    // adds the identity clause, and loadServerTable() recognises it by that.
    switch (def.DataType) {
    case TFieldType::ftString:
        return "varchar(" + QByteArray::number(def.Size > 0 ? def.Size : 255) + ')';
    case TFieldType::ftSmallint:
        return "smallint";
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc:
        return "integer";
    case TFieldType::ftFloat:
        return "double precision";
    case TFieldType::ftCurrency:
        // Exact to the cent, so that sums are exact.
        return "numeric(12,2)";
    case TFieldType::ftDate:
        return "date";
    case TFieldType::ftUnknown:
        break;
    }
    return "varchar(255)";
}

// COPY's text format: a backslash, tab, newline or carriage return escaped.
void appendCopyText(QByteArray &out, const QByteArray &text)
{
    // Going byte by byte is enough for UTF-8, because the bytes of a multi-byte character are all
    // 0x80 or higher and cannot be mistaken for one of the four. Escaping the backslash also keeps
    // a text that reads \N apart from the null marker \N that copyData() writes unescaped.
    for (const char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}

// --- A table as the server holds it ---------------------------------------------

struct ServerTable {
    QString name;          // the server's name, small letters
    QByteArray quotedName;
    TTableLayout layout;
    QByteArray identity;   // the identity column, quoted
    // Raised by one with each update made here and compared in the WHERE clause of updates and
    // deletes. That is how a row changed by someone else since it was read is noticed.
    QByteArray version;    // the version column, quoted
    // Parallel to layout.columns: the same position means the same column in both. The hidden
    // identity and version columns are in neither.
    std::vector<QByteArray> columns; // the layout's columns, quoted
    bool readOnly = false;
    // Kept as the server's text, so that it can be compared with a later answer and passed back as
    // a parameter without conversion.
    QByteArray oid; // the table as it was when its layout was read
};

EDBEngineError missingTable(const PgConnection &db, const QString &table)
{
    // The SQLite result code lets callers of the engine tell this error from others in the same
    // way for both kinds of store.
    return EDBEngineError(QStringLiteral("In der Datenbank %1 auf dem Server %2 gibt es keine Tabelle %3.")
                              .arg(quoted(db.databaseName()), db.serverName(), table),
                          SQLITE_CANTOPEN);
}

// Reads the layout, the identity and version columns and the rights of the
// role. Fails when the table is missing, comes from a newer program, or
// lacks the identity and version that every write names its row by.
ServerTable loadServerTable(PgConnection &db, const QString &tableFile)
{
    ServerTable t;
    t.name = ServerTableName(tableFile);
    t.quotedName = ident(t.name);
    t.layout.tableName = TableNameOfFile(tableFile);
    // An identity column never hands out a number twice.
    t.layout.identitiesReused = false;

    PgParams byName;
    byName.addText(t.quotedName);
    const PgResult table = db.exec("SELECT c.oid, has_table_privilege(c.oid, 'INSERT') AND has_table_privilege(c.oid, "
                                   "'UPDATE') AND has_table_privilege(c.oid, 'DELETE'), "
                                   "current_setting('transaction_read_only') = 'on', "
                                   "coalesce(has_table_privilege(to_regclass('talvero_schema'), 'SELECT'), false) "
                                   "FROM pg_class c WHERE c.oid = to_regclass($1)",
                                   byName, PgAction::Read);
    // to_regclass answers null for an unknown name instead of failing, so a missing table shows as
    // an empty result here.
    if (table.rows() == 0)
        throw missingTable(db, t.name);
    const QByteArray oid(table.text(0, 0));
    t.oid = oid;
    // One missing right out of the three makes the whole table read-only, and so does a session
    // whose transactions are read-only, as on a standby server.
    t.readOnly = table.string(0, 1) != u"t" || table.string(0, 2) == u"t";
    // The version is asked for only if the schema table exists and this role may read it; a SELECT
    // without that would fail. When the table is missing, the inner to_regclass is null and
    // coalesce turns the answer into false, so the check is passed over.
    if (table.string(0, 3) == u"t") {
        const PgResult version = db.exec("SELECT max(version) FROM talvero_schema", PgAction::Read);
        if (version.rows() == 1 && !version.isNull(0, 0) && version.integer(0, 0) > ServerSchemaVersion)
            throw EDBEngineError(QStringLiteral("Das Scheckbuch in der Datenbank %1 auf dem Server %2 hat die "
                                                "Schemaversion %3; dieses Programm kennt nur die Version %4. Bitte "
                                                "verwenden Sie eine neuere Version von Talvero.")
                                     .arg(quoted(db.databaseName()), db.serverName())
                                     .arg(version.integer(0, 0))
                                     .arg(ServerSchemaVersion),
                                 SQLITE_CANTOPEN);
    }

    // From here on the table is named by its object id, so columns and indexes belong to the table
    // found above even if the name goes to another one in the meantime.
    PgParams byOid;
    byOid.addText(oid);
    const PgResult attributes = db.exec("SELECT a.attnum, a.attname, a.atttypid, a.atttypmod, a.attnotnull, "
                                        "a.attidentity, coalesce(a.attnum = ANY(x.indkey::int2[]) "
                                        "AND x.indnatts = 1, false) "
                                        "FROM pg_attribute a LEFT JOIN pg_index x ON x.indrelid = a.attrelid "
                                        "AND x.indisprimary "
                                        "WHERE a.attrelid = $1::oid AND a.attnum > 0 AND NOT a.attisdropped "
                                        "ORDER BY a.attnum",
                                        byOid, PgAction::Read);
    // Attribute numbers are not positions: a dropped column leaves a gap, and hidden columns take
    // a number as well. With id as 1, version as 2 and a field as 3, that field has position 0.
    // The index definitions below give attribute numbers and are resolved through this map.
    QHash<int, int> columnOfAttnum; // attnum -> position in the layout; -1 for hidden ones
    int identityAttnum = 0;
    for (int r = 0; r < attributes.rows(); ++r) {
        const int attnum = static_cast<int>(attributes.integer(r, 0));
        const QString name = attributes.string(r, 1);
        // attidentity is an empty text for an ordinary column and a letter for an identity column.
        const bool isIdentity = !attributes.string(r, 5).isEmpty();
        const bool soleKey = attributes.string(r, 6) == u"t";
        const Oid type = static_cast<Oid>(attributes.integer(r, 2));
        // Must be tested before the case of a key that is itself the identity, since id is also
        // the table's sole primary key; without the continue it would show up as a field.
        if (name == u"id" && isIdentity) {
            t.identity = quoteName(name);
            identityAttnum = attnum;
            columnOfAttnum.insert(attnum, -1);
            continue;
        }
        // The integer type is part of the test: a column called version that holds text, say, is
        // an ordinary field and does not count as the row version.
        if (name == u"version" && (type == Int4Oid || type == Int8Oid)) {
            t.version = quoteName(name);
            columnOfAttnum.insert(attnum, -1);
            continue;
        }
        TFieldDef def;
        def.Name = displayName(name);
        def.DataType = fieldTypeOf(type, static_cast<int>(attributes.integer(r, 3)), def.Size);
        def.Required = attributes.string(r, 4) == u"t";
        if (isIdentity && soleKey && IsIntegerType(def.DataType) && t.identity.isEmpty()) {
            // The key is the identity itself (a check type's number): the
            // layout shows it as numbered by the store, and not required,
            // since an insert leaves it to the server.
            t.identity = quoteName(name);
            identityAttnum = attnum;
            def.DataType = TFieldType::ftAutoInc;
            def.Size = 0;
            def.Required = false;
            t.layout.rowIdKey = true;
        }
        // The position is the list's size before the append. Both lists grow together in the two
        // lines after it, which keeps them parallel.
        columnOfAttnum.insert(attnum, static_cast<int>(t.layout.columns.size()));
        t.layout.columns.append(def);
        t.columns.push_back(quoteName(name));
    }
    if (t.identity.isEmpty() || t.version.isEmpty())
        throw EDBEngineError(QStringLiteral("Die Tabelle %1 in der Datenbank %2 auf dem Server %3 ist keine Tabelle "
                                            "eines Scheckbuchs: ihr fehlen die Spalten id und version. Legen Sie "
                                            "das Scheckbuch mit \"Neu\" an oder kopieren Sie es mit "
                                            "talvero --copy-to-server.")
                                 .arg(t.name, quoted(db.databaseName()), db.serverName()),
                             SQLITE_CANTOPEN);

    const PgResult indexes = db.exec("SELECT ic.relname, x.indisprimary, x.indisunique, x.indkey::text, "
                                     "x.indoption::text, x.indexprs IS NOT NULL, "
                                     "coalesce(obj_description(ic.oid, 'pg_class'), '') "
                                     "FROM pg_index x JOIN pg_class ic ON ic.oid = x.indexrelid "
                                     "WHERE x.indrelid = $1::oid ORDER BY x.indisprimary DESC, ic.relname",
                                     byOid, PgAction::Read);
    // tableSql() puts the table's name before each index name, because index names share one
    // namespace within a schema. The prefix is taken off again below: buchung_bydatum on the table
    // buchung becomes Bydatum.
    const QString prefix = t.name + u'_';
    for (int r = 0; r < indexes.rows(); ++r) {
        if (indexes.string(r, 5) == u"t")
            continue; // an index on an expression is no ordering of fields
        const QString comment = indexes.string(r, 6);
        // With a hidden id column the server's primary key is id, and the checkbook's own key is a
        // unique index whose comment holds the word primary. Either sign makes the index the
        // primary one for the layout.
        const bool primary = indexes.string(r, 1) == u"t" || comment.contains(QStringLiteral("primary"));
        QStringList attnums = indexes.string(r, 3).split(u' ', Qt::SkipEmptyParts);
        // Our tie-breaker after the fields of an ordering.
        if (attnums.size() > 1 && attnums.last().toInt() == identityAttnum)
            attnums.removeLast();
        QStringList fields;
        std::vector<int> positions;
        for (const QString &a : attnums) {
            const int position = columnOfAttnum.value(a.toInt(), -1);
            // One column that the layout does not show makes the whole index unusable as an
            // ordering, so the fields gathered so far are discarded. The server's own primary key
            // on a hidden id ends here and is skipped below.
            if (position < 0) {
                fields.clear();
                break;
            }
            fields.append(t.layout.columns[position].Name);
            positions.push_back(position);
        }
        if (fields.isEmpty())
            continue; // an index of the identity
        TIndexDef def;
        QString name = indexes.string(r, 0);
        if (name.startsWith(prefix))
            name = name.mid(prefix.size());
        def.Name = primary ? QString() : displayName(name);
        def.Fields = fields.join(u';');
        if (primary)
            def.Options |= TIndexOption::ixPrimary;
        if (primary || indexes.string(r, 2) == u"t")
            def.Options |= TIndexOption::ixUnique;
        // indoption holds one number per index column, and its lowest bit means descending. The
        // first column speaks for the whole index, since tableSql() gives each field of an index
        // the same direction: "1 0" is a descending field followed by the tie-breaker, "2 0" an
        // ascending one.
        if (indexes.string(r, 4).section(u' ', 0, 0).toInt() & 1)
            def.Options |= TIndexOption::ixDescending;
        if (comment.contains(QStringLiteral("nocase")))
            def.Options |= TIndexOption::ixCaseInsensitive;
        // The primary key goes to the front of the list whatever its name sorts as, and its
        // positions become keyColumns, on which isKey() and keyValue() rely.
        if (primary) {
            t.layout.keyColumns = positions;
            t.layout.indexes.prepend(def);
        } else {
            t.layout.indexes.append(def);
        }
    }
    return t;
}

// --- The table backend ------------------------------------------------------------

class PgTableBackend : public TTableBackend {
public:
    PgTableBackend(std::shared_ptr<PgConnection> db, ServerTable table)
        : m_db(std::move(db)), m_t(std::move(table))
    {
        // The statements are put together once, from the layout read at opening. The column list
        // serves the reading and the inserting statements alike, so result columns stand in layout
        // order.
        QByteArray list;
        for (const QByteArray &c : m_t.columns)
            list += (list.isEmpty() ? "" : ", ") + c;
        // Has the same shape as the select list of m_fetchSql: identity, version, then the
        // layout's columns. recordOf() reads both by position, so a change to one needs the same
        // change to the other and to recordOf().
        const QByteArray returning = " RETURNING " + m_t.identity + ", " + m_t.version + (list.isEmpty() ? "" : ", ")
            + list;
        m_fetchSql = "SELECT " + m_t.identity + ", " + m_t.version + (list.isEmpty() ? "" : ", ") + list + " FROM "
            + m_t.quotedName + " WHERE " + m_t.identity + " = ANY($1::bigint[])";
        const int n = static_cast<int>(m_t.columns.size());
        QByteArray values, keyless, keylessValues, assignments;
        // The statement without the key needs numbers of its own, because its parameters have no
        // gap where the key would be. With the columns nummer (the key) and betrag, the full
        // insert has $1 and $2, the keyless one just $1 for betrag.
        int keylessCount = 0;
        for (int c = 0; c < n; ++c) {
            const QByteArray p = '$' + QByteArray::number(c + 1);
            values += (c ? ", " : "") + p;
            assignments += m_t.columns[c] + " = " + p + ", ";
            if (!isKey(c)) {
                ++keylessCount;
                keyless += (keyless.isEmpty() ? "" : ", ") + m_t.columns[c];
                keylessValues += (keylessValues.isEmpty() ? "$" : ", $") + QByteArray::number(keylessCount);
            }
        }
        m_insertSql = "INSERT INTO " + m_t.quotedName + " (" + list + ") VALUES (" + values + ")" + returning;
        // A table whose key is its only field leaves nothing to list, and SQL does not accept an
        // empty column list; DEFAULT VALUES stands in for it.
        m_insertKeylessSql = keyless.isEmpty()
            ? "INSERT INTO " + m_t.quotedName + " DEFAULT VALUES" + returning
            : "INSERT INTO " + m_t.quotedName + " (" + keyless + ") VALUES (" + keylessValues + ")" + returning;
        // A row is named by its identity and version in the table whose
        // identities were read: a table made anew in its place (with "Neu"
        // in another program) is another one, whatever its rows are.
        m_updateSql = "UPDATE " + m_t.quotedName + " SET " + assignments + m_t.version + " = " + m_t.version
            + " + 1 WHERE " + m_t.identity + " = $" + QByteArray::number(n + 1) + " AND " + m_t.version + " = $"
            + QByteArray::number(n + 2) + " AND tableoid = $" + QByteArray::number(n + 3) + "::oid" + returning;
        m_removeSql = "DELETE FROM " + m_t.quotedName + " WHERE " + m_t.identity + " = $1 AND " + m_t.version
            + " = $2 AND tableoid = $3::oid";
        // Changes counted from here on make ChangedElsewhere() true. ReadOrder() moves the mark
        // forward, and so does ownCommit() after a write made here.
        m_seen = m_db->changeCount(m_t.name);
    }

    QString Location() const override
    {
        return QStringLiteral("%1/%2, Tabelle %3").arg(m_db->serverName(), m_db->databaseName(), m_t.name);
    }
    const TTableLayout &Layout() const override { return m_t.layout; }
    bool ReadOnly() const override { return m_t.readOnly; }

    std::vector<qint64> ReadOrder(const std::vector<TOrderPart> &order, const TRowFilter *filter) override
    {
        // A filter without words restricts nothing, so it is treated like no filter and no extra
        // columns are fetched.
        const bool filtered = filter && !filter->words.isEmpty();
        QByteArray orderBy;
        for (const TOrderPart &p : order) {
            const QByteArray &column = m_t.columns.at(static_cast<size_t>(p.column));
            const bool text = m_t.layout.columns[p.column].DataType == TFieldType::ftString;
            // SQLite compares texts by code point, folding ASCII letters only
            // for NOCASE; so does "C" after translate().
            if (text && p.noCase)
                orderBy += "translate(" + column + ", 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz') "
                                                   "COLLATE \"C\"";
            else if (text)
                orderBy += column + " COLLATE \"C\"";
            else
                orderBy += column;
            // SQLite takes null as smaller than any value, so it comes first when ascending and
            // last when descending. The server's default is the reverse, which is why both
            // directions are spelled out. The indexes from tableSql() use the same wording, so
            // they can serve this order.
            orderBy += p.descending ? " DESC NULLS LAST, " : " NULLS FIRST, ";
        }
        // The identity is added ascending even after a descending field. It makes the order total:
        // rows with equal fields come in the same sequence at each read. With no order parts at
        // all, it is the whole order.
        orderBy += m_t.identity;
        // A search reads the searched columns beside the identity and keeps
        // the rows the one rule keeps.
        QByteArray searched;
        if (filtered) {
            for (int c : filter->columns)
                searched += ", " + m_t.columns.at(static_cast<size_t>(c));
        }
        const QByteArray sql = "SELECT " + m_t.identity + searched + " FROM " + m_t.quotedName + " ORDER BY " + orderBy;
        // Read before the rows: a commit that comes in between shows as a change.
        m_seen = m_db->changeCount(m_t.name);
        // The id is taken before the rows as well. If the table is replaced in between, the rows
        // come from the new table while the old id is kept, so a later write matches nothing and
        // checkNotReplaced() reports it, rather than the write hitting a row under a wrong
        // assumption.
        m_t.oid = currentOid();
        if (m_t.oid.isEmpty())
            throw missingTable(*m_db, m_t.name);
        const PgResult result = m_db->exec(sql, PgAction::Read);
        std::vector<qint64> ids;
        const int rows = result.rows();
        ids.reserve(static_cast<size_t>(rows));
        // One slot per layout column, reused for each row, because RowMatchesFilter() is given the
        // values by layout position. Slots of columns that are not searched stay null.
        std::vector<TValue> values(filtered ? static_cast<size_t>(m_t.layout.columns.size()) : 0);
        for (int r = 0; r < rows; ++r) {
            if (filtered) {
                for (size_t k = 0; k < filter->columns.size(); ++k) {
                    const int c = filter->columns[k];
                    // Field 0 of the result is the identity, so the k-th searched column is field
                    // k + 1.
                    const int field = static_cast<int>(k) + 1;
                    values[static_cast<size_t>(c)] =
                        result.isNull(r, field) ? TValue()
                                                : ValueFromServerText(result.text(r, field), result.length(r, field),
                                                                      m_t.layout.columns[c].DataType);
                }
                if (!RowMatchesFilter(*filter, m_t.layout.columns, values.data()))
                    continue;
            }
            ids.push_back(result.integer(r, 0));
        }
        return ids;
    }

    void Fetch(const qint64 *ids, size_t count, std::vector<std::unique_ptr<TRecord>> &records) override
    {
        if (count == 0)
            return;
        // The identities travel as one array literal, such as {4,7,9}, in a single parameter. The
        // statement's text thus stays the same for any number of rows.
        QByteArray array;
        array.reserve(static_cast<qsizetype>(count) * 8 + 2);
        array += '{';
        for (size_t i = 0; i < count; ++i) {
            if (i)
                array += ',';
            array += QByteArray::number(ids[i]);
        }
        array += '}';
        PgParams params;
        params.addText(array);
        // The rows come back in no particular order, and an identity deleted in the meantime
        // yields no row. A caller must match records by RowId and not by their place in the list
        // it passed.
        const PgResult result = m_db->exec(m_fetchSql, params, PgAction::Read);
        for (int r = 0; r < result.rows(); ++r)
            records.push_back(recordOf(result, r));
    }

    void Insert(TRecord &record) override
    {
        checkWritable();
        // Without a key value the column must be left out of the statement altogether: a null sent
        // for it would be taken as an explicit value, and the server would not number the row.
        const bool keyless = m_t.layout.rowIdKey && IsNullValue(keyValue(record));
        PgParams params;
        for (int c = 0; c < static_cast<int>(m_t.columns.size()); ++c) {
            // Skips the same column that the constructor left out of the keyless statement, so
            // parameters and placeholders stay in step.
            if (!(keyless && isKey(c)))
                params.addValue(record.Values[static_cast<size_t>(c)], m_t.layout.columns[c].DataType);
        }
        write([&] {
            if (keyless || !m_t.layout.rowIdKey)
                return m_db->exec(keyless ? m_insertKeylessSql : m_insertSql, params, PgAction::Write);
            // A key given by the caller: the server's numbering moves past it,
            // so that it never hands out that number itself.
            PgConnection::Transaction transaction(*m_db);
            PgResult inserted = m_db->exec(m_insertSql, params, PgAction::Write);
            PgParams sequence;
            sequence.addText(m_t.quotedName);
            // pg_get_serial_sequence reads its first argument as an SQL name, quotes included, but
            // takes the column name literally, so the quotes come off here.
            sequence.addText(QByteArray(m_t.identity).mid(1, m_t.identity.size() - 2));
            sequence.addValue(keyValue(record), TFieldType::ftInteger);
            // nextval takes a number first, so the sequence cannot move backwards. If 7 was the
            // last number and the key is 20, nextval gives 8, the sequence is set to 20 and the
            // next row gets 21. With the key 3 it is set to 8, and the next row gets 9.
            m_db->exec("SELECT setval(s, GREATEST(nextval(s), $3::bigint)) "
                       "FROM (SELECT pg_get_serial_sequence($1, $2) AS s) x",
                       sequence, PgAction::Write);
            transaction.commit();
            return inserted;
        }, record);
    }

    bool Update(const TRecord &original, TRecord &record) override
    {
        checkWritable();
        PgParams params;
        // The order of the parameters is that of the placeholders in m_updateSql: the n values
        // first, then identity, version and table id as n + 1 to n + 3.
        for (int c = 0; c < static_cast<int>(m_t.columns.size()); ++c)
            params.addValue(record.Values[static_cast<size_t>(c)], m_t.layout.columns[c].DataType);
        // Identity and version come from the original, the row as it was read, and not from the
        // edited record. If another program has raised the version since, the WHERE clause finds
        // nothing.
        params.addInteger(original.RowId);
        params.addInteger(original.Version);
        params.addText(m_t.oid);
        if (write([&] { return m_db->exec(m_updateSql, params, PgAction::Write); }, record))
            return true;
        // No row was found: either the table is a new one, which throws, or the row was changed or
        // deleted elsewhere, which is reported by returning false.
        checkNotReplaced();
        return false;
    }

    bool Remove(const TRecord &original) override
    {
        checkWritable();
        PgParams params;
        params.addInteger(original.RowId);
        params.addInteger(original.Version);
        params.addText(m_t.oid);
        // Taken before the statement, so that ownCommit() can tell whether this backend was up to
        // date when it wrote.
        const qint64 before = m_db->knownChangeCount(m_t.name);
        const PgResult result = m_db->exec(m_removeSql, params, PgAction::Write);
        // A DELETE without RETURNING has no result rows, so success is read from the number of
        // affected rows, unlike in write().
        if (result.affected() == 0) {
            checkNotReplaced();
            return false;
        }
        ownCommit(before);
        return true;
    }

    // A difference, not a greater count, is what matters. Asking does not move the mark, so the
    // answer stays true until the order is read again.
    bool ChangedElsewhere() override { return m_db->changeCount(m_t.name) != m_seen; }
    int ChangeSocket() const override { return m_db->socket(); }

private:
    // The table of that name now; empty when there is none.
    QByteArray currentOid()
    {
        PgParams name;
        name.addText(m_t.quotedName);
        const PgResult now = m_db->exec("SELECT to_regclass($1)::oid", name, PgAction::Read);
        return now.isNull(0, 0) ? QByteArray() : QByteArray(now.text(0, 0));
    }

    // A write that found no row: when another table took this one's place,
    // nothing was written for a reason other than a changed row.
    void checkNotReplaced()
    {
        // Both sides are the server's text of an object id. A dropped table gives an empty text,
        // which differs as well, so it is reported like a replaced one.
        if (currentOid() != m_t.oid)
            throw ETableReplaced(QStringLiteral("Die Tabelle %1 in der Datenbank %2 auf dem Server %3 wurde "
                                                "inzwischen neu angelegt.")
                                     .arg(m_t.name, quoted(m_db->databaseName()), m_db->serverName()),
                                 SQLITE_SCHEMA);
    }

    bool isKey(int column) const
    {
        // True solely for a key that is also the row identity. A key made of other fields is an
        // ordinary part of each insert.
        return m_t.layout.rowIdKey && !m_t.layout.keyColumns.empty() && m_t.layout.keyColumns.front() == column;
    }

    const TValue &keyValue(const TRecord &record) const
    {
        // Needs a table with a key column; Insert() calls it only after testing rowIdKey.
        return record.Values[static_cast<size_t>(m_t.layout.keyColumns.front())];
    }

    void checkWritable() const
    {
        // The rights were read when the table was opened. Checking them here gives a clear message
        // before anything is sent to the server.
        if (m_t.readOnly)
            throw EDBEngineError(QStringLiteral("Der Benutzer %1 darf die Tabelle %2 der Datenbank %3 auf dem Server %4 "
                                                "nur lesen; die Änderung wurde nicht gespeichert.")
                                     .arg(quoted(m_db->userName()), m_t.name, quoted(m_db->databaseName()),
                                          m_db->serverName()),
                                 SQLITE_READONLY);
    }

    // A commit of ours: it changes the table, but not behind our back.
    void ownCommit(qint64 before)
    {
        m_db->noteCommit(m_t.name);
        // The mark moves only if nothing foreign was pending. With the mark and the count both at
        // 5, it goes to 6 and the write stays unnoticed. If the count was already 6 because of
        // another program, the mark stays at 5 and ChangedElsewhere() still asks for a reread.
        if (m_seen == before)
            m_seen = before + 1;
    }

    // Runs a write that returns the row as stored; the record takes its
    // identity, version and values (an amount rounded to the cent). False
    // when no row was written.
    template <typename Statement>
    bool write(Statement statement, TRecord &record)
    {
        // Read before the statement runs, for the same comparison in ownCommit() as in Remove().
        const qint64 before = m_db->knownChangeCount(m_t.name);
        const PgResult result = statement();
        if (result.rows() == 0)
            return false;
        ownCommit(before);
        std::unique_ptr<TRecord> stored = recordOf(result, 0);
        // The new version has to be taken over: the next update of this record names the row by it
        // and would otherwise find nothing. The values are replaced too, since the server may have
        // rounded an amount or numbered the key.
        record.RowId = stored->RowId;
        record.Version = stored->Version;
        record.Values = std::move(stored->Values);
        record.Proof.reset();
        return true;
    }

    std::unique_ptr<TRecord> recordOf(const PgResult &result, int row) const
    {
        auto record = std::make_unique<TRecord>();
        record->RowId = result.integer(row, 0);
        record->Version = result.integer(row, 1);
        const int n = static_cast<int>(m_t.columns.size());
        record->Values.reserve(n);
        for (int c = 0; c < n; ++c) {
            // Fields 0 and 1 are identity and version, so layout column c is field c + 2. Null is
            // asked for separately, because its text would look like an empty string.
            if (result.isNull(row, c + 2))
                record->Values.push_back(std::monostate());
            else
                record->Values.push_back(ValueFromServerText(result.text(row, c + 2), result.length(row, c + 2),
                                                             m_t.layout.columns[c].DataType));
        }
        return record;
    }

    std::shared_ptr<PgConnection> m_db;
    ServerTable m_t;
    QByteArray m_fetchSql;
    QByteArray m_insertSql;
    QByteArray m_insertKeylessSql;
    QByteArray m_updateSql;
    QByteArray m_removeSql;
    qint64 m_seen = 0;
};

// --- The dialect --------------------------------------------------------------

struct Translation {
    // The translated statement; it is of use only while problem is empty.
    QByteArray text;
    // Names in the order of their first appearance: the first is $1, the second $2. Values must be
    // passed in this order.
    QStringList parameters;
    QString problem;
    // The server answers with names in small letters. This map lets Execute() give a column the
    // spelling the query used, so betrag is shown as Betrag if the text says so.
    QHash<QString, QString> spellings; // small letters -> as the text spells the name
    // Keywords, aliases and column names are in here as well; Prepare() asks the catalog which of
    // them are tables.
    QSet<QString> names;               // every name the text uses, in small letters
};

bool identStart(char c)
{
    // Bytes from 0x80 up belong to UTF-8 characters outside ASCII, so a name with an umlaut is
    // read as one word.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

bool identPart(char c)
{
    return identStart(c) || (c >= '0' && c <= '9') || c == '$';
}

Translation translate(const QByteArray &sql)
{
    // One pass over the text copies it piece by piece, changing named parameters to numbers,
    // quoted names to small letters, and giving sort items an explicit place for nulls. "ORDER BY
    // a DESC, b LIMIT 5" becomes "ORDER BY a DESC NULLS LAST, b NULLS FIRST LIMIT 5". Constants
    // and comments are copied whole, so nothing inside them is taken for a keyword or a parameter.
    Translation t;
    QByteArray &out = t.text;
    out.reserve(sql.size() + 32);
    const qsizetype n = sql.size();

    // ORDER BY, per depth of parentheses: whether it is open, and the item
    // being read (where it ends, whether it says DESC or NULLS itself).
    struct OrderState {
        bool open = false;
        qsizetype itemEnd = -1;
        bool descending = false;
        bool nulls = false;
    };
    // A stack with one entry per open parenthesis and one for the outermost level. An ORDER BY in
    // a subquery or window is thus closed by its own parenthesis and does not disturb the one
    // around it.
    std::vector<OrderState> order(1);
    QByteArray previousWord;  // the last word at this point, in capitals
    bool first = true;         // no word seen yet
    bool ended = false;        // a ';' was seen

    // Puts the null placement after the item's last significant character, before any blanks or
    // comments that follow it. An item that says NULLS itself is left alone. The reset at the end
    // makes a second call harmless.
    auto finishItem = [&](OrderState &s) {
        if (s.open && s.itemEnd >= 0 && !s.nulls)
            out.insert(s.itemEnd, s.descending ? " NULLS LAST" : " NULLS FIRST");
        s.itemEnd = -1;
        s.descending = false;
        s.nulls = false;
    };
    // Marks the end of the output so far as the end of the current sort item. It must run after
    // the piece was appended; whitespace and comments do not call it.
    auto significant = [&]() {
        OrderState &s = order.back();
        if (s.open)
            s.itemEnd = out.size();
    };
    // The first problem found is kept, since later ones may merely follow from it. Scanning goes
    // on, so the result is still filled.
    auto refuse = [&](const QString &why) {
        if (t.problem.isEmpty())
            t.problem = why;
    };

    for (qsizetype i = 0; i < n;) {
        const char c = sql.at(i);
        // Blanks and further semicolons may follow the end of the statement; anything else, even a
        // comment, counts as a second command.
        if (ended && c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != ';') {
            refuse(QStringLiteral("Die SQL-Anweisung enthält mehr als einen Befehl."));
            ended = false;
        }
        if (c == '\'') {
            // A text constant, '' inside it.
            qsizetype j = i + 1;
            while (j < n) {
                if (sql.at(j) == '\'') {
                    if (j + 1 < n && sql.at(j + 1) == '\'') {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += sql.mid(i, j + 1 - i);
            significant();
            previousWord.clear();
            i = j + 1;
            continue;
        }
        if (c == '"') {
            qsizetype j = i + 1;
            QByteArray name;
            while (j < n) {
                if (sql.at(j) == '"') {
                    if (j + 1 < n && sql.at(j + 1) == '"') {
                        name += '"';
                        j += 2;
                        continue;
                    }
                    break;
                }
                name += sql.at(j++);
            }
            const QString spelled = QString::fromUtf8(name);
            const QString lower = spelled.toLower();
            t.spellings.insert(lower, spelled);
            t.names.insert(lower);
            // Quoted names are lowered like unquoted ones, because the tables are created with
            // small letters; "Betrag" in quotes would not match the column betrag on the server.
            out += ident(spelled);
            significant();
            previousWord.clear();
            if (first)
                refuse(QStringLiteral("Die SQL-Anweisung darf die Tabellen nur lesen (nur SELECT)."));
            first = false;
            i = j + 1;
            continue;
        }
        if (c == '-' && i + 1 < n && sql.at(i + 1) == '-') {
            qsizetype j = sql.indexOf('\n', i);
            if (j < 0)
                j = n;
            out += sql.mid(i, j - i);
            i = j;
            continue;
        }
        if (c == '/' && i + 1 < n && sql.at(i + 1) == '*') {
            qsizetype j = sql.indexOf("*/", i + 2);
            j = j < 0 ? n : j + 2;
            out += sql.mid(i, j - i);
            i = j;
            continue;
        }
        // The test of the character before keeps a cast such as x::text intact. Its first colon is
        // followed by another colon and not by a letter, and its second one has a colon before it,
        // so both are copied as they are.
        if (c == ':' && i + 1 < n && identStart(sql.at(i + 1)) && (i == 0 || sql.at(i - 1) != ':')) {
            qsizetype j = i + 1;
            while (j < n && identPart(sql.at(j)) && sql.at(j) != '$')
                ++j;
            const QString name = QString::fromUtf8(sql.mid(i + 1, j - i - 1));
            qsizetype number = -1;
            // A name used again, in whatever case, gets the number it already has: :von and :VON
            // both become $1, and the caller supplies one value.
            for (qsizetype k = 0; k < t.parameters.size(); ++k) {
                if (t.parameters[k].compare(name, Qt::CaseInsensitive) == 0)
                    number = k;
            }
            if (number < 0) {
                t.parameters.append(name);
                number = t.parameters.size() - 1;
            }
            out += '$' + QByteArray::number(number + 1);
            significant();
            previousWord.clear();
            i = j;
            continue;
        }
        if (identStart(c)) {
            qsizetype j = i;
            while (j < n && identPart(sql.at(j)))
                ++j;
            const QByteArray word = sql.mid(i, j - i);
            const QByteArray upper = word.toUpper();
            const QString spelled = QString::fromUtf8(word);
            t.spellings.insert(spelled.toLower(), spelled);
            t.names.insert(spelled.toLower());
            // Only the first word is tested, so a text that begins with WITH is refused as well.
            // An opening parenthesis before SELECT is no word and passes.
            if (first && upper != "SELECT")
                refuse(QStringLiteral("Die SQL-Anweisung darf die Tabellen nur lesen (nur SELECT)."));
            first = false;
            // SELECT INTO would create a table, and the FOR clauses would lock rows, although both
            // statements begin with SELECT.
            if (upper == "INTO" || (previousWord == "FOR" && (upper == "UPDATE" || upper == "SHARE" || upper == "NO"
                                                             || upper == "KEY")))
                refuse(QStringLiteral("Die SQL-Anweisung darf die Tabellen nur lesen."));
            OrderState &s = order.back();
            // These words end the sort list. The pending item has to be finished before the word
            // is appended to the output, or the null placement would land behind the word's
            // clause.
            if (s.open && (upper == "LIMIT" || upper == "OFFSET" || upper == "FETCH" || upper == "FOR"
                           || upper == "UNION" || upper == "EXCEPT" || upper == "INTERSECT" || upper == "WINDOW")) {
                finishItem(s);
                s.open = false;
            }
            const bool startsOrder = previousWord == "ORDER" && upper == "BY";
            out += word;
            if (s.open) {
                if (upper == "DESC")
                    s.descending = true;
                if (upper == "NULLS")
                    s.nulls = true;
                significant();
            }
            // Opened after BY was appended and without marking an end, so BY itself is not taken
            // for the first sort item.
            if (startsOrder) {
                finishItem(s);
                s.open = true;
            }
            previousWord = upper;
            i = j;
            continue;
        }
        if (c == '(') {
            // The parenthesis belongs to the outer item, and the inner level starts with its own
            // state. After the closing one, the outer item's end is marked again, so in "ORDER BY
            // lower(a)" the null placement comes after the parenthesis.
            significant();
            order.emplace_back();
            out += c;
            previousWord.clear();
            ++i;
            continue;
        }
        if (c == ')') {
            // A surplus closing parenthesis must not empty the stack, as order.back() is used
            // throughout; it is copied and left for the server to reject.
            if (order.size() > 1) {
                finishItem(order.back());
                order.pop_back();
            }
            out += c;
            significant();
            previousWord.clear();
            ++i;
            continue;
        }
        if (c == ',') {
            OrderState &s = order.back();
            if (s.open)
                finishItem(s);
            out += c;
            previousWord.clear();
            ++i;
            continue;
        }
        if (c == ';') {
            // The semicolon itself is not copied, so the server receives a single statement
            // without a terminator.
            finishItem(order.back());
            order.back().open = false;
            ended = true;
            ++i;
            continue;
        }
        out += c;
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            significant();
            previousWord.clear();
        }
        ++i;
    }
    // A text that ends inside its sort list still has its last item pending.
    finishItem(order.front());
    if (first)
        refuse(QStringLiteral("Die SQL-Anweisung ist leer."));
    return t;
}

// --- The query backend --------------------------------------------------------------

class PgQueryBackend : public TQueryBackend {
public:
    explicit PgQueryBackend(std::shared_ptr<PgConnection> db) : m_db(std::move(db)) {}

    QStringList Prepare(const QByteArray &sql, const QString &dataSetName) override
    {
        // A query runs its text again and again (at every move of its
        // master): what the text needs is known from the first time, as long
        // as the connection that prepared it stands.
        if (sql == m_source && m_db->connected())
            return m_parameters;
        // Cleared before anything can fail, so a text whose preparation broke off is not taken for
        // a prepared one the next time. It is set again as the last step, after the fields that
        // belong to it.
        m_source.clear();
        Translation t = translate(sql);
        if (!t.problem.isEmpty())
            throw EDBEngineError(QStringLiteral("Die SQL-Anweisung der Datenmenge '%1' läuft nicht: %2")
                                     .arg(dataSetName, t.problem),
                                 SQLITE_ERROR);
        try {
            m_db->prepare(t.text, static_cast<int>(t.parameters.size()), PgAction::Query);
        } catch (const EDBEngineError &error) {
            throw EDBEngineError(QStringLiteral("Die SQL-Anweisung der Datenmenge '%1' läuft nicht. %2")
                                     .arg(dataSetName, error.message()),
                                 error.SqliteCode());
        }
        // The tables the text reads: those of its names that are tables here.
        PgParams names;
        QByteArray array = "{";
        for (const QString &name : std::as_const(t.names)) {
            QString element = name;
            // Inside a quoted array element both characters need a backslash. The backslash goes
            // first; in the other order, those added before the quotes would be doubled. The
            // quotes around each element let a name contain commas or braces.
            element.replace(u'\\', QStringLiteral("\\\\"));
            element.replace(u'"', QStringLiteral("\\\""));
            array += (array.size() > 1 ? ",\"" : "\"") + element.toUtf8() + '"';
        }
        array += '}';
        names.addText(array);
        const PgResult tables = m_db->exec("SELECT DISTINCT c.relname FROM pg_class c WHERE c.relname = ANY($1::text[]) "
                                           "AND c.relkind IN ('r', 'p', 'v', 'm') AND pg_table_is_visible(c.oid) "
                                           "ORDER BY 1",
                                           names, PgAction::Query);
        m_tables.clear();
        // The server's spelling is kept, because Versions() looks up change counts by these names.
        for (int r = 0; r < tables.rows(); ++r)
            m_tables.append(tables.string(r, 0));
        m_sql = t.text;
        m_parameters = t.parameters;
        m_spellings = t.spellings;
        m_source = sql;
        return t.parameters;
    }

    std::vector<qint64> Versions() override
    {
        std::vector<qint64> versions;
        versions.reserve(static_cast<size_t>(m_tables.size()) + 1);
        // A new connection counts for every table; with no table known, it
        // is all there is to go by.
        versions.push_back(m_db->changeCount(QString()));
        for (const QString &table : std::as_const(m_tables))
            versions.push_back(m_db->changeCount(table));
        return versions;
    }

    void Execute(const std::vector<TValue> &params, const std::function<const TField *(const QString &)> &declared,
                 QList<TFieldDef> &columns, std::vector<std::unique_ptr<TRecord>> &records) override
    {
        PgParams values;
        // The values have no field to take a type from, hence ftUnknown. They must come in the
        // order of the names that Prepare() returned.
        for (const TValue &v : params)
            values.addValue(v, TFieldType::ftUnknown);
        const PgResult result = m_db->exec(m_sql, values, PgAction::Query);
        PGresult *r = result.get();
        const int n = result.columns();
        std::vector<int> shown;
        std::vector<TFieldType> types;
        columns.clear();
        for (int c = 0; c < n; ++c) {
            // Decided by the table and column a result column comes from, not by its name: id
            // under an alias is hidden too, while an expression has no source table and is shown.
            if (hiddenColumn(PQftable(r, c), PQftablecol(r, c)))
                continue;
            const QString serverName = QString::fromUtf8(PQfname(r, c));
            TFieldDef def;
            // A name that does not occur in the text, as after SELECT *, gets the layout's
            // spelling with a capital first letter.
            def.Name = m_spellings.value(serverName, displayName(serverName));
            const TField *field = declared ? declared(def.Name) : nullptr;
            // A field declared by the program sets the type, so values are converted to what it
            // expects. A calculated field has no say in this, and the server's type is used.
            if (field && !field->Calculated()) {
                def.DataType = field->DataType();
                def.Size = field->Size();
            } else {
                def.DataType = fieldTypeOf(PQftype(r, c), PQfmod(r, c), def.Size);
            }
            // With hidden columns left out, result column and field position drift apart; shown
            // maps one to the other when the values are read.
            shown.push_back(c);
            types.push_back(def.DataType);
            columns.append(def);
        }
        records.clear();
        const int rows = result.rows();
        records.reserve(static_cast<size_t>(rows));
        for (int row = 0; row < rows; ++row) {
            auto record = std::make_unique<TRecord>();
            // Rows of a query have no identity of their own, so they are numbered from 1 in the
            // order they arrived. Such a number names no row in a table.
            record->RowId = row + 1;
            record->Values.reserve(static_cast<qsizetype>(shown.size()));
            for (size_t k = 0; k < shown.size(); ++k) {
                const int c = shown[k];
                if (result.isNull(row, c))
                    record->Values.push_back(std::monostate());
                else
                    record->Values.push_back(ValueFromServerText(result.text(row, c), result.length(row, c), types[k]));
            }
            records.push_back(std::move(record));
        }
    }

private:
    // The identity and version columns of a checkbook table, which a
    // "SELECT *" brings along and the program never sees.
    bool hiddenColumn(Oid table, int attnum)
    {
        if (table == InvalidOid || attnum <= 0)
            return false;
        // Asked once per table for the life of this backend and then answered from the map, since
        // the question comes up for each column at each execution.
        auto it = m_hidden.find(table);
        if (it == m_hidden.end()) {
            PgParams oid;
            oid.addInteger(table);
            const PgResult hidden = m_db->exec("SELECT a.attnum FROM pg_attribute a WHERE a.attrelid = $1::oid AND "
                                               "a.attnum > 0 AND ((a.attname = 'id' AND a.attidentity <> '') OR "
                                               "(a.attname = 'version' AND EXISTS (SELECT 1 FROM pg_attribute i "
                                               "WHERE i.attrelid = a.attrelid AND i.attidentity <> '')))",
                                               oid, PgAction::Query);
            QSet<int> attnums;
            for (int r = 0; r < hidden.rows(); ++r)
                attnums.insert(static_cast<int>(hidden.integer(r, 0)));
            it = m_hidden.insert(table, attnums);
        }
        return it->contains(attnum);
    }

    std::shared_ptr<PgConnection> m_db;
    QByteArray m_source; // the text last prepared, as the query gave it
    QByteArray m_sql;    // the same in the server's dialect
    QStringList m_parameters;
    QHash<QString, QString> m_spellings;
    QStringList m_tables;
    QHash<Oid, QSet<int>> m_hidden;
};

// --- Creating tables -------------------------------------------------------------

// The key that decides between adding and updating a row: the primary key,
// else the first unique index.
QStringList keyFieldsOf(const QList<TFieldDef> &fields, const QList<TIndexDef> &indexes)
{
    QStringList keyFields;
    for (const TIndexDef &def : indexes) {
        // A unique index counts only while no key was found, so the first one wins among its kind;
        // a primary key replaces it wherever it stands in the list.
        if (def.Options.testFlag(TIndexOption::ixPrimary)
            || (keyFields.isEmpty() && def.Options.testFlag(TIndexOption::ixUnique)))
            keyFields = splitFields(def.Fields);
    }
    // A self-numbering field overrules the indexes, just as it does in tableSql(), so rows are
    // matched by the key the table will really have.
    for (const TFieldDef &f : fields) {
        if (f.DataType == TFieldType::ftAutoInc)
            keyFields = QStringList{f.Name};
    }
    return keyFields;
}

struct TableSql {
    QByteArray ddl;
    QByteArray copy;
    QByteArray identityColumn; // "id", or the key column when the key is one integer; quoted
};

TableSql tableSql(const QString &table, const QList<TFieldDef> &fields, const QList<TIndexDef> &indexes)
{
    TableSql s;
    const QByteArray t = ident(table);
    QStringList primary;
    for (const TIndexDef &def : indexes) {
        if (def.Options.testFlag(TIndexOption::ixPrimary))
            primary = splitFields(def.Fields);
    }
    for (const TFieldDef &f : fields) {
        if (f.DataType == TFieldType::ftAutoInc)
            primary = QStringList{f.Name};
    }
    // Stays -1 unless the key is exactly one integer field. That decides the table's form: such a
    // key is the identity itself, and any other table gets a separate id column.
    int keyColumn = -1;
    if (primary.size() == 1) {
        const int c = IndexOfFieldDef(fields, primary.front());
        if (c >= 0 && IsIntegerType(fields[c].DataType))
            keyColumn = c;
    }
    QByteArray columns;
    QByteArray copyColumns;
    if (keyColumn < 0) {
        // ALWAYS refuses an id given in an ordinary insert. The column is not part of copyColumns
        // either, so copied rows are numbered by the server.
        columns += "  \"id\" bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,\n";
        s.identityColumn = "\"id\"";
    }
    for (int c = 0; c < fields.size(); ++c) {
        const TFieldDef &f = fields[c];
        columns += "  " + ident(f.Name) + ' ' + columnType(f);
        if (c == keyColumn) {
            // BY DEFAULT numbers a row without a key but accepts a given one, which Insert() and
            // the copying of existing rows need. NOT NULL is not added because PRIMARY KEY implies
            // it.
            columns += " GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY";
            s.identityColumn = ident(f.Name);
        } else if (f.Required) {
            columns += " NOT NULL";
        }
        columns += ",\n";
        copyColumns += (copyColumns.isEmpty() ? "" : ", ") + ident(f.Name);
    }
    // The default gives copied and inserted rows the version 1 without naming the column in those
    // statements.
    columns += "  \"version\" integer NOT NULL DEFAULT 1\n";
    s.ddl = "CREATE TABLE " + t + " (\n" + columns + ");\n";
    const QByteArray &tie = s.identityColumn;
    for (const TIndexDef &def : indexes) {
        const bool isPrimary = def.Options.testFlag(TIndexOption::ixPrimary);
        if (isPrimary && keyColumn >= 0)
            continue; // the identity's own key
        const QStringList parts = splitFields(def.Fields);
        QByteArray list;
        for (const QString &p : parts) {
            const int c = IndexOfFieldDef(fields, p);
            list += (list.isEmpty() ? "" : ", ") + ident(p);
            if (c >= 0 && fields[c].DataType == TFieldType::ftString)
                list += " COLLATE \"C\"";
            list += def.Options.testFlag(TIndexOption::ixDescending) ? " DESC NULLS LAST" : " NULLS FIRST";
        }
        const bool unique = isPrimary || def.Options.testFlag(TIndexOption::ixUnique);
        // An ordering reads its rows in the order ReadOrder asks for.
        if (!unique)
            list += ", " + tie;
        const QString name = table + u'_' + (def.Name.isEmpty() ? parts.join(u'_') : def.Name);
        s.ddl += QByteArray("CREATE ") + (unique ? "UNIQUE " : "") + "INDEX " + ident(name) + " ON " + t + " (" + list
            + ");\n";
        // Two properties the catalog cannot express for this index are kept as words in its
        // comment: that it is the checkbook's primary key, and that it ignores case.
        // loadServerTable() looks for exactly these words.
        QByteArrayList notes;
        if (isPrimary)
            notes << "primary";
        if (def.Options.testFlag(TIndexOption::ixCaseInsensitive))
            notes << "nocase";
        if (!notes.isEmpty())
            s.ddl += "COMMENT ON INDEX " + ident(name) + " IS '" + notes.join(' ') + "';\n";
    }
    s.ddl += "CREATE TRIGGER " + ident(table + QStringLiteral("_talvero_notify")) + " AFTER INSERT OR UPDATE OR DELETE ON "
        + t + " FOR EACH ROW EXECUTE FUNCTION talvero_notify();\n";
    // TRUNCATE does not fire row triggers, so emptying the table that way needs a trigger of its
    // own to be announced.
    s.ddl += "CREATE TRIGGER " + ident(table + QStringLiteral("_talvero_truncate")) + " AFTER TRUNCATE ON " + t
        + " FOR EACH STATEMENT EXECUTE FUNCTION talvero_notify();\n";
    s.copy = "COPY " + t + " (" + copyColumns + ") FROM STDIN";
    return s;
}

// The rows in COPY's text format, of rows with the same key the last one.
QByteArray copyData(const QList<TFieldDef> &fields, const QList<TIndexDef> &indexes, const TTableRows &rows,
                    qint64 &count)
{
    std::vector<int> from;
    // Finds the source column by name, so the rows may have their columns in another order. A
    // field the source lacks gets a negative position and is written as null.
    for (const TFieldDef &f : fields)
        from.push_back(IndexOfFieldDef(rows.columns, f.Name));
    std::vector<int> key;
    for (const QString &k : keyFieldsOf(fields, indexes))
        key.push_back(IndexOfFieldDef(fields, k));
    std::vector<QByteArray> lines;
    QHash<QByteArray, size_t> lineOfKey;
    for (const auto &record : rows.records) {
        QByteArray line;
        QByteArray keyText;
        std::vector<QByteArray> texts(fields.size());
        std::vector<bool> present(fields.size());
        for (int c = 0; c < fields.size(); ++c) {
            const int f = from[static_cast<size_t>(c)];
            if (f >= 0 && f < record->Values.size())
                present[c] = ServerTextOfValue(record->Values[f], fields[c].DataType, texts[c]);
            if (c)
                line += '\t';
            if (present[c])
                appendCopyText(line, texts[c]);
            else
                line += "\\N";
        }
        line += '\n';
        // The tab after each part keeps the parts apart, so the keys (1, 23) and (12, 3) give
        // different texts.
        for (int k : key)
            keyText += (k >= 0 && present[k] ? texts[k] : QByteArray("\\N")) + '\t';
        if (!key.empty()) {
            const auto it = lineOfKey.constFind(keyText);
            if (it != lineOfKey.cend()) {
                // The later row takes the place of the earlier one: with the keys 7, 8, 7 the
                // result has two lines, the third row's and then the second's. Left in, the
                // duplicate would break the unique index and with it the whole COPY.
                lines[*it] = line;
                continue;
            }
            lineOfKey.insert(keyText, lines.size());
        }
        lines.push_back(std::move(line));
    }
    // Counts the lines after duplicates were merged, which is the number the server must report,
    // not the number of source rows.
    count = static_cast<qint64>(lines.size());
    QByteArray data;
    for (const QByteArray &l : lines)
        data += l;
    return data;
}

// The highest identity the table of that name has handed out (0 when there
// is no such table), so that a table made anew in its place goes on after
// it: an identity read from the old table never names a row of the new one.
qint64 lastIdentity(PgConnection &db, const QString &table)
{
    PgParams name;
    name.addText(ident(table));
    const PgResult identity = db.exec("SELECT a.attname FROM pg_attribute a WHERE a.attrelid = to_regclass($1) "
                                      "AND a.attnum > 0 AND a.attidentity <> '' AND NOT a.attisdropped",
                                      name, PgAction::Create);
    if (identity.rows() == 0)
        return 0;
    const QString column = identity.string(0, 0);
    PgParams sequence;
    sequence.addText(ident(table));
    sequence.addText(column.toUtf8());
    const PgResult last = db.exec("SELECT coalesce(pg_sequence_last_value(pg_get_serial_sequence($1, $2)::regclass), 0)",
                                  sequence, PgAction::Create);
    const PgResult highest = db.exec("SELECT coalesce(max(" + quoteName(column) + "), 0) FROM " + ident(table),
                                     PgAction::Create);
    // Either number can be the higher one. If rows 10 to 12 were deleted, the sequence says 12 and
    // the highest row 9; a key brought along by a row can in turn lie beyond the sequence. A
    // sequence not used yet gives null, read as 0.
    return std::max(last.integer(0, 0), highest.integer(0, 0));
}

} // namespace

QString ServerTableName(const QString &tableFile)
{
    return TableNameOfFile(tableFile).toLower();
}

QByteArray TranslateServerQuery(const QByteArray &sql, QStringList &parameters, QString &problem)
{
    // The text and the names are handed over even if there is a problem, so a caller has to look
    // at problem first.
    Translation t = translate(sql);
    parameters = t.parameters;
    problem = t.problem;
    return t.text;
}

std::unique_ptr<TTableBackend> OpenServerTableBackend(const QString &location, const QString &tableFile)
{
    std::shared_ptr<PgConnection> db = PgConnection::ForLocation(location);
    // Throws before a backend exists if the table is missing or unusable. The layout read here
    // stays with the backend; ReadOrder() renews just the table's id.
    ServerTable table = loadServerTable(*db, tableFile);
    return std::make_unique<PgTableBackend>(std::move(db), std::move(table));
}

std::unique_ptr<TQueryBackend> OpenServerQueryBackend(const QString &location)
{
    return std::make_unique<PgQueryBackend>(PgConnection::ForLocation(location));
}

TTableLayout ReadServerTableLayout(const QString &location, const QString &tableFile)
{
    std::shared_ptr<PgConnection> db = PgConnection::ForLocation(location);
    return loadServerTable(*db, tableFile).layout;
}

bool ServerTableExists(const QString &location, const QString &tableFile)
{
    std::shared_ptr<PgConnection> db = PgConnection::ForLocation(location);
    PgParams name;
    name.addText(ident(ServerTableName(tableFile)));
    return db->exec("SELECT to_regclass($1) IS NOT NULL", name, PgAction::Read).string(0, 0) == u"t";
}

void CreateServerTable(const QString &location, const QString &tableFile, const QList<TFieldDef> &fields,
                       const QList<TIndexDef> &indexes, const TTableRows *rows)
{
    CreateServerTables(location, {{tableFile, fields, indexes, rows}});
}

std::vector<qint64> CreateServerTables(const QString &location, const std::vector<TServerTableDef> &tables,
                                       const QString &refuseIfExists)
{
    std::shared_ptr<PgConnection> db = PgConnection::ForLocation(location);
    std::vector<qint64> written;
    // Everything up to the commit is one unit, the dropping of old tables included. An exception
    // on the way leaves before the commit is reached.
    PgConnection::Transaction transaction(*db);
    if (!refuseIfExists.isEmpty()) {
        PgParams name;
        name.addText(ident(ServerTableName(refuseIfExists)));
        if (db->exec("SELECT to_regclass($1) IS NOT NULL", name, PgAction::Create).string(0, 0) == u"t")
            throw EDBEngineError(QStringLiteral("In der Datenbank %1 auf dem Server %2 gibt es schon ein Scheckbuch "
                                                "(die Tabelle %3); es wurde nichts kopiert.")
                                     .arg(quoted(db->databaseName()), db->serverName(), ServerTableName(refuseIfExists)),
                                 SQLITE_CONSTRAINT);
    }
    // The schema's version, for a later program to migrate by, and the
    // function by which every table announces its changes.
    db->run("CREATE TABLE IF NOT EXISTS talvero_schema (\n"
            "  version integer NOT NULL CHECK (version > 0),\n"
            "  only_row boolean PRIMARY KEY DEFAULT true CHECK (only_row)\n"
            ");\n"
            "GRANT SELECT ON talvero_schema TO PUBLIC;\n"
            "DO $do$ BEGIN\n"
            "  IF to_regprocedure('talvero_notify()') IS NULL THEN\n"
            "    CREATE FUNCTION talvero_notify() RETURNS trigger LANGUAGE plpgsql AS\n"
            "      $f$ BEGIN PERFORM pg_notify('talvero', TG_TABLE_NAME); RETURN NULL; END $f$;\n"
            "  END IF;\n"
            "END $do$;",
            PgAction::Create);
    // Checked before any table is dropped, so the checkbook of a newer program is not overwritten.
    // An empty schema table gives null and passes.
    const PgResult version = db->exec("SELECT max(version) FROM talvero_schema", PgAction::Create);
    if (!version.isNull(0, 0) && version.integer(0, 0) > ServerSchemaVersion)
        throw EDBEngineError(QStringLiteral("Das Scheckbuch in der Datenbank %1 auf dem Server %2 hat die "
                                            "Schemaversion %3; dieses Programm kennt nur die Version %4 und ändert "
                                            "es nicht.")
                                 .arg(quoted(db->databaseName()), db->serverName())
                                 .arg(version.integer(0, 0))
                                 .arg(ServerSchemaVersion),
                             SQLITE_CANTOPEN);
    PgParams schemaVersion;
    schemaVersion.addInteger(ServerSchemaVersion);
    // only_row is the primary key and can only be true, so the table holds one row at most. If
    // there is one, it stays as it is, with the version it has.
    db->exec("INSERT INTO talvero_schema (version) VALUES ($1::integer) ON CONFLICT (only_row) DO NOTHING",
             schemaVersion, PgAction::Create);

    for (const TServerTableDef &def : tables) {
        if (def.fields.isEmpty())
            throw EDatabaseError(QStringLiteral("Für die Tabelle '%1' sind keine Felder definiert.").arg(def.tableFile));
        const QString table = ServerTableName(def.tableFile);
        const TableSql s = tableSql(table, def.fields, def.indexes);
        // Must come before the DROP, since the sequence goes away together with the old table.
        const qint64 previous = lastIdentity(*db, table);
        db->run("DROP TABLE IF EXISTS " + ident(table) + ";\n" + s.ddl, PgAction::Create);
        // The numbering goes on after the old table's, for the rows copied
        // too, and after the numbers the copied rows bring along.
        PgParams sequence;
        sequence.addText(ident(table));
        sequence.addText(s.identityColumn.mid(1, s.identityColumn.size() - 2));
        sequence.addInteger(previous);
        // The numbering is set to the larger of the old table's last number and the highest one
        // present. Zero is left out, because a sequence starting at 1 does not accept it; then the
        // first row simply gets 1.
        const QByteArray renumber = "SELECT setval(pg_get_serial_sequence($1, $2), m) FROM (SELECT GREATEST($3::bigint, "
                                    "coalesce(max("
            + s.identityColumn + "), 0)) AS m FROM " + ident(table) + ") x WHERE m > 0";
        // Run on the still empty table, so copied rows without a key go on after the old ones:
        // with 12 as the last number, three rows get 13, 14 and 15.
        db->exec(renumber, sequence, PgAction::Create);
        qint64 expected = 0;
        if (def.rows) {
            const QByteArray data = copyData(def.fields, def.indexes, *def.rows, expected);
            const qint64 copied = expected ? db->copyIn(s.copy, data, PgAction::Create) : 0;
            PgResult count = db->exec("SELECT count(*) FROM " + ident(table), PgAction::Create);
            // Both numbers are compared, what COPY reported and what the table holds, before the
            // commit makes the loss of the old table final.
            if (copied != expected || count.integer(0, 0) != expected)
                throw EDBEngineError(QStringLiteral("Beim Kopieren in die Tabelle %1 kamen %2 statt %3 Zeilen an; es "
                                                    "wurde nichts geschrieben.")
                                         .arg(table)
                                         .arg(count.integer(0, 0))
                                         .arg(expected),
                                     SQLITE_ERROR);
            // A second time, because COPY does not move the sequence for keys the rows bring
            // along. After copied keys up to 40 the next row gets 41.
            db->exec(renumber, sequence, PgAction::Create);
        }
        // Other programs showing the old table read the new one.
        PgParams payload;
        payload.addText(table.toUtf8());
        // Sent explicitly, as an empty new table fires no row trigger. The server delivers a
        // notification at commit, so nobody is told of a table that was rolled back.
        db->exec("SELECT pg_notify('talvero', $1)", payload, PgAction::Create);
        written.push_back(expected);
    }
    transaction.commit();
    // After the commit, so a failed one is not counted as a change.
    for (const TServerTableDef &def : tables)
        db->noteCommit(ServerTableName(def.tableFile));
    return written;
}
