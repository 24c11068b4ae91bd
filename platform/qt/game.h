// The game as deskhunt runs it: Qt (given only the program's name, since
// main() has answered the command line already), the platform, the game
// logic and the event wiring between them. Main is left to the caller.
#pragma once

#include <QApplication>

#include "forms/form1_events.h"
#include "game/module1.h"
#include "platform/qt/qt_platform.h"

namespace deskhunt::qt {

class Game {
public:
    explicit Game(char* programName)
        : argv_{programName, nullptr}, app_(argc_, argv_), module_(platform_),
          events_(module_, platform_) {
        // The process ends when the game ends it, not when a window closes.
        app_.setQuitOnLastWindowClosed(false);
        platform_.Connect(events_);
    }
    ~Game() { platform_.Disconnect(); }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    QApplication& App() { return app_; }
    QtPlatform& Platform() { return platform_; }
    Module1& Module() { return module_; }

private:
    int argc_ = 1;
    char* argv_[2];
    QApplication app_;
    QtPlatform platform_;
    Module1 module_;
    Form1Events events_;
};

}  // namespace deskhunt::qt
