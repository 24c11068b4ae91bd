// A wlroots compositor's output (sway) as a second Wayland client sees it:
// the pointer moved by a virtual pointer device of its own, and a region of
// the output read back by screen copy. Used from one thread only.
#ifndef DESKHUNT_BENCH_WAYLAND_SCREEN_H
#define DESKHUNT_BENCH_WAYLAND_SCREEN_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct wl_buffer;
struct wl_display;
struct wl_output;
struct wl_registry;
struct wl_seat;
struct wl_shm;
struct zwlr_screencopy_manager_v1;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;

namespace deskhunt::bench {

class WaylandScreen {
public:
    // Connects to the compositor of WAYLAND_DISPLAY.
    WaylandScreen();
    ~WaylandScreen();
    WaylandScreen(const WaylandScreen&) = delete;
    WaylandScreen& operator=(const WaylandScreen&) = delete;

    // Empty when the compositor offers all that is needed; else what it lacks.
    const std::string& Missing() const { return missing_; }

    // The pointer jumps to (x, y) of the first output.
    void Warp(int x, int y);
    // The pixels of the region, as the compositor composed the output at its
    // first repaint after the call: what it shows then, everything
    // committed before the call included. Empty if the copy failed.
    std::vector<std::uint32_t> Grab(int x, int y, int width, int height);

private:
    friend struct WaylandScreenListeners;

    // A wl_shm buffer in memory of the client's, reused while the size holds.
    struct Buffer {
        wl_buffer* buffer = nullptr;
        void* pixels = nullptr;
        std::size_t bytes = 0;
        std::uint32_t format = 0, width = 0, height = 0, stride = 0;
    };
    bool MakeBuffer(std::uint32_t format, std::uint32_t width, std::uint32_t height, std::uint32_t stride);
    void DropBuffer();

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_shm* shm_ = nullptr;
    wl_output* output_ = nullptr;
    wl_seat* seat_ = nullptr;
    zwlr_screencopy_manager_v1* copier_ = nullptr;
    zwlr_virtual_pointer_manager_v1* pointers_ = nullptr;
    zwlr_virtual_pointer_v1* pointer_ = nullptr;
    int outputWidth_ = 0, outputHeight_ = 0;
    std::string missing_;
    Buffer buffer_;

    // The frame under way: what its events said.
    struct Copy {
        std::uint32_t format = 0, width = 0, height = 0, stride = 0;
        bool offered = false;  // its buffer event came
        int done = 0;          // 1 ready, -1 failed
    } copy_;
};

}  // namespace deskhunt::bench

#endif
