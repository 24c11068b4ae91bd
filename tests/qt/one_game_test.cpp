// One game per display: the displays a game claims are named by the server
// or compositor they reach, however DISPLAY spells it; a claim holds while
// its owner lives and is free again the moment it is gone.
#include "platform/qt/one_game.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace deskhunt::qt {
namespace {

struct DisplayCase {
    const char* display;
    const char* key;
};

class X11DisplayKeyTest : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(X11DisplayKeyTest, NamesTheServerNotTheSpelling) {
    EXPECT_EQ(X11DisplayKey(GetParam().display), GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(Spellings, X11DisplayKeyTest,
                         ::testing::Values(DisplayCase{":0", "x11::0"}, DisplayCase{":0.0", "x11::0"},
                                           DisplayCase{":0.1", "x11::0"}, DisplayCase{"unix:0", "x11::0"},
                                           DisplayCase{"localhost:0.0", "x11::0"},
                                           DisplayCase{"unix/localhost:12", "x11::12"},
                                           DisplayCase{":12", "x11::12"},
                                           DisplayCase{"otherhost:10.0", "x11:otherhost:10"},
                                           DisplayCase{"tcp/otherhost:10", "x11:otherhost:10"},
                                           // No display name: kept whole, so two unlike ones differ.
                                           DisplayCase{"", ""}, DisplayCase{"nonsense", "nonsense"},
                                           DisplayCase{":x", ":x"}));

TEST(WaylandDisplayKey, IsTheCompositorsSocket) {
    EXPECT_EQ(WaylandDisplayKey("wayland-1", "/run/user/1000"), "wayland:/run/user/1000/wayland-1");
    EXPECT_EQ(WaylandDisplayKey("", "/run/user/1000"), "wayland:/run/user/1000/wayland-0");
    EXPECT_EQ(WaylandDisplayKey("/tmp/w/sock", "/run/user/1000"), "wayland:/tmp/w/sock");
    // Two sessions' runtime folders with a like-named socket are two displays.
    EXPECT_NE(WaylandDisplayKey("wayland-0", "/run/user/1000"), WaylandDisplayKey("wayland-0", "/run/user/1001"));
}

struct ClaimCase {
    const char* what;
    DisplayNames names;
    std::vector<std::string> keys;
};

class ClaimedDisplaysTest : public ::testing::TestWithParam<ClaimCase> {};

TEST_P(ClaimedDisplaysTest, ClaimsEveryDisplayTheGameMayShowOn) {
    EXPECT_EQ(ClaimedDisplays(GetParam().names), GetParam().keys) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Platforms, ClaimedDisplaysTest,
    ::testing::Values(
        ClaimCase{"X11", {true, false, ":3", "", "/run/user/1"}, {"x11::3"}},
        ClaimCase{"Wayland", {false, true, ":3", "wayland-2", "/run/user/1"}, {"wayland:/run/user/1/wayland-2"}},
        ClaimCase{"X11 on Xwayland", {true, false, ":3", "wayland-2", "/run/user/1"},
                  {"x11::3", "wayland:/run/user/1/wayland-2"}},
        ClaimCase{"Wayland, else X11", {true, true, ":3", "wayland-2", "/run/user/1"},
                  {"x11::3", "wayland:/run/user/1/wayland-2"}},
        ClaimCase{"offscreen", {false, false, ":3", "wayland-2", "/run/user/1"}, {}}));

// Keys of this process alone, so that tests running side by side never meet.
std::string OwnKey(const char* name) { return "test:" + std::to_string(getpid()) + ":" + name; }

TEST(OneGame, SecondClaimOfADisplayIsRefusedUntilTheFirstIsGone) {
    const std::string key = OwnKey("display");
    auto first = std::make_unique<OneGame>(1u, std::vector<std::string>{key});
    EXPECT_FALSE(first->Taken());
    {
        const OneGame second(1u, {key});
        ASSERT_TRUE(second.Taken());
        EXPECT_EQ(*second.Taken(), key);
    }
    first.reset();
    const OneGame third(1u, {key});
    EXPECT_FALSE(third.Taken());
}

TEST(OneGame, OtherDisplaysAndUsersAreFree) {
    const OneGame here(1u, {OwnKey("here")});
    EXPECT_FALSE(OneGame(1u, {OwnKey("there")}).Taken());
    EXPECT_FALSE(OneGame(2u, {OwnKey("here")}).Taken());
}

TEST(OneGame, RefusedGameHoldsNoneOfItsDisplays) {
    // Its first display was free, its second taken: the first must be free
    // again for the next game.
    const std::string free = OwnKey("free"), taken = OwnKey("taken");
    const OneGame holder(1u, {taken});
    {
        const OneGame refused(1u, {free, taken});
        ASSERT_TRUE(refused.Taken());
        EXPECT_EQ(*refused.Taken(), taken);
    }
    EXPECT_FALSE(OneGame(1u, {free}).Taken());
}

TEST(OneGame, LongKeysFitTheSocketName) {
    const std::string path(300, 'p');
    const std::string a = ClaimName(1u, "wayland:/" + path + "a"), b = ClaimName(1u, "wayland:/" + path + "b");
    EXPECT_LT(a.size(), 108u);
    EXPECT_NE(a, b);
    const OneGame first(1u, {OwnKey(path.c_str())});
    EXPECT_FALSE(first.Taken());
    EXPECT_TRUE(OneGame(1u, {OwnKey(path.c_str())}).Taken());
}

TEST(AlreadyRunningLine, NamesTheDisplayAsTheUserKnowsIt) {
    EXPECT_EQ(AlreadyRunningLine(X11DisplayKey(":5.0")), "deskhunt: a game is already running on this display (:5)");
    EXPECT_EQ(AlreadyRunningLine(WaylandDisplayKey("wayland-0", "/run/user/7")),
              "deskhunt: a game is already running on this display (/run/user/7/wayland-0)");
}

}  // namespace
}  // namespace deskhunt::qt
