// SPDX-License-Identifier: GPL-3.0-or-later
// The records of a dataset in their order. A query's result is held whole;
// a table keeps only the identities of its rows in order (8 bytes a row) and
// fetches the records it is asked for on demand into a bounded cache, so that
// a table of a million rows costs little memory and opens at once.
#pragma once

#include "tables/record.h"

#include <functional>
#include <future>
#include <memory>
#include <unordered_map>
#include <vector>

class TRecordStore {
public:
    // Reads the records of ids (in any order; ids that are not stored any
    // more left out).
    using Fetcher = std::function<void(const qint64 *ids, size_t count, std::vector<std::unique_ptr<TRecord>> &out)>;

    TRecordStore() = default;
    TRecordStore(const TRecordStore &) = delete;
    TRecordStore &operator=(const TRecordStore &) = delete;

    // Holds these records whole, in this order.
    void SetRecords(std::vector<std::unique_ptr<TRecord>> records);
    // Holds the identities in order and fetches through fetch, keeping at
    // most about capacity records of columns values each.
    void SetOrder(std::vector<qint64> ids, Fetcher fetch, size_t capacity, int columns);
    // The same, with only the first and the last identities of the order
    // at hand and the whole order still being read (on a thread of its
    // own): the rows at both ends can be shown at once; anything that needs
    // a row in between, or the whole order, waits for it. When the whole
    // order does not agree with the ends or the size (another program wrote
    // in between), it holds, and VanishedRowSeen() tells. start(true) starts
    // the reading that whole waits for, start(false) gives it up unread; the
    // store calls it once: when it needs the order, when StartReadingOrder
    // asks, or when it is cleared.
    void SetOrderPending(std::vector<qint64> first, std::vector<qint64> last, int size,
                         std::future<std::vector<qint64>> whole, std::function<void(bool)> start, Fetcher fetch,
                         size_t capacity, int columns);
    // Starts the reading of a pending order now, if it was not started yet.
    void StartReadingOrder() const;
    // Whether the whole order is still being read.
    bool OrderPending() const { return m_whole.valid(); }
    // Waits until the whole order is read; before a write, so that the
    // order read is the one from before the write.
    void Settle() const { settle(); }
    // A new order of the same rows (or of rows read anew): cached records
    // stay when keepCached (they are unchanged), else they are dropped.
    void ReplaceOrder(std::vector<qint64> ids, bool keepCached);
    // The records held whole, taken out (empty when fetching on demand).
    std::vector<std::unique_ptr<TRecord>> TakeRecords();
    void Clear();

    bool OnDemand() const { return static_cast<bool>(m_fetch); }
    int Size() const;
    bool Empty() const { return Size() == 0; }
    qint64 IdAt(int index) const;
    // The record at index, fetched (with its neighbours) when it is not at
    // hand. Never fails: a row that is not stored any more, or one that
    // cannot be read now (the file locked for long, say), reads as a record
    // without values and VanishedRowSeen() tells; a failure to read is
    // reported through the error path once the operation is over. The
    // reference holds until the next call that may fetch or change the store.
    const TRecord &At(int index) const;
    // The same, fetching this one record only (for probes of a search).
    const TRecord &Probe(int index) const;
    // The record at index for an operation that acts on it (editing,
    // deleting): a failure to read it raises the engine's message.
    const TRecord &Require(int index) const;
    // Reads the records around index now; a failure raises.
    void Prefetch(int index) const;
    // The position of the row with this identity; -1 when there is none.
    int IndexOf(qint64 id) const;

    // The record goes to index (it keeps its RowId).
    void Insert(int index, std::unique_ptr<TRecord> record);
    void Erase(int index);
    // The row at index takes these values (and identity).
    void Assign(int index, const TRecord &record);

    // The record of this identity is kept whatever else is dropped (the
    // current record); 0 for none.
    void Pin(qint64 id) { m_pinned = id; }
    // Whether a fetch met a row that is not stored any more: the order is
    // out of date. Cleared by SetOrder and ReplaceOrder.
    bool VanishedRowSeen() const { return m_vanished; }
    // How many records are in memory.
    size_t CachedCount() const { return m_fetch ? m_cache.size() : m_records.size(); }

private:
    struct Slot {
        std::shared_ptr<TRecord> record;
        mutable quint64 used;
    };
    // The cached record, else fetched with before rows above it and after
    // rows from it on.
    const TRecord &recordAt(int index, int before, int after, bool raise) const;
    const TRecord &fetchAround(int index, int before, int after, bool raise) const;
    // Waits for the whole order while it is being read.
    void settle() const;
    // Hands the pending order's reading its start (run) or its end unread,
    // once.
    void startOnce(bool run) const;
    // Where the ids at hand lie while the order is pending: index is in
    // [from, to).
    void knownRange(int index, int &from, int &to) const;
    void evict() const;

    // Held whole
    std::vector<std::unique_ptr<TRecord>> m_records;
    // On demand
    mutable std::vector<qint64> m_ids;
    mutable std::vector<qint64> m_last;                 // the last ids while pending
    mutable std::future<std::vector<qint64>> m_whole;   // the whole order being read
    mutable std::function<void(bool)> m_startWhole;     // until its reading is started
    mutable int m_pendingSize = 0;
    Fetcher m_fetch;
    size_t m_capacity = 0;
    int m_columns = 0;
    mutable std::unordered_map<qint64, Slot> m_cache;
    mutable quint64 m_tick = 0;
    mutable bool m_vanished = false;
    qint64 m_pinned = 0;
    mutable std::unordered_map<qint64, int> m_positions; // id -> index, built on demand for small stores
    mutable bool m_positionsValid = false;
    mutable TRecord m_unreadable; // what a row that cannot be read shows
};
