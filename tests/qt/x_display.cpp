/*
 * Asks the X server directly, over one Xlib connection held from construction to destruction, what
 * is on the screen and where. Each query makes a blocking round trip and copies the reply into Qt
 * values, so nothing returned points into Xlib memory. Apart from the destructor, the methods use
 * the connection unchecked, so IsOpen() must hold before they are called.
 */
#include "tests/qt/x_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

namespace deskhunt::test {

XDisplay::XDisplay() : display_(XOpenDisplay(nullptr)) {}

XDisplay::~XDisplay() {
    if (display_) XCloseDisplay(display_);
}

QImage XDisplay::Screen() {
    const Window root = DefaultRootWindow(display_);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, root, &attributes);
    XImage* x = XGetImage(display_, root, 0, 0, static_cast<unsigned>(attributes.width),
                          static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!x) return {};
    QImage image(attributes.width, attributes.height, QImage::Format_RGB32);
    // The server's pixels carry no alpha, so it is set here: 0x123456 becomes 0xff123456.
    for (int y = 0; y < attributes.height; ++y)
        for (int x0 = 0; x0 < attributes.width; ++x0)
            image.setPixel(x0, y, 0xff000000u | static_cast<unsigned>(XGetPixel(x, x0, y)));
    XDestroyImage(x);
    return image;
}

void XDisplay::MovePointer(QPoint device) {
    XWarpPointer(display_, None, DefaultRootWindow(display_), 0, 0, 0, 0, device.x(), device.y());
    // Xlib only queues the warp; XSync sends it and waits until the server has handled it.
    XSync(display_, False);
}

ShownCursor XDisplay::Cursor() {
    ShownCursor shown;
    XFixesCursorImage* c = XFixesGetCursorImage(display_);
    if (!c) return shown;
    shown.image = QImage(c->width, c->height, QImage::Format_ARGB32_Premultiplied);
    // Xfixes gives each pixel as an unsigned long, 64 bits wide on LP64, so a block copy into the
    // 32-bit image would misplace them.
    for (int y = 0; y < c->height; ++y)
        for (int x = 0; x < c->width; ++x)
            shown.image.setPixel(x, y, static_cast<unsigned>(c->pixels[y * c->width + x]));
    shown.hotSpot = QPoint(c->xhot, c->yhot);
    XFree(c);
    return shown;
}

QRect XDisplay::OnScreen(unsigned long window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display_, window, &attributes)) return {};
    int x = 0, y = 0;
    Window child = 0;
    // The attributes' own x and y are relative to the parent, which may be a window manager's
    // frame, so the window's origin is translated to the root.
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return QRect(x, y, attributes.width, attributes.height);
}

bool XDisplay::Viewable(unsigned long window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display_, window, &attributes) &&
           attributes.map_state == IsViewable;
}

QStringList XDisplay::NetWmState(unsigned long window) {
    QStringList names;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom state = XInternAtom(display_, "_NET_WM_STATE", False);
    // Reads at most 64 atoms; an absent property leaves data null and gives an empty list.
    if (XGetWindowProperty(display_, window, state, 0, 64, False, XA_ATOM, &type, &format, &count,
                           &after, &data) != Success || !data)
        return names;
    // Xlib hands format 32 items over as longs, hence Atom and not a 32-bit type.
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
        char* name = XGetAtomName(display_, atoms[i]);
        names << QString::fromLatin1(name);
        XFree(name);
    }
    XFree(data);
    return names;
}

}  // namespace deskhunt::test
