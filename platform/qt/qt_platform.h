// The operations the game logic performs, carried out with Qt: Form1 is the
// playfield window, Form2 the picture store, and the services come from Qt
// and the C++ library.
//
// Threads (frame_route.h): the game calls these under the playfield's lock, from
// its events and from GameTick, which may run on the tick thread; what
// GameTick calls changes only the scene.
#ifndef DESKHUNT_PLATFORM_QT_QT_PLATFORM_H
#define DESKHUNT_PLATFORM_QT_QT_PLATFORM_H

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "forms/form1_events.h"
#include "platform/qt/sound/glass_sound.h"
#include "platform/qt/one_game.h"
#include "platform/qt/picture_store.h"
#include "platform/qt/playfield.h"
#include "platform/scene_platform.h"

namespace deskhunt::qt {

// Ends the event loop with exit code 0; main() returns at once.
void QuitEventLoop();

// Qt's X11 plugin aborts the process when it cannot reach the X server. So
// before QApplication exists: if Qt is going to use X11 (QT_QPA_PLATFORM
// unset outside a Wayland session, or naming only xcb) and the server named
// by DISPLAY cannot be connected to, the line to tell the user; otherwise
// nothing, and Qt goes on as usual.
std::optional<std::string> DisplayProblem();

// The claim on the displays this process will show on (one_game.h), from
// its environment, before QApplication exists.
OneGame ClaimDisplay();

class QtPlatform : public ScenePlatform {
public:
    // Loads Form2 and Form1, hidden. `end` carries out End.
    explicit QtPlatform(std::function<void()> end = QuitEventLoop);
    ~QtPlatform() override;

    // Where the playfield's events go.
    void Connect(Form1Events& events);
    // No event reaches the handlers any more once this returns: called
    // before they go, as a tick may be running on its own thread.
    void Disconnect();

    qt::Form1& Form1() { return *form1_; }
    const PictureStore& Form2() const { return *form2_; }
    GlassSound& Sound() { return *sound_; }

    void SetFormSize(float widthTwips, float heightTwips) override;
    void CopyDesktop() override;
    void Show() override;
    double ScreenWidthTwips() override;
    double ScreenHeightTwips() override;
    std::string CurrentDirectory() override;
    void PlaySound(const std::string& path) override;
    void UnloadForm1() override;
    void UnloadForm2() override;
    void End() override;

protected:
    Scene& Controls() override { return form1_->Controls(); }

private:
    std::unique_ptr<PictureStore> form2_{};
    std::unique_ptr<qt::Form1> form1_{};
    std::unique_ptr<GlassSound> sound_{};
    std::function<void()> end_{};
};

}  // namespace deskhunt::qt

#endif
