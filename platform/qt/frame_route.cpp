#include "platform/qt/frame_route.h"

#include <utility>

namespace deskhunt::qt {

void FrameRoute::Show(const QRegion& exposed, bool onTickThread) {
    std::unique_lock lock(lock_);
    window_.HandOver(pending_, exposed, onTickThread);
    // Whoever shows frames now shows this one next.
    if (composing_) {
        window_.Shown(onTickThread);
        return;
    }
    composing_ = true;
    while (!pending_.Empty()) {
        if (window_.LeavesToTickThread(pending_.Pixels(), onTickThread)) break;
        TakePending(shown_);
        lock.unlock();
        window_.Present(shown_);
        lock.lock();
    }
    // The surface is not held between frames, so that nothing copies it
    // when it is drawn into.
    shown_.surface = QImage();
    composing_ = false;
    // After the pixels, so that the server has them first.
    window_.Shown(onTickThread);
}

void FrameRoute::TakeNow(Frame& into) {
    window_.HandOver(pending_, QRegion(), false);
    TakePending(into);
}

void FrameRoute::TakePending(Frame& into) {
    std::swap(into, pending_);
    into.surface = window_.Surface();
    pending_.surface = QImage();
    pending_.dirty.clear();
    pending_.exposed = QRegion();
}

}  // namespace deskhunt::qt
