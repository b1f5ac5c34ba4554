// Global memory blocks addressed by handle.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "GlobalMemory.h"

namespace {

using namespace kv;

TEST(GlobalMemory, BlockLifecycle) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 30000);
    ASSERT_NE(h, 0u);
    auto* bytes = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(bytes, nullptr);
    // The block comes back zeroed although the flags ask only for GMEM_MOVEABLE; its first and
    // last bytes, 0 and 29999, are checked for that.
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[29999], 0);
    std::memset(bytes, 0xab, 30000);
    // This second lock raises the count to 2, so the first unlock below leaves 1 and returns true,
    // and the next one reaches 0 and returns false.
    EXPECT_EQ(GlobalLock(h), bytes) << "the block stays where it is";
    EXPECT_TRUE(GlobalUnlock(h)) << "still locked once";
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_FALSE(GlobalUnlock(h)) << "not locked any more";
    EXPECT_EQ(GlobalFree(h), 0u);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalFree(h), h) << "freeing twice fails";
    EXPECT_EQ(GlobalLock(0), nullptr);
}

TEST(GlobalMemory, ScriptedFailures) {
    // The next two allocations fail and the third succeeds, so nothing of the setting is left to
    // fail a later test.
    SetGlobalAllocFailures(2);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 16), 0u);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 16), 0u);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 16);
    EXPECT_NE(h, 0u);
    GlobalFree(h);
}

TEST(GlobalMemory, HandlesAreDistinctAcrossThreads) {
    std::vector<std::vector<HGLOBAL>> handles(4);
    std::vector<std::thread> threads;
    for (auto& mine : handles) {
        threads.emplace_back([&mine] {
            for (int i = 0; i < 500; ++i) mine.push_back(GlobalAlloc(GMEM_MOVEABLE, 8));
        });
    }
    for (auto& t : threads) t.join();
    std::set<HGLOBAL> all;
    for (auto& mine : handles) {
        for (HGLOBAL h : mine) {
            EXPECT_NE(h, 0u);
            all.insert(h);
        }
    }
    // The set drops repeats, so 4 threads with 500 handles each give 2000 only if no two handles
    // are equal.
    EXPECT_EQ(all.size(), 2000u);
    for (HGLOBAL h : all) EXPECT_EQ(GlobalFree(h), 0u);
}

}  // namespace
