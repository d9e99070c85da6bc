#include "support/hand_off_table.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<void*> g_released;
void Record(void* pointer) { g_released.push_back(pointer); }

class HandOffTableTest : public ::testing::Test {
protected:
    void SetUp() override { g_released.clear(); }
};

TEST_F(HandOffTableTest, OnlyWhatWasHandedOverIsTakenAndOnlyOnce) {
    vd::HandOffTable table;
    int request = 0, model = 0, foreign = 0;
    ASSERT_TRUE(table.Deposit(273, &request, Record));
    ASSERT_TRUE(table.Deposit(1127, &model, nullptr));
    struct Row { uint32_t message; void* pointer; bool expected; const char* what; };
    const Row rows[] = {
        {273, &foreign, false, "an address the program never handed over"},
        {273, nullptr, false, "a null lParam"},
        {1127, &request, false, "a handed-over address under another message"},
        {273, &request, true, "the handed-over request"},
        {273, &request, false, "the same request posted again"},
        {1127, &model, true, "the handed-over model"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.expected, table.Take(row.message, row.pointer));
    }
    EXPECT_EQ(0u, table.waiting());
    EXPECT_TRUE(g_released.empty()) << "what was taken belongs to the taker";
}

TEST_F(HandOffTableTest, WhatNobodyTookIsFreedOnceAtTheEnd) {
    int first = 0, second = 0, third = 0;
    {
        vd::HandOffTable table;
        EXPECT_FALSE(table.Deposit(273, nullptr, Record));
        ASSERT_TRUE(table.Deposit(273, &first, Record));
        ASSERT_TRUE(table.Deposit(273, &second, Record));
        ASSERT_TRUE(table.Deposit(1127, &third, nullptr));  // the sender still owns it
        ASSERT_TRUE(table.Take(273, &second));  // a failed post taken back by its sender
        EXPECT_EQ(2u, table.waiting());
    }
    EXPECT_EQ(std::vector<void*>{&first}, g_released);
}

TEST_F(HandOffTableTest, SendersAndTheWindowMayRace) {
    vd::HandOffTable table;
    constexpr int kPerSender = 2000;
    std::vector<int> values(2 * kPerSender);
    std::vector<std::thread> senders;
    for (int t = 0; t < 2; ++t)
        senders.emplace_back([&, t] {
            for (int i = 0; i < kPerSender; ++i) ASSERT_TRUE(table.Deposit(273, &values[t * kPerSender + i], Record));
        });
    // The window takes each pointer as its doorbell rings, while senders still deposit.
    std::thread window([&] {
        for (int& value : values)
            while (!table.Take(273, &value)) std::this_thread::yield();
    });
    for (std::thread& sender : senders) sender.join();
    window.join();
    EXPECT_EQ(0u, table.waiting());
    EXPECT_TRUE(g_released.empty());
}

}  // namespace
