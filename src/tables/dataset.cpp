// SPDX-License-Identifier: GPL-3.0-or-later
// The dataset's states, moves, changes and the leave rule, over records kept
// in memory in their order; the subclasses read and write the files.
#include "tables/dataset.h"

#include "tables/datasource.h"
#include "tables/dberrors.h"

#include <algorithm>

namespace {

bool editing(TDataSetState s)
{
    return s == TDataSetState::dsEdit || s == TDataSetState::dsInsert;
}

} // namespace

// Makes one record the active one for the fields while a row is read.
class RecordPeek {
public:
    RecordPeek(const TDataSet &dataSet, const TRecord *record)
        : m_dataSet(dataSet), m_previous(dataSet.m_peek)
    {
        m_dataSet.m_peek = record;
    }
    ~RecordPeek() { m_dataSet.m_peek = m_previous; }
    RecordPeek(const RecordPeek &) = delete;
    RecordPeek &operator=(const RecordPeek &) = delete;

private:
    const TDataSet &m_dataSet;
    const TRecord *m_previous;
};

TDataSet::TDataSet(QString name)
    : m_name(std::move(name))
{
}

TDataSet::~TDataSet()
{
    for (TDataSource *source : m_dataSources)
        source->m_dataSet = nullptr;
}

void TDataSet::SetDatabaseName(const QString &directory)
{
    if (Active())
        throw EDatabaseError(DbMessages::DatabaseOpen());
    m_databaseName = directory;
}

void TDataSet::CheckActive() const
{
    if (!Active())
        throw EDatabaseError(DbMessages::DataSetClosed());
}

// --- Opening and closing -------------------------------------------------------

void TDataSet::Open()
{
    if (Active())
        return;
    QList<TFieldDef> columns;
    std::vector<std::unique_ptr<TRecord>> records;
    InternalOpen(columns, records);
    const QList<TFieldDef> previous = m_columnDefs;
    m_columnDefs = columns;
    try {
        BindFields();
    } catch (...) {
        m_columnDefs = previous;
        InternalClose();
        throw;
    }
    m_records = std::move(records);
    m_current = m_records.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_records.empty();
    m_modified = false;
    m_editBuffer.reset();
    m_insertRow = -1;
    SetState(TDataSetState::dsBrowse);
}

void TDataSet::Close()
{
    if (!Active())
        return;
    InternalClose();
    m_editBuffer.reset();
    m_insertRow = -1;
    m_modified = false;
    m_records.clear();
    m_current = -1;
    m_bof = m_eof = true;
    SetState(TDataSetState::dsInactive);
}

void TDataSet::BindFields()
{
    if (m_declaredFields) {
        for (const auto &field : m_fields) {
            if (field->Calculated())
                continue;
            const int column = IndexOfFieldDef(m_columnDefs, field->FieldName());
            if (column < 0)
                throw EDatabaseError(DbMessages::FieldNotFound().arg(field->FieldName()));
            field->m_column = column;
            field->m_required = m_columnDefs[column].Required;
        }
        return;
    }
    // Default fields, one per column. They stay while the columns stay, so
    // that controls may keep their field pointers across close and open.
    bool same = static_cast<int>(m_fields.size()) == m_columnDefs.size();
    for (int i = 0; same && i < m_columnDefs.size(); ++i) {
        const TField &f = *m_fields[static_cast<size_t>(i)];
        same = f.FieldName() == m_columnDefs[i].Name && f.DataType() == m_columnDefs[i].DataType
            && f.Size() == m_columnDefs[i].Size;
    }
    if (!same) {
        m_fields.clear();
        for (const TFieldDef &def : m_columnDefs)
            m_fields.push_back(std::make_unique<TField>(this, def.Name, def.DataType, def.Size, TFieldKind::fkData));
    }
    for (int i = 0; i < m_columnDefs.size(); ++i) {
        m_fields[static_cast<size_t>(i)]->m_column = i;
        m_fields[static_cast<size_t>(i)]->m_required = m_columnDefs[i].Required;
    }
}

void TDataSet::SetState(TDataSetState state)
{
    if (state == m_state)
        return;
    const bool activeChanged = (state == TDataSetState::dsInactive) != (m_state == TDataSetState::dsInactive);
    m_state = state;
    DataEvent(activeChanged ? TDataEvent::deActiveChange : TDataEvent::deUpdateState);
}

void TDataSet::DataEvent(TDataEvent event, TField *field)
{
    if (m_disableCount > 0) {
        m_changedWhileDisabled = true;
        return;
    }
    // A handler may attach or detach sources while we notify.
    const std::vector<TDataSource *> sources = m_dataSources;
    for (TDataSource *source : sources) {
        if (std::find(m_dataSources.begin(), m_dataSources.end(), source) != m_dataSources.end())
            source->Notify(event, field);
    }
}

void TDataSet::DisableControls()
{
    if (m_disableCount++ == 0) {
        m_changedWhileDisabled = false;
        m_stateWhenDisabled = m_state;
    }
}

void TDataSet::EnableControls()
{
    if (m_disableCount == 0 || --m_disableCount > 0)
        return;
    if (m_changedWhileDisabled) {
        m_changedWhileDisabled = false;
        const bool wasActive = m_stateWhenDisabled != TDataSetState::dsInactive;
        if (Active() != wasActive)
            DataEvent(TDataEvent::deActiveChange);
        else if (Active() && m_state != m_stateWhenDisabled)
            DataEvent(TDataEvent::deUpdateState);
        if (Active())
            DataEvent(TDataEvent::deDataSetChange);
    }
}

// --- Moving ----------------------------------------------------------------------

void TDataSet::SetCurrentIndex(int index)
{
    m_bof = m_eof = false;
    if (index == m_current)
        return;
    m_current = index;
    DataEvent(TDataEvent::deDataSetScroll);
}

void TDataSet::First()
{
    CheckBrowseMode();
    if (m_records.empty()) {
        m_bof = m_eof = true;
        return;
    }
    SetCurrentIndex(0);
    m_bof = true;
}

void TDataSet::Last()
{
    CheckBrowseMode();
    if (m_records.empty()) {
        m_bof = m_eof = true;
        return;
    }
    SetCurrentIndex(RecordCount() - 1);
    m_eof = true;
}

void TDataSet::Next()
{
    MoveBy(1);
}

void TDataSet::Prior()
{
    MoveBy(-1);
}

int TDataSet::MoveBy(int distance)
{
    CheckBrowseMode();
    if (m_records.empty()) {
        m_bof = m_eof = true;
        return 0;
    }
    if (distance == 0)
        return 0;
    const qint64 wanted = static_cast<qint64>(m_current) + distance;
    const int target = static_cast<int>(std::clamp<qint64>(wanted, 0, RecordCount() - 1));
    const int moved = target - m_current;
    SetCurrentIndex(target);
    if (wanted > target)
        m_eof = true;
    else if (wanted < target)
        m_bof = true;
    return moved;
}

void TDataSet::SetRecNo(int recNo)
{
    GotoRow(recNo - 1);
}

// --- Rows -------------------------------------------------------------------------

int TDataSet::RowCount() const
{
    return RecordCount() + (m_state == TDataSetState::dsInsert ? 1 : 0);
}

int TDataSet::CurrentRow() const
{
    if (m_state == TDataSetState::dsInsert)
        return m_insertRow;
    return m_current;
}

bool TDataSet::IsPendingRow(int row) const
{
    return m_state == TDataSetState::dsInsert && row == m_insertRow;
}

int TDataSet::RecordAtRow(int row) const
{
    if (m_state == TDataSetState::dsInsert) {
        if (row == m_insertRow)
            return -1;
        return row > m_insertRow ? row - 1 : row;
    }
    return row;
}

QString TDataSet::RowText(int row, const TField *field, bool displayText) const
{
    if (!Active() || !field || row < 0 || row >= RowCount())
        return QString();
    const int index = RecordAtRow(row);
    const TRecord *record = nullptr;
    if (index < 0 || (index == m_current && m_state == TDataSetState::dsEdit))
        record = m_editBuffer.get();
    else
        record = m_records[static_cast<size_t>(index)].get();
    RecordPeek peek(*this, record);
    return displayText ? field->DisplayText() : field->Text();
}

void TDataSet::GotoRow(int row)
{
    CheckActive();
    if (row < 0 || row >= RowCount() || row == CurrentRow())
        return;
    const int index = RecordAtRow(row);
    if (index < 0)
        return;
    if (!editing(m_state)) {
        SetCurrentIndex(index);
        return;
    }
    const TRecord *target = m_records[static_cast<size_t>(index)].get();
    CheckBrowseMode();
    for (size_t i = 0; i < m_records.size(); ++i) {
        if (m_records[i].get() == target) {
            SetCurrentIndex(static_cast<int>(i));
            return;
        }
    }
}

bool TDataSet::GotoChosenRow(int row)
{
    CheckActive();
    if (row < 0 || row >= RowCount())
        return false;
    if (row == CurrentRow())
        return true;
    const int index = RecordAtRow(row);
    if (index < 0)
        return false;
    const TRecord *target = m_records[static_cast<size_t>(index)].get();
    try {
        CheckBrowseMode();
    } catch (const EAbort &) {
        if (editing(m_state))
            throw;
    }
    for (size_t i = 0; i < m_records.size(); ++i) {
        if (m_records[i].get() == target) {
            SetCurrentIndex(static_cast<int>(i));
            return true;
        }
    }
    return false;
}

// --- Changing -----------------------------------------------------------------------

const TRecord *TDataSet::ActiveRecord() const
{
    if (m_peek)
        return m_peek;
    if (editing(m_state))
        return m_editBuffer.get();
    if (m_current >= 0 && m_current < RecordCount())
        return m_records[static_cast<size_t>(m_current)].get();
    return nullptr;
}

TRecord *TDataSet::WritableRecord()
{
    if (!editing(m_state) || !m_editBuffer)
        throw EDatabaseError(DbMessages::NotEditing());
    return m_editBuffer.get();
}

void TDataSet::FieldChanged(TField *field)
{
    m_modified = true;
    DataEvent(TDataEvent::deFieldChange, field);
}

bool TDataSet::WriteControlsWhileEditing()
{
    CheckActive();
    if (!editing(m_state))
        return false;
    UpdateRecord();
    return editing(m_state);
}

void TDataSet::CheckBrowseMode()
{
    if (!WriteControlsWhileEditing())
        return;
    if (m_modified)
        Post();
    else
        Cancel();
}

void TDataSet::UpdateRecord()
{
    if (editing(m_state))
        DataEvent(TDataEvent::deUpdateRecord);
}

void TDataSet::BeginInsertAppend(bool append)
{
    CheckBrowseMode();
    if (!CanModify())
        throw EDatabaseError(DbMessages::ReadOnlyDataSet().arg(m_name));
    auto record = std::make_unique<TRecord>();
    record->Values.resize(static_cast<size_t>(m_columnDefs.size()));
    m_editBuffer = std::move(record);
    if (append) {
        m_current = RecordCount() - 1;
        m_insertRow = RecordCount();
    } else {
        m_insertRow = m_current < 0 ? 0 : m_current;
    }
    m_bof = m_eof = false;
    SetState(TDataSetState::dsInsert);
    try {
        if (OnNewRecord)
            OnNewRecord(*this);
    } catch (...) {
        m_editBuffer.reset();
        m_insertRow = -1;
        m_modified = false;
        SetState(TDataSetState::dsBrowse);
        DataEvent(TDataEvent::deDataSetChange);
        throw;
    }
    m_modified = false;
    DataEvent(TDataEvent::deDataSetChange);
    if (AfterInsert)
        AfterInsert(*this);
}

void TDataSet::Insert()
{
    BeginInsertAppend(false);
}

void TDataSet::Append()
{
    BeginInsertAppend(true);
}

void TDataSet::Edit()
{
    if (editing(m_state))
        return;
    CheckActive();
    if (m_records.empty()) {
        Insert();
        return;
    }
    if (!CanModify())
        throw EDatabaseError(DbMessages::ReadOnlyDataSet().arg(m_name));
    m_editBuffer = std::make_unique<TRecord>(*m_records[static_cast<size_t>(m_current)]);
    m_modified = false;
    SetState(TDataSetState::dsEdit);
    DataEvent(TDataEvent::deRecordChange);
    if (AfterEdit)
        AfterEdit(*this);
}

void TDataSet::Post()
{
    if (!WriteControlsWhileEditing())
        return;
    for (const auto &field : m_fields) {
        if (!field->Calculated() && field->Required() && field->DataType() != TFieldType::ftAutoInc
            && field->IsNull())
            throw EDatabaseError(DbMessages::FieldRequired().arg(field->FieldName()));
    }
    if (BeforePost)
        BeforePost(*this);
    // The handler may have finished the record itself (removed it).
    if (!editing(m_state))
        return;
    const bool inserting = m_state == TDataSetState::dsInsert;
    const TRecord *old = inserting ? nullptr : m_records[static_cast<size_t>(m_current)].get();
    InternalPost(*m_editBuffer, old);

    if (!inserting) {
        // The stored record object stays the same one; it takes the values,
        // and moves only when its place in the order changed.
        TRecord &stored = *m_records[static_cast<size_t>(m_current)];
        stored = std::move(*m_editBuffer);
        m_editBuffer.reset();
        m_modified = false;
        const size_t i = static_cast<size_t>(m_current);
        const bool inPlace = !KeepsOrder()
            || ((i == 0 || CompareRecords(*m_records[i - 1], stored) < 0)
                && (i + 1 == m_records.size() || CompareRecords(stored, *m_records[i + 1]) < 0));
        if (!inPlace) {
            std::unique_ptr<TRecord> moving = std::move(m_records[i]);
            m_records.erase(m_records.begin() + m_current);
            PlaceRecord(std::move(moving));
        }
        m_bof = m_eof = false;
        SetState(TDataSetState::dsBrowse);
        DataEvent(TDataEvent::deDataSetChange);
        return;
    }
    std::unique_ptr<TRecord> saved = std::move(m_editBuffer);
    const int fallbackRow = m_insertRow;
    m_insertRow = -1;
    m_modified = false;
    if (KeepsOrder()) {
        PlaceRecord(std::move(saved));
    } else {
        const int at = std::clamp(fallbackRow, 0, RecordCount());
        m_records.insert(m_records.begin() + at, std::move(saved));
        m_current = at;
    }
    m_bof = m_eof = false;
    SetState(TDataSetState::dsBrowse);
    DataEvent(TDataEvent::deDataSetChange);
}

void TDataSet::PlaceRecord(std::unique_ptr<TRecord> record)
{
    const TRecord &r = *record;
    const auto at = std::upper_bound(m_records.begin(), m_records.end(), r,
                                     [this](const TRecord &a, const std::unique_ptr<TRecord> &b) {
                                         return CompareRecords(a, *b) < 0;
                                     });
    m_current = static_cast<int>(at - m_records.begin());
    m_records.insert(at, std::move(record));
}

void TDataSet::Cancel()
{
    if (!editing(m_state))
        return;
    // While inserting, the record that was current (the last one for an
    // append) stayed current underneath.
    m_editBuffer.reset();
    m_modified = false;
    m_insertRow = -1;
    m_bof = m_eof = m_records.empty();
    SetState(TDataSetState::dsBrowse);
    DataEvent(TDataEvent::deDataSetChange);
}

void TDataSet::Delete()
{
    CheckActive();
    if (m_state == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    if (m_records.empty())
        throw EDatabaseError(DbMessages::DataSetEmpty());
    if (!CanModify())
        throw EDatabaseError(DbMessages::ReadOnlyDataSet().arg(m_name));
    if (BeforeDelete)
        BeforeDelete(*this);
    if (!Active() || m_records.empty() || m_state == TDataSetState::dsInsert)
        return;
    InternalDelete(*m_records[static_cast<size_t>(m_current)]);
    m_records.erase(m_records.begin() + m_current);
    m_editBuffer.reset();
    m_modified = false;
    if (m_current >= RecordCount())
        m_current = RecordCount() - 1;
    m_bof = m_eof = m_records.empty();
    if (m_state == TDataSetState::dsEdit)
        SetState(TDataSetState::dsBrowse);
    DataEvent(TDataEvent::deDataSetChange);
}

void TDataSet::Refresh()
{
    CheckBrowseMode();
    std::vector<std::unique_ptr<TRecord>> records;
    InternalRefresh(records);
    ReplaceRecords(std::move(records));
    DataEvent(TDataEvent::deDataSetChange);
}

bool TDataSet::AdoptReplacedRecords(std::vector<std::unique_ptr<TRecord>> records, const std::vector<int> &keyColumns)
{
    auto sameKey = [&keyColumns](const TRecord &a, const TRecord &b) {
        if (keyColumns.empty())
            return a.Values == b.Values;
        for (int c : keyColumns) {
            if (a.Values[c] != b.Values[c])
                return false;
        }
        return true;
    };
    const int oldIndex = m_current;
    int found = -1;
    if (m_current >= 0) {
        const TRecord &current = *m_records[static_cast<size_t>(m_current)];
        for (size_t i = 0; i < records.size(); ++i) {
            if (sameKey(*records[i], current)) {
                found = static_cast<int>(i);
                break;
            }
        }
    }
    m_records = std::move(records);
    m_current = found >= 0 ? found : (m_records.empty() ? -1 : std::clamp(oldIndex, 0, RecordCount() - 1));
    m_bof = m_eof = m_records.empty();
    bool editKept = true;
    if (m_state == TDataSetState::dsEdit) {
        if (found >= 0) {
            m_editBuffer->RowId = m_records[static_cast<size_t>(found)]->RowId;
        } else {
            editKept = false;
            m_editBuffer.reset();
            m_modified = false;
            SetState(TDataSetState::dsBrowse);
        }
    } else if (m_state == TDataSetState::dsInsert) {
        m_insertRow = std::clamp(m_insertRow, 0, RecordCount());
    }
    DataEvent(TDataEvent::deDataSetChange);
    return editKept;
}

void TDataSet::ReplaceRecords(std::vector<std::unique_ptr<TRecord>> records)
{
    const qint64 rowId = m_current >= 0 ? m_records[static_cast<size_t>(m_current)]->RowId : 0;
    const int oldIndex = m_current;
    m_records = std::move(records);
    m_current = -1;
    for (size_t i = 0; i < m_records.size() && rowId != 0; ++i) {
        if (m_records[i]->RowId == rowId) {
            m_current = static_cast<int>(i);
            break;
        }
    }
    if (m_current < 0 && !m_records.empty())
        m_current = std::clamp(oldIndex, 0, RecordCount() - 1);
    m_bof = m_eof = m_records.empty();
}

void TDataSet::SortRecords()
{
    const TRecord *current = m_current >= 0 ? m_records[static_cast<size_t>(m_current)].get() : nullptr;
    std::stable_sort(m_records.begin(), m_records.end(),
                     [this](const std::unique_ptr<TRecord> &a, const std::unique_ptr<TRecord> &b) {
                         return CompareRecords(*a, *b) < 0;
                     });
    for (size_t i = 0; i < m_records.size(); ++i) {
        if (m_records[i].get() == current) {
            m_current = static_cast<int>(i);
            break;
        }
    }
}

int TDataSet::CompareRecords(const TRecord &a, const TRecord &b) const
{
    (void)a;
    (void)b;
    return 0;
}

// --- Fields ---------------------------------------------------------------------------

TField *TDataSet::AddField(const QString &fieldName, TFieldType type, int size)
{
    return declareField(fieldName, type, size, TFieldKind::fkData);
}

TField *TDataSet::AddCalculatedField(const QString &fieldName, TFieldType type, int size)
{
    return declareField(fieldName, type, size, TFieldKind::fkCalculated);
}

TField *TDataSet::declareField(const QString &fieldName, TFieldType type, int size, TFieldKind kind)
{
    if (Active())
        throw EDatabaseError(DbMessages::DatabaseOpen());
    // The first declared field replaces the default ones.
    if (!m_declaredFields)
        m_fields.clear();
    m_declaredFields = true;
    m_fields.push_back(std::make_unique<TField>(this, fieldName, type, size, kind));
    return m_fields.back().get();
}

QList<TField *> TDataSet::Fields() const
{
    QList<TField *> list;
    list.reserve(static_cast<qsizetype>(m_fields.size()));
    for (const auto &field : m_fields)
        list.append(field.get());
    return list;
}

TField *TDataSet::FindField(const QString &fieldName) const
{
    for (const auto &field : m_fields) {
        if (field->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return field.get();
    }
    return nullptr;
}

TField *TDataSet::FieldByName(const QString &fieldName) const
{
    TField *field = FindField(fieldName);
    if (!field)
        throw EDatabaseError(DbMessages::FieldNotFound().arg(fieldName));
    return field;
}
