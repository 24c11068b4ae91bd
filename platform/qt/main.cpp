// Deskhunt on Linux with Qt: answer the command line, load the windows, run
// Main, then the event loop.
#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/qt/command_line.h"
#include "platform/qt/game.h"

int main(int argc, char** argv) {
    // Before anything of Qt exists, so that --help and a wrong option never
    // open a display or a window.
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const auto commandLine = deskhunt::qt::ReadCommandLine(arguments, DESKHUNT_VERSION);
    switch (commandLine.action) {
        case deskhunt::qt::CommandLine::Action::Help:
        case deskhunt::qt::CommandLine::Action::Version:
            std::fputs(commandLine.text.c_str(), stdout);
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        case deskhunt::qt::CommandLine::Action::Refuse:
            std::fputs(commandLine.text.c_str(), stderr);
            return deskhunt::qt::kUsageExitCode;
        case deskhunt::qt::CommandLine::Action::Play:
            break;
    }
    // Without a display Qt would abort with a core dump and a page of
    // advice; one line and a plain failure tell the user as much.
    if (const auto problem = deskhunt::qt::DisplayProblem()) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        return 1;
    }
    // Before any window or copy of the screen; held until the process ends.
    const deskhunt::qt::OneGame oneGame = deskhunt::qt::ClaimDisplay();
    if (const auto& taken = oneGame.Taken()) {
        std::fprintf(stderr, "%s\n", deskhunt::qt::AlreadyRunningLine(*taken).c_str());
        return deskhunt::qt::kAlreadyRunningExitCode;
    }
    deskhunt::qt::Game game(argv[0]);
    game.Module().Main();
    return QApplication::exec();
}
