// The operations the game logic performs on the presentation and the
// operating system. Every front end (platform/qt, platform/win32) implements
// this one interface; the game logic sees nothing else of the toolkit.
//
// All places and sizes are in twips (1/1440 inch; 15 twips make one logical
// pixel). The calls come one at a time, never two at once (the Qt front
// end's threads: platform/qt/ticker.h).
#ifndef DESKHUNT_PLATFORM_PLATFORM_H
#define DESKHUNT_PLATFORM_PLATFORM_H

#include <string>

namespace deskhunt {

// Form2's two picture arrays: Image1(0..26) the icon pictures, Image2(0..3)
// the burst frames.
enum class Form2Array { Image1, Image2 };

// A picture named by which store array holds it and at which index. The
// front end maps it to its own shared picture object; nothing is copied.
struct Picture {
    Form2Array array = Form2Array::Image1;
    int index = 0;
    friend bool operator==(const Picture&, const Picture&) = default;
};

// Form1's image controls: Image1(0..19) the icon sprites, Image2 the burst.
enum class Sprite { Image1, Image2 };

class Platform {
public:
    virtual ~Platform() = default;

    // Sprite operations. For Sprite::Image2 the index is 0. Any value is
    // accepted, negative or beyond the screen; nothing is clamped.
    virtual void SetLeft(Sprite sprite, int index, float twips) = 0;
    virtual void SetTop(Sprite sprite, int index, float twips) = 0;
    virtual void SetPicture(Sprite sprite, int index, Picture picture) = 0;
    // Width and height of Form1.Image1(0), in twips.
    virtual float IconWidth() = 0;
    virtual float IconHeight() = 0;

    // Form1.Label1.Caption, as UTF-8.
    virtual void SetLabel1Caption(const std::string& caption) = 0;

    // Form1: size of the window, in twips.
    virtual void SetFormSize(float widthTwips, float heightTwips) = 0;
    // Copies the whole screen onto Form1's persistent drawing surface at
    // (0, 0). Called while Form1 is still hidden. A failed copy leaves the
    // surface its background colour; the game is told nothing (a front end
    // may say why on stderr).
    virtual void CopyDesktop() = 0;
    // Shows Form1, modeless and without owner.
    virtual void Show() = 0;

    // The primary screen's size in twips.
    virtual double ScreenWidthTwips() = 0;
    virtual double ScreenHeightTwips() = 0;

    // The random source: seeded once from the time of day; each draw is a
    // uniform single-precision real r with 0 <= r < 1.
    virtual void Randomize() = 0;
    virtual float Rnd() = 0;

    // The process's current directory, without a trailing separator unless
    // it is a root. Empty when it cannot be told.
    virtual std::string CurrentDirectory() = 0;

    // Starts the sound file asynchronously. While an earlier sound still
    // plays, the request is refused and the playing sound goes on. A missing
    // file gives the system's default sound. Never waits for the file.
    virtual void PlaySound(const std::string& path) = 0;

    // Program end: unload the playfield, then the store, then end the
    // process at once; no further event is delivered.
    virtual void UnloadForm1() = 0;
    virtual void UnloadForm2() = 0;
    virtual void End() = 0;
};

}  // namespace deskhunt

#endif
