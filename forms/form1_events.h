// The playfield's event handlers. Each front end raises these from its own
// events; each handler is a few lines and holds no state of its own.
#ifndef DESKHUNT_FORMS_FORM1_EVENTS_H
#define DESKHUNT_FORMS_FORM1_EVENTS_H

#include <cstdint>

#include "game/module1.h"
#include "platform/platform.h"

namespace deskhunt {

class Form1Events {
public:
    Form1Events(Module1& module, Platform& platform) : module_(module), platform_(platform) {}

    void Timer1_Timer() { module_.GameTick(); }

    // Raised for the front-most icon sprite under the pointer whenever the
    // pointer moves inside its rectangle.
    void Image1_MouseMove(std::int16_t Index, int Button, int Shift, float X, float Y) {
        module_.Image1_MouseMove(Index, Button, Shift, X, Y);
    }

    // Clicked, Escape from anywhere, or Space and Enter while it has the focus.
    void Command1_Click() {
        platform_.UnloadForm1();
        platform_.UnloadForm2();
        platform_.End();
    }

    void Form_Click() {}

    // The primary screen changed its size, or another screen became the
    // primary one; the front end has moved and sized the playfield over it.
    void Screen_Changed(double widthTwips, double heightTwips) {
        module_.NewScreenSize(widthTwips, heightTwips);
    }

private:
    Module1& module_;
    Platform& platform_;
};

}  // namespace deskhunt

#endif
