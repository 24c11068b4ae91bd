// The desktop's picture from the XDG Desktop Portal, for sessions where no
// program may read the screen itself (Wayland, and X11 clients on
// XWayland): org.freedesktop.portal.Screenshot, asked not to involve the
// user, answered through a Request object's Response signal.
//
// The exchange runs on a thread of its own, which waits for the answer in
// an event loop of its own; the calling thread only waits for that thread's
// result, so nothing of the caller's event loop (timers, input) runs
// meanwhile, and waits no longer than the deadline: a thread still busy
// then finishes on its own, and what it finds is dropped.
#ifndef DESKHUNT_PLATFORM_QT_PORTAL_PORTAL_SCREENSHOT_H
#define DESKHUNT_PLATFORM_QT_PORTAL_PORTAL_SCREENSHOT_H

#include <QDBusConnection>
#include <QString>

#include <chrono>

#include "platform/qt/portal/portal_picture.h"

namespace deskhunt::qt {

struct PortalTimeouts {
    // For the method call to return the Request's path. Warm, it returns in
    // a few milliseconds; the first call of a session starts the portal and
    // its backends through the bus, which took over 2 s on a loaded
    // two-core machine.
    std::chrono::milliseconds call{10000};
    // For the whole of it, from the call to the decoded picture. The first
    // time, GNOME asks the person in a dialog of its own while the request
    // is open, and a person takes as long as it takes: so the bound is
    // generous, and the wait ends sooner when the portal answers (also when
    // it closes the request as refused or cancelled) or leaves the bus. The
    // calling thread never waits longer. A request still unanswered then
    // stays open, as closing it would not stop the desktop from taking the
    // picture: its late answer's picture is still read, and deleted.
    std::chrono::milliseconds deadline{std::chrono::minutes(5)};
};

// Asks the portal on `bus` for a picture of the whole desktop (every
// output), without a dialog where the desktop allows it, and of at most
// `largest` pixels (every screen at its device pixel ratio). Only the
// portal's own answer counts, whoever else sends one. The file it names is
// read as platform/qt/portal/portal_picture.h says, and deleted whatever becomes
// of its picture.
PortalPicture RequestPortalScreenshot(QDBusConnection bus, QSize largest, PortalTimeouts timeouts = {});

}  // namespace deskhunt::qt

#endif
