/*
 * Drives the decision to stay, show the window or end with hand-written millisecond ticks, so no
 * test has to wait. ClientStarted opens a minute for connecting; Look then takes the number of
 * connected clients, the number still alive and the tick. The object remembers earlier calls, so
 * their order matters.
 */
#include "game/MiniClientStay.h"

#include <gtest/gtest.h>

namespace {

using Decision = TMiniClientStay::Decision;

TEST(MiniClientStay, StaysWhileClientsPlayAndEndsWhenTheLastLeaves)
{
    TMiniClientStay stay;
    stay.ClientStarted(1000);
    EXPECT_EQ(stay.Look(0, 1, 1000), Decision::Stay);
    EXPECT_EQ(stay.Look(1, 1, 5000), Decision::Stay);
    EXPECT_EQ(stay.Look(2, 2, 500000), Decision::Stay);
    EXPECT_EQ(stay.Look(0, 1, 600000), Decision::Stay) << "a client that played and still lives may reconnect";
    EXPECT_EQ(stay.Look(0, 0, 600001), Decision::End);
}

TEST(MiniClientStay, AClientThatNeverConnectsEndsTheStayAfterItsMinuteAcrossTheTickWrap)
{
    // The start lies 1001 ticks before the 32-bit wrap: start + 59999 comes out as 58998, and just
    // an unsigned difference still gives the true age.
    const std::uint32_t start = 0xFFFFFFFFU - 1000;
    TMiniClientStay stay;
    stay.ClientStarted(start);
    EXPECT_EQ(stay.Look(0, 1, start + 59999), Decision::Stay);
    EXPECT_EQ(stay.Look(0, 1, start + 60000), Decision::End);
}

TEST(MiniClientStay, AClientThatDiesBeforeConnectingBringsTheWindowBack)
{
    TMiniClientStay stay;
    stay.ClientStarted(0);
    // The same counts give End in the first test, because a client had connected there.
    EXPECT_EQ(stay.Look(0, 0, 10), Decision::ShowWindow);
    EXPECT_EQ(stay.Look(0, 0, 70000), Decision::ShowWindow) << "a window that came back never closes itself";
}

TEST(MiniClientStay, EveryStartGivesAFreshMinuteAndKeepsTheLauncherForTheNewClient)
{
    TMiniClientStay stay;
    stay.ClientStarted(0);
    EXPECT_EQ(stay.Look(1, 1, 30000), Decision::Stay);
    // A second client, 50 s in: the first one leaves before the second has connected.
    stay.ClientStarted(50000);
    EXPECT_EQ(stay.Look(0, 1, 70000), Decision::Stay) << "the second start's minute runs until 110 s";
    EXPECT_EQ(stay.Look(0, 1, 109999), Decision::Stay);
    EXPECT_EQ(stay.Look(1, 1, 109999), Decision::Stay);
    EXPECT_EQ(stay.Look(0, 0, 200000), Decision::End);
}

} // namespace
