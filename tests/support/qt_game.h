// The whole Qt game as main() puts it together (qt::Game, the one assembly),
// for the tests that run it, with the playfield's hooks. Needs a
// QApplication. End only takes note, so that a test goes on after the game
// ends. A platform whose desktop copy brings nothing shows what the
// playfield does when the grab fails.
#ifndef DESKHUNT_TESTS_SUPPORT_QT_GAME_H
#define DESKHUNT_TESTS_SUPPORT_QT_GAME_H

#include <memory>

#include "forms/form1_events.h"
#include "game/module1.h"
#include "platform/qt/game.h"
#include "platform/qt/qt_platform.h"
#include "tests/support/playfield_hooks.h"

namespace deskhunt::testing {

struct QtGameOptions {
    bool copyDesktop = true;  // false: the copy leaves the surface as it was
};

class QtGame {
public:
    using Options = QtGameOptions;

    explicit QtGame(Options options = {})
        : game_(NewPlatform(options, [this] { ended = true; })), hooks_(game_.Platform().Form1()) {}
    QtGame(const QtGame&) = delete;
    QtGame& operator=(const QtGame&) = delete;

    qt::QtPlatform& Platform() { return game_.Platform(); }
    Module1& Module() { return game_.Module(); }
    Form1Events& Events() { return game_.Events(); }
    qt::Form1& Form1() { return Platform().Form1(); }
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

    qt::Game game_;
    PlayfieldHooks hooks_;
};

}  // namespace deskhunt::testing

#endif
