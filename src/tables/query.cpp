// SPDX-License-Identifier: GPL-3.0-or-later
// The query: runs its SQL text through the backend of its checkbook, binds
// the parameters from its own values or its master's current record, and
// runs again through the master link. A result that provably has not
// changed is reused.
#include "tables/query.h"

#include "tables/backend.h"
#include "tables/datasource.h"
#include "tables/dberrors.h"
#include "tables/engine.h"

#include <QDate>

#include <chrono>

namespace {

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
    waitForRunAhead();
    // The master link goes first: nothing may run the query while it goes.
    m_masterLink.reset();
}

void TQuery::SetSQL(const QStringList &lines)
{
    waitForRunAhead();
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
        ReportAfterOperation(m_masterRunError);
}

void TQuery::InternalOpen(QList<TFieldDef> &columns, TRecordStore &store)
{
    std::vector<std::unique_ptr<TRecord>> records;
    if (!m_masterRun) {
        run(columns, records);
        store.SetRecords(std::move(records));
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
    store.SetRecords(std::move(records));
}

void TQuery::InternalClose()
{
    waitForRunAhead();
    if (m_cache->valid && ReuseUnchangedResult)
        m_cache->records = Store().TakeRecords();
}

void TQuery::InternalInsert(TRecord &)
{
    throw EDatabaseError(DbMessages::ReadOnlyDataSet().arg(Name()));
}

bool TQuery::InternalUpdate(const TRecord &, TRecord &)
{
    throw EDatabaseError(DbMessages::ReadOnlyDataSet().arg(Name()));
}

bool TQuery::InternalDelete(const TRecord &)
{
    throw EDatabaseError(DbMessages::ReadOnlyDataSet().arg(Name()));
}

void TQuery::InternalRefresh(TRecordStore &store)
{
    QList<TFieldDef> columns;
    std::vector<std::unique_ptr<TRecord>> records;
    m_cache->valid = false;
    run(columns, records);
    store.SetRecords(std::move(records));
}

bool TQuery::InternalChangedElsewhere()
{
    if (m_ahead.valid() || !m_backend || !m_cache->valid)
        return false;
    try {
        return m_backend->Versions() != m_cache->versions;
    } catch (const Exception &) {
        // A file that cannot be looked at now; the next look tells.
        return false;
    }
}

void TQuery::waitForRunAhead()
{
    if (!m_ahead.valid())
        return;
    try {
        m_ahead.get();
    } catch (...) {
        // Open meets the failure again, with the error path it has.
        m_cache->valid = false;
        m_cache->records.clear();
    }
}

bool TQuery::RunningAhead() const
{
    return m_ahead.valid() && m_ahead.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

bool TQuery::resultHolds(const QByteArray &sql, const QString &location)
{
    const Cache &c = *m_cache;
    if (!c.valid || c.sql != sql || !c.params.empty() || !m_backend || m_backendLocation != location)
        return false;
    try {
        return m_backend->Versions() == c.versions;
    } catch (const Exception &) {
        return false;
    }
}

void TQuery::RunAhead()
{
    const QByteArray sql = m_sql.join(u'\n').toUtf8();
    const QString location = DatabaseName();
    if (RunningAhead() && m_aheadSql == sql && m_aheadLocation == location)
        return;
    waitForRunAhead();
    if (Active() || !ReuseUnchangedResult)
        return;
    // A server computes the sum itself, on the one connection the program
    // keeps there, which no second thread may use.
    if (sql.trimmed().isEmpty() || !ParamNames().isEmpty() || IsServerLocation(location))
        return;
    if (resultHolds(sql, location))
        return;
    m_aheadSql = sql;
    m_aheadLocation = location;
    // Until it is waited for, the thread alone uses the backend and the
    // cache; the declared fields do not change while the query is closed.
    m_ahead = std::async(std::launch::async, [this, sql, location, done = OnRunAheadDone] {
        // Told at every end, a failure's too.
        struct Tell {
            const std::function<void()> &done;
            ~Tell()
            {
                if (done)
                    done();
            }
        } tell{done};
        Cache &c = *m_cache;
        if (!m_backend || m_backendLocation != location) {
            m_backend.reset();
            c.valid = false;
            c.records.clear();
            m_backend = OpenQueryBackend(location);
            m_backendLocation = location;
        }
        if (!m_backend->Prepare(sql, Name()).isEmpty())
            return;
        std::vector<qint64> versions = m_backend->Versions();
        QList<TFieldDef> columns;
        std::vector<std::unique_ptr<TRecord>> records;
        c.valid = false;
        m_backend->Execute(
            {},
            [this](const QString &name) -> const TField * {
                const TField *field = FindField(name);
                return field && !field->Calculated() ? field : nullptr;
            },
            columns, records);
        ++m_executions;
        c.sql = sql;
        c.params.clear();
        c.versions = std::move(versions);
        c.columns = columns;
        c.records = std::move(records);
        c.valid = true;
    });
}

void TQuery::run(QList<TFieldDef> &columns, std::vector<std::unique_ptr<TRecord>> &records)
{
    waitForRunAhead();
    Cache &c = *m_cache;
    const QByteArray sql = m_sql.join(u'\n').toUtf8();
    if (sql.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("Die Datenmenge '%1' hat keine SQL-Anweisung.").arg(Name()));
    // Another checkbook: nothing of the old backend holds.
    if (!m_backend || m_backendLocation != DatabaseName()) {
        m_backend.reset();
        c.valid = false;
        c.records.clear();
        m_backend = OpenQueryBackend(DatabaseName());
        m_backendLocation = DatabaseName();
    }
    const QStringList names = m_backend->Prepare(sql, Name());

    // Parameters: the query's own value, else the master's current record.
    std::vector<TValue> params;
    const TDataSet *master = m_masterLink->DataSet();
    for (const QString &name : names) {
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
        params.push_back(variantValue(value));
    }

    // What the result depends on, read before it is computed.
    std::vector<qint64> versions = m_backend->Versions();
    if (ReuseUnchangedResult && c.valid && c.sql == sql && c.params == params && c.versions == versions) {
        columns = c.columns;
        records = std::move(c.records);
        c.records.clear();
        return;
    }
    c.valid = false;
    c.records.clear();

    ++m_executions;
    m_backend->Execute(
        params,
        [this](const QString &name) -> const TField * {
            const TField *field = FindField(name);
            return field && !field->Calculated() ? field : nullptr;
        },
        columns, records);
    c.valid = true;
    c.sql = sql;
    c.params = std::move(params);
    c.versions = std::move(versions);
    c.columns = columns;
}
