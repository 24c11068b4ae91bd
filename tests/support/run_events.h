// Runs a test's own event loop: the Qt tests that drive the playfield
// without QTest's QTRY_ macros (the GoogleTest ones) wait with this.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

namespace deskhunt::testing {

// Runs the event loop for `ms`, or until `done` holds; whether it did.
// `done` is asked once a round and not again once it has held: a test may
// give one that keeps state ("no change since the last time I was asked").
template <typename Done>
bool RunEventsUntil(Done done, int ms) {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (done()) return true;
        if (waited.elapsed() >= ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

}  // namespace deskhunt::testing
