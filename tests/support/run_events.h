// Runs a test's own event loop: the Qt tests that drive the playfield
// without QTest's QTRY_ macros (the GoogleTest ones) wait with this.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

namespace deskhunt::testing {

// Runs the event loop for `ms`, or until `done` holds; whether it does.
template <typename Done>
bool RunEventsUntil(Done done, int ms) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

}  // namespace deskhunt::testing
