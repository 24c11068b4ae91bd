// The game as deskhunt runs it: the platform, the game logic and the event
// wiring between them, and for a program of its own the QApplication too
// (given only the program's name, since main() has answered the command
// line already). Main is left to the caller. The one assembly of the game:
// main(), the tests and the probes all build it here.
#pragma once

#include <QApplication>

#include <array>
#include <memory>

#include "forms/form1_events.h"
#include "game/module1.h"
#include "platform/qt/qt_platform.h"

namespace deskhunt::qt {

class Game {
public:
    // A program of its own: Qt is set up here, and End ends the event loop.
    explicit Game(char* programName)
        : argv_{programName, nullptr}, app_(std::make_unique<QApplication>(argc_, argv_.data())) {
        // The process ends when the game ends it, not when a window closes.
        app_->setQuitOnLastWindowClosed(false);
        Connect(std::make_unique<QtPlatform>());
    }
    // Inside a program that has its QApplication already (a test): the
    // game on `platform`.
    explicit Game(std::unique_ptr<QtPlatform> platform) { Connect(std::move(platform)); }
    // The handlers go before the game: no tick may run them after this.
    ~Game() { platform_->Disconnect(); }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    QtPlatform& Platform() { return *platform_; }
    Module1& Module() { return *module_; }
    Form1Events& Events() { return *events_; }

private:
    void Connect(std::unique_ptr<QtPlatform> platform) {
        platform_ = std::move(platform);
        module_ = std::make_unique<Module1>(*platform_);
        events_ = std::make_unique<Form1Events>(*module_, *platform_);
        platform_->Connect(*events_);
    }

    int argc_ = 1;
    std::array<char*, 2> argv_{};
    std::unique_ptr<QApplication> app_{};
    std::unique_ptr<QtPlatform> platform_{};
    std::unique_ptr<Module1> module_{};
    std::unique_ptr<Form1Events> events_{};
};

}  // namespace deskhunt::qt
