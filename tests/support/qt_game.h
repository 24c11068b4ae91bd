// The whole Qt game as main() puts it together (the platform, Module1 and
// the event wiring between them), for the tests and probes that run it.
// Needs a QApplication. By default End only takes note, so that a test goes
// on after the game ends; a probe may have it end the event loop as
// deskhunt's does. A platform whose desktop copy brings nothing shows what
// the playfield does when the grab fails.
#ifndef DESKHUNT_TESTS_SUPPORT_QT_GAME_H
#define DESKHUNT_TESTS_SUPPORT_QT_GAME_H

#include <memory>

#include "forms/form1_events.h"
#include "game/module1.h"
#include "platform/qt/qt_platform.h"
#include "tests/support/playfield_hooks.h"

namespace deskhunt::testing {

struct QtGameOptions {
    bool quitOnEnd = false;    // End ends the event loop, as in deskhunt
    bool copyDesktop = true;   // false: the copy leaves the surface as it was
};

class QtGame {
public:
    using Options = QtGameOptions;

    explicit QtGame(Options options = {})
        : platform_(NewPlatform(options, [this, options] {
              ended = true;
              if (options.quitOnEnd) qt::QuitEventLoop();
          })),
          module_(*platform_), events_(module_, *platform_), hooks_(platform_->Form1()) {
        platform_->Connect(events_);
    }
    // The handlers go before the game: no tick may run them after this.
    ~QtGame() { platform_->Disconnect(); }
    QtGame(const QtGame&) = delete;
    QtGame& operator=(const QtGame&) = delete;

    qt::QtPlatform& Platform() { return *platform_; }
    Module1& Module() { return module_; }
    Form1Events& Events() { return events_; }
    qt::PlayfieldWindow& Form1() { return platform_->Form1(); }
    PlayfieldHooks& Hooks() { return hooks_; }

    bool ended = false;  // End was called

private:
    class NoCopyPlatform : public qt::QtPlatform {
    public:
        using QtPlatform::QtPlatform;
        void CopyDesktop() override {}
    };
    template <typename End>
    static std::unique_ptr<qt::QtPlatform> NewPlatform(const Options& options, End end) {
        if (options.copyDesktop) return std::make_unique<qt::QtPlatform>(end);
        return std::make_unique<NoCopyPlatform>(end);
    }

    std::unique_ptr<qt::QtPlatform> platform_;
    Module1 module_;
    Form1Events events_;
    PlayfieldHooks hooks_;
};

}  // namespace deskhunt::testing

#endif
