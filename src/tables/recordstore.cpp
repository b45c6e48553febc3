// SPDX-License-Identifier: GPL-3.0-or-later
// The records of a dataset, held whole or fetched on demand.
#include "tables/recordstore.h"

#include "tables/engine.h"

#include "base/errors.h"

#include <algorithm>

namespace {

// Reads as an empty record: a row that another program deleted after the
// order was read.
std::shared_ptr<TRecord> vanishedRecord(qint64 id, int columns)
{
    auto record = std::make_shared<TRecord>();
    record->RowId = id;
    // New values start as std::monostate, so each column reads as empty, and the full column count
    // keeps access by column index in range.
    record->Values.resize(columns);
    return record;
}

// Positions are looked up through a map only for stores this small; a
// longer order is searched straight through (rarely, and fast enough).
constexpr int IndexedPositions = 4096;

} // namespace

// Clear() leaves m_fetch null, and that null is what makes Size(), IdAt() and recordAt() read
// m_records instead of the id order.
void TRecordStore::SetRecords(std::vector<std::unique_ptr<TRecord>> records)
{
    Clear();
    m_records = std::move(records);
}

void TRecordStore::SetOrder(std::vector<qint64> ids, Fetcher fetch, size_t capacity, int columns)
{
    Clear();
    m_ids = std::move(ids);
    m_fetch = std::move(fetch);
    // One window of At() is 24 + 40 = 64 rows, so the floor lets a whole window fit into the
    // cache.
    m_capacity = std::max<size_t>(capacity, 64);
    m_columns = columns;
    m_unreadable.Values.resize(columns);
}

// Until settle() runs, m_ids holds only the first ids and m_last the last ones. With size 1000,
// 100 first and 50 last ids, positions 0 to 99 and 950 to 999 are answered without waiting. The
// pending fields are set after SetOrder(), whose Clear() would wipe them.
void TRecordStore::SetOrderPending(std::vector<qint64> first, std::vector<qint64> last, int size,
                                   std::future<std::vector<qint64>> whole, std::function<void(bool)> start,
                                   Fetcher fetch, size_t capacity, int columns)
{
    SetOrder(std::move(first), std::move(fetch), capacity, columns);
    m_last = std::move(last);
    m_pendingSize = size;
    m_whole = std::move(whole);
    m_startWhole = std::move(start);
}

void TRecordStore::startOnce(bool run) const
{
    if (!m_startWhole)
        return;
    // Taken out and nulled before the call, so that the callback runs once at most, even if it
    // leads back here.
    const std::function<void(bool)> start = std::move(m_startWhole);
    m_startWhole = nullptr;
    start(run);
}

void TRecordStore::StartReadingOrder() const
{
    startOnce(true);
}

// Turns a pending order into a complete one and blocks until it is there. Whatever changes or
// searches the order calls this first.
void TRecordStore::settle() const
{
    if (!m_whole.valid())
        return;
    StartReadingOrder();
    std::vector<qint64> whole;
    bool agrees = false;
    try {
        // get() leaves m_whole invalid even when it throws, and from then on Size() counts m_ids.
        whole = m_whole.get();
        // The length is compared first, because std::equal does not check the end of its second
        // range. The last ids are compared from the back.
        agrees = static_cast<int>(whole.size()) == m_pendingSize
            && std::equal(m_ids.begin(), m_ids.end(), whole.begin())
            && std::equal(m_last.rbegin(), m_last.rend(), whole.rbegin());
    } catch (const Exception &error) {
        // The ends stay what is known; the order is read again soon.
        ReportAfterOperation(error.message());
        // With 100 first and 50 last ids of 1000, the order now has 150 rows and Size() drops
        // accordingly.
        whole = m_ids;
        whole.insert(whole.end(), m_last.begin(), m_last.end());
    }
    if (!agrees)
        m_vanished = true;
    m_ids = std::move(whole);
    m_last.clear();
    m_positionsValid = false;
}

// Gives the half-open range of positions around index whose ids are at hand. With 1000 rows
// pending, 100 first and 50 last ids, index 30 gives 0 to 100 and index 960 gives 950 to 1000.
void TRecordStore::knownRange(int index, int &from, int &to) const
{
    const int first = static_cast<int>(m_ids.size());
    if (!m_whole.valid() || index < first) {
        from = 0;
        to = m_whole.valid() ? first : Size();
        return;
    }
    from = m_pendingSize - static_cast<int>(m_last.size());
    to = m_pendingSize;
}

void TRecordStore::ReplaceOrder(std::vector<qint64> ids, bool keepCached)
{
    // Ends the pending state first; otherwise Size() would go on reporting m_pendingSize and a
    // later settle() would overwrite the new ids.
    settle();
    m_ids = std::move(ids);
    if (!keepCached)
        m_cache.clear();
    m_vanished = false;
    m_positionsValid = false;
}

std::vector<std::unique_ptr<TRecord>> TRecordStore::TakeRecords()
{
    settle();
    std::vector<std::unique_ptr<TRecord>> records = std::move(m_records);
    m_records.clear();
    return records;
}

void TRecordStore::Clear()
{
    // Never started: nothing is read for an order that goes.
    startOnce(false);
    if (m_whole.valid()) {
        try {
            // The wait has no time limit, so the start callback must let the future complete when
            // called with false, too. Unlike get(), wait() does not rethrow a failure of the read,
            // which is dropped with its result.
            m_whole.wait();
        } catch (...) {
        }
        m_whole = {};
    }
    m_last.clear();
    m_pendingSize = 0;
    m_records.clear();
    m_ids.clear();
    m_ids.shrink_to_fit();
    m_fetch = nullptr;
    m_cache.clear();
    m_vanished = false;
    m_pinned = 0;
    m_positions.clear();
    m_positionsValid = false;
}

int TRecordStore::Size() const
{
    if (m_whole.valid())
        return m_pendingSize;
    return static_cast<int>(m_fetch ? m_ids.size() : m_records.size());
}

qint64 TRecordStore::IdAt(int index) const
{
    if (!m_fetch)
        return m_records[static_cast<size_t>(index)]->RowId;
    if (m_whole.valid()) {
        const int first = static_cast<int>(m_ids.size());
        const int lastFrom = m_pendingSize - static_cast<int>(m_last.size());
        if (index < first)
            return m_ids[static_cast<size_t>(index)];
        if (index >= lastFrom)
            return m_last[static_cast<size_t>(index - lastFrom)];
        // Only a position between the known ends has to wait for the whole order.
        settle();
    }
    return m_ids[static_cast<size_t>(index)];
}

const TRecord &TRecordStore::At(int index) const
{
    // A grid shows some thirty rows and mostly moves downwards.
    return recordAt(index, 24, 40, false);
}

// Unlike At(), passes a failed read on to the caller. A row that was deleted meanwhile still comes
// back as an empty record.
const TRecord &TRecordStore::Require(int index) const
{
    return recordAt(index, 24, 40, true);
}

// In fetch mode the reference points into the cache: a later fetch may evict the record unless its
// id is pinned.
const TRecord &TRecordStore::recordAt(int index, int before, int after, bool raise) const
{
    if (!m_fetch)
        return *m_records[static_cast<size_t>(index)];
    const auto hit = m_cache.find(IdAt(index));
    if (hit != m_cache.end()) {
        hit->second.used = ++m_tick;
        return *hit->second.record;
    }
    return fetchAround(index, before, after, raise);
}

void TRecordStore::Prefetch(int index) const
{
    if (m_fetch && index >= 0 && index < Size())
        fetchAround(index, 24, 40, true);
}

// Asks for a single row: index 500 reads only 500, where At() would read 476 to 539.
const TRecord &TRecordStore::Probe(int index) const
{
    return recordAt(index, 0, 1, false);
}

const TRecord &TRecordStore::fetchAround(int index, int before, int after, bool raise) const
{
    // Evicting before the read keeps the new rows from being dropped at once.
    if (m_cache.size() + static_cast<size_t>(before + after) > m_capacity)
        evict();
    // While the order is pending, the neighbours asked for are those at hand.
    int knownFrom = 0, knownTo = Size();
    knownRange(index, knownFrom, knownTo);
    const int from = std::max(knownFrom, index - before);
    const int to = std::min(knownTo, index + after);
    std::vector<qint64> wanted;
    wanted.reserve(static_cast<size_t>(to - from));
    for (int i = from; i < to; ++i) {
        const qint64 id = IdAt(i);
        // The row at index is asked for even when it is cached; cached neighbours are skipped.
        if (i == index || m_cache.find(id) == m_cache.end())
            wanted.push_back(id);
    }
    std::vector<std::unique_ptr<TRecord>> fetched;
    try {
        m_fetch(wanted.data(), wanted.size(), fetched);
    } catch (const Exception &error) {
        if (raise)
            throw;
        // Shown empty until it can be read; the order is read again then.
        m_vanished = true;
        ReportAfterOperation(error.message());
        // One shared record serves every failed read, so the next failure changes its RowId. It
        // stays out of the cache, and the next access tries again.
        m_unreadable.RowId = IdAt(index);
        return m_unreadable;
    }
    for (auto &record : fetched) {
        const qint64 id = record->RowId;
        // Filed under the record's own RowId, so the fetcher may return fewer rows than wanted, in
        // any order.
        m_cache[id] = Slot{std::shared_ptr<TRecord>(record.release()), ++m_tick};
    }
    const qint64 id = IdAt(index);
    auto hit = m_cache.find(id);
    if (hit == m_cache.end()) {
        // Gone from the file since the order was read: shown empty until the
        // dataset reads the order again.
        m_vanished = true;
        // The empty record is cached, so that further looks at this row do not ask the fetcher
        // again.
        hit = m_cache.emplace(id, Slot{vanishedRecord(id, m_columns), ++m_tick}).first;
    }
    return *hit->second.record;
}

// Drops the older half of the cached records, never the pinned one.
void TRecordStore::evict() const
{
    if (m_cache.size() < 2)
        return;
    std::vector<quint64> uses;
    uses.reserve(m_cache.size());
    for (const auto &entry : m_cache)
        uses.push_back(entry.second.used);
    // The median use is the limit: of the uses 3, 7, 9 and 12 it is 9, so 3 and 7 go while 9 and
    // 12 stay.
    const auto middle = uses.begin() + static_cast<std::ptrdiff_t>(uses.size() / 2);
    std::nth_element(uses.begin(), middle, uses.end());
    const quint64 limit = *middle;
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        if (it->second.used < limit && it->first != m_pinned)
            it = m_cache.erase(it);
        else
            ++it;
    }
}

int TRecordStore::IndexOf(qint64 id) const
{
    settle();
    const int size = Size();
    if (size <= IndexedPositions) {
        if (!m_positionsValid) {
            m_positions.clear();
            // emplace() keeps the first position of a repeated id, as the straight searches below
            // do.
            for (int i = 0; i < size; ++i)
                m_positions.emplace(IdAt(i), i);
            m_positionsValid = true;
        }
        const auto it = m_positions.find(id);
        return it == m_positions.end() ? -1 : it->second;
    }
    if (m_fetch) {
        const auto it = std::find(m_ids.begin(), m_ids.end(), id);
        return it == m_ids.end() ? -1 : static_cast<int>(it - m_ids.begin());
    }
    for (int i = 0; i < size; ++i) {
        if (m_records[static_cast<size_t>(i)]->RowId == id)
            return i;
    }
    return -1;
}

// An index equal to Size() appends. In fetch mode the record goes into the cache as well, so
// showing it needs no read.
void TRecordStore::Insert(int index, std::unique_ptr<TRecord> record)
{
    settle();
    m_positionsValid = false;
    if (!m_fetch) {
        m_records.insert(m_records.begin() + index, std::move(record));
        return;
    }
    const qint64 id = record->RowId;
    m_ids.insert(m_ids.begin() + index, id);
    m_cache[id] = Slot{std::shared_ptr<TRecord>(record.release()), ++m_tick};
}

void TRecordStore::Erase(int index)
{
    settle();
    m_positionsValid = false;
    if (!m_fetch) {
        m_records.erase(m_records.begin() + index);
        return;
    }
    // Must precede the erase from m_ids, after which this index names the following row.
    m_cache.erase(m_ids[static_cast<size_t>(index)]);
    m_ids.erase(m_ids.begin() + index);
}

void TRecordStore::Assign(int index, const TRecord &record)
{
    settle();
    if (!m_fetch) {
        // Compared before the record is overwritten; the position map stays valid as long as the
        // id is the same.
        if (m_records[static_cast<size_t>(index)]->RowId != record.RowId)
            m_positionsValid = false;
        *m_records[static_cast<size_t>(index)] = record;
        return;
    }
    // A reference, so assigning to id changes the order itself. If row 17 becomes 42, the slot of
    // 17 goes, the order holds 42 and the copy is cached under 42.
    qint64 &id = m_ids[static_cast<size_t>(index)];
    if (id != record.RowId) {
        m_cache.erase(id);
        id = record.RowId;
        m_positionsValid = false;
    }
    // Puts a new object into the slot, so references handed out earlier do not follow the change,
    // whereas a store held whole overwrites its record in place.
    m_cache[id] = Slot{std::make_shared<TRecord>(record), ++m_tick};
}
