// What tests and probes may reach of the playfield beyond its public face:
// Timer1 stopped by hand, the playfield's lock, the ticks counted, a call
// after every tick, what the window is composed from, and a drawing layer
// of a test's own.
#ifndef DESKHUNT_TESTS_SUPPORT_PLAYFIELD_HOOKS_H
#define DESKHUNT_TESTS_SUPPORT_PLAYFIELD_HOOKS_H

#include <functional>
#include <memory>
#include <mutex>

#include "platform/qt/playfield.h"

namespace deskhunt::testing {

class PlayfieldHooks {
public:
    explicit PlayfieldHooks(qt::Form1& window) : w_(window) {}

    // Timer1 stops for good, and no tick is running when this returns: a
    // test then steps the game by hand. GUI thread, without the lock.
    void StopTimer1() { w_.timer1_->StopAndWait(); }
    bool Timer1Running() const { return w_.timer1_->Running(); }
    // The playfield's lock: no tick runs while it is held, so that a test
    // may change the scene and the game between two ticks.
    std::unique_lock<std::recursive_mutex> Lock() const { return std::unique_lock(w_.route_.Lock()); }
    // The same, only if it is free now.
    std::unique_lock<std::recursive_mutex> TryLock() const {
        return std::unique_lock(w_.route_.Lock(), std::try_to_lock);
    }
    int TicksDelivered() const { return w_.ticks_.load(); }
    // Called at the end of each tick, under the playfield's lock, on the
    // thread that ran it: for a probe that times the ticks.
    void SetTickObserver(std::function<void()> observer) {
        const auto lock = Lock();
        w_.tickObserver_ = std::move(observer);
    }

    // A drawing layer of the test's own in place of the window system's;
    // before the playfield shows, which would make one otherwise.
    void SetLayer(std::unique_ptr<qt::DrawingLayer> layer) {
        const auto lock = Lock();
        w_.layer_ = std::move(layer);
    }

    const QImage& Surface() const { return w_.surface_; }
    // Whether the frames go to a layer of the window system's own, past
    // Qt's paint.
    bool DrawsDirectly() const { return w_.layer_->OwnPixels(); }
    const Scene& Controls() const { return w_.scene_; }
    qt::CommandButton& Command1() const { return *w_.command1_; }
    // The window as the GUI thread last noted it for the frames; under the
    // lock.
    const qt::WindowLook& Look() const { return w_.look_; }

private:
    qt::Form1& w_;
};

}  // namespace deskhunt::testing

#endif
