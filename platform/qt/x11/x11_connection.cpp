/*
 * Asks the X server about atoms and pixel storage on Qt's own connection, and cuts images into
 * requests it will accept. X11Connection comes first: the functions that take a connection use it
 * without a null check. HoldsRgb32 tells whether raw pixels can be sent as they are, and
 * MaxPixelsPerRequest gives a limit for PutPixelsInBands, which leaves flushing to its caller.
 */
#include "platform/qt/x11/x11_connection.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace deskhunt::qt {

xcb_connection_t* X11Connection() {
    // qGuiApp is null until the application object exists, so a call that early gets nullptr as
    // well.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

std::uint32_t X11Atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    // Waits for the server's answer, one round trip for each name asked.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

bool Has32BitPixels(const xcb_setup_t* setup, std::uint8_t depth) {
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem;
         xcb_format_next(&formats)) {
        // Depth and storage differ: one server keeps depth 24 in 32 bits, another may pack it in
        // 24. An unlisted depth gives false.
        if (formats.data->depth == depth) return formats.data->bits_per_pixel == 32;
    }
    return false;
}

bool HoldsRgb32(xcb_connection_t* connection, std::uint8_t depth) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    return depth == 24 && setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST && Has32BitPixels(setup, depth);
}

int MaxPixelsPerRequest(xcb_connection_t* connection) {
    // The server counts in units of four bytes. A limit of 65535 units gives (262140 - 64) / 4 =
    // 65519 pixels.
    return static_cast<int>((xcb_get_maximum_request_length(connection) * 4u - 64u) / 4u);
}

void PutPixelsInBands(xcb_connection_t* connection, std::uint32_t drawable, std::uint32_t gc, std::uint8_t depth,
                      const std::uint32_t* pixels, int width, int height, int x, int y, int maxPixels) {
    // The width must not be 0, as it divides here. With 65519 pixels at most and a width of 1000,
    // a band has 65 rows, so 150 rows go as 65, 65 and 20.
    const int rowsPerPut = std::max(1, maxPixels / width);
    for (int row = 0; row < height; row += rowsPerPut) {
        const int rows = std::min(rowsPerPut, height - row);
        xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, gc, static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(rows), static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y + row), 0, depth, static_cast<std::uint32_t>(width * rows * 4),
                      reinterpret_cast<const std::uint8_t*>(pixels + std::size_t(row) * std::size_t(width)));
    }
}

bool X11ServerAnswers() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const int error = xcb_connection_has_error(connection);
    xcb_disconnect(connection);  // also frees a connection that failed
    return error == 0;
}

}  // namespace deskhunt::qt
