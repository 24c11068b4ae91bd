// Deskhunt for Windows: the game core on the Win32 front end.
#include <windows.h>

#include "forms/form1_events.h"
#include "game/module1.h"
#include "platform/win32/playfield.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    deskhunt::win32::Form1 playfield(instance);
    deskhunt::Module1 module(playfield);
    deskhunt::Form1Events events(module, playfield);
    playfield.Connect(events);
    module.Main();
    return playfield.Run();
}
