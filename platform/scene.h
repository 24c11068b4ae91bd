// The playfield's windowless controls, the labels and the images, as every
// front end draws and hit-tests them by hand: one list in Form1's stored
// order, front-most first. It knows where each control stands in whole
// pixels, which picture or caption it shows and what changed since the
// window last learnt of it; it draws nothing and holds no toolkit object.
// The front end hands it the opaque box of each store picture, so that what
// a sprite dirties is only the part of it that can differ from the surface.
//
// Not thread-safe: one thread at a time (platform/qt/ticker.h).
#ifndef DESKHUNT_PLATFORM_SCENE_H
#define DESKHUNT_PLATFORM_SCENE_H

#include <array>
#include <string>
#include <vector>

#include "forms/form1.h"
#include "forms/form2.h"
#include "platform/pixel_rect.h"
#include "platform/platform.h"

namespace deskhunt {

// A control's design rectangle in pixels of a screen of `dpi`.
PixelRect DesignRect(const form1::Control& control, int dpi = form1::kDesignDpi);

struct Element {
    const form1::Control* design = nullptr;
    double leftTwips = 0;
    double topTwips = 0;
    Picture picture{};            // images only
    // True until the game gives the image a picture: it shows the form's
    // own copy of its design picture, not the store's object.
    bool designPicture = true;
    std::string caption{};        // labels only, UTF-8
    PixelRect rect{};             // where it stands now
    // Images: the part of the picture that is not fully transparent, in the
    // picture's own pixels; outside it the surface shows through.
    PixelRect box{};
    PixelRect shown{};            // what of it the window last learnt of (see Visible)
    bool changed = false;

    bool IsImage() const { return design->kind == form1::Kind::Image; }
    bool IsIconSprite() const { return IsImage() && design->sprite == Sprite::Image1; }
    // The pixels where it can differ from the surface: a label's rectangle,
    // an image's box where it stands now.
    PixelRect Visible() const { return IsImage() ? box.Translated(rect.left, rect.top) : rect; }
};

class Scene {
public:
    // Every control at its design place with its design picture or caption;
    // every picture's box its whole design size until the front end says.
    // Places are in pixels of a screen of `dpi` dots per inch, where
    // 1440 / dpi twips make a pixel; a front end that scales by itself (Qt's
    // device pixel ratio) keeps the design's 96.
    explicit Scene(int dpi = form1::kDesignDpi);
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    Scene(Scene&&) = default;
    Scene& operator=(Scene&&) = default;

    // The part of a store picture that is not fully transparent, in its own
    // pixels; empty for a picture that draws nothing.
    void SetOpaqueBox(Picture picture, PixelRect box);

    const std::vector<Element>& FrontToBack() const { return elements_; }

    // The front-most control whose whole rectangle holds (x, y), transparent
    // pixels included; nullptr over the bare surface.
    const Element* HitTest(int x, int y) const;
    // The pointer that shows at (x, y): the control's own, else the window's.
    form1::Pointer PointerAt(int x, int y) const;

    void SetLeft(Sprite sprite, int index, double twips);
    void SetTop(Sprite sprite, int index, double twips);
    void SetPicture(Sprite sprite, int index, Picture picture);
    void SetLabel1Caption(const std::string& caption);

    const Element& SpriteElement(Sprite sprite, int index) const;
    const Element& Label1() const { return elements_.at(label1Slot_); }

    // Everything to repaint for what changed since the last call: for each
    // changed control what showed of it and what shows now (Visible).
    // Rectangles that overlap are merged into their bounding rectangle, so
    // that no pixel is composed twice. The first adds them to `dirty`,
    // merged with what it holds already (changes not yet shown).
    void TakeDirtyRects(std::vector<PixelRect>& dirty);
    std::vector<PixelRect> TakeDirtyRects();

private:
    int Slot(Sprite sprite, int index) const;
    Element& Mutable(Sprite sprite, int index) { return elements_.at(Slot(sprite, index)); }
    PixelRect BoxOf(const Element& element) const;
    void Place(Element& element) const;
    // Sets one of its twip coordinates, and where it stands with it.
    void Move(Element& element, double Element::*coordinate, double twips) const;

    int dpi_ = form1::kDesignDpi;
    std::vector<Element> elements_{};
    std::array<PixelRect, form2::kIconPictureCount> iconBoxes_{};
    std::array<PixelRect, form2::kBurstFrameCount> burstBoxes_{};
    std::vector<int> iconSlot_{};  // Image1(i) -> position in elements_
    int burstSlot_ = -1;
    int label1Slot_ = -1;
};

}  // namespace deskhunt

#endif
