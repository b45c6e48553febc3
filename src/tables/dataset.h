// SPDX-License-Identifier: GPL-3.0-or-later
// The dataset: a cursor over records kept in memory in their order, with the
// states closed, browsing, editing and inserting, the leave rule, the field
// objects and the events that the windows hang their rules on. TTable and
// TQuery fill it from SQLite and write it back; everything that the windows
// and the bound controls rely on lives here.
#pragma once

#include "tables/fields.h"
#include "tables/record.h"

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
    bool IsEmpty() const { return m_records.empty() && m_state != TDataSetState::dsInsert; }

    // Number of stored records (a record being inserted is not one of them).
    int RecordCount() const { return static_cast<int>(m_records.size()); }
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
    void Post();
    // Drops the changes of a record being edited or inserted; browsing again.
    void Cancel();
    // Closed: "Operation bei geschlossener ..."; inserting: Cancel; empty:
    // "Operation bei leerer ..."; otherwise BeforeDelete (may abandon), the
    // record is deleted and the next one becomes current (the new last one
    // when the last was deleted).
    void Delete();
    // Leave rule, then the records are read again; the current record stays
    // current when it still exists.
    void Refresh();

    // The leave rule: a record being edited or inserted is finished; the
    // bound controls write their texts, then it is saved (Post) if a field
    // was changed and dropped (Cancel) otherwise. Raises what the save raised.
    void CheckBrowseMode();
    // Asks the bound controls to write their texts into the fields.
    void UpdateRecord();
    // Whether a field of the record being edited or inserted was written.
    bool Modified() const { return m_modified; }
    virtual bool CanModify() const { return true; }

    // While disabled, no data source hears of anything; re-enabling tells them
    // that everything changed. Calls nest.
    void DisableControls();
    void EnableControls();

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
    // Reads the column definitions and the records in order. Called by Open
    // while the state is still closed; a failure leaves the dataset closed.
    virtual void InternalOpen(QList<TFieldDef> &columns, std::vector<std::unique_ptr<TRecord>> &records) = 0;
    virtual void InternalClose() {}
    // Writes one record (one transaction) and sets its RowId when it is new.
    virtual void InternalPost(TRecord &record, const TRecord *old) = 0;
    virtual void InternalDelete(const TRecord &record) = 0;
    // Reads the records again (same columns).
    virtual void InternalRefresh(std::vector<std::unique_ptr<TRecord>> &records) = 0;
    // Order of records: negative, 0, positive. The default keeps the order
    // they were read in (new records go last).
    virtual int CompareRecords(const TRecord &a, const TRecord &b) const;
    // Whether records are kept in CompareRecords order (tables: yes).
    virtual bool KeepsOrder() const { return false; }

    // For subclasses that reorder or look up records in place.
    std::vector<std::unique_ptr<TRecord>> &Records() { return m_records; }
    const std::vector<std::unique_ptr<TRecord>> &Records() const { return m_records; }
    void SetCurrentIndex(int index); // raises deDataSetScroll when it changes
    void DataEvent(TDataEvent event, TField *field = nullptr);
    void CheckActive() const;
    // Sorts the records by CompareRecords; the current record stays current.
    void SortRecords();
    // Takes records read anew; the current record stays current when it is
    // among them (same RowId), else the one at its place. Raises no event.
    void ReplaceRecords(std::vector<std::unique_ptr<TRecord>> records);
    // Takes the records of a file that took the place of the one the records
    // were read from, where the old RowIds mean nothing. The current record
    // stays current when one with the same values in keyColumns (all columns
    // when empty) is among them, else the one at its place. A record being
    // edited follows it and takes its RowId; when it has no counterpart the
    // edit is dropped, since saving it would overwrite an unrelated record.
    // A record being inserted stays. Returns false when an edit was dropped.
    // Raises deDataSetChange.
    bool AdoptReplacedRecords(std::vector<std::unique_ptr<TRecord>> records, const std::vector<int> &keyColumns);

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
    void PlaceRecord(std::unique_ptr<TRecord> record);
    int RecordAtRow(int row) const; // index into m_records, -1 for the pending row

    QString m_name;
    QString m_databaseName;
    TDataSetState m_state = TDataSetState::dsInactive;
    QList<TFieldDef> m_columnDefs;
    std::vector<std::unique_ptr<TField>> m_fields;
    bool m_declaredFields = false;
    std::vector<std::unique_ptr<TRecord>> m_records;
    int m_current = -1;
    std::unique_ptr<TRecord> m_editBuffer; // the record being edited or inserted
    int m_insertRow = -1;                  // its row while inserting
    mutable const TRecord *m_peek = nullptr; // row being read by RowText
    bool m_modified = false;
    bool m_bof = true;
    bool m_eof = true;
    int m_disableCount = 0;
    bool m_changedWhileDisabled = false;
    TDataSetState m_stateWhenDisabled = TDataSetState::dsInactive;
    std::vector<TDataSource *> m_dataSources;
};
