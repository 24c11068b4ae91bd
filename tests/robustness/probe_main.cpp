// The game exactly as deskhunt runs it, plus a window onto IconTable for
// the robustness checks: every 50 ms one line is appended to the file named
// by the first argument,
//   <ms since start> <screen width px> <screen height px> then X Y DX DY (twips) of the 20 icons
// Only the tests build and run this; deskhunt itself reads no command line.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <memory>

#include "forms/form1.h"
#include "platform/qt/game.h"

namespace {

constexpr int kProbePeriodMs = 50;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s ICON_TABLE_FILE\n", argv[0]);
        return 2;
    }
    if (const auto problem = deskhunt::qt::DisplayProblem()) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        return 1;
    }
    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(argv[1], "w"));
    if (!out) return 2;

    deskhunt::qt::Game game(argv[0]);
    deskhunt::Module1& module = game.Module();
    module.Main();

    QElapsedTimer clock;
    clock.start();
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        std::fprintf(out.get(), "%lld %d %d", static_cast<long long>(clock.elapsed()),
                     module.ScreenWidth / deskhunt::form1::kTwipsPerPixel,
                     module.ScreenHeight / deskhunt::form1::kTwipsPerPixel);
        for (const deskhunt::IconRow& row : module.IconTable)
            std::fprintf(out.get(), " %d %d %d %d", static_cast<int>(row.X), static_cast<int>(row.Y),
                         static_cast<int>(row.DX), static_cast<int>(row.DY));
        std::fputc('\n', out.get());
        std::fflush(out.get());
    });
    probe.start(kProbePeriodMs);
    return QApplication::exec();
}
