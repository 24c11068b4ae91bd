// Timer1's clock: its ticks go on from the moment the playfield loads
// whether or not handlers are attached yet, and stop only when told; and a
// stop that would wait for the tick thread from that thread itself is
// caught where it is made. Headless (the offscreen platform).
#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

#include "forms/form1_events.h"
#include "game/module1.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/ticker.h"
#include "tests/support/playfield_hooks.h"
#include "tests/support/run_events.h"

namespace deskhunt {
namespace {

using testing::RunEventsUntil;

char kProgram[] = "ticker_test";

TEST(Timer1, TicksThatFindNoHandlersYetDoNotStopTheClock) {
    int argc = 1;
    char* argv[] = {kProgram, nullptr};
    QApplication app(argc, argv);
    qt::QtPlatform platform;
    testing::PlayfieldHooks hooks(platform.Form1());
    // Several ticks come due while nothing is connected.
    RunEventsUntil([] { return false; }, 200);
    ASSERT_TRUE(hooks.Timer1Running());
    EXPECT_EQ(hooks.TicksDelivered(), 0);

    Module1 module(platform);
    Form1Events events(module, platform);
    platform.Connect(events);
    EXPECT_TRUE(RunEventsUntil([&] { return hooks.TicksDelivered() >= 3; }, 30000));
    platform.Disconnect();
}

// A ticker whose tick, once on its own thread, asks it to stop and wait.
void StopAndWaitFromTheTickThread() {
    int argc = 1;
    char* argv[] = {kProgram, nullptr};
    QCoreApplication app(argc, argv);
    std::unique_ptr<qt::Ticker> ticker;
    ticker = std::make_unique<qt::Ticker>(
        kSmallestTimerPeriod,
        [&ticker](int, bool onTickThread) {
            if (onTickThread) ticker->StopAndWait();
        },
        [] { return true; });
    QCoreApplication::exec();
}

TEST(TickerDeathTest, StopAndWaitOnTheTickThreadIsCaughtThere) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(StopAndWaitFromTheTickThread(), "StopAndWait called on the tick thread");
}

}  // namespace
}  // namespace deskhunt
