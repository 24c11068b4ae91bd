// The playfield's windowless controls (labels and images) as the Win32
// front end draws and hit-tests them by hand. Built from Form1's design
// table; knows nothing of GDI, so it can be checked without a window.
#ifndef DESKHUNT_PLATFORM_WIN32_SCENE_H
#define DESKHUNT_PLATFORM_WIN32_SCENE_H

#include <string>
#include <vector>

#include "forms/form1.h"
#include "platform/platform.h"
#include "platform/win32/geometry.h"

namespace deskhunt::win32 {

struct Element {
    const form1::Control* design = nullptr;
    double leftTwips = 0;
    double topTwips = 0;
    Picture picture{};       // images only
    std::string caption{};   // labels only, UTF-8
    PixelRect shown{};       // where it was when the window last learnt of it
    bool changed = true;
    int dpi = kDesignDpi;    // the screen's, for the twips

    bool IsImage() const { return design->kind == form1::Kind::Image; }
    bool IsIconSprite() const { return IsImage() && design->sprite == Sprite::Image1; }
    PixelRect Bounds() const;
};

class Scene {
public:
    // Places in pixels of a screen of `dpi` dots per inch.
    explicit Scene(int dpi = kDesignDpi);

    // Front-most first: the stored order of the design. Painting walks it
    // backwards.
    const std::vector<Element>& FrontToBack() const { return elements_; }

    // The front-most control whose rectangle holds (x, y), transparent
    // pixels included; nullptr over the bare surface.
    const Element* HitTest(int x, int y) const;
    // The pointer that shows at (x, y): the front-most control's own, or
    // the window's where that control has none or where there is none.
    form1::Pointer PointerAt(int x, int y) const;

    void SetLeft(Sprite sprite, int index, double twips);
    void SetTop(Sprite sprite, int index, double twips);
    void SetPicture(Sprite sprite, int index, Picture picture);
    void SetLabel1Caption(const std::string& caption);

    // The rectangles to repaint for everything changed since the last
    // call: for each changed control where it was and where it is now.
    std::vector<PixelRect> TakeDirtyRects();

    Element& SpriteElement(Sprite sprite, int index);

private:
    std::vector<Element> elements_;
    std::vector<int> icon_slot_;  // Image1(i) -> position in elements_
    int burst_slot_ = -1;
    int label1_slot_ = -1;
};

}  // namespace deskhunt::win32

#endif
