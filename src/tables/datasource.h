// SPDX-License-Identifier: GPL-3.0-or-later
// The data source and its links: the one channel through which bound
// controls and detail queries hear what their dataset does (opened or
// closed, state, records, current record, a field) and through which the
// dataset asks the controls to write their texts before a save.
#pragma once

#include "tables/dataset.h"

#include <QString>

#include <functional>
#include <vector>

class TDataLink;

class TDataSource {
public:
    explicit TDataSource(QString name = {});
    ~TDataSource();
    TDataSource(const TDataSource &) = delete;
    TDataSource &operator=(const TDataSource &) = delete;

    const QString &Name() const { return m_name; }
    TDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet *dataSet);

    // Bound controls start editing at the user's first change (TDataLink::Edit).
    bool AutoEdit = true;

    // dsInactive also when there is no dataset.
    TDataSetState State() const;

    // Raised after the links have heard of the change.
    std::function<void(TDataSource &source, TField *field)> OnDataChange; // field: nullptr for a whole record
    std::function<void(TDataSource &source)> OnUpdateData;

private:
    friend class TDataSet;
    friend class TDataLink;
    void Notify(TDataEvent event, TField *field);
    void AddLink(TDataLink *link);
    void RemoveLink(TDataLink *link);

    QString m_name;
    TDataSet *m_dataSet = nullptr;
    std::vector<TDataLink *> m_links;
};

// A listener on a data source. Bound controls and the master link of a query
// derive from it and override what they need. The defaults chain as the
// platform's did: DataSetScrolled calls DataSetChanged, which calls
// RecordChanged(nullptr).
class TDataLink {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink &) = delete;
    TDataLink &operator=(const TDataLink &) = delete;

    TDataSource *DataSource() const { return m_dataSource; }
    void SetDataSource(TDataSource *source);
    TDataSet *DataSet() const;
    // The source is enabled and its dataset open.
    bool Active() const;
    // The dataset is editing or inserting.
    bool Editing() const;
    // Starts editing when the source allows it (AutoEdit) and the dataset is
    // browsing; returns whether the dataset is editing or inserting after it.
    bool Edit();

protected:
    friend class TDataSource;
    // Opened or closed (also when the link gets or loses its source).
    virtual void ActiveChanged() {}
    // Browsing / editing / inserting changed.
    virtual void EditingChanged() {}
    // The records or their order changed; the current record may be another.
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    // Another record became current; the records themselves are unchanged.
    virtual void DataSetScrolled() { DataSetChanged(); }
    // The rows were read again while a record is being inserted, which is
    // the same: controls of its fields keep what is typed in them.
    virtual void RowsChanged() { DataSetChanged(); }
    // field == nullptr: the current record as a whole; otherwise one field
    // of it was written (while typing, for instance).
    virtual void RecordChanged(TField *field) { (void)field; }
    // Write the control's text into its field now (before a save, leave rule).
    virtual void UpdateData() {}

private:
    void Dispatch(TDataEvent event, TField *field);
    TDataSource *m_dataSource = nullptr;
    bool m_active = false; // what ActiveChanged last reported
};
