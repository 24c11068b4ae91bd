// The playfield's lock guards the hand-over, not the work: while the tick
// thread is held up showing a frame (as by an X server that lags), the lock
// is free, and a pointer move still kills an icon at once; the frame that
// kill asks for is shown by the tick thread once it is free again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "forms/form1.h"
#include "tests/support/qt_game.h"
#include "tests/support/run_events.h"

namespace deskhunt {
namespace {

using testing::RunEventsUntil;

char kProgram[] = "hand_over_test";

// A layer whose Show, on any thread but the GUI thread, waits until the
// test lets it go: a server that does not read.
class StuckLayer : public qt::DrawingLayer {
public:
    explicit StuckLayer(std::thread::id gui) : gui_(gui) {}
    void SetSize(QSize) override {}
    bool TakesWithoutWaiting(std::size_t) override { return true; }
    void Show(const qt::Frame& frame, qt::Compositor&) override {
        if (std::this_thread::get_id() == gui_) return;
        std::unique_lock lock(mutex_);
        ++shownOffGui_;
        if (frame.dirty.empty() && frame.exposed.isEmpty()) return;
        stuck_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::seconds(60), [this] { return released_; });
        stuck_ = false;
    }
    bool WaitUntilStuck() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [this] { return stuck_; });
    }
    bool Stuck() {
        const std::lock_guard lock(mutex_);
        return stuck_;
    }
    int ShownOffGui() {
        const std::lock_guard lock(mutex_);
        return shownOffGui_;
    }
    void Release() {
        {
            const std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }

private:
    std::thread::id gui_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stuck_ = false;
    bool released_ = false;
    int shownOffGui_ = 0;
};

TEST(HandOver, InputDoesNotWaitWhileAFrameIsBeingSent) {
    int argc = 1;
    char* argv[] = {kProgram, nullptr};
    QApplication app(argc, argv);
    testing::QtGame game;
    auto owned = std::make_unique<StuckLayer>(std::this_thread::get_id());
    StuckLayer& layer = *owned;
    game.Hooks().SetLayer(std::move(owned));
    game.Module().Main();
    // The ticks move to their thread once the window shows on a layer, and
    // the first frame they send there gets stuck.
    ASSERT_TRUE(RunEventsUntil([&] { return layer.Stuck(); }, 30000));

    // The lock is free while the frame is being sent.
    ASSERT_TRUE(RunEventsUntil([&] { return game.Hooks().TryLock().owns_lock(); }, 5000));

    // An icon the pointer can reach: alive, on the screen, front-most at
    // its centre. Nothing moves while the tick thread is held up.
    int icon = -1;
    QPoint centre;
    {
        const auto lock = game.Hooks().Lock();
        const Scene& scene = game.Hooks().Controls();
        const QRect screen = game.Form1().rect();
        for (int i = 0; i < form1::kIconCount && icon < 0; ++i) {
            const QPoint c = qt::ToQRect(scene.SpriteElement(Sprite::Image1, i).rect).center();
            const Element* hit = scene.HitTest(c.x(), c.y());
            if (game.Module().IconTable[i].DX != 0 && screen.contains(c) && hit &&
                hit == &scene.SpriteElement(Sprite::Image1, i)) {
                icon = i;
                centre = c;
            }
        }
    }
    ASSERT_GE(icon, 0);
    const int ticks = game.Hooks().TicksDelivered();
    QMouseEvent move(QEvent::MouseMove, QPointF(centre), game.Form1().mapToGlobal(QPointF(centre)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&game.Form1(), &move);
    // Handled at once: the icon is dead, and no tick came in between.
    EXPECT_EQ(game.Module().IconTable[icon].DX, 0);
    EXPECT_EQ(game.Hooks().TicksDelivered(), ticks);
    EXPECT_TRUE(layer.Stuck());

    // Let go, the tick thread shows the kill's frame, and the ticks go on.
    const int shown = layer.ShownOffGui();
    layer.Release();
    EXPECT_TRUE(RunEventsUntil([&] { return layer.ShownOffGui() > shown + 1; }, 30000));
    EXPECT_TRUE(RunEventsUntil([&] { return game.Hooks().TicksDelivered() > ticks; }, 30000));
    game.Hooks().StopTimer1();
}

// A layer that records which thread showed each frame, and says whether a
// frame would have to wait for room.
class RecordingLayer : public qt::DrawingLayer {
public:
    RecordingLayer(std::thread::id gui, bool roomNow) : gui_(gui), roomNow_(roomNow) {}
    void SetSize(QSize) override {}
    void Show(const qt::Frame&, qt::Compositor&) override {
        (std::this_thread::get_id() == gui_ ? onGui : offGui)++;
    }
    bool TakesWithoutWaiting(std::size_t) override { return roomNow_; }
    std::atomic<int> onGui{0};
    std::atomic<int> offGui{0};

private:
    std::thread::id gui_;
    bool roomNow_;
};

// Once the ticks have their own thread, an event's frame is shown by the
// GUI thread at once where the layer has room for it now, and else by the
// tick thread, woken for it: never does the GUI thread wait for room.
class EventFrames : public ::testing::TestWithParam<bool> {};

TEST_P(EventFrames, GoWhereTheyCannotWait) {
    const bool roomNow = GetParam();
    int argc = 1;
    char* argv[] = {kProgram, nullptr};
    QApplication app(argc, argv);
    testing::QtGame game;
    auto owned = std::make_unique<RecordingLayer>(std::this_thread::get_id(), roomNow);
    RecordingLayer& layer = *owned;
    game.Hooks().SetLayer(std::move(owned));
    game.Module().Main();
    ASSERT_TRUE(RunEventsUntil([&] { return layer.offGui > 0; }, 30000));
    // The ticks go on with nothing to change, so the tick thread shows no
    // frame of its own from here on: the one below is the event's alone.
    game.Platform().Disconnect();
    int seen = -1;
    ASSERT_TRUE(RunEventsUntil(
        [&] {
            const int now = layer.offGui;
            const bool still = now == seen;
            seen = now;
            QThread::msleep(100);
            return still;
        },
        30000));

    const int onGui = layer.onGui;
    const int offGui = layer.offGui;
    {
        // A change no tick makes: the next frame shows it.
        const auto lock = game.Hooks().Lock();
        game.Platform().SetLeft(Sprite::Image2, 0, 3000);
    }
    game.Form1().FlushChanges();
    if (roomNow) {
        EXPECT_EQ(layer.onGui, onGui + 1);  // shown at once, here
    } else {
        EXPECT_EQ(layer.onGui, onGui);
        EXPECT_TRUE(RunEventsUntil([&] { return layer.offGui > offGui; }, 30000));
    }
    game.Hooks().StopTimer1();
}

INSTANTIATE_TEST_SUITE_P(Room, EventFrames, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "RoomNow" : "NoRoomNow"; });

}  // namespace
}  // namespace deskhunt
