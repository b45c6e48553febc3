// SPDX-License-Identifier: GPL-3.0-or-later
// The table cursor over one stored table: the order chosen from its indexes,
// the rows' identities read in that order and their records fetched on
// demand, writes through the backend, and the creation of tables.
#include "tables/table.h"

#include "tables/compensatedsum.h"
#include "tables/dberrors.h"
#include "tables/engine.h"

#include "base/filenames.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// The reading of a large table's whole order, on a thread of its own that
// starts when it is wanted.
struct OrderReading {
    std::promise<std::vector<qint64>> promise;
    std::once_flag once;
};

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

// The order of values every backend sorts by: empty, then numbers, then
// texts (SQLite's).
int compareValues(const TValue &a, const TValue &b, TFieldType type, bool noCase)
{
    const int ka = IsNullValue(a) ? 0 : (std::holds_alternative<QString>(a) ? 2 : 1);
    const int kb = IsNullValue(b) ? 0 : (std::holds_alternative<QString>(b) ? 2 : 1);
    if (type == TFieldType::ftDate && ka != 0 && kb != 0 && ka != kb) {
        // A date kept as text (written by another program) against a day
        // number: both compare as text.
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

// Reads every row of a stored table as it is now, in the order of its
// identities, through a backend of its own.
TTableRows readAllRows(const QString &databaseName, const QString &tableName)
{
    auto reader = OpenTableBackend(databaseName, tableName);
    TTableRows rows;
    rows.columns = reader->Layout().columns;
    const std::vector<qint64> ids = reader->ReadOrder({});
    constexpr size_t Batch = 512;
    for (size_t from = 0; from < ids.size(); from += Batch) {
        std::vector<std::unique_ptr<TRecord>> batch;
        reader->Fetch(ids.data() + from, std::min(Batch, ids.size() - from), batch);
        std::sort(batch.begin(), batch.end(),
                  [](const std::unique_ptr<TRecord> &a, const std::unique_ptr<TRecord> &b) { return a->RowId < b->RowId; });
        for (auto &record : batch)
            rows.records.push_back(std::move(record));
    }
    return rows;
}

} // namespace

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
    if (m_tableName.isEmpty() || IsServerLocation(DatabaseName()))
        return QString();
    return FindTableFile(DatabaseName(), m_tableName);
}

bool TTable::Exists() const
{
    return !m_tableName.isEmpty() && TableExists(DatabaseName(), m_tableName);
}

std::vector<TOrderPart> TTable::orderFor(const TTableLayout &layout, const QString &fieldNames, bool check,
                                         bool *byKey) const
{
    const QStringList wanted = SplitFieldNames(fieldNames);
    const TIndexDef *index = nullptr;
    for (const TIndexDef &def : layout.indexes) {
        const QStringList fields = SplitFieldNames(def.Fields);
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
        // A table without that index (one that replaced ours) is read in
        // the order of its key.
        for (const TIndexDef &def : layout.indexes) {
            if (def.Options.testFlag(TIndexOption::ixPrimary))
                index = &def;
        }
    }
    std::vector<TOrderPart> order;
    if (index) {
        for (const QString &f : SplitFieldNames(index->Fields)) {
            const int column = IndexOfFieldDef(layout.columns, f);
            order.push_back({column, index->Options.testFlag(TIndexOption::ixDescending),
                             index->Options.testFlag(TIndexOption::ixCaseInsensitive)});
        }
    }
    if (byKey)
        *byKey = index && index->Options.testFlag(TIndexOption::ixPrimary);
    return order;
}

// The identities in the order of the table as it is now; when the backend
// went on with a table that replaced ours and lacks our index, the order
// falls back to that table's key.
std::vector<qint64> TTable::readOrder()
{
    const auto read = [this] {
        if (m_filter.words.isEmpty()) {
            std::vector<qint64> ids = m_backend->ReadOrder(m_order);
            m_totals = TFilterTotals{static_cast<qint64>(ids.size()), 0};
            return ids;
        }
        return m_backend->ReadFilteredOrder(m_order, m_filter, m_totals);
    };
    std::vector<qint64> ids = read();
    if (m_backend->Layout().indexes != m_orderedBy) {
        m_orderedBy = m_backend->Layout().indexes;
        m_order = orderFor(m_backend->Layout(), m_indexFieldNames, false, &m_orderIsKey);
        ids = read();
    }
    keepSavedRows(ids);
    return ids;
}

// The rows saved under the filter that it does not leave go back to their
// places in the order, found by halving with a few records fetched; rows
// that are gone are forgotten.
void TTable::keepSavedRows(std::vector<qint64> &ids)
{
    if (m_kept.empty())
        return;
    if (m_filter.words.isEmpty() || m_backend->Location() != m_keptLocation) {
        m_kept.clear();
        return;
    }
    std::vector<std::unique_ptr<TRecord>> saved;
    m_backend->Fetch(m_kept.data(), m_kept.size(), saved);
    m_kept.clear();
    for (const auto &record : saved) {
        m_kept.push_back(record->RowId);
        size_t low = 0, high = ids.size();
        bool present = false;
        while (low < high && !present) {
            const size_t middle = low + (high - low) / 2;
            std::vector<std::unique_ptr<TRecord>> probe;
            m_backend->Fetch(&ids[middle], 1, probe);
            if (probe.empty()) {
                // Deleted since the order was read: the rows around it decide.
                ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(middle));
                --high;
                continue;
            }
            const int c = CompareRecords(*probe.front(), *record);
            if (c < 0)
                low = middle + 1;
            else if (c > 0)
                high = middle;
            else
                present = true;
        }
        if (present)
            continue;
        ids.insert(ids.begin() + static_cast<std::ptrdiff_t>(low), record->RowId);
        m_totals.sum += summed(*record);
    }
}

void TTable::keep(qint64 id)
{
    if (m_filter.words.isEmpty())
        return;
    const QString location = m_backend->Location();
    if (location != m_keptLocation) {
        m_kept.clear();
        m_keptLocation = location;
    }
    if (std::find(m_kept.begin(), m_kept.end(), id) == m_kept.end())
        m_kept.push_back(id);
}

// What record adds to the shown sum.
double TTable::summed(const TRecord &record) const
{
    if (m_filter.words.isEmpty() || m_filter.sumColumn < 0 || m_filter.sumColumn >= record.Values.size())
        return 0;
    TCompensatedSum sum;
    sum.addValue(record.Values[m_filter.sumColumn]);
    return sum.value();
}

void TTable::InternalOpen(QList<TFieldDef> &columns, TRecordStore &store)
{
    if (m_tableName.isEmpty())
        throw EDatabaseError(DbMessages::NoTableName().arg(Name()));
    m_writeRefused = false;
    try {
        m_backend = OpenTableBackend(DatabaseName(), m_tableName);
        if (OnConnected)
            OnConnected();
        const TTableLayout &layout = m_backend->Layout();
        m_order = orderFor(layout, m_indexFieldNames, true, &m_orderIsKey);
        m_orderedBy = layout.indexes;
        auto fetch = [this](const qint64 *wanted, size_t count, std::vector<std::unique_ptr<TRecord>> &out) {
            m_backend->Fetch(wanted, count, out);
        };
        const int columnCount = static_cast<int>(layout.columns.size());
        // A large table shows its first and last rows at once (the register
        // opens at its end, on the new check); the whole order is read on a
        // thread of its own meanwhile, or from when ReadOrderLater says.
        constexpr int EdgeRows = 64;
        TOrderEdges edges;
        const bool ahead = m_filter.words.isEmpty() && m_backend->ReadsOnAnotherThread();
        if (ahead)
            edges = m_backend->ReadOrderEdges(m_order, EdgeRows);
        if (ahead && edges.size > 2 * EdgeRows) {
            auto reading = std::make_shared<OrderReading>();
            std::future<std::vector<qint64>> whole = reading->promise.get_future();
            auto start = [reading, location = DatabaseName(), table = m_tableName, order = m_order](bool run) {
                std::call_once(reading->once, [&] {
                    if (!run) {
                        reading->promise.set_value({});
                        return;
                    }
                    auto read = [reading, location, table, order] {
                        try {
                            auto reader = OpenTableBackend(location, table);
                            reader->ReadOnceOnly();
                            reading->promise.set_value(reader->ReadOrder(order));
                        } catch (...) {
                            reading->promise.set_exception(std::current_exception());
                        }
                    };
                    // Without a thread to be had, the order is read here.
                    try {
                        std::thread(read).detach();
                    } catch (const std::system_error &) {
                        read();
                    }
                });
            };
            store.SetOrderPending(std::move(edges.first), std::move(edges.last), edges.size, std::move(whole),
                                  std::move(start), fetch, CacheCapacity, columnCount);
            if (!ReadOrderLater)
                store.StartReadingOrder();
        } else {
            // The ends hold every row of a small table.
            const bool whole = ahead && edges.size <= EdgeRows;
            store.SetOrder(whole ? std::move(edges.first) : readOrder(), fetch, CacheCapacity, columnCount);
        }
        // The first screen is read at once, while the file is at hand.
        store.Prefetch(0);
    } catch (...) {
        m_backend.reset();
        throw;
    }
    columns = m_backend->Layout().columns;
    FieldDefs = columns;
    IndexDefs = m_backend->Layout().indexes;
}

void TTable::StartReadingOrder()
{
    Store().StartReadingOrder();
}

void TTable::InternalClose()
{
    m_backend.reset();
}

void TTable::InternalRefresh(TRecordStore &store)
{
    store.ReplaceOrder(readOrder(), false);
}

bool TTable::InternalChangedElsewhere()
{
    return m_backend && m_backend->ChangedElsewhere();
}

int TTable::findCounterpart(const TRecord &record) const
{
    const TTableLayout &layout = m_backend->Layout();
    for (int i = 0; i < RecordCount(); ++i) {
        const TRecord &candidate = Store().Probe(i);
        bool same = true;
        if (layout.keyColumns.empty()) {
            same = candidate.Values == record.Values;
        } else {
            for (int c : layout.keyColumns)
                same = same && candidate.Values[c] == record.Values[c];
        }
        if (same)
            return i;
    }
    return -1;
}

// Another table took our table's place: its rows are read, and the record
// being edited or the current one follows its counterpart there (the same
// key, or the same values for a table without key). When the new table
// numbers the same rows the same way (a copy put back), the write goes on;
// otherwise it is not done, since it was meant for rows the new table may
// number otherwise.
bool TTable::adoptReplacement(const ETableReplaced &replaced)
{
    const TRecord *original = EditOriginal();
    const bool haveTarget = original || (CurrentIndex() >= 0 && State() != TDataSetState::dsInsert);
    const TRecord target = original ? *original : (haveTarget ? Store().At(CurrentIndex()) : TRecord());
    const int oldIndex = CurrentIndex();
    std::vector<qint64> before;
    before.reserve(static_cast<size_t>(RecordCount()));
    for (int i = 0; i < RecordCount(); ++i)
        before.push_back(Store().IdAt(i));
    std::vector<qint64> after = readOrder();
    const bool sameRows = after == before;
    Store().ReplaceOrder(std::move(after), false);
    const int counterpart = haveTarget ? findCounterpart(target) : -1;
    if (sameRows && (!haveTarget || (counterpart == oldIndex && Store().IdAt(counterpart) == target.RowId)))
        return true;
    bool editDropped = false;
    if (State() == TDataSetState::dsEdit) {
        editDropped = counterpart < 0;
        FollowCurrent(counterpart >= 0 ? Store().IdAt(counterpart) : 0, oldIndex);
        RebaseEdit(counterpart);
    } else {
        FollowCurrent(counterpart >= 0 ? Store().IdAt(counterpart) : 0, oldIndex);
    }
    DataEvent(TDataEvent::deDataSetChange);
    QString message = replaced.message()
        + QStringLiteral(" Die Datensätze von '%1' wurden neu gelesen; es wurde nichts geschrieben.").arg(Name());
    if (editDropped)
        message += QStringLiteral(" Der bearbeitete Datensatz ist in der neuen Datei nicht vorhanden; "
                                  "die Änderung wurde verworfen.");
    throw EDBEngineError(message, replaced.SqliteCode());
}

template<typename F>
auto TTable::writing(F f) -> decltype(f())
{
    if (!m_backend)
        throw EDatabaseError(DbMessages::DataSetClosed());
    // The order still being read must not meet the write it precedes.
    Store().Settle();
    try {
        return f();
    } catch (const ETableReplaced &replaced) {
        adoptReplacement(replaced);
    } catch (const EDBEngineError &error) {
        if (error.SqliteCode() == SQLITE_READONLY && m_backend->ReadOnly() && !m_writeRefused) {
            m_writeRefused = true;
            // The navigator and the bound controls stop offering changes.
            DataEvent(TDataEvent::deUpdateState);
        }
        throw;
    }
    // The same rows under the same identities: written into the new table.
    return f();
}

void TTable::InternalInsert(TRecord &record)
{
    writing([&] { m_backend->Insert(record); });
    ++m_totals.rows;
    m_totals.sum += summed(record);
    keep(record.RowId);
}

bool TTable::InternalUpdate(const TRecord &original, TRecord &record)
{
    if (!writing([&] { return m_backend->Update(original, record); }))
        return false;
    m_totals.sum += summed(record) - summed(original);
    keep(record.RowId);
    return true;
}

bool TTable::InternalDelete(const TRecord &original)
{
    if (!writing([&] { return m_backend->Remove(original); }))
        return false;
    --m_totals.rows;
    m_totals.sum -= summed(original);
    m_kept.erase(std::remove(m_kept.begin(), m_kept.end(), original.RowId), m_kept.end());
    return true;
}

bool TTable::SameRecord(const TRecord &original, const TRecord &fresh) const
{
    return !m_backend || !m_backend->Layout().identitiesReused || TDataSet::SameRecord(original, fresh);
}

int TTable::CompareRecords(const TRecord &a, const TRecord &b) const
{
    const TTableLayout &layout = m_backend->Layout();
    for (const TOrderPart &p : m_order) {
        const int c = compareValues(a.Values[p.column], b.Values[p.column], layout.columns[p.column].DataType, p.noCase);
        if (c != 0)
            return p.descending ? -c : c;
    }
    return a.RowId < b.RowId ? -1 : (a.RowId > b.RowId ? 1 : 0);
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
    Operation operation;
    m_order = orderFor(m_backend->Layout(), fieldNames, true, &m_orderIsKey);
    m_indexFieldNames = fieldNames;
    readOrderAgain();
}

void TTable::SetFilter(const TRowFilter &filter)
{
    if (!Active()) {
        if (filter != m_filter)
            m_kept.clear();
        m_filter = filter;
        return;
    }
    CheckBrowseMode();
    if (filter == m_filter)
        return;
    Operation operation;
    m_kept.clear();
    m_filter = filter;
    readOrderAgain();
}

void TTable::readOrderAgain()
{
    const qint64 id = CurrentIndex() >= 0 ? Store().IdAt(CurrentIndex()) : 0;
    const int oldIndex = CurrentIndex();
    // The records in memory stay what they are unless somebody else wrote.
    const bool unchanged = !m_backend->ChangedElsewhere();
    Store().ReplaceOrder(readOrder(), unchanged);
    FollowCurrent(id, oldIndex);
    DataEvent(TDataEvent::deDataSetChange);
}

int TTable::findKey(const QVariant &key) const
{
    if (!Active() || !m_backend)
        return -1;
    const TTableLayout &layout = m_backend->Layout();
    if (layout.keyColumns.empty())
        return -1;
    const int column = layout.keyColumns.front();
    const TFieldType type = layout.columns[column].DataType;
    const TValue wanted = variantToValue(key, type);
    if (IsNullValue(wanted))
        return -1;
    if (layout.rowIdKey && layout.keyColumns.size() == 1) {
        // The key is the row's identity.
        if (const auto *id = std::get_if<qint64>(&wanted))
            return Store().IndexOf(*id);
        return -1;
    }
    for (int i = 0; i < RecordCount(); ++i) {
        if (compareValues(Store().Probe(i).Values[column], wanted, type, false) == 0)
            return i;
    }
    return -1;
}

bool TTable::FindKey(const QVariant &key)
{
    CheckBrowseMode();
    const int index = findKey(key);
    if (index < 0)
        return false;
    SetCurrentIndex(index);
    return true;
}

QVariant TTable::LookupKey(const QVariant &key, const QString &resultField) const
{
    if (!Active() || !m_backend)
        return QVariant();
    const TTableLayout &layout = m_backend->Layout();
    const int column = IndexOfFieldDef(layout.columns, resultField);
    if (column < 0)
        throw EDatabaseError(DbMessages::FieldNotFound().arg(resultField));
    const int index = findKey(key);
    if (index < 0)
        return QVariant();
    const TValue &value = Store().At(index).Values[column];
    if (IsNullValue(value))
        return QString(); // found, and empty
    return valueToVariant(value, layout.columns[column].DataType);
}

void TTable::UpdateFieldDefs()
{
    FieldDefs = ReadTableLayout(DatabaseName(), m_tableName).columns;
}

void TTable::UpdateIndexDefs()
{
    IndexDefs = ReadTableLayout(DatabaseName(), m_tableName).indexes;
}

void TTable::createFrom(const TTable *rowsFrom)
{
    if (Active())
        throw EDatabaseError(DbMessages::DatabaseOpen());
    if (m_tableName.isEmpty())
        throw EDatabaseError(DbMessages::NoTableName().arg(Name()));
    if (FieldDefs.isEmpty())
        throw EDatabaseError(QStringLiteral("Für die Tabelle '%1' sind keine Felder definiert.").arg(m_tableName));
    if (rowsFrom && !rowsFrom->Active())
        throw EDatabaseError(DbMessages::DataSetClosed());
    if (!rowsFrom) {
        CreateStoredTable(DatabaseName(), m_tableName, FieldDefs, IndexDefs, nullptr);
        return;
    }
    // The records as the source's table holds them now, not as the source
    // read them when it opened: another dataset over the same table (the
    // check type dialog's) or another program may have changed them since.
    const TTableRows rows = readAllRows(rowsFrom->DatabaseName(), rowsFrom->TableName());
    CreateStoredTable(DatabaseName(), m_tableName, FieldDefs, IndexDefs, &rows);
}

void TTable::CreateTable()
{
    createFrom(nullptr);
}

void TTable::CreateTableWithRows(const TTable &source)
{
    createFrom(&source);
}
