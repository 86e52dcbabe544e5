/*
 * Tests of the record store's slot numbering, growth, reuse after a reset, lazy creation and
 * locking. Appends fill a record through a callback and number it from 1, so slot 0 exists outside
 * the count and stays free for the live position. Records keep their addresses while the table of
 * pointers to them grows, which lets a caller hold a pointer across appends.
 */
#include "core/records.h"

#include <gtest/gtest.h>

#include <thread>

TEST(PointerStore, EmptyStoreOwnsSlotZeroAndFirstAppendUsesSlotOne) {
    PointerStore<TrackPoint> store;
    CreateStore(store, kTrackPointShape.capacity, kTrackPointShape.step);
    EXPECT_EQ(StoreCount(store), 0u);
    ASSERT_NE(store.items[0], nullptr);
    StoreAt(store, 0).lon = 127.0;  // the live position lands in slot 0 while empty
    EXPECT_EQ(AppendRecord(store, [](TrackPoint& p) { p.lon = 1; }), 1u);
    EXPECT_EQ(StoreAt(store, 1).lon, 1);
    EXPECT_EQ(StoreAt(store, 0).lon, 127.0);
}

TEST(PointerStore, GrowsByStepWhenTheNextSlotReachesCapacityAndRecordsNeverMove) {
    PointerStore<TrackPoint> store;
    CreateStore(store, kTrackPointShape.capacity, kTrackPointShape.step);
    const TrackPoint* first = nullptr;
    for (int i = 1; i <= 5000; ++i) {
        AppendRecord(store, [&](TrackPoint& p) { p.lon = i; });
        if (i == 1) first = &StoreAt(store, 1);
    }
    EXPECT_EQ(store.capacity, 5001u);  // count 5000 < capacity 5001
    // The 5001st record needs index 5001, but a table of 5001 slots ends at index 5000, so this
    // append is the one that grows it, by 500.
    AppendRecord(store, [](TrackPoint& p) { p.lon = 5001; });
    EXPECT_EQ(store.capacity, 5501u);
    EXPECT_EQ(StoreCount(store), 5001u);
    EXPECT_EQ(&StoreAt(store, 1), first);
    EXPECT_EQ(StoreAt(store, 5001).lon, 5001);
}

TEST(PointerStore, ResetReusesRecordsUpToTheHighWaterMark) {
    PointerStore<PastTrackPoint> store;
    CreateStore(store, kPastTrackPointShape.capacity, kPastTrackPointShape.step);
    for (int i = 0; i < 3; ++i) AppendRecord(store, [&](PastTrackPoint& p) { p.lon = i + 1; });
    const PastTrackPoint* second = &StoreAt(store, 2);
    ResetStoreCount(store);
    EXPECT_EQ(store.highWater, 3u);
    EXPECT_EQ(StoreCount(store), 0u);
    // The empty callback only uses up slot 1, so the next append lands in slot 2, whose old record
    // still had lon 2.
    AppendRecord(store, [](PastTrackPoint&) {});
    AppendRecord(store, [](PastTrackPoint& p) { p.lat = 5; });
    EXPECT_EQ(&StoreAt(store, 2), second);
    EXPECT_EQ(StoreAt(store, 2).lon, 0);  // a reused record starts empty
    EXPECT_EQ(StoreAt(store, 2).lat, 5);
}

TEST(PointerStore, TrailStoreNotCreatedCountsAsEmptyAndIsCreatedOnFirstAppend) {
    Stores stores;
    CreateStores(stores, false);
    EXPECT_FALSE(stores.trailPoints.created);
    EXPECT_EQ(StoreCount(stores.trailPoints), 0u);
    AppendRecord(stores.trailPoints, [](TrailPoint& p) { p.trailNumber = 7; });
    // With no starting table, the first append makes one of a single step.
    EXPECT_EQ(stores.trailPoints.capacity, kTrailPointShape.step);
    EXPECT_EQ(StoreAt(stores.trailPoints, 1).trailNumber, 7u);
    ReleaseStores(stores);
    EXPECT_EQ(StoreCount(stores.trackPoints), 0u);
}

// A reader walking the store while another thread appends and rewrites the
// newest record sees only filled records (checked under ThreadSanitizer).
TEST(PointerStore, ConcurrentAppendAndWalkSeeOnlyFilledRecords) {
    PointerStore<TrackPoint> store;
    // So small a table must grow again and again during the walk: at 5 slots a time, slot 1000 is
    // reached only after 198 growths, at capacity 1001.
    CreateStore(store, 11, 5);
    constexpr int kAppends = 1000;
    std::thread writer([&] {
        for (int i = 1; i <= kAppends; ++i) {
            AppendRecord(store, [&](TrackPoint& p) {
                p.lon = i;
                p.lat = i;
            });
            // StoreAt hands out a plain reference, so the rewrite takes the lock itself. The guard
            // starts after the append and ends with the iteration, so it is never held across
            // AppendRecord.
            std::lock_guard guard(store.lock);
            StoreAt(store, StoreCount(store)).lon = i;  // the live position follows
        }
    });
    bool consistent = true;
    while (StoreCount(store) < kAppends) {
        ForEachRecord(store, [&](std::uint32_t index, const TrackPoint& p) {
            // Record i is filled with lat i, so a record seen before its callback ran would not
            // match its index.
            if (p.lat != index) consistent = false;
        });
    }
    writer.join();
    EXPECT_TRUE(consistent);
}
