// SPDX-License-Identifier: GPL-3.0-or-later
// The query: runs its SQL text over the table files of its directory, each
// attached read-only when the text first names its table, binds the
// parameters from its own values or its master's current record, and runs
// again through the master link. A result that provably has not changed is
// reused.
#include "tables/query.h"

#include "tables/datasource.h"
#include "tables/dberrors.h"
#include "tables/engine.h"
#include "tables/sqliteconnection.h"

#include "base/errorsink.h"
#include "base/filenames.h"

#include <QCoreApplication>
#include <QDate>

namespace {

struct Attached {
    QString schema;
    QString file;
    dev_t dev;
    ino_t ino;
};

TValue variantValue(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return std::monostate();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::Bool:
        return static_cast<qint64>(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return v.toDouble();
    case QMetaType::QDate:
        return QString::fromLatin1(IsoDateText(DateToValue(v.toDate())));
    default:
        return v.toString();
    }
}

// Messages of master runs waiting to be shown.
QStringList g_pendingReports;

// Shows message through the program's error path as soon as the operation
// in progress is over; the same message waiting already is not repeated.
void reportAfterOperation(const QString &message)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || g_pendingReports.contains(message))
        return;
    g_pendingReports.append(message);
    QMetaObject::invokeMethod(
        app,
        [message] {
            g_pendingReports.removeAll(message);
            ReportError(message);
        },
        Qt::QueuedConnection);
}

bool blankTail(const char *tail)
{
    for (; tail && *tail; ++tail) {
        if (*tail != ' ' && *tail != '\t' && *tail != '\n' && *tail != '\r' && *tail != ';')
            return false;
    }
    return true;
}

} // namespace

class TQuery::MasterLink : public TDataLink {
public:
    explicit MasterLink(TQuery &query) : m_query(query) {}

protected:
    void ActiveChanged() override
    {
        if (Active())
            m_query.MasterChanged();
    }
    void RecordChanged(TField *field) override
    {
        if (!field)
            m_query.MasterChanged();
    }

private:
    TQuery &m_query;
};

struct TQuery::Cache {
    QString directory;
    std::vector<Attached> attached;
    QByteArray preparedSql;
    SqliteStatement statement;
    // The last run: what it depended on and what it gave.
    bool valid = false;
    QByteArray sql;
    std::vector<TValue> params;
    std::vector<qint64> versions;
    QList<TFieldDef> columns;
    std::vector<std::unique_ptr<TRecord>> records; // kept while the query is closed
};

TQuery::TQuery(QString name)
    : TDataSet(std::move(name)), m_masterLink(std::make_unique<MasterLink>(*this)), m_cache(std::make_unique<Cache>())
{
}

TQuery::~TQuery()
{
    // The master link goes first: nothing may run the query while it goes.
    m_masterLink.reset();
}

void TQuery::SetSQL(const QStringList &lines)
{
    Close();
    m_sql = lines;
}

TDataSource *TQuery::DataSource() const
{
    return m_masterLink->DataSource();
}

void TQuery::SetDataSource(TDataSource *source)
{
    m_masterLink->SetDataSource(source);
}

void TQuery::SetParam(const QString &name, const QVariant &value)
{
    for (auto &param : m_params) {
        if (param.first.compare(name, Qt::CaseInsensitive) == 0) {
            param.second = value;
            return;
        }
    }
    m_params.append({name, value});
}

void TQuery::ClearParam(const QString &name)
{
    for (qsizetype i = 0; i < m_params.size(); ++i) {
        if (m_params[i].first.compare(name, Qt::CaseInsensitive) == 0) {
            m_params.removeAt(i);
            return;
        }
    }
}

QStringList TQuery::ParamNames() const
{
    QStringList names;
    const QString text = m_sql.join(u'\n');
    QChar quote;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            continue;
        }
        if (c == u':' && i + 1 < text.size() && (text.at(i + 1).isLetter() || text.at(i + 1) == u'_')) {
            qsizetype j = i + 1;
            while (j < text.size() && (text.at(j).isLetterOrNumber() || text.at(j) == u'_'))
                ++j;
            const QString name = text.mid(i + 1, j - i - 1);
            if (!names.contains(name, Qt::CaseInsensitive))
                names.append(name);
            i = j - 1;
        }
    }
    return names;
}

void TQuery::MasterChanged()
{
    if (!Active())
        return;
    // Close and open as one change for the query's own links.
    DisableControls();
    m_masterRun = true;
    m_masterRunError.clear();
    try {
        Close();
        Open();
    } catch (...) {
        m_masterRun = false;
        EnableControls();
        throw;
    }
    m_masterRun = false;
    EnableControls();
    if (!m_masterRunError.isEmpty())
        reportAfterOperation(m_masterRunError);
}

void TQuery::InternalOpen(QList<TFieldDef> &columns, std::vector<std::unique_ptr<TRecord>> &records)
{
    if (!m_masterRun) {
        run(columns, records);
        return;
    }
    // A run for the master must not break off the master's own operation (a
    // move, the start of editing, a save) half done, with its other
    // listeners unaware of it: the query stands open and empty, so that the
    // master's next change runs it again, and the message follows.
    try {
        run(columns, records);
    } catch (const Exception &error) {
        m_masterRunError = error.message();
        columns = FieldDefList();
        records.clear();
        // No rows are no result of the text: nothing to reuse.
        m_cache->valid = false;
        m_cache->records.clear();
    }
}

void TQuery::InternalClose()
{
    if (m_cache->valid && ReuseUnchangedResult)
        m_cache->records = std::move(Records());
}

void TQuery::InternalPost(TRecord &, const TRecord *)
{
    throw EDatabaseError(DbMessages::ReadOnlyDataSet().arg(Name()));
}

void TQuery::InternalDelete(const TRecord &)
{
    throw EDatabaseError(DbMessages::ReadOnlyDataSet().arg(Name()));
}

void TQuery::InternalRefresh(std::vector<std::unique_ptr<TRecord>> &records)
{
    QList<TFieldDef> columns;
    m_cache->valid = false;
    run(columns, records);
}

void TQuery::run(QList<TFieldDef> &columns, std::vector<std::unique_ptr<TRecord>> &records)
{
    Cache &c = *m_cache;
    const QByteArray sql = m_sql.join(u'\n').toUtf8();
    if (sql.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("Die Datenmenge '%1' hat keine SQL-Anweisung.").arg(Name()));
    const QString directory = TableDirectory(DatabaseName());

    // A new directory, or a table file that another one has replaced: start
    // on a fresh connection, nothing of the old one holds.
    bool fresh = !m_db || c.directory != directory;
    for (const Attached &a : c.attached)
        fresh = fresh || !SqliteConnection::SameFile(a.file, a.dev, a.ino);
    if (fresh) {
        c.statement = SqliteStatement();
        c.preparedSql.clear();
        c.attached.clear();
        c.valid = false;
        c.records.clear();
        m_db.reset();
        m_db = SqliteConnection::OpenForQueries();
        c.directory = directory;
    }

    if (!c.statement || c.preparedSql != sql) {
        c.statement = SqliteStatement();
        c.preparedSql.clear();
        // Each table that the text names is the file of that name.
        for (int attempt = 0;; ++attempt) {
            sqlite3_stmt *stmt = nullptr;
            const char *tail = nullptr;
            const int rc = sqlite3_prepare_v3(m_db->handle(), sql.constData(), static_cast<int>(sql.size()),
                                              SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
            if (rc == SQLITE_OK) {
                c.statement = SqliteStatement(stmt);
                if (!blankTail(tail))
                    throw EDBEngineError(QStringLiteral("Die SQL-Anweisung der Datenmenge '%1' enthält mehr als "
                                                        "einen Befehl.")
                                             .arg(Name()),
                                         SQLITE_ERROR);
                break;
            }
            sqlite3_finalize(stmt);
            const QString message = QString::fromUtf8(sqlite3_errmsg(m_db->handle()));
            static const QString noTable = QStringLiteral("no such table: ");
            if (!message.startsWith(noTable) || attempt > 32)
                m_db->fail(rc, EngineAction::Query, c.attached.size() == 1 ? c.attached.front().file : directory);
            QString table = message.mid(noTable.size());
            if (table.contains(u'.'))
                table = table.section(u'.', -1);
            const QString fileName = table + QStringLiteral(".DB");
            const QString file = FindTableFile(directory, fileName);
            for (const Attached &a : c.attached) {
                // Attached already, and still no such table: the file holds another.
                if (a.schema.compare(table, Qt::CaseInsensitive) == 0)
                    throw EDBEngineError(QStringLiteral("Die Datei '%1' enthält keine Tabelle '%2'.").arg(a.file, table),
                                         SQLITE_ERROR);
            }
            if (file.isEmpty())
                throw EDBEngineError(QStringLiteral("Die Tabelle '%1' gibt es nicht: die Datei '%2' fehlt.")
                                         .arg(table, JoinPath(directory, fileName.toUpper())),
                                     SQLITE_CANTOPEN);
            Attached a{table, file, 0, 0};
            m_db->attach(file, table);
            // The file as attached; a file renamed into its place later is
            // another one.
            SqliteConnection::FileIdentity(file, a.dev, a.ino);
            c.attached.push_back(a);
        }
        if (!sqlite3_stmt_readonly(c.statement.get()))
            throw EDBEngineError(QStringLiteral("Die SQL-Anweisung der Datenmenge '%1' darf die Tabellen nur lesen.")
                                     .arg(Name()),
                                 SQLITE_READONLY);
        c.preparedSql = sql;
    }
    sqlite3_stmt *stmt = c.statement.get();
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);

    // Parameters: the query's own value, else the master's current record.
    std::vector<TValue> params;
    const int count = sqlite3_bind_parameter_count(stmt);
    const TDataSet *master = m_masterLink->DataSet();
    for (int i = 1; i <= count; ++i) {
        const char *raw = sqlite3_bind_parameter_name(stmt, i);
        const QString name = raw ? QString::fromUtf8(raw + 1) : QString();
        bool found = false;
        QVariant value;
        for (const auto &param : m_params) {
            if (param.first.compare(name, Qt::CaseInsensitive) == 0) {
                value = param.second;
                found = true;
            }
        }
        if (!found && master) {
            if (const TField *field = master->FindField(name)) {
                value = master->Active() ? field->Value() : QVariant();
                found = true;
            }
        }
        if (!found)
            throw EDatabaseError(DbMessages::NoParameterValue().arg(name));
        const TValue v = variantValue(value);
        BindValue(stmt, i, v, TFieldType::ftUnknown);
        params.push_back(v);
    }

    // What the result depends on, read before it is computed.
    std::vector<qint64> versions;
    for (const Attached &a : c.attached)
        versions.push_back(m_db->dataVersion(a.schema, a.file));
    if (ReuseUnchangedResult && c.valid && c.sql == sql && c.params == params && c.versions == versions) {
        columns = c.columns;
        records = std::move(c.records);
        c.records.clear();
        sqlite3_reset(stmt);
        return;
    }
    c.valid = false;
    c.records.clear();

    ++m_executions;
    int rc = sqlite3_step(stmt);
    const int n = sqlite3_column_count(stmt);
    std::vector<TFieldType> types;
    columns.clear();
    for (int col = 0; col < n; ++col) {
        TFieldDef def;
        def.Name = QString::fromUtf8(sqlite3_column_name(stmt, col));
        const TField *declared = FindField(def.Name);
        const char *decl = sqlite3_column_decltype(stmt, col);
        if (declared && !declared->Calculated()) {
            def.DataType = declared->DataType();
            def.Size = declared->Size();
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
        record->Values.reserve(static_cast<size_t>(n));
        for (int col = 0; col < n; ++col)
            record->Values.push_back(ReadColumn(stmt, col, types[static_cast<size_t>(col)]));
        records.push_back(std::move(record));
    }
    if (rc != SQLITE_DONE) {
        // A lock or damage is in one of the files read; with one, name it.
        const QString file = c.attached.size() == 1 ? c.attached.front().file : directory;
        const EDBEngineError error = EngineError(rc, m_db->handle(), file, EngineAction::Query);
        sqlite3_reset(stmt);
        records.clear();
        throw error;
    }
    sqlite3_reset(stmt);
    c.valid = true;
    c.sql = sql;
    c.params = std::move(params);
    c.versions = std::move(versions);
    c.columns = columns;
}
