// The real playfield, built for measuring: the game exactly as deskhunt runs
// it, plus a record of when each tick ran and of how long a kill takes to
// reach the screen. deskhunt itself takes no argument but --help and
// --version; only the bench runs this.
//
//   tick_probe SETTLE_S MEASURE_S KILLS OUT_FILE
//
// After SETTLE_S seconds it counts the ticks for MEASURE_S seconds and
// writes every tick's time (ns) to OUT_FILE. Spread over that time, KILLS
// times right after a tick, it picks an icon alone on the screen, moves the
// real pointer onto it as a second client, and watches the icon's pixels
// through that client until they change: the time from the move to the
// frame with the dead picture being on the display. On X11 the second
// client is a second X connection, reading the screen as the server has
// drawn it. Under a Wayland compositor with screen copy and a virtual
// pointer (sway), built with Wayland, it is a second Wayland client, and
// the display is the output as the compositor composes it at its repaints:
// the time then includes the wait for the compositor's next repaint. It
// prints
//   <ticks per second> <99th percentile interval ms> <median kill ms> <kills seen>
#include <QApplication>
#include <QtMath>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "forms/form1.h"
#include "platform/qt/game.h"
#include "tests/support/playfield_hooks.h"
#ifdef DESKHUNT_BENCH_WAYLAND
#include "bench/wayland_screen.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;

// How long a kill may take before it counts as lost.
constexpr auto kKillTimeout = std::chrono::milliseconds(200);

// The display as the observer reaches it: moves the pointer, reads pixels.
// Made and used on the observer's thread.
class Screen {
public:
    virtual ~Screen() = default;
    virtual std::vector<std::uint32_t> Grab(const QRect& r) = 0;
    virtual void Warp(QPoint p) = 0;
    // Whether a grab shows everything the game sent before it (a
    // compositor's copy at its next repaint), not only what the server has
    // drawn so far.
    virtual bool GrabsAfterRepaint() const = 0;
    // Whether the pointer's picture is drawn into the grabs.
    virtual bool GrabsPointer() const = 0;
};

class X11Screen : public Screen {
public:
    X11Screen() : d_(XOpenDisplay(nullptr)) {}
    ~X11Screen() override {
        if (d_) XCloseDisplay(d_);
    }
    std::vector<std::uint32_t> Grab(const QRect& r) override {
        std::vector<std::uint32_t> pixels;
        if (!d_) return pixels;
        XImage* image = XGetImage(d_, DefaultRootWindow(d_), r.x(), r.y(), static_cast<unsigned>(r.width()),
                                  static_cast<unsigned>(r.height()), AllPlanes, ZPixmap);
        if (!image) return pixels;
        for (int y = 0; y < r.height(); ++y)
            for (int x = 0; x < r.width(); ++x) pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)));
        XDestroyImage(image);
        return pixels;
    }
    void Warp(QPoint p) override {
        if (!d_) return;
        XWarpPointer(d_, None, DefaultRootWindow(d_), 0, 0, 0, 0, p.x(), p.y());
        XFlush(d_);
    }
    bool GrabsAfterRepaint() const override { return false; }
    bool GrabsPointer() const override { return false; }

private:
    Display* d_;
};

#ifdef DESKHUNT_BENCH_WAYLAND
class CompositorScreen : public Screen {
public:
    std::vector<std::uint32_t> Grab(const QRect& r) override { return s_.Grab(r.x(), r.y(), r.width(), r.height()); }
    void Warp(QPoint p) override { s_.Warp(p.x(), p.y()); }
    bool GrabsAfterRepaint() const override { return true; }
    // sway's software pointer is in its copies even when not asked for.
    bool GrabsPointer() const override { return true; }
    const std::string& Missing() const { return s_.Missing(); }

private:
    deskhunt::bench::WaylandScreen s_;
};
#endif

// The screen of the session the probe runs in; null, after one line saying
// why, when kills cannot be watched there.
std::unique_ptr<Screen> OpenScreen() {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland && *wayland) {
#ifdef DESKHUNT_BENCH_WAYLAND
        auto screen = std::make_unique<CompositorScreen>();
        if (screen->Missing().empty()) return screen;
        std::fprintf(stderr, "tick_probe: no kills watched: the compositor has %s\n", screen->Missing().c_str());
#else
        std::fprintf(stderr, "tick_probe: no kills watched: built without Wayland\n");
#endif
        return nullptr;
    }
    return std::make_unique<X11Screen>();
}

// How far the pointer's picture (the sights: 32 x 32, hot spot at the
// centre) reaches from the hot spot, with a pixel to spare.
constexpr int kPointerReach = 17;

// Where the pointer goes onto the icon `icon` (device pixels) and which part
// of the screen is watched for the dead picture: the whole icon, the pointer
// at its centre; where the grabs show the pointer, the pointer on the icon's
// bottom-right pixel and the icon's left part, which its picture leaves clear.
struct Aim {
    QPoint point;
    QRect watched;
};
Aim AimAt(const QRect& icon, bool grabsPointer) {
    if (!grabsPointer) return {icon.center(), icon};
    return {icon.bottomRight(), QRect(icon.topLeft(), QSize(icon.width() - kPointerReach - 1, icon.height()))};
}
QRect PointerBox(QPoint p) {
    return QRect(p - QPoint(kPointerReach, kPointerReach), QSize(2 * kPointerReach, 2 * kPointerReach));
}

// The second client: moves the pointer and reads the screen, as a user and
// a screen recorder would.
class Observer {
public:
    Observer() : thread_([this] { Run(); }) {}
    ~Observer() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    // Whether the pointer's picture shows in what the observer reads; once
    // its screen is open.
    std::optional<bool> GrabsPointer() {
        std::lock_guard lock(mutex_);
        return grabsPointer_;
    }
    // Starts one kill: the pointer to `point`, then watch `rect` (device px),
    // if no tick came after the tick `tick`.
    void Kill(QRect rect, QPoint point, int tick) {
        std::lock_guard lock(mutex_);
        job_ = Job{rect, point, tick};
        result_.reset();
        wake_.notify_all();
    }
    bool Busy() {
        std::lock_guard lock(mutex_);
        return job_.has_value();
    }
    // The latency in ms, negative if the pointer was not moved or no change
    // was seen in time.
    std::optional<double> TakeResult() {
        std::lock_guard lock(mutex_);
        auto r = result_;
        result_.reset();
        return r;
    }
    std::atomic<int> ticks{0};

private:
    struct Job {
        QRect rect;
        QPoint point;
        int tick = 0;
    };

    double Watch(Screen& screen, const Job& job) {
        const std::vector<std::uint32_t> before = screen.Grab(job.rect);
        if (before.empty()) return -1;
        // On X11 the frame of the tick before must be on the screen already;
        // a compositor's copy shows it (sent before the copy was asked for).
        if (!screen.GrabsAfterRepaint()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (screen.Grab(job.rect) != before) return -1;
        }
        if (ticks.load() != job.tick) return -1;
        const auto start = Clock::now();
        screen.Warp(job.point);
        while (Clock::now() - start < kKillTimeout) {
            const std::vector<std::uint32_t> now = screen.Grab(job.rect);
            if (!now.empty() && now != before)
                return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
        return -1;
    }

    void Run() {
        std::unique_ptr<Screen> screen = OpenScreen();
        {
            std::lock_guard lock(mutex_);
            grabsPointer_ = screen && screen->GrabsPointer();
        }
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return quit_ || job_.has_value(); });
                if (quit_) break;
                job = *job_;
            }
            const double result = screen ? Watch(*screen, job) : -1;
            std::lock_guard lock(mutex_);
            result_ = result;
            job_.reset();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool quit_ = false;
    std::optional<bool> grabsPointer_;
    std::optional<Job> job_;
    std::optional<double> result_;
    std::thread thread_;
};

// An icon alive, wholly on the screen and clear of every other control.
// Runs after a tick, under the playfield's lock, on the tick thread: it
// reads the scene and the window as the GUI thread last noted it, never
// the widget.
int LoneIcon(deskhunt::Module1& module, deskhunt::testing::PlayfieldHooks& hooks) {
    const deskhunt::Scene& scene = hooks.Controls();
    const QRect screen = hooks.Look().area.adjusted(40, 60, -40, -40);
    for (int i = 0; i < deskhunt::form1::kIconCount; ++i) {
        if (module.IconTable[i].DX == 0) continue;
        const deskhunt::Element& icon = scene.SpriteElement(deskhunt::Sprite::Image1, i);
        const QRect r = deskhunt::qt::ToQRect(icon.rect);
        if (!screen.contains(r)) continue;
        bool alone = !hooks.Look().faceAt.intersects(r.adjusted(-24, -24, 24, 24));
        for (const auto& e : scene.FrontToBack()) {
            if (&e == &icon) continue;
            if (deskhunt::qt::ToQRect(e.rect).intersects(r.adjusted(-24, -24, 24, 24))) alone = false;
        }
        if (alone) return i;
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s SETTLE_S MEASURE_S KILLS OUT_FILE\n", argv[0]);
        return 2;
    }
    const double settle = std::atof(argv[1]);
    const double measure = std::atof(argv[2]);
    const int kills = std::atoi(argv[3]);
    std::FILE* out = std::fopen(argv[4], "w");
    if (!out) return 2;

    deskhunt::qt::Game game(argv[0]);
    deskhunt::Module1& module = game.Module();
    deskhunt::testing::PlayfieldHooks hooks(game.Platform().Form1());

    Observer observer;
    std::vector<Clock::time_point> ticks;
    std::vector<double> latencies;
    int lost = 0;
    int killing = -1;         // the icon a kill is under way for
    int killTick = 0;         // the tick it started after
    bool diedInTime = false;  // dead by the end of the tick after that
    std::optional<QRect> pointerBox;  // the pointer's picture, after a kill
    Clock::time_point nextKill{};
    const auto begin = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(settle));
    const auto end = begin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(measure));
    const auto killEvery = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(measure / (kills + 1)));
    nextKill = begin + killEvery;

    // Runs right after each tick, on the thread that ran it.
    hooks.SetTickObserver([&] {
        const auto now = Clock::now();
        const int tick = ++observer.ticks;
        if (now >= begin && now < end) ticks.push_back(now);
        if (now >= end) {
            QCoreApplication::exit(0);
            return;
        }
        // The pointer is moved only if no tick came after killTick, and the
        // move's frame is sent at once: if the icon is dead by the end of the
        // next tick, its frame went out before that tick's, and the first
        // change seen after the move is the dead picture.
        if (killing >= 0 && tick == killTick + 1) diedInTime = module.IconTable[killing].DX == 0;
        if (killing >= 0 && !observer.Busy()) {
            if (auto result = observer.TakeResult()) {
                if (*result >= 0 && diedInTime)
                    latencies.push_back(*result);
                else
                    ++lost;
                killing = -1;
            }
        }
        const std::optional<bool> grabsPointer = observer.GrabsPointer();
        if (killing < 0 && grabsPointer && now >= nextKill && static_cast<int>(latencies.size()) + lost < kills) {
            const int i = LoneIcon(module, hooks);
            if (i < 0) return;  // try again after the next tick
            const qreal ratio = hooks.Look().ratio;
            const QRect r = deskhunt::qt::ToQRect(hooks.Controls().SpriteElement(deskhunt::Sprite::Image1, i).rect);
            const QRect device(QPoint(qFloor(r.x() * ratio), qFloor(r.y() * ratio)),
                               QSize(qCeil(r.width() * ratio), qCeil(r.height() * ratio)));
            const Aim aim = AimAt(device, *grabsPointer);
            // The pointer's picture where the last kill left it would change
            // the watched pixels as it goes.
            if (*grabsPointer && pointerBox && pointerBox->intersects(aim.watched)) return;
            killing = i;
            killTick = tick;
            diedInTime = false;
            nextKill += killEvery;
            pointerBox = PointerBox(aim.point);
            observer.Kill(aim.watched, aim.point, tick);
        }
    });

    module.Main();
    QApplication::exec();
    hooks.StopTimer1();  // no tick touches what follows

    for (const auto& t : ticks)
        std::fprintf(out, "%lld\n", static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        t.time_since_epoch()).count()));
    std::fclose(out);

    std::vector<double> intervals;
    for (std::size_t k = 1; k < ticks.size(); ++k)
        intervals.push_back(std::chrono::duration<double, std::milli>(ticks[k] - ticks[k - 1]).count());
    std::sort(intervals.begin(), intervals.end());
    const double p99 = intervals.empty() ? 0 : intervals[std::min(intervals.size() - 1, intervals.size() * 99 / 100)];
    std::sort(latencies.begin(), latencies.end());
    const double median = latencies.empty() ? -1 : latencies[latencies.size() / 2];
    std::printf("%.2f %.2f %.2f %zu\n", static_cast<double>(ticks.size()) / measure, p99, median,
                latencies.size());
    return 0;
}
