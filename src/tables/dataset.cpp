// SPDX-License-Identifier: GPL-3.0-or-later
// The dataset's states, moves, changes and the leave rule, over the records
// of its store; the subclasses read and write them through their backends.
#include "tables/dataset.h"

#include "tables/datasource.h"
#include "tables/dberrors.h"

#include <algorithm>

namespace {

// Keeps a cursor over the store's records and carries it through browsing, editing and inserting.
// Field writes go to m_editBuffer, while m_editOriginal holds the record as editing began, so that
// a save can prove the stored row unchanged. Moves, inserts and refreshes first pass
// CheckBrowseMode, which saves or drops a pending edit; Post and Delete work through the
// subclass's Internal methods and then bring the store into line. Controls learn of changes
// through DataEvent, so m_current, m_insertRow and the pinned row must agree before it is sent.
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
    // Putting back the previous pointer rather than null lets one peek nest inside another, and
    // the destructor does it even when reading a field throws.
    ~RecordPeek() { m_dataSet.m_peek = m_previous; }
    RecordPeek(const RecordPeek &) = delete;
    RecordPeek &operator=(const RecordPeek &) = delete;

private:
    const TDataSet &m_dataSet;
    const TRecord *m_previous;
};

// One count for all datasets: while it is above zero, ReadExternalChanges declines to read,
// whichever dataset is at work.
int TDataSet::s_operations = 0;

TDataSet::TDataSet(QString name)
    : m_name(std::move(name))
{
}

TDataSet::~TDataSet()
{
    // A source may outlive the dataset and must not keep a pointer to it.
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
    Operation operation;
    QList<TFieldDef> columns;
    try {
        // The store may be partly filled when this throws, so it is emptied and the dataset stays
        // closed.
        InternalOpen(columns, m_store);
    } catch (...) {
        m_store.Clear();
        throw;
    }
    // BindFields reads m_columnDefs, so the new columns go in first; when a declared field finds
    // no column, the old ones are put back and the opening is undone.
    const QList<TFieldDef> previous = m_columnDefs;
    m_columnDefs = columns;
    try {
        BindFields();
    } catch (...) {
        m_columnDefs = previous;
        InternalClose();
        m_store.Clear();
        throw;
    }
    // The cursor, the flags and the edit fields are set before SetState, because that notifies the
    // sources. An empty dataset has no current record (-1) and stands at both ends at once.
    m_current = m_store.Empty() ? -1 : 0;
    m_store.Pin(m_current >= 0 ? m_store.IdAt(0) : 0);
    m_bof = true;
    m_eof = m_store.Empty();
    m_modified = false;
    m_editBuffer.reset();
    m_editOriginal.reset();
    m_insertRow = -1;
    SetState(TDataSetState::dsBrowse);
}

void TDataSet::Close()
{
    if (!Active())
        return;
    // A pending edit is discarded here, not saved; a caller who wants it kept must post it first.
    InternalClose();
    m_editBuffer.reset();
    m_editOriginal.reset();
    m_insertRow = -1;
    m_modified = false;
    m_store.Clear();
    m_current = -1;
    m_bof = m_eof = true;
    SetState(TDataSetState::dsInactive);
}

void TDataSet::BindFields()
{
    if (m_declaredFields) {
        for (const auto &field : m_fields) {
            // A calculated field has no column behind it, so none is looked up.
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
    // Name, type and size must agree column by column. A single difference rebuilds all the
    // fields, and pointers to the old ones are then invalid.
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
    // Kept fields are bound again too, since Required is not part of the comparison above and may
    // differ.
    for (int i = 0; i < m_columnDefs.size(); ++i) {
        m_fields[static_cast<size_t>(i)]->m_column = i;
        m_fields[static_cast<size_t>(i)]->m_required = m_columnDefs[i].Required;
    }
}

void TDataSet::SetState(TDataSetState state)
{
    if (state == m_state)
        return;
    // Opening and closing count as an active change; going between browse, edit and insert is only
    // an update of the state.
    const bool activeChanged = (state == TDataSetState::dsInactive) != (m_state == TDataSetState::dsInactive);
    m_state = state;
    DataEvent(activeChanged ? TDataEvent::deActiveChange : TDataEvent::deUpdateState);
}

void TDataSet::DataEvent(TDataEvent event, TField *field)
{
    // Events are not queued while controls are disabled, only noted; EnableControls sends a
    // summary in their place.
    if (m_disableCount > 0) {
        m_changedWhileDisabled = true;
        return;
    }
    // A handler may attach or detach sources while we notify.
    const std::vector<TDataSource *> sources = m_dataSources;
    for (TDataSource *source : sources) {
        // An earlier handler may have detached this source, so it is looked up in the live list
        // before it is touched.
        if (std::find(m_dataSources.begin(), m_dataSources.end(), source) != m_dataSources.end())
            source->Notify(event, field);
    }
}

void TDataSet::DisableControls()
{
    // Only the outermost call records the state, so that nested pairs compare with what the
    // controls last saw.
    if (m_disableCount++ == 0) {
        m_changedWhileDisabled = false;
        m_stateWhenDisabled = m_state;
    }
}

void TDataSet::EnableControls()
{
    // A call without a matching DisableControls does nothing, and an inner one only lowers the
    // count.
    if (m_disableCount == 0 || --m_disableCount > 0)
        return;
    if (m_changedWhileDisabled) {
        m_changedWhileDisabled = false;
        // Only the end states are compared. An edit begun and cancelled meanwhile sends just
        // deDataSetChange, while a dataset opened meanwhile sends deActiveChange and then
        // deDataSetChange.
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
    // The end flags fall even when the index stays the same, so First, Last and MoveBy must set
    // theirs after this call.
    m_bof = m_eof = false;
    if (index == m_current)
        return;
    m_current = index;
    // The pin follows the cursor before the sources hear of the move; 0 is passed when there is no
    // current record.
    m_store.Pin(index >= 0 && index < m_store.Size() ? m_store.IdAt(index) : 0);
    DataEvent(TDataEvent::deDataSetScroll);
}

void TDataSet::First()
{
    CheckBrowseMode();
    if (m_store.Empty()) {
        m_bof = m_eof = true;
        return;
    }
    SetCurrentIndex(0);
    m_bof = true;
}

void TDataSet::Last()
{
    CheckBrowseMode();
    if (m_store.Empty()) {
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
    if (m_store.Empty()) {
        m_bof = m_eof = true;
        return 0;
    }
    if (distance == 0)
        return 0;
    // Added in 64 bits so that a large distance cannot overflow. From index 3 of 10 records,
    // MoveBy(20) wants 23, lands on 9, returns 6 and sets m_eof; MoveBy(6) also lands on 9 but
    // leaves m_eof false, as nothing was cut off.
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
    // Record numbers count from 1 and rows from 0; GotoRow ignores a number out of range.
    GotoRow(recNo - 1);
}

// --- Rows -------------------------------------------------------------------------

int TDataSet::RowCount() const
{
    // The record being inserted takes a row of its own though the store does not hold it yet.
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
    // With 5 records and the new row at 2, rows 0 and 1 are records 0 and 1, row 2 gives -1, and
    // rows 3 to 5 are records 2 to 4.
    if (m_state == TDataSetState::dsInsert) {
        if (row == m_insertRow)
            return -1;
        return row > m_insertRow ? row - 1 : row;
    }
    return row;
}

qint64 TDataSet::RowKey(int row) const
{
    if (!Active() || row < 0 || row >= RowCount())
        return 0;
    const int index = RecordAtRow(row);
    if (index < 0)
        return 0;
    // The row being edited answers -1 instead of its identity, because what it shows comes from
    // the edit buffer and not from the stored record. The new row and rows out of range answer 0.
    if (index == m_current && m_state == TDataSetState::dsEdit)
        return -1;
    return m_store.IdAt(index);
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
        record = &m_store.At(index);
    // Fields read through ActiveRecord, where the peeked record wins over the edit buffer and the
    // current one, so any row can be read without moving the cursor.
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
    // Saving the pending record may shift rows or read them again, so the target is remembered by
    // its identity and looked up afterwards; the index found before could by then mean another
    // record.
    const qint64 target = m_store.IdAt(index);
    CheckBrowseMode();
    const int now = m_store.IndexOf(target);
    if (now >= 0)
        SetCurrentIndex(now);
}

bool TDataSet::GotoChosenRow(int row)
{
    CheckActive();
    if (row < 0 || row >= RowCount())
        return false;
    // The row already current counts as reached, the new row included, and its edit is left open.
    if (row == CurrentRow())
        return true;
    const int index = RecordAtRow(row);
    if (index < 0)
        return false;
    const qint64 target = m_store.IdAt(index);
    try {
        CheckBrowseMode();
    } catch (const EAbort &) {
        // A silent abort stops the move only while the edit is still open. When the save rule
        // dropped the record instead, nothing is pending and the chosen row can be reached.
        if (editing(m_state))
            throw;
    }
    const int now = m_store.IndexOf(target);
    if (now < 0)
        return false;
    SetCurrentIndex(now);
    return true;
}

// --- Changing -----------------------------------------------------------------------

const TRecord *TDataSet::ActiveRecord() const
{
    // The order matters: a peeked record comes first, then the edit buffer, and the stored record
    // only while browsing.
    if (m_peek)
        return m_peek;
    if (editing(m_state))
        return m_editBuffer.get();
    if (m_current >= 0 && m_current < RecordCount())
        return &m_store.At(m_current);
    return nullptr;
}

TRecord *TDataSet::WritableRecord()
{
    // The stored record is never handed out for writing, so changes reach the store only through a
    // save.
    if (!editing(m_state) || !m_editBuffer)
        throw EDatabaseError(DbMessages::NotEditing());
    return m_editBuffer.get();
}

void TDataSet::FieldChanged(TField *field)
{
    // This mark decides whether leaving the record saves it or simply cancels the edit.
    m_modified = true;
    DataEvent(TDataEvent::deFieldChange, field);
}

bool TDataSet::WriteControlsWhileEditing()
{
    CheckActive();
    if (!editing(m_state))
        return false;
    // Controls hand over their typed text here, which may set m_modified. A handler may also end
    // the edit, hence the second look at the state.
    UpdateRecord();
    return editing(m_state);
}

void TDataSet::CheckBrowseMode()
{
    if (!WriteControlsWhileEditing())
        return;
    // An edit in which nothing was changed is dropped without running the save rules.
    if (!m_modified) {
        Cancel();
        return;
    }
    // m_leaving is true just while a Post started by leaving the record runs. The previous value
    // is put back on both ways out, so that a nested call does not clear the outer one's mark.
    const bool wasLeaving = m_leaving;
    m_leaving = true;
    try {
        Post();
    } catch (...) {
        m_leaving = wasLeaving;
        throw;
    }
    m_leaving = wasLeaving;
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
    Operation operation;
    auto record = std::make_unique<TRecord>();
    // One empty value per column, so that fields can index the buffer by column position.
    record->Values.resize(static_cast<size_t>(m_columnDefs.size()));
    m_editBuffer = std::move(record);
    m_editOriginal.reset();
    m_insertAppended = append;
    // Appending to 4 records makes record 3 current and shows the new row at 4. Inserting keeps
    // the current record and takes its row, or row 0 when there is none.
    if (append) {
        m_current = RecordCount() - 1;
        m_store.Pin(m_current >= 0 ? m_store.IdAt(m_current) : 0);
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
        // When the handler fails, the insert is taken back before the exception goes on, so that
        // no half-prepared record stays pending.
        m_editBuffer.reset();
        m_insertRow = -1;
        m_modified = false;
        SetState(TDataSetState::dsBrowse);
        DataEvent(TDataEvent::deDataSetChange);
        throw;
    }
    // What OnNewRecord filled in does not count as a change, so a new record left untouched is
    // cancelled rather than saved.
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
    // With no record to edit, editing starts a new one.
    if (m_store.Empty()) {
        Insert();
        return;
    }
    if (!CanModify())
        throw EDatabaseError(DbMessages::ReadOnlyDataSet().arg(m_name));
    Operation operation;
    const TRecord &stored = m_store.Require(m_current);
    m_editBuffer = std::make_unique<TRecord>(stored);
    // Buffer and original are separate copies: the first takes the changes, the second keeps the
    // identity and proof the save needs, whatever happens to the store meanwhile.
    m_editOriginal = std::make_shared<const TRecord>(stored);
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
    // These checks come before BeforePost, so required values must be there by then. An
    // auto-increment column may be empty, as its number can come from the insert.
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
    Operation operation;
    const bool inserting = m_state == TDataSetState::dsInsert;
    if (!inserting) {
        // Until this succeeds the buffer and the state stay as they are, so a failed write leaves
        // the edit open. RefusedByOtherProgram always throws, so the code below runs for a stored
        // record only.
        if (!InternalUpdate(*m_editOriginal, *m_editBuffer))
            RefusedByOtherProgram(*m_editOriginal, false);
        // The row takes the values, and moves only when its place in the
        // order changed.
        std::unique_ptr<TRecord> saved = std::move(m_editBuffer);
        m_editOriginal.reset();
        m_modified = false;
        const int i = m_current;
        const int last = RecordCount() - 1;
        // Comparing with the two neighbours is enough. In 10, 20, 30, changing 20 to 25 keeps its
        // place; changing it to 35 fails against 30, and the record is placed anew at the end.
        const bool inPlace = !KeepsOrder()
            || ((i == 0 || CompareRecords(m_store.Probe(i - 1), *saved) < 0)
                && (i == last || CompareRecords(*saved, m_store.Probe(i + 1)) < 0));
        if (inPlace) {
            m_store.Assign(i, *saved);
            m_store.Pin(saved->RowId);
        } else {
            // The old entry goes first, since the binary search in PlaceFor needs the remaining
            // records to be in order.
            m_store.Erase(i);
            PlaceRecord(std::move(saved));
        }
        m_bof = m_eof = false;
        SetState(TDataSetState::dsBrowse);
        DataEvent(TDataEvent::deDataSetChange);
        return;
    }
    // If the insert throws, the record is still in the buffer and the state is still dsInsert.
    InternalInsert(*m_editBuffer);
    std::unique_ptr<TRecord> saved = std::move(m_editBuffer);
    const int fallbackRow = m_insertRow;
    m_insertRow = -1;
    m_modified = false;
    if (KeepsOrder()) {
        PlaceRecord(std::move(saved));
    } else {
        // Without an order the record stays where its new row was shown, kept within the store's
        // present size.
        const int at = std::clamp(fallbackRow, 0, RecordCount());
        m_store.Pin(saved->RowId);
        m_store.Insert(at, std::move(saved));
        m_current = at;
    }
    m_bof = m_eof = false;
    SetState(TDataSetState::dsBrowse);
    DataEvent(TDataEvent::deDataSetChange);
}

int TDataSet::PlaceFor(const TRecord &record) const
{
    // The first position whose record sorts after this one.
    int low = 0;
    // Records that compare equal stay before the new one. Placing 20 into 10, 20, 20, 30 tries
    // position 2 (not smaller, low becomes 3), then 3 (smaller, high becomes 3), and returns 3.
    int high = RecordCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (CompareRecords(record, m_store.Probe(middle)) < 0)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

void TDataSet::PlaceRecord(std::unique_ptr<TRecord> record)
{
    const int at = PlaceFor(*record);
    // The identity must be read before the record is moved into the store.
    m_store.Pin(record->RowId);
    m_store.Insert(at, std::move(record));
    m_current = at;
}

// A save or delete that another program's change refused: the records are
// read again before anything else, so that the user sees what is stored.
void TDataSet::RefusedByOtherProgram(const TRecord &refused, bool deleting)
{
    // A copy: the record it names goes with the edit below.
    const TRecord original = refused;
    const bool wasEditing = m_state == TDataSetState::dsEdit && m_editBuffer && m_editOriginal;
    const qint64 id = original.RowId;
    // What the user changed: the columns that differ from the record as
    // editing began (the save rules' writes of unchanged values are none).
    std::vector<int> changed;
    if (wasEditing && !deleting) {
        for (int c = 0; c < static_cast<int>(m_editBuffer->Values.size()); ++c) {
            if (m_editBuffer->Values[c] != m_editOriginal->Values[c])
                changed.push_back(c);
        }
    }
    // Kept for the case that the record is gone: the cursor then stays near its old place.
    const int oldIndex = m_current;
    InternalRefresh(m_store);
    int index = m_store.IndexOf(id);
    if (index >= 0 && !SameRecord(original, m_store.At(index)))
        index = -1; // another record under the deleted one's identity
    if (wasEditing && !deleting && index >= 0) {
        m_current = index;
        m_store.Pin(id);
        // The user's changed columns are laid over the fresh record. If the user changed one
        // column and the other program a second, both changes survive; in a column both changed,
        // the user's value stands. The fresh record becomes the original, so the next save is
        // proved against it.
        const TRecord &fresh = m_store.At(index);
        auto buffer = std::make_unique<TRecord>(fresh);
        for (int c : changed)
            buffer->Values[c] = m_editBuffer->Values[c];
        m_editOriginal = std::make_shared<const TRecord>(fresh);
        m_editBuffer = std::move(buffer);
        m_modified = true;
    } else if (wasEditing && !deleting) {
        // Deleted meanwhile: what the user typed becomes a new record, which
        // a second save stores.
        m_editBuffer->RowId = 0;
        // Version and proof belonged to the deleted row; a new record gets its own when it is
        // inserted.
        m_editBuffer->Version = 0;
        m_editBuffer->Proof.reset();
        m_editOriginal.reset();
        const int size = RecordCount();
        m_current = size == 0 ? -1 : std::clamp(oldIndex, 0, size - 1);
        m_store.Pin(m_current >= 0 ? m_store.IdAt(m_current) : 0);
        m_insertRow = std::max(m_current, 0);
        m_insertAppended = false;
        m_modified = true;
        m_state = TDataSetState::dsInsert;
        DataEvent(TDataEvent::deUpdateState);
    } else {
        // For a refused delete the cursor stays on the record if it still exists, else near its
        // old index, and an open edit is given up.
        FollowCurrent(index >= 0 ? id : 0, oldIndex);
        if (wasEditing) {
            m_editBuffer.reset();
            m_editOriginal.reset();
            m_modified = false;
            m_state = TDataSetState::dsBrowse;
            DataEvent(TDataEvent::deUpdateState);
        }
    }
    m_bof = m_eof = m_store.Empty();
    DataEvent(TDataEvent::deDataSetChange);
    // Each branch ends in this exception, even where the edit was carried over, so that neither
    // Post nor Delete goes on as if it had written.
    throw EDBEngineError(ConflictMessage.isEmpty() ? DbMessages::RecordChangedElsewhere() : ConflictMessage, 0);
}

void TDataSet::Cancel()
{
    if (!editing(m_state))
        return;
    // While inserting, the record that was current (the last one for an
    // append) stayed current underneath.
    m_editBuffer.reset();
    m_editOriginal.reset();
    m_modified = false;
    m_insertRow = -1;
    m_bof = m_eof = m_store.Empty();
    SetState(TDataSetState::dsBrowse);
    DataEvent(TDataEvent::deDataSetChange);
}

void TDataSet::Delete()
{
    CheckActive();
    // A record being inserted is not stored yet, so deleting it means cancelling it.
    if (m_state == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    if (m_store.Empty())
        throw EDatabaseError(DbMessages::DataSetEmpty());
    if (!CanModify())
        throw EDatabaseError(DbMessages::ReadOnlyDataSet().arg(m_name));
    if (BeforeDelete)
        BeforeDelete(*this);
    // The handler may have closed or emptied the dataset or begun an insert; there is then no
    // record left to delete.
    if (!Active() || m_store.Empty() || m_state == TDataSetState::dsInsert)
        return;
    Operation operation;
    // The record as the user saw it: as editing began, or as it is shown.
    const TRecord original = m_state == TDataSetState::dsEdit && m_editOriginal ? *m_editOriginal
                                                                               : m_store.Require(m_current);
    if (!InternalDelete(original))
        RefusedByOtherProgram(original, true);
    m_store.Erase(m_current);
    m_editBuffer.reset();
    m_editOriginal.reset();
    m_modified = false;
    // The next record moves up into the freed index. Deleting index 2 of 5 leaves the cursor at 2,
    // deleting index 4 moves it to 3, and deleting the only record leaves -1.
    if (m_current >= RecordCount())
        m_current = RecordCount() - 1;
    m_store.Pin(m_current >= 0 ? m_store.IdAt(m_current) : 0);
    m_bof = m_eof = m_store.Empty();
    if (m_state == TDataSetState::dsEdit)
        SetState(TDataSetState::dsBrowse);
    DataEvent(TDataEvent::deDataSetChange);
}

void TDataSet::Refresh()
{
    // The untouched record being inserted goes without stopping the refresh:
    // its save rule drops it and raises the silent abort, but nothing is
    // pending any more.
    try {
        CheckBrowseMode();
    } catch (const EAbort &) {
        if (editing(m_state))
            throw;
    }
    Operation operation;
    // Read after CheckBrowseMode, because saving may have made another record current.
    const qint64 id = m_current >= 0 ? m_store.IdAt(m_current) : 0;
    const int oldIndex = m_current;
    InternalRefresh(m_store);
    FollowCurrent(id, oldIndex);
    DataEvent(TDataEvent::deDataSetChange);
}

void TDataSet::FollowCurrent(qint64 currentId, int oldIndex)
{
    const int size = RecordCount();
    // The record is followed by identity wherever it now lies. If it is gone, the old index is
    // kept within range: index 7 with 5 records left becomes 4.
    int index = currentId != 0 ? m_store.IndexOf(currentId) : -1;
    if (index < 0)
        index = size == 0 ? -1 : std::clamp(oldIndex, 0, size - 1);
    // An appended row stays behind the last record however many rows were read; an inserted one
    // stays at the current record's row.
    if (m_state == TDataSetState::dsInsert && m_insertAppended) {
        index = size - 1;
        m_insertRow = size;
    } else if (m_state == TDataSetState::dsInsert) {
        m_insertRow = std::max(index, 0);
    }
    m_current = index;
    m_store.Pin(index >= 0 ? m_store.IdAt(index) : 0);
    m_bof = m_eof = m_store.Empty();
}

void TDataSet::RebaseEdit(int index)
{
    if (m_state != TDataSetState::dsEdit)
        return;
    // The edited record no longer exists, so the edit is dropped and the dataset goes back to
    // browsing.
    if (index < 0) {
        m_editBuffer.reset();
        m_editOriginal.reset();
        m_modified = false;
        SetState(TDataSetState::dsBrowse);
        return;
    }
    const TRecord &stored = m_store.At(index);
    // The typed values stay in the buffer; only the identity, version and proof are renewed, so
    // that the next save is checked against the row as just read.
    m_editBuffer->RowId = stored.RowId;
    m_editBuffer->Version = stored.Version;
    m_editBuffer->Proof = stored.Proof;
    m_editOriginal = std::make_shared<const TRecord>(stored);
    m_current = index;
    m_store.Pin(stored.RowId);
}

bool TDataSet::ExternalChangePending()
{
    // A vanished row seen by the store is enough, and the backend is then not asked.
    return Active() && (m_store.VanishedRowSeen() || InternalChangedElsewhere());
}

bool TDataSet::ReadExternalChanges()
{
    // An edit is tied to a stored row that a refresh could change beneath it, so reading waits. An
    // insert has no such row and does not hold it up.
    if (!Active() || m_state == TDataSetState::dsEdit || m_disableCount > 0 || s_operations > 0)
        return false;
    Operation operation;
    const qint64 id = m_current >= 0 ? m_store.IdAt(m_current) : 0;
    const int oldIndex = m_current;
    InternalRefresh(m_store);
    FollowCurrent(id, oldIndex);
    // During an insert the sources get an event of its own, as the rows around the new record
    // changed but not its values.
    DataEvent(m_state == TDataSetState::dsInsert ? TDataEvent::deRowsChanged : TDataEvent::deDataSetChange);
    return true;
}

bool TDataSet::SameRecord(const TRecord &original, const TRecord &fresh) const
{
    // Names the table lacks are passed over, and without IdentityFields two records with the same
    // identity always count as the same.
    for (const QString &name : IdentityFields.split(u';', Qt::SkipEmptyParts)) {
        const int column = IndexOfFieldDef(m_columnDefs, name.trimmed());
        if (column >= 0 && original.Values[column] != fresh.Values[column])
            return false;
    }
    return true;
}

int TDataSet::CompareRecords(const TRecord &a, const TRecord &b) const
{
    (void)a;
    (void)b;
    // Here all records compare equal. A subclass that keeps an order must override this and tell
    // distinct records apart, because Post leaves a row in place only between strictly smaller and
    // strictly greater neighbours.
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
    // Fields are bound to columns while opening, so one added later would have no column.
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
    // The pointers stay owned by the dataset and end when its fields are rebuilt.
    QList<TField *> list;
    list.reserve(static_cast<qsizetype>(m_fields.size()));
    for (const auto &field : m_fields)
        list.append(field.get());
    return list;
}

TField *TDataSet::FindField(const QString &fieldName) const
{
    for (const auto &field : m_fields) {
        // Case is ignored, and the first field that matches wins.
        if (field->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return field.get();
    }
    return nullptr;
}

TField *TDataSet::FieldByName(const QString &fieldName) const
{
    // For fields that must exist: a wrong name throws here, while FindField answers null.
    TField *field = FindField(fieldName);
    if (!field)
        throw EDatabaseError(DbMessages::FieldNotFound().arg(fieldName));
    return field;
}
