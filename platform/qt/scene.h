// The playfield's windowless controls, the labels and the images, as the Qt
// front end draws and hit-tests them by hand: one list in the design's
// stored order, front-most first. It knows where each control is, what it
// shows and what changed since the window last repainted; it draws nothing.
#ifndef DESKHUNT_PLATFORM_QT_SCENE_H
#define DESKHUNT_PLATFORM_QT_SCENE_H

#include <QPixmap>
#include <QRect>
#include <QRegion>
#include <QString>

#include <map>
#include <vector>

#include "forms/form1.h"
#include "platform/platform.h"
#include "platform/qt/picture_store.h"

namespace deskhunt::qt {

// Twips to logical pixels, by the rule every front end uses.
using form1::TwipsToPixels;
QRect DesignRect(const form1::Control& control);

struct Element {
    const form1::Control* design = nullptr;
    double leftTwips = 0;
    double topTwips = 0;
    const QPixmap* picture = nullptr;  // images only; shared, never owned
    QString caption{};                 // labels only
    // Images: the part of the picture that is not fully transparent, in the
    // picture's own pixels; outside it the surface shows through.
    QRect box{};
    QRect shown{};    // what of it the window last painted (see Visible)
    bool changed = false;

    bool IsImage() const { return design->kind == form1::Kind::Image; }
    bool IsIconSprite() const { return IsImage() && design->sprite == Sprite::Image1; }
    // The pixels it covers now, as Place last worked them out from the twips.
    QRect Rect() const { return rect; }
    // The pixels where it can differ from the surface: a label's rectangle,
    // an image's box where it stands now.
    QRect Visible() const {
        if (!IsImage()) return rect;
        return picture ? box.translated(rect.topLeft()) : QRect();
    }
    void Place();

    QRect rect{};
};

class Scene {
public:
    // The icon sprites and the burst start with their design pictures, which
    // are the scene's own copies of store picture 10 and burst frame 0.
    explicit Scene(const PictureStore& store);
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::vector<Element>& FrontToBack() const { return elements_; }

    // The front-most control whose whole rectangle holds the point,
    // transparent pixels included; nullptr over the bare surface.
    const Element* HitTest(QPoint point) const;
    // The pointer that shows there: the control's own, else the window's.
    form1::Pointer PointerAt(QPoint point) const;

    void SetLeft(Sprite sprite, int index, double twips);
    void SetTop(Sprite sprite, int index, double twips);
    void SetPicture(Sprite sprite, int index, Picture picture);
    void SetLabel1Caption(const QString& caption);

    const Element& SpriteElement(Sprite sprite, int index) const;
    // The store the pictures come from.
    const PictureStore& Store() const { return store_; }

    // Everything to repaint for what changed since the last call: for each
    // changed control what showed of it and what shows now (Visible),
    // merged into one rectangle where the two overlap.
    QRegion TakeDirtyRegion();
    // The same as rectangles, without QRegion's allocations: rectangles
    // that overlap are merged into their bounding rectangle, so no pixel is
    // composed twice. Fills `dirty` afresh.
    void TakeDirtyRects(std::vector<QRect>& dirty);

private:
    int Slot(Sprite sprite, int index) const;
    // Where a picture is not fully transparent, worked out once a picture.
    QRect Box(const QPixmap& picture);
    Element& Mutable(Sprite sprite, int index);

    const PictureStore& store_;
    QPixmap designIcon_{};
    QPixmap designBurst_{};
    std::vector<Element> elements_{};
    std::map<qint64, QRect> boxes_{};  // by the picture's cache key
    std::vector<int> iconSlot_{};  // Image1(i) -> position in elements_
    int burstSlot_ = -1;
    int label1Slot_ = -1;
};

}  // namespace deskhunt::qt

#endif
