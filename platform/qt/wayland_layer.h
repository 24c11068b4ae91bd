// The playfield's fast drawing path on Wayland: every windowless control
// (each icon, the burst, each label) and Command1's face is a small surface
// of its own, a subsurface over the playfield's surface, which shows the
// desktop copy and is drawn by Qt only when it is exposed. A picture is
// put into a shared-memory buffer once, and a sprite that moves is only
// moved; a sprite that changes its picture is given that picture's buffer.
// A tick thus sends a few small requests and one commit, and the
// compositor composes only the small surfaces where they were and are,
// never a copy of the whole window (which Qt's own Wayland backing store
// makes at every frame).
//
// The controls' surfaces are the children of one container surface (a
// single transparent pixel at the window's corner) whose commit applies a
// whole tick's moves, pictures and stacking at once; it is desynchronised
// from the playfield's surface, so no commit of Qt's is ever needed after
// the first. Every surface of the layer takes no pointer input (an empty
// input region), so the pointer, its crossings, its cursor and the keys
// stay the playfield's.
//
// Threads: made, and made again on a new surface of the window, on the
// GUI thread; Show runs on whichever thread holds the playfield's lock
// (the tick thread between ticks). Its requests go to Qt's display
// connection, whose requests any thread may send, and its events (buffer
// releases) come on an event queue of its own, which only Show reads, and
// never waits for.
#ifndef DESKHUNT_PLATFORM_QT_WAYLAND_LAYER_H
#define DESKHUNT_PLATFORM_QT_WAYLAND_LAYER_H

#include <QPoint>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/qt/compositor.h"
#include "platform/scene.h"

class QWidget;
struct wl_buffer;
struct wl_compositor;
struct wl_display;
struct wl_event_queue;
struct wl_shm;
struct wl_subcompositor;
struct wl_subsurface;
struct wl_surface;

namespace deskhunt::qt {

class WaylandLayer {
public:
    // The layer over `window`, shown; nullptr where the platform is not
    // Qt's Wayland one. Where it is but something the layer needs is
    // missing, nullptr too, and `why` says what.
    static std::unique_ptr<WaylandLayer> Create(QWidget& window, QString* why);
    ~WaylandLayer();
    WaylandLayer(const WaylandLayer&) = delete;
    WaylandLayer& operator=(const WaylandLayer&) = delete;

    // GUI thread, when the window has been shown again: Qt may have made
    // its surface anew, and then the layer is made again on the new one.
    // False when that failed; the layer then shows nothing.
    bool Follow(QWidget& window);

    // Shows the scene as it stands now, with Command1's face in front, as
    // the compositor's window look has it; sends only what differs from
    // what the layer showed last. A control whose new picture finds no free
    // buffer keeps its old one until a later call.
    void Show(const Scene& scene, Compositor& compositor);

private:
    // A buffer in memory shared with the compositor.
    struct Buffer {
        wl_buffer* buffer = nullptr;
        void* pixels = nullptr;
        std::size_t bytes = 0;
        int width = 0, height = 0;
        bool busy = false;  // the compositor may still read it
        ~Buffer();
    };
    // One control's surface and what it shows.
    struct Slot {
        wl_surface* surface = nullptr;
        wl_subsurface* subsurface = nullptr;
        const Buffer* shown = nullptr;  // nullptr: unmapped
        QPoint at{};
        // Labels and the face: their own buffers, and the picture last
        // copied into one.
        std::vector<std::unique_ptr<Buffer>> own{};
        qint64 imageKey = 0;
    };

    WaylandLayer() = default;
    bool Build(QWidget& window);
    void Teardown();
    bool MakeSlot(Slot& slot, wl_surface* parent);
    void Pump();
    std::unique_ptr<Buffer> MakeBuffer(int width, int height, bool opaque);
    const Buffer* PictureBuffer(const PreparedPicture& picture);
    const Buffer* ImageBuffer(Slot& slot, const QImage& image);
    bool Place(Slot& slot, const Buffer* buffer, QPoint at);

    wl_display* display_ = nullptr;
    wl_event_queue* queue_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_subcompositor* subcompositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    wl_surface* parent_ = nullptr;  // Qt's, not ours
    Slot container_{};
    std::unique_ptr<Buffer> clear_{};  // the container's one pixel
    std::vector<Slot> controls_{};     // back to front
    Slot face_{};
    // Each picture's buffer, made the first time a sprite shows it.
    std::map<const PreparedPicture*, std::unique_ptr<Buffer>> pictures_{};
};

}  // namespace deskhunt::qt

#endif
