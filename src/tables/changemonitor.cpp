// SPDX-License-Identifier: GPL-3.0-or-later
// The idle check for other programs' commits.
#include "tables/changemonitor.h"

#include "tables/dataset.h"

#include "base/errors.h"

#include <algorithm>

// Polls the watched datasets on a repeating timer and, between its ticks, when a socket speaks;
// both ways end in CheckNow. A round first matches the socket notifiers to the open datasets, then
// has each dataset with a pending change read again, and last reports through AfterRead and
// OnError. Datasets are held as plain pointers, so one must be unwatched before it is destroyed.
TChangeMonitor::TChangeMonitor(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(500);
    connect(&m_timer, &QTimer::timeout, this, [this] { CheckNow(); });
    m_soon.setSingleShot(true);
    // With a zero interval the round runs once control is back in the event loop, and restarting
    // the pending timer merges several notifications into one round.
    m_soon.setInterval(0);
    connect(&m_soon, &QTimer::timeout, this, [this] { CheckNow(); });
}

// The sockets of the open datasets are listened to; those of closed or
// unwatched ones are let go.
void TChangeMonitor::followSockets()
{
    std::map<int, std::unique_ptr<QSocketNotifier>> kept;
    for (TDataSet *dataSet : m_watched) {
        const int socket = dataSet->Active() ? dataSet->ChangeSocket() : -1;
        // Datasets that share a socket share one notifier.
        if (socket < 0 || kept.count(socket))
            continue;
        auto it = m_sockets.find(socket);
        if (it != m_sockets.end()) {
            kept[socket] = std::move(it->second);
            continue;
        }
        auto notifier = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
        connect(notifier.get(), &QSocketNotifier::activated, this, [this] { m_soon.start(); });
        kept[socket] = std::move(notifier);
    }
    // Notifiers not moved into kept are destroyed here.
    m_sockets = std::move(kept);
}

void TChangeMonitor::Watch(TDataSet *dataSet)
{
    if (std::find(m_watched.begin(), m_watched.end(), dataSet) == m_watched.end())
        m_watched.push_back(dataSet);
}

void TChangeMonitor::Unwatch(TDataSet *dataSet)
{
    m_watched.erase(std::remove(m_watched.begin(), m_watched.end(), dataSet), m_watched.end());
}

std::vector<TDataSet *> TChangeMonitor::CheckNow()
{
    std::vector<TDataSet *> read;
    followSockets();
    if (TDataSet::OperationInProgress())
        return read;
    QString error;
    for (TDataSet *dataSet : m_watched) {
        try {
            if (dataSet->ExternalChangePending() && dataSet->ReadExternalChanges())
                read.push_back(dataSet);
        } catch (const EAbort &) {
        } catch (const Exception &e) {
            error = e.message();
        }
        // Reading one may have started a dialog's work (an error box): the
        // rest waits for the next round.
        if (TDataSet::OperationInProgress())
            break;
    }
    if (!read.empty() && AfterRead)
        AfterRead(read);
    if (error.isEmpty()) {
        m_lastError.clear();
    } else if (error != m_lastError) {
        // Remembering the message keeps a lasting failure from being reported twice a second.
        m_lastError = error;
        if (OnError)
            OnError(error);
    }
    return read;
}
