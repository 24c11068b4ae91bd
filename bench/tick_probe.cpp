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
// real pointer onto it from a second X connection, and watches the icon's
// pixels through that connection until they change: the time from the move
// to the frame with the dead picture being on the display. It prints
//   <ticks per second> <99th percentile interval ms> <median kill ms> <kills seen>
#include <QApplication>
#include <QtMath>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "forms/form1.h"
#include "platform/qt/game.h"
#include "tests/support/playfield_hooks.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long a kill may take before it counts as lost.
constexpr auto kKillTimeout = std::chrono::milliseconds(200);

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
    // Starts one kill: the pointer to `point`, then watch `rect` (device px).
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
    // The latency in ms and the tick count when the change was seen.
    std::optional<std::pair<double, int>> TakeResult() {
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

    static std::vector<unsigned long> Grab(Display* d, const QRect& r) {
        std::vector<unsigned long> pixels;
        XImage* image = XGetImage(d, DefaultRootWindow(d), r.x(), r.y(), static_cast<unsigned>(r.width()),
                                  static_cast<unsigned>(r.height()), AllPlanes, ZPixmap);
        if (!image) return pixels;
        for (int y = 0; y < r.height(); ++y)
            for (int x = 0; x < r.width(); ++x) pixels.push_back(XGetPixel(image, x, y));
        XDestroyImage(image);
        return pixels;
    }

    void Run() {
        Display* d = XOpenDisplay(nullptr);
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return quit_ || job_.has_value(); });
                if (quit_) break;
                job = *job_;
            }
            std::optional<std::pair<double, int>> result;
            if (d) {
                // The frame of the tick before must be on the screen already.
                std::vector<unsigned long> before = Grab(d, job.rect);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                if (Grab(d, job.rect) == before && ticks.load() == job.tick) {
                    const auto start = Clock::now();
                    XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, job.point.x(), job.point.y());
                    XFlush(d);
                    while (Clock::now() - start < kKillTimeout) {
                        if (Grab(d, job.rect) != before) {
                            const double ms =
                                std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                            result = std::make_pair(ms, ticks.load());
                            break;
                        }
                    }
                }
            }
            std::lock_guard lock(mutex_);
            result_ = result ? result : std::make_optional(std::make_pair(-1.0, -1));
            job_.reset();
        }
        if (d) XCloseDisplay(d);
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool quit_ = false;
    std::optional<Job> job_;
    std::optional<std::pair<double, int>> result_;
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
    int killing = -1;  // the icon a kill is under way for
    int killTick = 0;  // the tick it started after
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
        if (killing >= 0 && !observer.Busy()) {
            if (auto result = observer.TakeResult()) {
                // Kept only if the icon died and no tick came in between.
                if (result->first >= 0 && result->second == killTick && module.IconTable[killing].DX == 0)
                    latencies.push_back(result->first);
                else
                    ++lost;
                killing = -1;
            }
        }
        if (killing < 0 && now >= nextKill && static_cast<int>(latencies.size()) + lost < kills) {
            const int i = LoneIcon(module, hooks);
            if (i < 0) return;  // try again after the next tick
            const qreal ratio = hooks.Look().ratio;
            const QRect r = deskhunt::qt::ToQRect(hooks.Controls().SpriteElement(deskhunt::Sprite::Image1, i).rect);
            const QRect device(QPoint(qFloor(r.x() * ratio), qFloor(r.y() * ratio)),
                               QSize(qCeil(r.width() * ratio), qCeil(r.height() * ratio)));
            killing = i;
            killTick = tick;
            nextKill += killEvery;
            observer.Kill(device, device.center(), tick);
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
