// Puts a known picture on the "desktop" of an X server: a window of type
// _NET_WM_WINDOW_TYPE_DESKTOP at (0, 0), as large as the screen, showing a
// binary PPM (P6) file, or a generated pattern. Screen grabs see it pixel for
// pixel, with or without a window manager, and it stays while the X server
// runs (a root window background set by a program that has left goes when
// an Xvfb without -noreset resets).
//
//   desktop_window FILE.ppm      show the file at (0, 0)
//   desktop_window --pattern     a busy, deterministic colour pattern
//   desktop_window --override-redirect FILE.ppm|--pattern
//                                the same in a window no window manager
//                                manages (one that tiles desktop windows,
//                                i3, would otherwise move it)
//   desktop_window --follow-screen FILE.ppm|--pattern
//                                the window follows the screen's size, as a
//                                desktop does when the screen changes its
//                                mode: it always shows the top-left part of
//                                the picture made for the screen at start
//
// Prints "ready" on standard output once the window is viewable (and so
// shows the picture), then stays until it is killed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Rgb {
    std::uint8_t r, g, b;
};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
};

bool ReadPpm(const char* path, Picture& picture) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> picture.width >> picture.height >> maxval;
    if (!in || magic != "P6" || maxval != 255 || picture.width <= 0 || picture.height <= 0)
        return false;
    in.get();
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    in.read(reinterpret_cast<char*>(picture.pixels.data()),
            static_cast<std::streamsize>(picture.pixels.size() * 3));
    return static_cast<bool>(in);
}

// Stripes, checks and gradients: every pixel differs from its neighbours in
// some channel, so a blurred, shifted or scaled copy shows at once.
Picture Pattern(int width, int height) {
    Picture p{width, height, std::vector<Rgb>(static_cast<std::size_t>(width) * height)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool check = ((x / 8) + (y / 8)) % 2 == 0;
            p.pixels[static_cast<std::size_t>(y) * width + x] = Rgb{
                static_cast<std::uint8_t>(x * 255 / std::max(1, width - 1)),
                static_cast<std::uint8_t>(check ? 200 : 40),
                static_cast<std::uint8_t>(((x ^ y) & 1) ? 255 : (y * 255 / std::max(1, height - 1)))};
        }
    }
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    bool unmanaged = false;
    bool follow = false;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--override-redirect") == 0) {
            unmanaged = true;
        } else if (std::strcmp(argv[i], "--follow-screen") == 0) {
            follow = true;
        } else {
            argc = 0;
            break;
        }
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: desktop_window [--override-redirect] [--follow-screen] FILE.ppm | --pattern\n");
        return 2;
    }
    const char* source = argv[argc - 1];
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "desktop_window: cannot open the display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const int width = DisplayWidth(display, screen);
    const int height = DisplayHeight(display, screen);

    Picture picture;
    if (std::strcmp(source, "--pattern") == 0) {
        picture = Pattern(width, height);
    } else if (!ReadPpm(source, picture)) {
        std::fprintf(stderr, "desktop_window: cannot read %s as a binary PPM\n", source);
        return 1;
    }

    Visual* visual = DefaultVisual(display, screen);
    const int depth = DefaultDepth(display, screen);
    if (depth != 24 || visual->red_mask != 0xff0000 || visual->blue_mask != 0xff) {
        std::fprintf(stderr, "desktop_window: needs a 24-bit TrueColor screen\n");
        return 1;
    }
    std::vector<std::uint32_t> data(static_cast<std::size_t>(picture.width) * picture.height);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = (std::uint32_t{picture.pixels[i].r} << 16) |
                  (std::uint32_t{picture.pixels[i].g} << 8) | picture.pixels[i].b;
    XImage* image = XCreateImage(display, visual, 24, ZPixmap, 0,
                                 reinterpret_cast<char*>(data.data()),
                                 static_cast<unsigned>(picture.width),
                                 static_cast<unsigned>(picture.height), 32, 0);

    const Window root = RootWindow(display, screen);
    const Pixmap pixmap = XCreatePixmap(display, root, static_cast<unsigned>(width),
                                        static_cast<unsigned>(height), 24);
    GC gc = XCreateGC(display, pixmap, 0, nullptr);
    XSetForeground(display, gc, 0);
    XFillRectangle(display, pixmap, gc, 0, 0, static_cast<unsigned>(width),
                   static_cast<unsigned>(height));
    XPutImage(display, pixmap, gc, image, 0, 0, 0, 0, static_cast<unsigned>(picture.width),
              static_cast<unsigned>(picture.height));
    image->data = nullptr;  // owned by the vector
    XDestroyImage(image);

    XSetWindowAttributes attributes{};
    attributes.background_pixmap = pixmap;
    attributes.override_redirect = unmanaged ? True : False;
    const Window window = XCreateWindow(display, root, 0, 0, static_cast<unsigned>(width),
                                        static_cast<unsigned>(height), 0, 24, InputOutput,
                                        visual, CWBackPixmap | CWOverrideRedirect, &attributes);
    const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    const Atom desktop = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
    XChangeProperty(display, window, type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&desktop), 1);
    XStoreName(display, window, "desktop");
    XSizeHints hints{};
    hints.flags = PPosition | USPosition;
    XSetWMNormalHints(display, window, &hints);
    XSelectInput(display, window, ExposureMask | StructureNotifyMask);
    // The root window learns of a new screen size by a ConfigureNotify.
    if (follow) XSelectInput(display, root, StructureNotifyMask);
    XMapWindow(display, window);
    XLowerWindow(display, window);

    // Ready once the window is viewable: the server paints its background,
    // the picture, as it shows it. A window manager that is still starting
    // up may lose the request to map it (openbox did, now and then, when the
    // tool started the moment it named its check window): the request is
    // made again every kRemapAfter until the window shows.
    constexpr int kViewablePollMs = 20;
    constexpr std::chrono::milliseconds kRemapAfter{500};
    bool announced = false;
    auto mapped = std::chrono::steady_clock::now();
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (follow && event.type == ConfigureNotify && event.xconfigure.window == root) {
                XResizeWindow(display, window, static_cast<unsigned>(event.xconfigure.width),
                              static_cast<unsigned>(event.xconfigure.height));
                XSync(display, False);
                std::printf("resized %dx%d\n", event.xconfigure.width, event.xconfigure.height);
                std::fflush(stdout);
            }
        }
        XWindowAttributes state{};
        if (!announced && XGetWindowAttributes(display, window, &state) && state.map_state == IsViewable) {
            XSync(display, False);
            std::printf("ready\n");
            std::fflush(stdout);
            announced = true;
        } else if (!announced && std::chrono::steady_clock::now() - mapped >= kRemapAfter) {
            XMapWindow(display, window);
            XLowerWindow(display, window);
            mapped = std::chrono::steady_clock::now();
        }
        poll(&connection, 1, announced ? -1 : kViewablePollMs);
    }
}
