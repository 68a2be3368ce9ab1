#include <gtest/gtest.h>

#include "app/RoutePlanner.h"

namespace {

bool Clear(Vector2 a, Vector2 b, const std::vector<Circle>& keepOut) {
    for (int i = 0; i <= 200; ++i) {
        Vector2 p = Vector2::Lerp(a, b, i / 200.0f);
        for (const Circle& c : keepOut)
            if (Vector2::Distance(p, c.centre) < c.radius - 1e-3f) return false;
    }
    return true;
}

TEST(RoutePlannerTest, GoesStraightWhenNothingIsInTheWay) {
    RoutePlanner planner({0.5f, 0.5f}, {5, 9});
    auto legs = planner.Route({1, 1}, {4, 8}, {});
    ASSERT_EQ(legs.size(), 1u);
    EXPECT_EQ(legs[0], (Vector2{4, 8}));
    EXPECT_NEAR(planner.LastLength(), Vector2::Distance({1, 1}, {4, 8}), 1e-4f);
}

TEST(RoutePlannerTest, GoesAroundAnObstacleWithoutTouchingIt) {
    RoutePlanner planner({0.5f, 0.5f}, {5, 9});
    std::vector<Circle> keepOut = {{{2.75f, 4.5f}, 1.2f}};
    auto legs = planner.Route({2.75f, 1}, {2.75f, 8}, keepOut);
    ASSERT_GE(legs.size(), 2u);
    Vector2 previous{2.75f, 1};
    for (Vector2 p : legs) {
        EXPECT_TRUE(Clear(previous, p, keepOut)) << p.x << "," << p.y;
        previous = p;
    }
    EXPECT_EQ(legs.back(), (Vector2{2.75f, 8}));
}

TEST(RoutePlannerTest, UnreachableGoalsAndBlockedStarts) {
    RoutePlanner planner({0.5f, 0.5f}, {5, 9});
    // A wall of circles across the whole width.
    std::vector<Circle> wall;
    for (float x = 0; x <= 5.5f; x += 0.5f) wall.push_back({{x, 4.5f}, 0.6f});
    EXPECT_TRUE(planner.Route({1, 1}, {1, 8}, wall).empty());
    EXPECT_TRUE(planner.Route({1, 1}, {1, 4.5f}, wall).empty());  // the goal itself is blocked
    // A start inside a circle finds its way out.
    auto out = planner.Route({1, 4.5f}, {1, 8}, wall);
    EXPECT_FALSE(out.empty());
}

// One planner asked again and again (as the bot does, several goals a plan) finds what a fresh planner finds,
// whether the start, the circles or neither change between questions.
TEST(RoutePlannerTest, ReusedPlannerAnswersAsAFreshOne) {
    const std::vector<Circle> one = {{{2.75f, 4.5f}, 1.2f}};
    const std::vector<Circle> two = {{{2.0f, 3.0f}, 0.8f}, {{3.8f, 6.0f}, 1.0f}};
    struct Question {
        Vector2 from, to;
        const std::vector<Circle>* keepOut;
    };
    const Question questions[] = {
        {{2.75f, 1}, {2.75f, 8}, &one}, {{2.75f, 1}, {1, 7}, &one},         {{2.75f, 1}, {4.5f, 8.5f}, &one},
        {{2.75f, 1}, {2.75f, 8}, &two}, {{1, 8}, {4.5f, 1}, &two},          {{1, 8}, {2.75f, 4.5f}, &one},
        {{1, 8}, {2.0f, 3.0f}, &two},   {{2.0f, 3.0f}, {4.5f, 8.5f}, &two},
    };
    RoutePlanner reused({0.5f, 0.5f}, {5, 9});
    for (const Question& q : questions) {
        RoutePlanner fresh({0.5f, 0.5f}, {5, 9});
        const auto expected = fresh.Route(q.from, q.to, *q.keepOut);
        const auto legs = reused.Route(q.from, q.to, *q.keepOut);
        EXPECT_EQ(legs, expected) << q.from.x << "," << q.from.y << " -> " << q.to.x << "," << q.to.y;
        EXPECT_EQ(reused.LastLength(), fresh.LastLength());
    }
}

}  // namespace
