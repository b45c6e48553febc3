// SPDX-License-Identifier: GPL-3.0-or-later
// The query: an SQL text run over the tables of its checkbook (in a
// directory each table X is the file X.DB, matched without regard to case;
// on a server the table x), its result rows held for reading. Parameters are written :name and take their values from
// the current record of the master data source unless set here; through the
// master link the query runs again whenever the master's current record
// changes as a whole.
#pragma once

#include "tables/dataset.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <future>
#include <memory>

class TDataSource;
class TQueryBackend;

class TQuery : public TDataSet {
public:
    explicit TQuery(QString name);
    ~TQuery() override;

    // The SQL text, line by line. Setting it closes an open query.
    const QStringList &SQL() const { return m_sql; }
    void SetSQL(const QStringList &lines);

    // The master. While it is open, every open, move, start of editing or
    // inserting, save, cancel, deletion and refresh of its dataset runs this
    // query again (close, then open); a change of one field does not. Such a
    // run that fails leaves the query open without rows, and its message is
    // shown through the error path once the master's operation is over.
    TDataSource *DataSource() const;
    void SetDataSource(TDataSource *source);

    // A parameter's own value; it wins over the master's field of the same
    // name. A parameter that has neither fails at Open with "Kein Wert für
    // Parameter '%s'". An invalid QVariant is the empty value.
    void SetParam(const QString &name, const QVariant &value);
    void ClearParam(const QString &name);
    // The names of the parameters of the SQL text, in order of appearance.
    QStringList ParamNames() const;

    // A result that is provably the one of the last run is reused instead of
    // running the SQL again: same text, same parameter values, and no change
    // to any file it read since (SQLite's data_version, and the same file in
    // place). The dataset behaves exactly as after a fresh run.
    bool ReuseUnchangedResult = true;
    // How often the SQL text was actually run by SQLite.
    int ExecutionCount() const { return m_executions; }

    // Starts computing the result on a thread of its own, for an Open that
    // follows soon, so that reading the tables overlaps with what the caller
    // does meanwhile (the check table's order, at the start). Only for a
    // text without parameters; otherwise it does nothing. Open waits for the
    // result and takes it when nothing changed since; a failure of the run
    // ahead is met again by Open itself. A run of the same text on the same
    // tables that is going on already, or a result at hand that nothing
    // changed since, is not run again.
    void RunAhead();
    // Whether a run ahead is still computing, so that an Open now would wait
    // for it; a caller that must not wait asks again later.
    bool RunningAhead() const;
    // Called on the run's own thread when a run ahead is over (with its
    // result or its failure), just before RunningAhead() turns false: it may
    // only hand the news to the thread that uses the query, which opens it
    // then without waiting (but for the moment the run takes to end).
    std::function<void()> OnRunAheadDone;

    bool CanModify() const override { return false; }

protected:
    void InternalOpen(QList<TFieldDef> &columns, TRecordStore &store) override;
    void InternalClose() override;
    void InternalInsert(TRecord &record) override;
    bool InternalUpdate(const TRecord &original, TRecord &record) override;
    bool InternalDelete(const TRecord &original) override;
    void InternalRefresh(TRecordStore &store) override;
    // Whether a table the result was computed from changed since.
    bool InternalChangedElsewhere() override;

private:
    class MasterLink;
    struct Cache;
    friend class MasterLink;
    void MasterChanged();
    void run(QList<TFieldDef> &columns, std::vector<std::unique_ptr<TRecord>> &records);

    QStringList m_sql;
    QList<QPair<QString, QVariant>> m_params;
    std::unique_ptr<MasterLink> m_masterLink;
    void waitForRunAhead();
    // Whether the result at hand is the one of sql at location and nothing
    // changed since (no run ahead going on).
    bool resultHolds(const QByteArray &sql, const QString &location);
    std::future<void> m_ahead;
    QByteArray m_aheadSql;      // what the run ahead computes,
    QString m_aheadLocation;    // and where
    std::unique_ptr<TQueryBackend> m_backend;
    QString m_backendLocation;
    std::unique_ptr<Cache> m_cache;
    int m_executions = 0;
    bool m_masterRun = false;   // Open is running for the master link
    QString m_masterRunError;   // what that run failed with

};
