/*
 * Keeps the playfield's labels and images as one list of elements, built once from the design, and
 * works out which pixels need repainting as they change. The setters find an element through its
 * recorded slot, update it and mark it changed, or return early if the value is the same. Taking
 * the dirty area compares where each changed element shows now with where it was last reported,
 * then makes the present place the new reference. That clears the marks, so each change is
 * reported once, to whichever of the two take methods runs first.
 */
#include "platform/qt/scene.h"

#include <QImage>

#include <algorithm>

namespace deskhunt::qt {

QRect DesignRect(const form1::Control& c) {
    return QRect(TwipsToPixels(c.left), TwipsToPixels(c.top), TwipsToPixels(c.width),
                 TwipsToPixels(c.height));
}

// Must follow every change to the twips, as hit-testing and repainting read only the cached
// rectangle. The size comes from the design, so a new picture never alters it.
void Element::Place() {
    rect = QRect(TwipsToPixels(leftTwips), TwipsToPixels(topTwips), TwipsToPixels(design->width),
                 TwipsToPixels(design->height));
}

Scene::Scene(const PictureStore& store)
    : store_(store),
      designIcon_(DecodePicture({Store::Image1, 10})),
      designBurst_(DecodePicture({Store::Image2, 0})),
      iconSlot_(form1::kIconCount, -1) {
    for (const form1::Control& c : form1::kControls) {
        if (c.kind != form1::Kind::Image && c.kind != form1::Kind::Label) continue;
        Element e;
        e.design = &c;
        e.leftTwips = c.left;
        e.topTwips = c.top;
        e.caption = QString::fromUtf8(c.caption.data(), static_cast<qsizetype>(c.caption.size()));
        // The element is appended at the end of this pass, so the present size is its future
        // index. Slots stay valid because the list is never reordered afterwards.
        const int slot = static_cast<int>(elements_.size());
        if (c.kind == form1::Kind::Image) {
            if (c.sprite == Sprite::Image1) {
                e.picture = &designIcon_;
                iconSlot_.at(c.index) = slot;
            } else {
                e.picture = &designBurst_;
                burstSlot_ = slot;
            }
        } else if (c.name == "Label1") {
            label1Slot_ = slot;
        }
        if (e.picture) e.box = Box(*e.picture);
        e.Place();
        e.shown = e.Visible();
        elements_.push_back(e);
    }
}

const Element* Scene::HitTest(QPoint point) const {
    for (const Element& e : elements_)
        if (e.Rect().contains(point)) return &e;
    return nullptr;
}

form1::Pointer Scene::PointerAt(QPoint point) const {
    const Element* e = HitTest(point);
    // A front control without a pointer of its own gives the window's pointer, not that of a
    // control behind it.
    if (e && e->design->pointer != form1::Pointer::Form) return e->design->pointer;
    return form1::kWindow.pointer;
}

QRect Scene::Box(const QPixmap& picture) {
    const auto known = boxes_.find(picture.cacheKey());
    if (known != boxes_.end()) return known->second;
    QRect box(QPoint(0, 0), picture.size());
    if (picture.hasAlphaChannel()) {
        const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
        int left = image.width(), top = image.height(), right = -1, bottom = -1;
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(row[x]) == 0) continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        // Both corners are inclusive: opaque pixels in columns 4 to 27 and rows 2 to 30 give a box
        // 24 wide and 29 high. With no visible pixel, right is still -1 and the box is empty.
        box = right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
    }
    return boxes_.emplace(picture.cacheKey(), box).first->second;
}

int Scene::Slot(Sprite sprite, int index) const {
    return sprite == Sprite::Image1 ? iconSlot_.at(index) : burstSlot_;
}

Element& Scene::Mutable(Sprite sprite, int index) { return elements_.at(Slot(sprite, index)); }

const Element& Scene::SpriteElement(Sprite sprite, int index) const {
    return elements_.at(Slot(sprite, index));
}

void Scene::SetLeft(Sprite sprite, int index, double twips) {
    Element& e = Mutable(sprite, index);
    if (e.leftTwips == twips) return;
    e.leftTwips = twips;
    e.Place();
    // The shown rectangle stays as it was, so after several moves between two takes the old place
    // is still the one repainted.
    e.changed = true;
}

void Scene::SetTop(Sprite sprite, int index, double twips) {
    Element& e = Mutable(sprite, index);
    if (e.topTwips == twips) return;
    e.topTwips = twips;
    e.Place();
    e.changed = true;
}

void Scene::SetPicture(Sprite sprite, int index, Picture picture) {
    Element& e = Mutable(sprite, index);
    const QPixmap* shared = &store_.Lookup(picture);
    // Compares addresses, not pixels, so a store picture replacing the scene's own design copy
    // counts as a change even if both look alike.
    if (e.picture == shared) return;
    e.picture = shared;
    e.box = Box(*shared);
    e.changed = true;
}

void Scene::SetLabel1Caption(const QString& caption) {
    Element& e = elements_.at(label1Slot_);
    if (e.caption == caption) return;
    e.caption = caption;
    e.changed = true;
}

QRegion Scene::TakeDirtyRegion() {
    QRegion dirty;
    for (Element& e : elements_) {
        if (!e.changed) continue;
        const QRect now = e.Visible();
        if (now.intersects(e.shown))
            dirty += now.united(e.shown);
        else
            dirty += QRegion(now) + QRegion(e.shown);
        e.shown = now;
        e.changed = false;
    }
    return dirty;
}

void Scene::TakeDirtyRects(std::vector<QRect>& dirty) {
    dirty.clear();
    auto add = [&dirty](QRect r) {
        if (r.isEmpty()) return;
        // Merging may make the new rectangle meet others: repeat until none.
        for (std::size_t i = 0; i < dirty.size();) {
            if (dirty[i].intersects(r)) {
                r = r.united(dirty[i]);
                dirty[i] = dirty.back();
                dirty.pop_back();
                // The grown rectangle may now meet one already passed. With (0,0) 10x10 moved down
                // to y 20 and (12,0) 10x25 in the list, adding (5,0) 10x10 meets only the second;
                // their union, (5,0) 17x25, then meets the first, leaving (0,0) 22x30.
                i = 0;
            } else {
                ++i;
            }
        }
        dirty.push_back(r);
    };
    for (Element& e : elements_) {
        if (!e.changed) continue;
        const QRect now = e.Visible();
        if (now.intersects(e.shown)) {
            add(now.united(e.shown));
        } else {
            add(now);
            add(e.shown);
        }
        e.shown = now;
        e.changed = false;
    }
}

}  // namespace deskhunt::qt
