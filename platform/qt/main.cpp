// Deskhunt on Linux with Qt: load the windows, run Main, then the event loop.
#include <QApplication>

#include <cstdio>

#include "forms/form1_events.h"
#include "game/module1.h"
#include "platform/qt/qt_platform.h"

int main(int, char** argv) {
    // Without a display Qt would abort with a core dump and a page of
    // advice; one line and a plain failure tell the user as much.
    if (const auto problem = deskhunt::qt::DisplayProblem()) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        return 1;
    }

    // The game reads no command line: Qt gets only the program's name.
    static int qtArgc = 1;
    static char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    app.setQuitOnLastWindowClosed(false);

    deskhunt::qt::QtPlatform platform;
    deskhunt::Module1 module(platform);
    deskhunt::Form1Events events(module, platform);
    platform.Connect(events);
    module.Main();
    return QApplication::exec();
}
