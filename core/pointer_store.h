// A growable 1-based array of pointers to fixed-size records.
//
// Slot 0 always holds a record that is never counted, so that the record at
// index `count` exists even in an empty store (the RMC decoding writes the
// live position into it). Records are allocated one by one and never move:
// growing the store only copies the pointer array.
//
// Threads: a store may be appended to by one thread while others read it.
// Every append, every rewrite of an existing record by another thread and
// every walk over the records by a reader on another thread holds `lock`.
// `count` is raised last, after the record is filled, so a reader that only
// loads `count` and then takes the lock never sees a half-filled record.
//
// Every change made through the procedures below gives the store a new
// `revision`, drawn from one counter for all stores, so that a copy kept
// elsewhere can tell whether the store is still what it copied. A record
// rewritten in place through StoreAt does not change it.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

template <typename Record>
struct PointerStore {
    std::vector<std::unique_ptr<Record>> items;  // slots 0 .. capacity - 1
    std::uint32_t capacity = 0;                  // number of slots in items
    std::uint32_t step = 0;                      // slots added at each growth
    std::atomic<std::uint32_t> count{0};         // last used slot = number of records
    std::uint32_t highWater = 0;                 // records allocated up to here may be reused
    bool created = false;                        // false: the store counts as empty
    std::uint64_t revision = 0;                  // 0 until the first change; never the same twice
    mutable std::mutex lock;                     // guards items, capacity, records and revision
};

// A revision no store has had yet.
inline std::uint64_t NextStoreRevision() {
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Allocates `items` with `capacity` slots and the slot-0 record; count 0.
template <typename Record>
void CreateStore(PointerStore<Record>& store, std::uint32_t capacity, std::uint32_t step) {
    std::lock_guard guard(store.lock);
    store.items.clear();
    store.items.resize(capacity);
    store.items[0] = std::make_unique<Record>();
    store.capacity = capacity;
    store.step = step;
    store.highWater = 0;
    store.count.store(0, std::memory_order_release);
    store.created = true;
    store.revision = NextStoreRevision();
}

// Releases every record and the pointer array; the store counts as empty.
template <typename Record>
void ReleaseStore(PointerStore<Record>& store) {
    std::lock_guard guard(store.lock);
    store.items.clear();
    store.items.shrink_to_fit();
    store.capacity = 0;
    store.count.store(0, std::memory_order_release);
    store.highWater = 0;
    store.created = false;
    store.revision = NextStoreRevision();
}

// Appends one record: grows `items` by `step` when slot count + 1 reaches
// `capacity`, allocates the record (or reuses one still allocated in that
// slot from before a count reset), lets `fill` fill it and then counts it.
// Returns the new count. A store that was never created is created first with
// `step` slots, as the map loading needs for a trail store made on demand.
template <typename Record, typename Fill>
std::uint32_t AppendRecord(PointerStore<Record>& store, Fill&& fill) {
    std::lock_guard guard(store.lock);
    if (!store.created) {
        store.items.clear();
        store.items.resize(std::max<std::uint32_t>(store.step, 2));
        store.items[0] = std::make_unique<Record>();
        store.capacity = static_cast<std::uint32_t>(store.items.size());
        store.created = true;
    }
    const std::uint32_t n = store.count.load(std::memory_order_relaxed) + 1;
    if (n >= store.capacity) {
        store.capacity += std::max<std::uint32_t>(store.step, 1);
        store.items.resize(store.capacity);
    }
    if (store.items[n] == nullptr) {
        store.items[n] = std::make_unique<Record>();
    } else {
        *store.items[n] = Record{};
    }
    fill(*store.items[n]);
    store.revision = NextStoreRevision();
    store.count.store(n, std::memory_order_release);
    return n;
}

// Sets the count back to 0; the records above stay allocated for reuse.
// The high-water mark remembers how far records are allocated.
template <typename Record>
void ResetStoreCount(PointerStore<Record>& store) {
    std::lock_guard guard(store.lock);
    store.highWater = std::max(store.highWater, store.count.load(std::memory_order_relaxed));
    store.count.store(0, std::memory_order_release);
    store.revision = NextStoreRevision();
}

template <typename Record>
std::uint32_t StoreCount(const PointerStore<Record>& store) {
    return store.count.load(std::memory_order_acquire);
}

// The record in slot i (0 .. count). Callers on another thread than the
// writer hold `store.lock` while they use it.
template <typename Record>
Record& StoreAt(PointerStore<Record>& store, std::uint32_t i) {
    return *store.items[i];
}
template <typename Record>
const Record& StoreAt(const PointerStore<Record>& store, std::uint32_t i) {
    return *store.items[i];
}

// Calls visit(index, record) for slots 1 .. count under the store's lock.
template <typename Record, typename Visit>
void ForEachRecord(const PointerStore<Record>& store, Visit&& visit) {
    std::lock_guard guard(store.lock);
    if (!store.created) return;
    const std::uint32_t n = store.count.load(std::memory_order_relaxed);
    for (std::uint32_t i = 1; i <= n; ++i) visit(i, static_cast<const Record&>(*store.items[i]));
}
