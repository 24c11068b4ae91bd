// Qt's connection to the X server and the few facts about it that the
// X11 code asks for more than once. Only the code in this folder links xcb.
#ifndef DESKHUNT_PLATFORM_QT_X11_X11_CONNECTION_H
#define DESKHUNT_PLATFORM_QT_X11_X11_CONNECTION_H

#include <cstdint>
#include <cstdlib>

struct xcb_connection_t;
struct xcb_setup_t;

namespace deskhunt::qt {

// An xcb reply (or nothing), freed when it goes.
template <typename Reply>
struct Freed {
    Reply* reply = nullptr;
    ~Freed() { std::free(reply); }
    Reply* operator->() const { return reply; }
    explicit operator bool() const { return reply != nullptr; }
};

// Qt's connection to the X server; nullptr on other window systems.
xcb_connection_t* X11Connection();
// The atom of `name` (made if need be), or XCB_ATOM_NONE (0).
std::uint32_t X11Atom(xcb_connection_t* connection, const char* name);
// Whether the server stores a pixel of `depth` in 32 bits.
bool Has32BitPixels(const xcb_setup_t* setup, std::uint8_t depth);
// Whether a pixmap of `depth` holds the 32-bit little-endian pixels of
// QImage::Format_RGB32.
bool HoldsRgb32(xcb_connection_t* connection, std::uint8_t depth);

// The most pixels of 32 bits one request can carry, with room for the
// request's own fields.
int MaxPixelsPerRequest(xcb_connection_t* connection);
// Puts `height` rows of `width` 32-bit pixels of `depth` (rows packed, from
// `pixels`) on `drawable` at (x, y) through `gc`, in bands of whole rows of
// at most `maxPixels` pixels (one row at least), a request each.
void PutPixelsInBands(xcb_connection_t* connection, std::uint32_t drawable, std::uint32_t gc, std::uint8_t depth,
                      const std::uint32_t* pixels, int width, int height, int x, int y, int maxPixels);

// Whether an X server answers at DISPLAY, asked on a connection of its own
// before Qt opens one (Qt aborts the program when it cannot).
bool X11ServerAnswers();

}  // namespace deskhunt::qt

#endif
