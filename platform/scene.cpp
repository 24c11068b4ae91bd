/*
 * Holds the form's images and labels as elements placed in pixels for one dpi, and works out which
 * areas need drawing again. The constructor builds them from the design table and notes the slots
 * by which the setters find them later. A setter that really changes something updates the element
 * and marks it changed. TakeDirtyRects then reports the area last reported as shown together with
 * the present one, and clears the mark, so several moves between two calls cost no more than one.
 */
#include "platform/scene.h"

namespace deskhunt {

// Width and height are converted on their own rather than from the far edges, so rounding cannot
// make the pixel size depend on the position.
PixelRect DesignRect(const form1::Control& c, int dpi) {
    const int left = form1::TwipsToPixels(c.left, dpi);
    const int top = form1::TwipsToPixels(c.top, dpi);
    return {left, top, left + form1::TwipsToPixels(c.width, dpi),
            top + form1::TwipsToPixels(c.height, dpi)};
}

Scene::Scene(int dpi) : dpi_(dpi), iconSlot_(form1::kIconCount, -1) {
    const int icon = form1::ScaledPixels(form2::kIconPicturePixels, dpi);
    const int burst = form1::ScaledPixels(form2::kBurstFramePixels, dpi);
    // Until SetOpaqueBox says otherwise, a picture counts as opaque all over. These must be filled
    // before the loop, where BoxOf reads them.
    iconBoxes_.fill({0, 0, icon, icon});
    burstBoxes_.fill({0, 0, burst, burst});
    for (const form1::Control& c : form1::kControls) {
        if (c.kind != form1::Kind::Image && c.kind != form1::Kind::Label) continue;
        Element e{.design = &c, .leftTwips = double(c.left), .topTwips = double(c.top),
                  .picture = c.picture, .caption = std::string(c.caption)};
        // The index this element will have once it is pushed at the end of the pass.
        const int slot = static_cast<int>(elements_.size());
        if (c.kind == form1::Kind::Image && c.sprite == Sprite::Image1)
            iconSlot_.at(c.index) = slot;
        else if (c.kind == form1::Kind::Image)
            burstSlot_ = slot;
        else if (c.name == "Label1")
            label1Slot_ = slot;
        Place(e);
        if (e.IsImage()) e.box = BoxOf(e);
        e.shown = e.Visible();
        elements_.push_back(std::move(e));
    }
}

// Only the position comes from the element; the size is always the design's.
void Scene::Place(Element& e) const {
    const int left = form1::TwipsToPixels(e.leftTwips, dpi_);
    const int top = form1::TwipsToPixels(e.topTwips, dpi_);
    e.rect = {left, top, left + form1::TwipsToPixels(e.design->width, dpi_),
              top + form1::TwipsToPixels(e.design->height, dpi_)};
}

// A picture index out of range gives an empty box instead of reading past the array.
PixelRect Scene::BoxOf(const Element& e) const {
    const int k = e.picture.index;
    if (e.picture.array == Form2Array::Image1)
        return k >= 0 && k < form2::kIconPictureCount ? iconBoxes_[k] : PixelRect{};
    return k >= 0 && k < form2::kBurstFrameCount ? burstBoxes_[k] : PixelRect{};
}

void Scene::SetOpaqueBox(Picture picture, PixelRect box) {
    const int k = picture.index;
    if (picture.array == Form2Array::Image1 && k >= 0 && k < form2::kIconPictureCount)
        iconBoxes_[k] = box;
    else if (picture.array == Form2Array::Image2 && k >= 0 && k < form2::kBurstFrameCount)
        burstBoxes_[k] = box;
    else
        return;
    // Several elements may show the same picture, so all are visited; those whose box stays the
    // same are not marked.
    for (Element& e : elements_) {
        if (!e.IsImage() || !(e.picture == picture) || e.box == box) continue;
        e.box = box;
        e.changed = true;
    }
}

// Tests the whole rect, not the opaque box, so transparent parts count as hits. Where elements
// overlap, the earlier one in the design table wins.
const Element* Scene::HitTest(int x, int y) const {
    for (const Element& e : elements_)
        if (e.rect.Contains(x, y)) return &e;
    return nullptr;
}

form1::Pointer Scene::PointerAt(int x, int y) const {
    const Element* e = HitTest(x, y);
    if (e && e->design->pointer != form1::Pointer::Form) return e->design->pointer;
    return form1::kWindow.pointer;
}

// The index matters for Image1 only. An icon without an element has slot -1, which at() in the
// callers rejects with an exception.
int Scene::Slot(Sprite sprite, int index) const {
    return sprite == Sprite::Image1 ? iconSlot_.at(index) : burstSlot_;
}

const Element& Scene::SpriteElement(Sprite sprite, int index) const {
    return elements_.at(Slot(sprite, index));
}

// The member pointer lets one function serve both left and top. Twips are compared, not pixels, so
// a move too small to shift the rect still marks the element changed.
void Scene::Move(Element& e, double Element::*coordinate, double twips) const {
    if (e.*coordinate == twips) return;
    e.*coordinate = twips;
    Place(e);
    e.changed = true;
}

void Scene::SetLeft(Sprite sprite, int index, double twips) {
    Move(Mutable(sprite, index), &Element::leftTwips, twips);
}

void Scene::SetTop(Sprite sprite, int index, double twips) {
    Move(Mutable(sprite, index), &Element::topTwips, twips);
}

void Scene::SetPicture(Sprite sprite, int index, Picture picture) {
    Element& e = Mutable(sprite, index);
    // The same picture still counts as a change while the design's own is in place, because
    // designPicture has to be cleared.
    if (e.picture == picture && !e.designPicture) return;
    e.picture = picture;
    e.designPicture = false;
    e.box = BoxOf(e);
    e.changed = true;
}

void Scene::SetLabel1Caption(const std::string& caption) {
    Element& e = elements_.at(label1Slot_);
    if (e.caption == caption) return;
    e.caption = caption;
    e.changed = true;
}

void Scene::TakeDirtyRects(std::vector<PixelRect>& dirty) {
    // Adds a rectangle so that it meets no other in the list. Take (0,0)-(10,10) and
    // (5,20)-(30,30), and add (20,0)-(30,25): it misses the first and merges with the second into
    // (5,0)-(30,30), which now meets the first, hence the restart at 0. The result is
    // (0,0)-(30,30). Each merge removes an entry, so this ends.
    auto add = [&dirty](PixelRect r) {
        if (r.Empty()) return;
        // Merging may make the new rectangle meet others: repeat until none.
        for (std::size_t i = 0; i < dirty.size();) {
            if (dirty[i].Intersects(r)) {
                r = r.Unite(dirty[i]);
                dirty[i] = dirty.back();
                dirty.pop_back();
                i = 0;
            } else {
                ++i;
            }
        }
        dirty.push_back(r);
    };
    for (Element& e : elements_) {
        if (!e.changed) continue;
        const PixelRect now = e.Visible();
        // A short move gives one joined area, a long one two, which spares the space between. An
        // image 32 pixels wide moved from x 100 to 104 gives 100 to 136; moved to 500, it gives
        // two areas of 32.
        if (now.Intersects(e.shown)) {
            add(now.Unite(e.shown));
        } else {
            add(now);
            add(e.shown);
        }
        e.shown = now;
        e.changed = false;
    }
}

std::vector<PixelRect> Scene::TakeDirtyRects() {
    std::vector<PixelRect> dirty;
    TakeDirtyRects(dirty);
    return dirty;
}

}  // namespace deskhunt
