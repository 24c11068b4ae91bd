// Deskhunt on Linux with Qt: load the windows, run Main, then the event loop.
#include <cstdio>

#include "platform/qt/game.h"

int main(int, char** argv) {
    // Without a display Qt would abort with a core dump and a page of
    // advice; one line and a plain failure tell the user as much.
    if (const auto problem = deskhunt::qt::DisplayProblem()) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        return 1;
    }
    deskhunt::qt::Game game(argv[0]);
    game.Module().Main();
    return QApplication::exec();
}
