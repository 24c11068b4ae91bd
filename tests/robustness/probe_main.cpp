// The game exactly as deskhunt runs it, plus a window onto IconTable for
// the robustness checks: right after a tick, at most every 50 ms, one line
// is appended to the file named by the first argument,
//   <ms since start> <screen width px> <screen height px> then X Y DX DY (twips) of the 20 icons
// The line is written by the thread that ran the tick, under the
// playfield's lock, so its rows are whole, and a gap between two lines is
// a gap between ticks. Only the tests build and run this; deskhunt itself
// takes no argument but --help and --version.
//
// With --hide-show MS after the file, the window is hidden MS ms after the
// start and shown full screen again 300 ms later, by Qt alone, as any
// hide and show would (on Wayland Qt gives it a new surface then); the
// probe prints "shown again" and, a second later, whether the playfield
// still draws through a layer of its own: "layer yes" or "layer no".
#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "forms/form1.h"
#include "platform/qt/game.h"
#include "tests/support/playfield_hooks.h"

namespace {

constexpr auto kProbePeriod = std::chrono::milliseconds(50);
constexpr int kHiddenMs = 300;
constexpr int kSettleMs = 1000;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

int main(int argc, char** argv) {
    int hideAtMs = -1;
    if (argc == 4 && std::strcmp(argv[2], "--hide-show") == 0) hideAtMs = std::atoi(argv[3]);
    if (argc != 2 && hideAtMs < 0) {
        std::fprintf(stderr, "usage: %s ICON_TABLE_FILE [--hide-show MS]\n", argv[0]);
        return 2;
    }
    if (const auto problem = deskhunt::qt::DisplayProblem()) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        return 1;
    }
    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(argv[1], "w"));
    if (!out) return 2;

    deskhunt::qt::Game game(argv[0]);
    deskhunt::testing::PlayfieldHooks hooks(game.Platform().Form1());
    deskhunt::Module1& module = game.Module();

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto next = start;
    hooks.SetTickObserver([&] {
        const auto now = Clock::now();
        if (now < next) return;
        next = now + kProbePeriod;
        std::fprintf(out.get(), "%lld %d %d",
                     static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count()),
                     module.ScreenWidth / deskhunt::form1::kTwipsPerPixel,
                     module.ScreenHeight / deskhunt::form1::kTwipsPerPixel);
        for (const deskhunt::IconRow& row : module.IconTable)
            std::fprintf(out.get(), " %d %d %d %d", static_cast<int>(row.X), static_cast<int>(row.Y),
                         static_cast<int>(row.DX), static_cast<int>(row.DY));
        std::fputc('\n', out.get());
        std::fflush(out.get());
    });
    module.Main();
    if (hideAtMs >= 0) {
        deskhunt::qt::Form1& form = game.Platform().Form1();
        QTimer::singleShot(hideAtMs, &form, [&form, &hooks] {
            form.hide();
            QTimer::singleShot(kHiddenMs, &form, [&form, &hooks] {
                form.showFullScreen();
                std::printf("shown again\n");
                std::fflush(stdout);
                QTimer::singleShot(kSettleMs, &form, [&hooks] {
                    std::printf("layer %s\n", hooks.DrawsDirectly() ? "yes" : "no");
                    std::fflush(stdout);
                });
            });
        });
    }
    const int code = QApplication::exec();
    hooks.StopTimer1();  // no tick writes after the file goes
    return code;
}
