// SPDX-License-Identifier: GPL-3.0-or-later
// The table cursor: one table of a checkbook (a file of a directory, or a
// table on a server), its rows kept as identities in the order of one of its
// indexes and read on demand, each post and delete written through in one
// transaction that is refused when another program changed the row since it
// was read. Also creates tables shaped like another one and copies rows
// between them.
#pragma once

#include "tables/backend.h"
#include "tables/dataset.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class TTable : public TDataSet {
public:
    explicit TTable(QString name);
    ~TTable() override;

    // The table file within DatabaseName, matched without regard to case.
    // Settable only while closed ("Operation bei geöffneter Datenbank nicht
    // ausführbar").
    const QString &TableName() const { return m_tableName; }
    void SetTableName(const QString &fileName);
    // The file the table name resolves to; empty when there is none (and
    // for a table on a server).
    QString FilePath() const;
    // Whether the table is stored (a file of that name, or a server table).
    bool Exists() const;

    // The order: field names separated by ';', empty for the primary key.
    // On an open table: leave rule (a failing save keeps the old order), then
    // the records are ordered by the index of these fields and the current
    // record stays current. A missing index fails with "Tabelle '%s' hat
    // keinen Index für die Felder '%s'" (also at Open).
    const QString &IndexFieldNames() const { return m_indexFieldNames; }
    void SetIndexFieldNames(const QString &fieldNames);

    // The rows a search leaves (no words: all). On an open table: leave
    // rule, then the rows are read again and the current record stays
    // current when it passes, else the one at its place.
    // A record this cursor saves while a filter is set stays among the rows
    // until the filter changes, whether it passes or not: a check must not
    // vanish under the eyes of the user who has just saved it. Reading the
    // rows again (a refresh, another program's commit, closing and opening)
    // keeps it at its place in the order; another table or directory, a
    // different filter or its deletion lets it go.
    const TRowFilter &Filter() const { return m_filter; }
    void SetFilter(const TRowFilter &filter);
    // While a filter with words is set: how many rows the whole table holds,
    // and the sum of the filter's sumColumn over the rows it shows (those
    // kept after a save included), read with the rows and followed through
    // this cursor's own saves and deletes. Without words: the rows shown,
    // and no sum.
    const TFilterTotals &FilterTotals() const { return m_totals; }

    // Looks up one value of the primary key. Found: leave rule, the record
    // becomes current, true. Otherwise false and nothing moves.
    bool FindKey(const QVariant &key);
    // The same lookup without moving and without any event: the value of
    // resultField in the record whose primary key is key; an invalid QVariant
    // when there is no such record, an empty text when its value is empty.
    QVariant LookupKey(const QVariant &key, const QString &resultField) const;

    // Definitions for CreateTable; Open fills them from the table, and
    // UpdateFieldDefs / UpdateIndexDefs read them afresh (open or closed).
    QList<TFieldDef> FieldDefs;
    QList<TIndexDef> IndexDefs;
    void UpdateFieldDefs();
    void UpdateIndexDefs();

    // Creates the table TableName in DatabaseName from FieldDefs and
    // IndexDefs, replacing a table of that name (in any case). The new table
    // is built beside the old one and takes its place at once, so a failure
    // leaves the old table as it was. Only while closed.
    void CreateTable();
    // The same, with the stored records of the open table source copied in
    // before the new table takes the place of the old one: the records as
    // source's table holds them at this moment, fields matched by name; of
    // records with the same primary key (or first unique index) the last
    // one copied holds.
    void CreateTableWithRows(const TTable &source);

    // Runs during Open once the table is opened (a file settled in the
    // journal mode every post relies on) and before its rows are read.
    std::function<void()> OnConnected;

    // How many records of the table are kept in memory at most (besides the
    // identities of all rows); set before Open.
    size_t CacheCapacity = 4096;
    // A large table opens with the rows at both ends of its order and reads
    // the whole order on a thread of its own: at once, or with this set
    // (before Open) only when StartReadingOrder() is called or something
    // needs the order, so that the start's other reading has the machine.
    bool ReadOrderLater = false;
    void StartReadingOrder();
    int ChangeSocket() const override { return m_backend ? m_backend->ChangeSocket() : -1; }
    // Once a write was refused because the table may only be read (a role
    // with only SELECT rights on a server, a file without write access), the
    // table takes no more changes until it is opened again.
    bool CanModify() const override { return !m_writeRefused; }

    // How many records are in memory now.
    size_t CachedRecordCount() const { return Store().CachedCount(); }

protected:
    void InternalOpen(QList<TFieldDef> &columns, TRecordStore &store) override;
    void InternalClose() override;
    void InternalInsert(TRecord &record) override;
    bool InternalUpdate(const TRecord &original, TRecord &record) override;
    bool InternalDelete(const TRecord &original) override;
    void InternalRefresh(TRecordStore &store) override;
    bool InternalChangedElsewhere() override;
    int CompareRecords(const TRecord &a, const TRecord &b) const override;
    bool SameRecord(const TRecord &original, const TRecord &fresh) const override;
    bool KeepsOrder() const override { return true; }

private:
    std::vector<TOrderPart> orderFor(const TTableLayout &layout, const QString &fieldNames, bool check,
                                     bool *byKey = nullptr) const;
    std::vector<qint64> readOrder();
    // The order read again after a change of its index or filter, on the
    // same check where it is still there.
    void readOrderAgain();
    void keepSavedRows(std::vector<qint64> &ids);
    void keep(qint64 id);
    double summed(const TRecord &record) const;
    int findKey(const QVariant &key) const;
    int findCounterpart(const TRecord &record) const;
    bool adoptReplacement(const ETableReplaced &replaced);
    template<typename F>
    auto writing(F f) -> decltype(f());
    void createFrom(const TTable *rowsFrom);

    QString m_tableName;
    QString m_indexFieldNames;
    TRowFilter m_filter;
    TFilterTotals m_totals;
    std::vector<qint64> m_kept;    // saved under the filter: shown whether they pass or not
    QString m_keptLocation;        // the table they belong to
    std::unique_ptr<TTableBackend> m_backend;
    bool m_writeRefused = false;
    std::vector<TOrderPart> m_order;
    bool m_orderIsKey = false;
    QList<TIndexDef> m_orderedBy; // the indexes the order was chosen from
};
