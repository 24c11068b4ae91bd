// The floor of any X11 program that draws 64 times a second: it sleeps
// until each tick is due, as bench/floor does, then has the X server fill
// one pixel of a 1 x 1 window of its own and flushes. Beside the playfield
// it shows what waking the X server once a tick costs before a single
// pixel of the picture is drawn.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>

int main() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "x11_floor: cannot open the display\n");
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    const std::uint32_t values[] = {screen->black_pixel, 1};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(connection, window);
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    xcb_create_gc(connection, gc, window, 0, nullptr);
    xcb_flush(connection);

    using Clock = std::chrono::steady_clock;
    constexpr auto kTick = std::chrono::nanoseconds(1'000'000'000 / 64);
    auto due = Clock::now();
    for (std::uint32_t n = 0; !xcb_connection_has_error(connection); ++n) {
        due += kTick;
        std::this_thread::sleep_until(due);
        const std::uint32_t colour = n & 0xffffffu;
        xcb_change_gc(connection, gc, XCB_GC_FOREGROUND, &colour);
        const xcb_rectangle_t pixel{0, 0, 1, 1};
        xcb_poly_fill_rectangle(connection, window, gc, 1, &pixel);
        xcb_flush(connection);
    }
    return 1;
}
