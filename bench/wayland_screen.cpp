/*
 * Acts as a Wayland client that moves the pointer and copies pixels back from an output. The
 * constructor binds the globals it needs in callbacks that run during its round trips, and notes
 * the first thing lacking; after that, moves do nothing and copies come back empty. A copy is a
 * short dialogue: the compositor offers a format and size, a matching shared-memory buffer is
 * reused or made, the copy is requested, and events set the state the waiting loop checks.
 */
#include "bench/wayland_screen.h"

#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include <wayland-client.h>

#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace deskhunt::bench {

// The C callbacks, kept in a friend struct so that they can reach the private members. Their data
// pointer is the WaylandScreen given when each listener was added; they run only while that object
// dispatches events or makes a round trip.
struct WaylandScreenListeners {
    static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version) {
        auto* s = static_cast<WaylandScreen*>(data);
        if (std::strcmp(interface, wl_shm_interface.name) == 0 && !s->shm_) {
            s->shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
        } else if (std::strcmp(interface, wl_output_interface.name) == 0 && !s->output_) {
            // Version 2 is the cap because kOutput has null handlers for the events that came
            // later. A compositor offering only version 1 is bound at 1, since asking for more
            // than is advertised is a protocol error.
            s->output_ = static_cast<wl_output*>(
                wl_registry_bind(registry, name, &wl_output_interface, version < 2 ? version : 2));
            wl_output_add_listener(s->output_, &kOutput, s);
        } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !s->seat_) {
            s->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        } else if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0) {
            s->copier_ = static_cast<zwlr_screencopy_manager_v1*>(
                wl_registry_bind(registry, name, &zwlr_screencopy_manager_v1_interface, 1));
        } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
            s->pointers_ = static_cast<zwlr_virtual_pointer_manager_v1*>(
                wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
        }
    }
    static void GlobalRemoved(void*, wl_registry*, std::uint32_t) {}

    static void Geometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                         const char*, const char*, std::int32_t) {}
    static void Mode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height,
                     std::int32_t) {
        auto* s = static_cast<WaylandScreen*>(data);
        // An output may announce several modes; only the current one gives the size that Warp
        // scales against.
        if (flags & WL_OUTPUT_MODE_CURRENT) {
            s->outputWidth_ = width;
            s->outputHeight_ = height;
        }
    }
    static void OutputDone(void*, wl_output*) {}
    static void Scale(void*, wl_output*, std::int32_t) {}

    // Records what buffer the compositor wants for this frame. Grab waits for it, as the copy
    // request needs a buffer of just this format, size and stride.
    static void Offer(void* data, zwlr_screencopy_frame_v1*, std::uint32_t format, std::uint32_t width,
                      std::uint32_t height, std::uint32_t stride) {
        auto& c = static_cast<WaylandScreen*>(data)->copy_;
        c.format = format;
        c.width = width;
        c.height = height;
        c.stride = stride;
        c.offered = true;
    }
    static void Flags(void*, zwlr_screencopy_frame_v1*, std::uint32_t) {}
    static void Ready(void* data, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {
        static_cast<WaylandScreen*>(data)->copy_.done = 1;
    }
    static void Failed(void* data, zwlr_screencopy_frame_v1*) { static_cast<WaylandScreen*>(data)->copy_.done = -1; }

    static constexpr wl_registry_listener kRegistry{Global, GlobalRemoved};
    // The two nulls stand for the name and description events, which an output bound at version 2
    // or lower does not send.
    static constexpr wl_output_listener kOutput{Geometry, Mode, OutputDone, Scale, nullptr, nullptr};
    static constexpr zwlr_screencopy_frame_v1_listener kFrame{Offer, Flags, Ready, Failed};
};

WaylandScreen::WaylandScreen() {
    display_ = wl_display_connect(nullptr);
    if (!display_) {
        missing_ = "no Wayland display to connect to";
        return;
    }
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &WaylandScreenListeners::kRegistry, this);
    // The first round trip runs Global, which binds the output; the output's own events answer
    // that bind, so they need the second.
    wl_display_roundtrip(display_);  // the globals
    wl_display_roundtrip(display_);  // the output's mode
    if (!shm_ || !output_ || !seat_) missing_ = "no wl_shm, wl_output or wl_seat";
    else if (!copier_) missing_ = "no screen copy (zwlr_screencopy_manager_v1)";
    else if (!pointers_) missing_ = "no virtual pointer (zwlr_virtual_pointer_manager_v1)";
    else if (outputWidth_ <= 0 || outputHeight_ <= 0) missing_ = "the output told no mode";
    if (!missing_.empty()) return;
    pointer_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(pointers_, seat_);
    // Lets the compositor handle the creation of the pointer device before the first Warp uses it.
    wl_display_roundtrip(display_);
}

// Each object is checked by itself, since the constructor may have stopped with only some of them
// bound. The last round trip has the compositor process the destroy requests before the connection
// closes.
WaylandScreen::~WaylandScreen() {
    if (!display_) return;
    DropBuffer();
    if (pointer_) zwlr_virtual_pointer_v1_destroy(pointer_);
    if (pointers_) zwlr_virtual_pointer_manager_v1_destroy(pointers_);
    if (copier_) zwlr_screencopy_manager_v1_destroy(copier_);
    if (seat_) wl_seat_destroy(seat_);
    if (output_) wl_output_destroy(output_);
    if (shm_) wl_shm_destroy(shm_);
    if (registry_) wl_registry_destroy(registry_);
    wl_display_roundtrip(display_);
    wl_display_disconnect(display_);
}

// The position is sent as a fraction of the output's size: x = 960 with a width of 1920 lands
// halfway across. The frame request ends the group of pointer events, and the flush sends it
// without waiting for an answer.
void WaylandScreen::Warp(int x, int y) {
    if (!pointer_) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // 12 s and 345678900 ns give 12345 ms; the cast keeps the low 32 bits, the width the protocol
    // gives to times.
    const auto ms = static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
    zwlr_virtual_pointer_v1_motion_absolute(pointer_, ms, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                                            static_cast<std::uint32_t>(outputWidth_),
                                            static_cast<std::uint32_t>(outputHeight_));
    zwlr_virtual_pointer_v1_frame(pointer_);
    wl_display_flush(display_);
}

std::vector<std::uint32_t> WaylandScreen::Grab(int x, int y, int width, int height) {
    std::vector<std::uint32_t> pixels;
    if (!missing_.empty()) return pixels;
    // Clears the last frame's outcome, which would otherwise end both waits below at once.
    copy_ = Copy{};
    zwlr_screencopy_frame_v1* frame = zwlr_screencopy_manager_v1_capture_output_region(copier_, 0, output_, x, y,
                                                                                        width, height);
    zwlr_screencopy_frame_v1_add_listener(frame, &WaylandScreenListeners::kFrame, this);
    while (!copy_.offered && copy_.done == 0)
        if (wl_display_dispatch(display_) < 0) break;
    // If no buffer can be made, or the connection breaks, done stays 0 and the result is empty,
    // just as after a failed copy.
    if (copy_.offered && copy_.done == 0 && MakeBuffer(copy_.format, copy_.width, copy_.height, copy_.stride)) {
        zwlr_screencopy_frame_v1_copy(frame, buffer_.buffer);
        while (copy_.done == 0)
            if (wl_display_dispatch(display_) < 0) break;
    }
    if (copy_.done == 1) {
        const auto* bytes = static_cast<const unsigned char*>(buffer_.pixels);
        // Packs the rows without their padding: at width 100 and stride 512, 400 bytes are taken
        // from every 512.
        pixels.resize(static_cast<std::size_t>(buffer_.width) * buffer_.height);
        for (std::uint32_t row = 0; row < buffer_.height; ++row)
            std::memcpy(pixels.data() + static_cast<std::size_t>(row) * buffer_.width,
                        bytes + static_cast<std::size_t>(row) * buffer_.stride, buffer_.width * 4u);
    }
    zwlr_screencopy_frame_v1_destroy(frame);
    return pixels;
}

bool WaylandScreen::MakeBuffer(std::uint32_t format, std::uint32_t width, std::uint32_t height,
                               std::uint32_t stride) {
    if (buffer_.buffer && buffer_.format == format && buffer_.width == width && buffer_.height == height &&
        buffer_.stride == stride)
        return true;
    // The old buffer goes first, so a failure further down leaves buffer_ empty and the next call
    // starts afresh.
    DropBuffer();
    // Four bytes a pixel: the formats a compositor offers for its output here.
    if (width == 0 || height == 0 || stride < width * 4u) return false;
    const std::size_t bytes = static_cast<std::size_t>(stride) * height;
    const int fd = memfd_create("deskhunt-bench-copy", MFD_CLOEXEC);
    if (fd < 0) return false;
    // A new memfd has length zero and must grow before it is mapped. A failed ftruncate is turned
    // into MAP_FAILED so that one branch cleans up after both.
    void* pixels = ftruncate(fd, static_cast<off_t>(bytes)) == 0
                       ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                       : MAP_FAILED;
    if (pixels == MAP_FAILED) {
        close(fd);
        return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<std::int32_t>(bytes));
    buffer_.buffer = wl_shm_pool_create_buffer(pool, 0, static_cast<std::int32_t>(width),
                                               static_cast<std::int32_t>(height), static_cast<std::int32_t>(stride),
                                               format);
    // The buffer keeps the pool's memory alive, and the mapping does not depend on the descriptor,
    // so neither pool nor fd is needed any longer.
    wl_shm_pool_destroy(pool);
    close(fd);
    buffer_.pixels = pixels;
    buffer_.bytes = bytes;
    buffer_.format = format;
    buffer_.width = width;
    buffer_.height = height;
    buffer_.stride = stride;
    return true;
}

// Resetting to an empty Buffer makes a repeated call do nothing and keeps MakeBuffer from matching
// a destroyed one.
void WaylandScreen::DropBuffer() {
    if (buffer_.buffer) wl_buffer_destroy(buffer_.buffer);
    if (buffer_.pixels) munmap(buffer_.pixels, buffer_.bytes);
    buffer_ = Buffer{};
}

}  // namespace deskhunt::bench
