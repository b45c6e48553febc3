// SPDX-License-Identifier: GPL-3.0-or-later
// Notices the commits of other programs (and of other datasets of this one)
// while the program is idle: a timer asks each watched dataset, tables
// first, whether its tables changed, and has it read them again; a dataset
// with a notification socket (a server's) has the round run as soon as the
// socket speaks. A dataset
// that is being edited, or any dataset operation in progress (a dialog of an
// event handler being open), puts the reading off to a later round.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class TDataSet;

class TChangeMonitor : public QObject {
public:
    explicit TChangeMonitor(QObject *parent = nullptr);

    // Watched in the order given; tables should come before the queries
    // over them, so that a query read again for its master is not read twice.
    void Watch(TDataSet *dataSet);
    void Unwatch(TDataSet *dataSet);
    // How often the datasets are asked; at most a second.
    void SetInterval(int milliseconds) { m_timer.setInterval(milliseconds); }
    int Interval() const { return m_timer.interval(); }
    void Start()
    {
        followSockets();
        m_timer.start();
    }
    void Stop() { m_timer.stop(); }

    // One round now: the datasets that read their tables again.
    std::vector<TDataSet *> CheckNow();

    // Runs after a round in which a dataset read its tables again, and when
    // reading again failed (with the message; each message once until a
    // round succeeds).
    std::function<void(const std::vector<TDataSet *> &dataSets)> AfterRead;
    std::function<void(const QString &message)> OnError;

private:
    void followSockets();

    std::vector<TDataSet *> m_watched;
    QTimer m_timer;
    QTimer m_soon; // a round right after a notification, once for many
    std::map<int, std::unique_ptr<QSocketNotifier>> m_sockets;
    QString m_lastError;
};
