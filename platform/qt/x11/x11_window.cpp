/*
 * Prepares a Qt window through xcb before it maps, and later watches it leave the screen.
 * KeepOutOfTaskbar and ShowBeforeFirstPaint set state on the server that takes effect at mapping,
 * and both flush so that it is sent. OutermostWindow has to run while the window is still up; its
 * result is what WaitUntilUnmapped polls. Each function fetches Qt's connection anew and returns
 * early without one.
 */
#include "platform/qt/x11/x11_window.h"

#include <QGuiApplication>
#include <QImage>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <thread>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/qt/x11/x11_connection.h"

namespace deskhunt::qt {

void KeepOutOfTaskbar(QWidget& window) {
    xcb_connection_t* connection = X11Connection();
    if (!connection) return;
    // winId makes the native window if there is none yet, so the property has something to sit on
    // before mapping.
    const auto id = static_cast<xcb_window_t>(window.winId());
    const std::array<xcb_atom_t, 2> states{X11Atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                           X11Atom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    // Replace mode drops whatever states the property held before; the two atoms become the whole
    // list.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, X11Atom(connection, "_NET_WM_STATE"),
                        XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(states.size()), states.data());
    xcb_flush(connection);
}

void ShowBeforeFirstPaint(QWidget& window, const QImage& picture) {
    xcb_connection_t* connection = X11Connection();
    if (!connection || picture.isNull()) return;
    const auto id = static_cast<xcb_window_t>(window.winId());
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
    if (!geometry) return;
    const std::uint8_t depth = geometry->depth;
    std::free(geometry);
    // A background pixmap must have the window's depth, so the window's own depth decides, not the
    // picture's.
    if (!HoldsRgb32(connection, depth)) return;
    // A 32-bit format has no padding at the end of its rows, which lets the bits pass as the
    // packed rows PutPixelsInBands reads.
    const QImage pixels = picture.convertToFormat(QImage::Format_RGB32);

    const xcb_pixmap_t pixmap = xcb_generate_id(connection);
    xcb_create_pixmap(connection, depth, pixmap, id, static_cast<std::uint16_t>(pixels.width()),
                      static_cast<std::uint16_t>(pixels.height()));
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    xcb_create_gc(connection, gc, pixmap, 0, nullptr);
    // In bands that each fit in one request.
    PutPixelsInBands(connection, pixmap, gc, depth, reinterpret_cast<const std::uint32_t*>(pixels.constBits()),
                     pixels.width(), pixels.height(), 0, 0, MaxPixelsPerRequest(connection));
    xcb_free_gc(connection, gc);
    xcb_change_window_attributes(connection, id, XCB_CW_BACK_PIXMAP, &pixmap);
    // The server keeps the pixmap as long as the window shows it.
    xcb_free_pixmap(connection, pixmap);
    // Windows inside take the same picture, each from its place in the
    // window.
    if (xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(connection, xcb_query_tree(connection, id), nullptr)) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        // Parent relative lines the child's background up with the parent's origin: a child at
        // (40, 30) starts with the picture's pixel (40, 30).
        const std::uint32_t parentRelative = XCB_BACK_PIXMAP_PARENT_RELATIVE;
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
            xcb_change_window_attributes(connection, children[i], XCB_CW_BACK_PIXMAP, &parentRelative);
        std::free(tree);
    }
    xcb_flush(connection);
}

// Climbs one parent per round trip. With a frame around the window, the first pass moves to the
// frame and the second finds the root above it and returns the frame; without one, the first pass
// returns the window itself.
std::uint32_t OutermostWindow(QWidget& window) {
    xcb_connection_t* connection = X11Connection();
    if (!connection) return 0;
    auto id = static_cast<xcb_window_t>(window.winId());
    for (;;) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, id), nullptr);
        if (!tree) return 0;
        const xcb_window_t parent = tree->parent;
        const xcb_window_t root = tree->root;
        std::free(tree);
        if (parent == root || parent == XCB_WINDOW_NONE) return id;
        id = parent;
    }
}

bool WaitUntilUnmapped(std::uint32_t outermost, std::chrono::milliseconds bound) {
    xcb_connection_t* connection = X11Connection();
    if (!connection || outermost == 0) return true;
    constexpr std::chrono::milliseconds kPoll{5};
    const auto end = std::chrono::steady_clock::now() + bound;
    for (;;) {
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, outermost), nullptr);
        // No reply counts as not showing, since a destroyed window answers with an error. Viewable
        // also needs every ancestor to be mapped.
        const bool shows = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        if (!shows) return true;
        // Looked at only after the query, so even a bound of 0 asks the server once. The steady
        // clock keeps changes to the system time out of the wait.
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(kPoll);
    }
}

}  // namespace deskhunt::qt
