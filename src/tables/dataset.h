// SPDX-License-Identifier: GPL-3.0-or-later
// The dataset: a cursor over records in their order (held whole, or fetched
// on demand by a table), with the states closed, browsing, editing and
// inserting, the leave rule, the field objects and the events that the
// windows hang their rules on. TTable and TQuery fill it through a backend
// and write it back; everything that the windows and the bound controls rely
// on lives here, also what happens when another program changed a record
// that is being saved or deleted, and reading again after others' commits.
#pragma once

#include "tables/fields.h"
#include "tables/record.h"
#include "tables/recordstore.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TDataSource;

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

// What a dataset tells its data sources, and they their links.
enum class TDataEvent {
    deActiveChange,  // opened or closed
    deUpdateState,   // browsing / editing / inserting changed
    deDataSetChange, // the records or their order changed (post, delete, insert, cancel, refresh, order)
    deRowsChanged,   // rows were read again; the record being inserted is the same (its typed texts stay)
    deDataSetScroll, // another record became current; the records are the same
    deRecordChange,  // the current record changed as a whole (editing started)
    deFieldChange,   // one field of the current record was written
    deUpdateRecord,  // bound controls: write your texts into the fields now
};

class TDataSet {
public:
    using Event = std::function<void(TDataSet &dataSet)>;

    explicit TDataSet(QString name);
    virtual ~TDataSet();
    TDataSet(const TDataSet &) = delete;
    TDataSet &operator=(const TDataSet &) = delete;

    // The component name, as the windows call it (Tbl_Scheck, SQL_Offen).
    const QString &Name() const { return m_name; }

    // The directory the dataset reads (DatabaseName). Settable only while
    // closed: on an open dataset it fails with "Operation bei geöffneter
    // Datenbank nicht ausführbar".
    const QString &DatabaseName() const { return m_databaseName; }
    void SetDatabaseName(const QString &directory);

    // --- Opening and closing ----------------------------------------------
    // Open reads the records; the first one is current. Opening an open
    // dataset does nothing. Close drops a record being edited or inserted
    // without any event or save.
    void Open();
    void Close();
    bool Active() const { return m_state != TDataSetState::dsInactive; }
    TDataSetState State() const { return m_state; }

    // --- Moving --------------------------------------------------------------
    // Each applies the leave rule first (CheckBrowseMode); on a closed dataset
    // they fail with "Operation bei geschlossener Datenmenge nicht ausführbar".
    // Eof is set when Next finds no further record, Bof when Prior finds no
    // earlier one; First sets Bof, Last sets Eof. Both describe the last move:
    // every other change of the records clears them (sets both when empty).
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance); // returns the distance actually moved
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }
    bool IsEmpty() const { return m_store.Empty() && m_state != TDataSetState::dsInsert; }

    // Number of stored records (a record being inserted is not one of them).
    int RecordCount() const { return m_store.Size(); }
    // 1-based number of the current row (see rows below); 0 when there is none.
    int RecNo() const { return CurrentRow() + 1; }
    // Moves to the row numbered recNo (MoveBy the difference).
    void SetRecNo(int recNo);

    // --- Changing ------------------------------------------------------------
    // Insert / Append: leave rule; the record is initialised (empty); the
    // state becomes inserting; OnNewRecord; the changed mark is cleared;
    // AfterInsert. Insert places the new row before the current record,
    // Append after the last one.
    void Insert();
    void Append();
    // Nothing while editing or inserting; on an empty dataset Insert;
    // otherwise the current record enters editing and AfterEdit runs.
    void Edit();
    // Only while editing or inserting (otherwise nothing): the bound controls
    // write their texts; a required field that is empty fails with "Feld '%s'
    // muß einen Wert haben"; BeforePost (may abandon); the record is written
    // (one transaction); browsing again with the saved record current at its
    // place in the order. A failure leaves the record editing or inserting.
    // When another program changed or deleted the stored record since it was
    // read, nothing is written: the records are read again, the record the
    // user edited is current again with the fresh values and the user's
    // changes over them (or, when it is gone, those values as a new record
    // being inserted), and the save fails with ConflictMessage, so that a
    // second save applies the changes on purpose.
    void Post();
    // Drops the changes of a record being edited or inserted; browsing again.
    void Cancel();
    // Closed: "Operation bei geschlossener ..."; inserting: Cancel; empty:
    // "Operation bei leerer ..."; otherwise BeforeDelete (may abandon), the
    // record is deleted and the next one becomes current (the new last one
    // when the last was deleted). A record another program changed or
    // deleted since it was read is not deleted: the records are read again,
    // the same record stays current when it still exists, and the delete
    // fails with ConflictMessage.
    void Delete();
    // Leave rule, then the records are read again; the current record stays
    // current when it still exists.
    void Refresh();

    // The leave rule: a record being edited or inserted is finished; the
    // bound controls write their texts, then it is saved (Post) if a field
    // was changed and dropped (Cancel) otherwise. Raises what the save raised.
    void CheckBrowseMode();
    // Whether the save in progress is the leave rule's: the user is moving
    // away from the record rather than asking for it to be saved.
    bool Leaving() const { return m_leaving; }
    // Asks the bound controls to write their texts into the fields.
    void UpdateRecord();
    // Whether a field of the record being edited or inserted was written.
    bool Modified() const { return m_modified; }
    virtual bool CanModify() const { return true; }
    // The stored record as it was when editing began; null unless a stored
    // record is being edited.
    const TRecord *EditOriginal() const { return m_state == TDataSetState::dsEdit ? m_editOriginal.get() : nullptr; }

    // While disabled, no data source hears of anything; re-enabling tells them
    // that everything changed. Calls nest.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    // --- Other programs ---------------------------------------------------------
    // The message of a save or delete refused because another program got
    // there first.
    QString ConflictMessage;
    // The fields that tell one record from another where a table may give a
    // deleted row's identity to a new one (a check's number): after a
    // refused save, the row found under the old identity is the same record
    // only when these fields are unchanged; otherwise it counts as deleted
    // and what was typed becomes a new record. Names separated by ';'.
    QString IdentityFields;
    // Whether another connection committed a change that this dataset has
    // not read yet. Cheap; never waits for a lock.
    bool ExternalChangePending();
    // A socket that becomes readable when another program may have
    // committed to what this dataset reads; -1 when there is none.
    virtual int ChangeSocket() const { return -1; }
    // Reads the records again after another program's commit, keeping the
    // current record (by identity), a record being inserted and its typed
    // texts. Does nothing and returns false while a record is being edited
    // (it waits until the edit is saved or dropped), while the controls are
    // disabled, or while any dataset operation is in progress (a dialog of
    // an event handler is open).
    bool ReadExternalChanges();
    // Whether any dataset operation is in progress now.
    static bool OperationInProgress() { return s_operations > 0; }

    // --- Fields ----------------------------------------------------------------
    // Declared fields fix which columns the dataset uses; a name that the
    // table lacks makes Open fail with "Feld '%s' nicht gefunden". Without
    // declared fields, Open makes one field per column. Declare while closed.
    TField *AddField(const QString &fieldName, TFieldType type, int size = 0);
    TField *AddCalculatedField(const QString &fieldName, TFieldType type, int size = 0);
    QList<TField *> Fields() const;
    int FieldCount() const { return static_cast<int>(m_fields.size()); }
    TField *FindField(const QString &fieldName) const; // nullptr when missing
    TField *FieldByName(const QString &fieldName) const; // "Feld '%s' nicht gefunden"
    // The columns of the open table or result, as declared there.
    const QList<TFieldDef> &FieldDefList() const { return m_columnDefs; }

    // --- Rows, for grids ----------------------------------------------------------
    // The rows are the stored records in order plus, while inserting, the new
    // record at its place. Reading a row never moves the cursor and raises no
    // event (OnGetText of a field still runs, reading the row being shown).
    int RowCount() const;
    int CurrentRow() const; // 0-based, -1 when there is none
    bool IsPendingRow(int row) const; // the row of the record being inserted
    // The identity of the record at row: 0 for the record being inserted;
    // the record being edited counts as changing (RowKey gives -1), so that
    // no one keeps texts of it.
    qint64 RowKey(int row) const;
    QString RowText(int row, const TField *field, bool displayText = true) const;
    // Goes to the record shown at row: leave rule first, then that record
    // becomes current (when the leave rule removed it, nothing moves).
    void GotoRow(int row);
    // Goes to the record shown at row as GotoRow does, and also when the
    // leave rule removed the pending record on the way (its save was
    // abandoned silently): the user chose that very record, whose row may
    // have shifted. Raises what the leave rule raised when the pending
    // record is still being edited or inserted. Whether that record is
    // current afterwards.
    bool GotoChosenRow(int row);

    // --- Events, synchronous inside the operation that raises them -------------
    Event OnNewRecord;
    Event AfterInsert;
    Event AfterEdit;
    Event BeforePost;
    Event BeforeDelete;

protected:
    // Reads the column definitions and fills the store with the records in
    // order. Called by Open while the state is still closed; a failure
    // leaves the dataset closed.
    virtual void InternalOpen(QList<TFieldDef> &columns, TRecordStore &store) = 0;
    virtual void InternalClose() {}
    // Writes one record, one transaction each. Insert sets the record's
    // identity. Update and Delete name the stored record by original (its
    // identity and what proves it unchanged) and return false, writing
    // nothing, when another program changed or deleted it meanwhile.
    virtual void InternalInsert(TRecord &record) = 0;
    virtual bool InternalUpdate(const TRecord &original, TRecord &record) = 0;
    virtual bool InternalDelete(const TRecord &original) = 0;
    // Reads the records again (same columns) into the store.
    virtual void InternalRefresh(TRecordStore &store) = 0;
    virtual bool InternalChangedElsewhere() { return false; }
    // Order of records: negative, 0, positive. The default keeps the order
    // they were read in (new records go last).
    virtual int CompareRecords(const TRecord &a, const TRecord &b) const;
    // Whether fresh, read under original's identity after a refused save,
    // is the same record (see IdentityFields).
    virtual bool SameRecord(const TRecord &original, const TRecord &fresh) const;
    // Whether records are kept in CompareRecords order (tables: yes).
    virtual bool KeepsOrder() const { return false; }

    TRecordStore &Store() { return m_store; }
    const TRecordStore &Store() const { return m_store; }
    void SetCurrentIndex(int index); // raises deDataSetScroll when it changes
    int CurrentIndex() const { return m_current; }
    void DataEvent(TDataEvent event, TField *field = nullptr);
    void CheckActive() const;
    // After the store was filled anew: the record of currentId stays current
    // when it is still there, else the one at the old place; a record being
    // inserted keeps its place. Raises no event.
    void FollowCurrent(qint64 currentId, int oldIndex);
    // The record being edited follows its stored record to a new identity
    // (a file that replaced the table's); with index -1 the edit is dropped.
    void RebaseEdit(int index);

    // Counts an operation in progress while it lives.
    class Operation {
    public:
        Operation() { ++s_operations; }
        ~Operation() { --s_operations; }
        Operation(const Operation &) = delete;
        Operation &operator=(const Operation &) = delete;
    };

private:
    friend class TField;
    friend class TDataSource;
    friend class RecordPeek;

    // On a closed dataset the closed message; otherwise, while editing or
    // inserting, the bound controls write their texts. Whether the dataset
    // is still editing or inserting afterwards.
    bool WriteControlsWhileEditing();
    const TRecord *ActiveRecord() const;
    TRecord *WritableRecord();
    void FieldChanged(TField *field);
    void BindFields();
    TField *declareField(const QString &fieldName, TFieldType type, int size, TFieldKind kind);
    void BeginInsertAppend(bool append);
    void SetState(TDataSetState state);
    // Where a record goes in the order (after its equals).
    int PlaceFor(const TRecord &record) const;
    void PlaceRecord(std::unique_ptr<TRecord> record);
    int RecordAtRow(int row) const; // index into the store, -1 for the pending row
    [[noreturn]] void RefusedByOtherProgram(const TRecord &original, bool deleting);

    QString m_name;
    QString m_databaseName;
    TDataSetState m_state = TDataSetState::dsInactive;
    QList<TFieldDef> m_columnDefs;
    std::vector<std::unique_ptr<TField>> m_fields;
    bool m_declaredFields = false;
    TRecordStore m_store;
    int m_current = -1;
    std::unique_ptr<TRecord> m_editBuffer;          // the record being edited or inserted
    std::shared_ptr<const TRecord> m_editOriginal;  // the stored record as editing began
    int m_insertRow = -1;                           // its row while inserting
    bool m_insertAppended = false;                  // placed after the last record
    mutable const TRecord *m_peek = nullptr; // row being read by RowText
    bool m_modified = false;
    bool m_leaving = false;
    bool m_bof = true;
    bool m_eof = true;
    int m_disableCount = 0;
    bool m_changedWhileDisabled = false;
    TDataSetState m_stateWhenDisabled = TDataSetState::dsInactive;
    std::vector<TDataSource *> m_dataSources;
    static int s_operations;
};
