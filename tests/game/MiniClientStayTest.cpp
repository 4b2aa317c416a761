#include "game/MiniClientStay.h"

#include <gtest/gtest.h>

namespace {

TEST(MiniClientStay, StaysWhileClientsPlayAndEndsWhenTheLastLeaves)
{
    TMiniClientStay stay(1000);
    EXPECT_FALSE(stay.MayEnd(0, 1000));
    EXPECT_FALSE(stay.MayEnd(1, 5000));
    EXPECT_FALSE(stay.MayEnd(2, 500000));
    EXPECT_FALSE(stay.MayEnd(1, 600000));
    EXPECT_TRUE(stay.MayEnd(0, 600001));
}

TEST(MiniClientStay, EndsWhenNoClientConnectsWithinAMinuteAcrossTheTickWrap)
{
    const std::uint32_t start = 0xFFFFFFFFU - 1000;
    TMiniClientStay stay(start);
    EXPECT_FALSE(stay.MayEnd(0, start + 59999));
    EXPECT_TRUE(stay.MayEnd(0, start + 60000));
}

} // namespace
