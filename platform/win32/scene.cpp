/*
 * Keeps the place, picture and caption of each label and image in one front-to-back list and notes
 * which have changed, so that a repaint can be limited to them. The setters alter an element and
 * mark it; TakeDirtyRects turns the marks into pixel rectangles and clears them. Hit tests and
 * dirty rectangles both go through Bounds, so the two agree on the rounding from twips to pixels.
 */
#include "platform/win32/scene.h"

namespace deskhunt::win32 {

PixelRect Element::Bounds() const {
    // Width and height are converted apart from the position, so a control keeps one pixel size
    // wherever it moves.
    const int left = TwipsToPixels(leftTwips, dpi);
    const int top = TwipsToPixels(topTwips, dpi);
    return {left, top, left + TwipsToPixels(design->width, dpi),
            top + TwipsToPixels(design->height, dpi)};
}

Scene::Scene(int dpi) : icon_slot_(form1::kIconCount, -1) {
    for (const form1::Control& control : form1::kControls) {
        if (control.kind != form1::Kind::Label && control.kind != form1::Kind::Image) continue;
        Element element{.design = &control, .leftTwips = double(control.left),
                        .topTwips = double(control.top), .picture = control.picture,
                        .caption = std::string(control.caption), .dpi = dpi};
        element.shown = element.Bounds();
        // The position the element is about to take: nothing may be appended between here and the
        // push_back.
        const int slot = static_cast<int>(elements_.size());
        if (control.kind == form1::Kind::Image && control.sprite == Sprite::Image1)
            icon_slot_.at(control.index) = slot;
        else if (control.kind == form1::Kind::Image)
            burst_slot_ = slot;
        else if (control.name == "Label1")
            label1_slot_ = slot;
        elements_.push_back(std::move(element));
    }
}

Element& Scene::SpriteElement(Sprite sprite, int index) {
    // A slot still at -1 becomes a huge index, so at() throws instead of reaching a wrong element.
    const int slot = sprite == Sprite::Image1 ? icon_slot_.at(index) : burst_slot_;
    return elements_.at(slot);
}

const Element* Scene::HitTest(int x, int y) const {
    for (const Element& element : elements_)
        if (element.Bounds().Contains(x, y)) return &element;
    return nullptr;
}

form1::Pointer Scene::PointerAt(int x, int y) const {
    const Element* element = HitTest(x, y);
    if (element == nullptr || element->design->pointer == form1::Pointer::Form)
        return form1::kWindow.pointer;
    return element->design->pointer;
}

void Scene::SetLeft(Sprite sprite, int index, double twips) {
    Element& element = SpriteElement(sprite, index);
    if (element.leftTwips == twips) return;
    element.leftTwips = twips;
    element.changed = true;
}

void Scene::SetTop(Sprite sprite, int index, double twips) {
    Element& element = SpriteElement(sprite, index);
    if (element.topTwips == twips) return;
    element.topTwips = twips;
    element.changed = true;
}

void Scene::SetPicture(Sprite sprite, int index, Picture picture) {
    Element& element = SpriteElement(sprite, index);
    if (element.picture == picture) return;
    element.picture = picture;
    element.changed = true;
}

void Scene::SetLabel1Caption(const std::string& caption) {
    Element& element = elements_.at(label1_slot_);
    if (element.caption == caption) return;
    element.caption = caption;
    element.changed = true;
}

std::vector<PixelRect> Scene::TakeDirtyRects() {
    std::vector<PixelRect> dirty;
    for (Element& element : elements_) {
        if (!element.changed) continue;
        const PixelRect now = element.Bounds();
        // The old place has to be repainted to erase the control there. Moved from x = 10 to 12
        // and then 15 between two calls, it gives the rectangles at 10 and 15, as 12 was never
        // reported.
        dirty.push_back(element.shown);
        if (!(now == element.shown)) dirty.push_back(now);
        element.shown = now;
        element.changed = false;
    }
    return dirty;
}

}  // namespace deskhunt::win32
