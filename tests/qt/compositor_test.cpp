// The playfield's pixels as the compositor makes them. The direct path
// (copies, selects and blends, in strips) and a paint of the whole window
// both give the pixels the rule of its own gives, after changes composed
// only where they were dirty: each sprite on the device pixels between its
// edges rounded to the nearest device pixel boundary, scaled by nearest
// neighbour, the same on every Qt version; at a ratio of 1 that is what
// QPainter draws. The pictures it draws are the store's, shared, and their
// boxes those the scene is handed. Headless (the offscreen platform).
#include <QGuiApplication>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "forms/form1.h"
#include "platform/qt/compositor.h"
#include "platform/qt/picture_store.h"
#include "platform/qt/playfield.h"
#include "platform/scene.h"

using namespace deskhunt;
using namespace deskhunt::qt;

namespace {

// A window smaller than any screen, with detail in every pixel of its surface.
constexpr QSize kWindow(320, 200);

// Collects the strips into one image of the whole window; or, `inPlace`,
// has them composed straight into that image, whose rows are longer than
// the window's (a buffer of the window system's may have such).
class MemorySink : public PixelSink {
public:
    explicit MemorySink(QSize device, bool inPlace = false)
        : shown_(device + QSize(inPlace ? 13 : 0, 0), QImage::Format_RGB32), device_(device), inPlace_(inPlace) {
        shown_.fill(Qt::magenta);
    }
    // Small, so that every rectangle is sent in several strips.
    int MaxPixels() const override { return 3000; }
    std::uint32_t* Begin(QSize size) override {
        size_ = size;
        buffer_.assign(static_cast<std::size_t>(size.width()) * size.height(), 0u);
        return buffer_.data();
    }
    void Put(QPoint at) override {
        ++puts_;
        for (int y = 0; y < size_.height(); ++y)
            std::memcpy(shown_.scanLine(at.y() + y) + at.x() * 4, buffer_.data() + y * size_.width(),
                        static_cast<std::size_t>(size_.width()) * 4);
    }
    void Flush() override {}
    std::uint32_t* Into(const QRect& device, int* stride) override {
        if (!inPlace_) return nullptr;
        *stride = static_cast<int>(shown_.bytesPerLine() / 4);
        return reinterpret_cast<std::uint32_t*>(shown_.scanLine(device.y())) + device.x();
    }
    QImage Shown() const { return shown_.copy(QRect(QPoint(0, 0), device_)); }
    int Puts() const { return puts_; }

private:
    QImage shown_;
    QSize device_;
    bool inPlace_ = false;
    int puts_ = 0;
    QSize size_{};
    std::vector<std::uint32_t> buffer_{};
};

QImage PatternSurface(QSize device) {
    QImage surface(device, QImage::Format_RGB32);
    for (int y = 0; y < device.height(); ++y)
        for (int x = 0; x < device.width(); ++x)
            surface.setPixel(x, y, qRgb((x * 7) & 255, (y * 5) & 255, (x ^ y) & 255));
    return surface;
}

// A button face with opaque and partly transparent pixels, at `ratio`.
QImage Face(qreal ratio) {
    const QRect at = DesignQRect(form1::kCommand1);
    QImage face((QSizeF(at.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    face.setDevicePixelRatio(ratio);
    face.fill(QColor(200, 100, 50, 160));
    QPainter p(&face);
    p.setPen(QColor(20, 20, 20));
    p.drawRect(QRect(QPoint(0, 0), at.size()).adjusted(0, 0, -1, -1));
    return face;
}

void Place(Scene& scene, Sprite sprite, int index, QPoint pixels) {
    scene.SetLeft(sprite, index, form1::PixelsToTwips(pixels.x()));
    scene.SetTop(sprite, index, form1::PixelsToTwips(pixels.y()));
}

struct Placement {
    int icon = -1;  // -1: the burst
    QPoint at{};
    Picture picture{};
};

// The compositor of a playfield, with its pictures loaded as the playfield
// loads them and a label look, over a patterned surface; its frames are
// handed over from the scene as the playfield's are.
struct Fixture {
    PictureStore store;
    Scene scene;
    QImage surface;
    Compositor compositor;
    LabelLook label{LabelFont(), QColor(128, 128, 128), QColor(255, 255, 255)};
    WindowLook window;

    explicit Fixture(qreal ratio)
        : surface(PatternSurface(DeviceRect(QRect(QPoint(0, 0), kWindow), ratio).size())),
          window{true, QRect(QPoint(0, 0), kWindow), ratio, Face(ratio), DesignQRect(form1::kCommand1)} {
        LoadPictures(store, scene, compositor);
    }
    // What changed since the last frame, and `exposed` (device pixels).
    Frame TakeFrame(const QRegion& exposed = QRegion()) {
        Frame frame;
        TakeChanges(scene, frame);
        frame.exposed = exposed;
        frame.window = window;
        frame.label = label;
        frame.surface = surface;
        return frame;
    }
};

// The device pixel boundary nearest to a logical coordinate; a half up.
int Edge(int logical, qreal ratio) { return static_cast<int>(std::floor(logical * ratio + 0.5)); }

QRect Snapped(const QRect& logical, qreal ratio) {
    const int left = Edge(logical.x(), ratio), top = Edge(logical.y(), ratio);
    return QRect(left, top, Edge(logical.x() + logical.width(), ratio) - left,
                 Edge(logical.y() + logical.height(), ratio) - top);
}

// A picture on `shown` device pixels, each the picture pixel under its centre.
QImage Nearest(const QImage& picture, QSize shown) {
    QImage scaled(shown, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const int sx = static_cast<int>(std::floor((x + 0.5) * picture.width() / shown.width()));
            const int sy = static_cast<int>(std::floor((y + 0.5) * picture.height() / shown.height()));
            scaled.setPixel(x, y, picture.pixel(sx, sy));
        }
    return scaled;
}

// What the window must show for `frame`, by the rule, each piece laid on
// by QPainter at whole device pixels (where it neither scales nor rounds):
// the surface; then back to front each sprite, scaled by Nearest onto its
// snapped rectangle, and each label as composed on its own onto its
// snapped rectangle (the label's face itself is checked elsewhere); then
// Command1's face, unscaled, from its snapped corner.
QImage Expected(Fixture& f, const Frame& frame, QStringList& leaks) {
    const qreal ratio = frame.window.ratio;
    QImage expected = frame.surface.copy();
    QPainter painter(&expected);
    for (auto it = frame.controls.rbegin(); it != frame.controls.rend(); ++it) {
        const QRect logical = ToQRect(it->rect);
        if (it->IsImage()) {
            const PreparedPicture* shown = f.compositor.PixelsOf(*it);
            if (!shown) continue;
            const QRect device = Snapped(QRect(logical.topLeft(), shown->image.size()), ratio);
            painter.drawImage(device.topLeft(), Nearest(shown->image, device.size()));
            continue;
        }
        Frame alone;
        alone.controls = {*it};
        alone.window = frame.window;
        alone.window.face = QImage();
        alone.label = frame.label;
        alone.surface = frame.surface;
        const QRect device = Snapped(logical, ratio);
        QImage label(device.size(), QImage::Format_RGB32);
        f.compositor.ComposeRect(alone, device, reinterpret_cast<std::uint32_t*>(label.bits()));
        // The label fills its rectangle: nothing of the surface shows in it
        // (but where the surface happens to be black, as its background is).
        for (int y = 0; y < label.height(); ++y)
            for (int x = 0; x < label.width(); ++x) {
                const QRgb under = frame.surface.pixel(device.topLeft() + QPoint(x, y));
                if (label.pixel(x, y) == under && under != qRgb(0, 0, 0))
                    leaks << QStringLiteral("%1 at (%2, %3)")
                                 .arg(QString::fromUtf8(it->design->name.data(), it->design->name.size()))
                                 .arg(device.x() + x).arg(device.y() + y);
            }
        painter.drawImage(device.topLeft(), label);
    }
    QImage face = frame.window.face;
    face.setDevicePixelRatio(1.0);
    const QPoint corner(Edge(frame.window.faceAt.x(), ratio), Edge(frame.window.faceAt.y(), ratio));
    // Not beyond the device pixels the button's rectangle touches.
    const QRectF touched(frame.window.faceAt.topLeft() * ratio, QSizeF(frame.window.faceAt.size()) * ratio);
    painter.setClipRect(touched.toAlignedRect());
    painter.drawImage(corner, face);
    return expected;
}

// How two pictures of the window differ, or nothing.
QString Difference(const QImage& shown, const QImage& expected) {
    int differing = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (shown.pixel(x, y) != expected.pixel(x, y) && differing++ == 0) first = QPoint(x, y);
    if (differing == 0) return {};
    return QStringLiteral("%1 pixels differ, the first at (%2, %3): %4 not %5")
        .arg(differing).arg(first.x()).arg(first.y())
        .arg(shown.pixel(first), 0, 16).arg(expected.pixel(first), 0, 16);
}

}  // namespace

Q_DECLARE_METATYPE(std::vector<Placement>)

class CompositorTest : public QObject {
    Q_OBJECT

private slots:
    void bothPathsShowTheSceneByTheRule_data() {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<std::vector<Placement>>("placements");
        QTest::addColumn<bool>("inPlace");
        const std::vector<std::pair<const char*, std::vector<Placement>>> scenes{
            {"sprites overlapping",
             {{3, {50, 100}, {Form2Array::Image1, 4}}, {7, {60, 108}, {Form2Array::Image1, 5}},
              {8, {55, 95}, {Form2Array::Image1, 0}}, {12, {66, 90}, {Form2Array::Image1, 12}}}},
            {"under a label",
             {{2, {130, 10}, {Form2Array::Image1, 7}}, {4, {190, 20}, {Form2Array::Image1, 9}},
              {-1, {215, 0}, {Form2Array::Image2, 1}}}},
            {"half off screen",
             {{1, {-16, 150}, {Form2Array::Image1, 3}}, {5, {304, 184}, {Form2Array::Image1, 21}},
              {-1, {290, -30}, {Form2Array::Image2, 3}}}},
            {"the burst over the button",
             {{0, {40, 10}, {Form2Array::Image1, 15}}, {-1, {20, -10}, {Form2Array::Image2, 2}}}},
        };
        for (const qreal ratio : {1.0, 1.25, 1.5, 1.75, 2.0})
            for (const auto& [name, placements] : scenes)
                for (const bool inPlace : {false, true})
                    QTest::addRow("%s, ratio %.2f%s", name, ratio, inPlace ? ", in place" : "")
                        << ratio << placements << inPlace;
    }
    void bothPathsShowTheSceneByTheRule() {
        QFETCH(qreal, ratio);
        QFETCH(std::vector<Placement>, placements);
        QFETCH(bool, inPlace);
        Fixture f(ratio);
        const QSize device = f.surface.size();
        MemorySink sink(device, inPlace);
        // The whole window first, then only what the changes dirtied.
        f.compositor.Send(f.TakeFrame(QRegion(QRect(QPoint(0, 0), device))), sink);
        for (int i = 0; i < form1::kIconCount; ++i) Place(f.scene, Sprite::Image1, i, {2000, 2000});
        Place(f.scene, Sprite::Image2, 0, {2000, 2000});
        f.compositor.Send(f.TakeFrame(), sink);
        for (const Placement& p : placements) {
            const Sprite sprite = p.icon < 0 ? Sprite::Image2 : Sprite::Image1;
            const int index = p.icon < 0 ? 0 : p.icon;
            Place(f.scene, sprite, index, p.at);
            f.scene.SetPicture(sprite, index, p.picture);
        }
        f.scene.SetLabel1Caption("<  1234 >");
        f.compositor.Send(f.TakeFrame(), sink);

        const Frame now = f.TakeFrame();
        QStringList leaks;
        const QImage expected = Expected(f, now, leaks);
        QVERIFY2(leaks.isEmpty(), qPrintable("the surface shows inside a label: " + leaks.join(", ")));
        QImage painted(device, QImage::Format_RGB32);
        painted.fill(Qt::cyan);
        painted.setDevicePixelRatio(ratio);
        {
            QPainter painter(&painted);
            f.compositor.Paint(painter, now, QRegion(QRect(QPoint(0, 0), kWindow)), true);
        }
        painted.setDevicePixelRatio(1.0);
        const QString direct = Difference(sink.Shown(), expected);
        QVERIFY2(direct.isEmpty(), qPrintable("the direct path: " + direct));
        if (inPlace) QCOMPARE(sink.Puts(), 0);
        const QString paint = Difference(painted, expected);
        QVERIFY2(paint.isEmpty(), qPrintable("a paint: " + paint));
        // And the scene is really drawn: the sprites' pixels are not the surface's.
        QVERIFY(painted != f.surface);
    }

    // A device rectangle (an exposure) is repainted through Qt as the
    // logical pixels it touches: not one row or column more at the right
    // and bottom edges, where a window's whole exposure would otherwise
    // reach past the window.
    void aDeviceRectangleMeansTheLogicalPixelsItTouches_data() {
        QTest::addColumn<QRect>("device");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QRect>("logical");
        QTest::newRow("the window at 1") << QRect(0, 0, 1920, 1080) << 1.0 << QRect(0, 0, 1920, 1080);
        QTest::newRow("the window at 1.5") << QRect(0, 0, 2880, 1620) << 1.5 << QRect(0, 0, 1920, 1080);
        QTest::newRow("two by two at 2") << QRect(2, 2, 2, 2) << 2.0 << QRect(1, 1, 1, 1);
        QTest::newRow("one pixel within") << QRect(3, 3, 1, 1) << 2.0 << QRect(1, 1, 1, 1);
        QTest::newRow("across a boundary") << QRect(1, 0, 2, 1) << 2.0 << QRect(0, 0, 2, 1);
        QTest::newRow("an icon at 1.25") << QRect(3, 3, 40, 40) << 1.25 << QRect(2, 2, 33, 33);
    }
    void aDeviceRectangleMeansTheLogicalPixelsItTouches() {
        QFETCH(QRect, device);
        QFETCH(qreal, ratio);
        QFETCH(QRect, logical);
        QCOMPARE(LogicalRect(device, ratio), logical);
        // And back: the logical pixels cover the device rectangle.
        QVERIFY(DeviceRect(LogicalRect(device, ratio), ratio).contains(device));
    }

    // The rule itself, at 1.25: a 32-pixel icon at logical x = 2 covers
    // device columns 3 to 42 (2.5 and 42.5 rounded up), and the picture's
    // columns 0, 1, 2, 2, 3, 4, 5, 6, 6, 7, ... show there, every fourth
    // twice; its neighbour at x = 34 starts at column 43, without a seam.
    void aSpriteCoversTheDevicePixelsTheRuleSays() {
        QCOMPARE(SnappedDeviceRect(QRect(2, 2, 32, 32), 1.25), QRect(3, 3, 40, 40));
        QCOMPARE(SnappedDeviceRect(QRect(34, 2, 32, 32), 1.25).left(), 43);
        QCOMPARE(SnappedDeviceRect(QRect(-14, 0, 32, 32), 1.25), QRect(-17, 0, 40, 40));
        QCOMPARE(SnappedDeviceRect(QRect(1, 1, 32, 32), 1.5), QRect(2, 2, 48, 48));
        // Within the rectangle composed again when it moves.
        for (const qreal ratio : {1.25, 1.5, 1.75})
            for (int x = -9; x < 9; ++x) {
                const QRect logical(x, 2 * x, 32, 31);
                QVERIFY(DeviceRect(logical, ratio).contains(SnappedDeviceRect(logical, ratio)));
            }

        Fixture f(1.25);
        // A picture whose every column has a colour of its own.
        QImage stripes(32, 32, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) stripes.setPixel(x, y, qRgb(8 * x, 255 - 8 * y, 77));
        f.compositor.SetStorePicture({Form2Array::Image1, 1}, PreparePicture(stripes));
        for (int i = 0; i < form1::kIconCount; ++i) Place(f.scene, Sprite::Image1, i, {2000, 2000});
        Place(f.scene, Sprite::Image2, 0, {2000, 2000});
        Place(f.scene, Sprite::Image1, 0, {2, 2});
        f.scene.SetPicture(Sprite::Image1, 0, {Form2Array::Image1, 1});
        const QRect row(0, 10, 50, 1);
        std::vector<std::uint32_t> pixels(50);
        Frame frame = f.TakeFrame();
        frame.window.face = QImage();
        f.compositor.ComposeRect(frame, row, pixels.data());
        const std::vector<int> columns{0, 1, 2, 2, 3, 4, 5, 6, 6, 7};
        for (int x = 0; x < 50; ++x) {
            const int picture = x < 3 || x > 42 ? -1 : x - 3 < 10 ? columns[x - 3] : -2;
            if (picture == -1) QCOMPARE(pixels[x], f.surface.pixel(x, 10));
            else if (picture >= 0) QCOMPARE(qRed(pixels[x]), 8 * picture);
        }
        QCOMPARE(qRed(pixels[42]), 8 * 31);
        QCOMPARE(qGreen(pixels[3]), 255 - 8 * 6);  // device row 10 shows picture row 6
    }

    // At 1.5 a window 321 pixels wide is 481.5 device pixels: its last
    // device column, 481, lies half beyond logical pixel 320. A sprite at
    // x = 320 whose first column is clear shows its second there, although
    // its opaque box starts at 321, outside the window. When it moves
    // away, that column must be drawn again, on both paths (no trail).
    void theLastDeviceColumnIsDrawnAgain() {
        constexpr qreal kRatio = 1.5;
        const QRect window(0, 0, 321, 200);
        Fixture f(kRatio);
        f.window.area = window;
        f.surface = PatternSurface(DeviceRect(window, kRatio).size());
        QCOMPARE(f.surface.width(), 482);
        QImage edge(32, 32, QImage::Format_ARGB32_Premultiplied);
        edge.fill(Qt::transparent);
        for (int y = 0; y < 32; ++y)
            for (int x = 1; x < 32; ++x) edge.setPixel(x, y, qRgb(0, 96, 40));
        f.compositor.SetStorePicture({Form2Array::Image1, 1}, PreparePicture(edge));
        f.scene.SetOpaqueBox({Form2Array::Image1, 1}, {1, 0, 32, 32});
        for (int i = 0; i < form1::kIconCount; ++i) Place(f.scene, Sprite::Image1, i, {2000, 2000});
        Place(f.scene, Sprite::Image2, 0, {2000, 2000});
        MemorySink sink(f.surface.size());
        f.compositor.Send(f.TakeFrame(QRegion(f.surface.rect())), sink);
        Place(f.scene, Sprite::Image1, 0, {320, 50});
        f.scene.SetPicture(Sprite::Image1, 0, {Form2Array::Image1, 1});
        f.compositor.Send(f.TakeFrame(), sink);
        // Device rows 75 to 122.
        QCOMPARE(sink.Shown().pixel(481, 90), qRgb(0, 96, 40));
        QCOMPARE(sink.Shown().pixel(480, 90), f.surface.pixel(480, 90));

        Place(f.scene, Sprite::Image1, 0, {2000, 2000});
        const Frame away = f.TakeFrame();
        f.compositor.Send(away, sink);
        for (int y = 75; y < 123; ++y) QCOMPARE(sink.Shown().pixel(481, y), f.surface.pixel(481, y));
        // A paint of what the frame dirtied reaches the column too.
        QCOMPARE(DirtyRegion(away.dirty, kRatio, window).boundingRect().right(), 320);
        QCOMPARE(DirtyRegion(away.dirty, 1.0, window), QRegion());
    }

    // A sprite given a store picture shows the store's own pixels: every
    // sprite that shows it draws the one prepared object, which shares the
    // store picture's data; no copy is made per sprite. Until the game
    // gives one, a sprite shows the form's own copy of its design picture.
    void spritesShowTheStoresPicturesShared() {
        Fixture f(1.0);
        const Picture dead{Form2Array::Image1, 0};
        const Element& icon3 = f.scene.SpriteElement(Sprite::Image1, 3);
        const Element& icon4 = f.scene.SpriteElement(Sprite::Image1, 4);
        const PreparedPicture* design = f.compositor.PixelsOf(icon3);
        QVERIFY(design);
        QCOMPARE(design->image, f.store.Lookup({Form2Array::Image1, 10}).toImage());
        QVERIFY(design->image.constBits() != f.store.Lookup({Form2Array::Image1, 10}).toImage().constBits());

        f.scene.SetPicture(Sprite::Image1, 3, dead);
        f.scene.SetPicture(Sprite::Image1, 4, dead);
        const PreparedPicture* shown3 = f.compositor.PixelsOf(icon3);
        QVERIFY(shown3);
        QCOMPARE(f.compositor.PixelsOf(icon4), shown3);
        QCOMPARE(shown3->image.constBits(), f.store.Lookup(dead).toImage().constBits());

        f.scene.SetPicture(Sprite::Image2, 0, {Form2Array::Image2, 4});  // beyond the frames
        QVERIFY(f.compositor.PixelsOf(f.scene.SpriteElement(Sprite::Image2, 0)) == nullptr);
    }

    // A label's border takes the colours of the look the GUI thread noted,
    // not of whatever widget is near: composing asks no palette.
    void labelBordersShowTheLookGiven() {
        Fixture f(1.0);
        const QColor dark(10, 20, 30), light(200, 210, 220);
        f.label = {LabelFont(), dark, light};
        const QRect label = DesignQRect(form1::kLabel1);
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(label.width()) * label.height());
        f.compositor.ComposeRect(f.TakeFrame(), label, pixels.data());
        const auto at = [&](int x, int y) { return QColor(pixels[y * label.width() + x]); };
        QCOMPARE(at(0, 0), dark);
        QCOMPARE(at(0, label.height() - 2), dark);
        QCOMPARE(at(label.width() - 1, label.height() - 1), light);
        QCOMPARE(at(label.width() - 1, 1), light);
        QCOMPARE(at(2, 2), QColor(Qt::black));  // the background, inside the border
    }

    // The boxes the scene is handed are where each picture is not fully
    // transparent; the scene's own tests rely on these two.
    void opaqueBoxesOfThePictures_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QRect>("box");
        QTest::newRow("the design icon, picture 10") << 10 << QRect(QPoint(1, 3), QPoint(30, 28));
        QTest::newRow("picture 5") << 5 << QRect(QPoint(1, 6), QPoint(30, 28));
    }
    void opaqueBoxesOfThePictures() {
        QFETCH(int, index);
        QFETCH(QRect, box);
        const PictureStore store;
        const QImage image = store.Lookup({Form2Array::Image1, index}).toImage().convertToFormat(QImage::Format_ARGB32);
        const PreparedPicture prepared = PreparePicture(image);
        QCOMPARE(ToQRect(prepared.box), box);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (!box.contains(x, y)) QCOMPARE(qAlpha(image.pixel(x, y)), 0);
        // Each edge of the box holds a pixel that shows.
        auto shows = [&](int x0, int y0, int x1, int y1) {
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                    if (qAlpha(image.pixel(x, y)) != 0) return true;
            return false;
        };
        QVERIFY(shows(box.left(), box.top(), box.right(), box.top()));
        QVERIFY(shows(box.left(), box.bottom(), box.right(), box.bottom()));
        QVERIFY(shows(box.left(), box.top(), box.left(), box.bottom()));
        QVERIFY(shows(box.right(), box.top(), box.right(), box.bottom()));
        QVERIFY(!prepared.partlyTransparent);
    }
};

QTEST_MAIN(CompositorTest)
#include "compositor_test.moc"
