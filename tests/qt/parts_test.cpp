// The Qt front end's parts on their own: the tick schedule, the cursor
// files, the picture store and the scene's stacking, hit test and dirty
// regions. Needs a display for the pictures, but shows no window.
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTest>

#include <chrono>

#include "forms/form1.h"
#include "platform/qt/cursor_file.h"
#include "platform/qt/picture_store.h"
#include "platform/qt/scene.h"
#include "platform/qt/tick_clock.h"

using namespace deskhunt;
using namespace deskhunt::qt;
using namespace std::chrono_literals;

// Test columns carry their values in a QVariant, so the enum has to be known to Qt's meta-type
// system before a row can hold it. The macro specializes a Qt template and therefore stands
// outside the namespaces.
Q_DECLARE_METATYPE(deskhunt::form1::Pointer)

namespace {

// A path that cannot be opened gives an empty array and reports no failure here.
QByteArray Resource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Names a hit as the design does: "Image1(7)", "Label2", "" for none.
QString Name(const Element* e) {
    if (!e) return QString();
    // The length is passed explicitly, so the name's bytes need no terminating zero.
    QString name = QString::fromUtf8(e->design->name.data(),
                                     static_cast<qsizetype>(e->design->name.size()));
    // A negative index marks a control that belongs to no array and gets no suffix. The burst is
    // such a control: its sprite is addressed as index 0, yet its name is plain "Image2".
    if (e->design->index >= 0) name += QStringLiteral("(%1)").arg(e->design->index);
    return name;
}

// Places a sprite at a pixel position, given as the game gives it: in twips.
void Place(Scene& scene, Sprite sprite, int index, QPoint pixels) {
    // The scene takes twips, 15 to a pixel: pixel 150 goes in as 2250.
    scene.SetLeft(sprite, index, pixels.x() * form1::kTwipsPerPixel);
    scene.SetTop(sprite, index, pixels.y() * form1::kTwipsPerPixel);
}

}  // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills a table first,
// and its partner then runs once per row, reading the columns with QFETCH; slot names, column
// names and column types must therefore agree between the two. Scenes, stores and clocks are made
// afresh inside the slots, so no test depends on what another left behind.
class PartsTest : public QObject {
    Q_OBJECT

private slots:
    // Tick n is due at origin + n/64 s however late each tick ran.
    void ticksAreScheduledFromTheOriginWithoutDrift() {
        // The test hands in all times itself, so it neither sleeps nor depends on the machine's
        // speed.
        const TickClock::Clock::time_point t0{};
        TickClock clock(t0);
        QCOMPARE(clock.NextDue(), t0 + 15625us);
        // Each tick ends 3 ms late, less than a period, so no catching up comes into play. If
        // lateness added up, the schedule would be 192 ms off after 64 ticks; instead tick 65 is
        // due at 65 x 15625 us, which is 1 s + 15625 us.
        for (int n = 1; n <= 64; ++n) clock.TickDone(clock.NextDue() + 3ms);
        QCOMPARE(clock.NextDue(), t0 + 1s + 15625us);
    }

    // Timer1's 1 ms is raised to the smallest period the game was tuned for.
    void timerPeriodIsNeverBelowOneSixtyFourthSecond_data() {
        QTest::addColumn<int>("intervalMs");
        QTest::addColumn<qint64>("periodNs");
        // One sixty-fourth of a second is 15,625,000 ns. An interval above that is kept as it is,
        // as the 50 ms row shows.
        QTest::newRow("Timer1's design interval") << form1::kTimer1.intervalMs << qint64{15625000};
        QTest::newRow("zero") << 0 << qint64{15625000};
        QTest::newRow("longer than the smallest") << 50 << qint64{50000000};
    }
    void timerPeriodIsNeverBelowOneSixtyFourthSecond() {
        QFETCH(int, intervalMs);
        QFETCH(qint64, periodNs);
        QCOMPARE(TimerPeriod(intervalMs).count(), periodNs);
        const TickClock::Clock::time_point t0{};
        TickClock clock(t0, TimerPeriod(intervalMs));
        // Ten ticks done on time leave the eleventh as the next: 171.875 ms after the origin at
        // the smallest period, 550 ms for the 50 ms row.
        for (int n = 0; n < 10; ++n) clock.TickDone(clock.NextDue());
        QCOMPARE(clock.NextDue(), t0 + 11 * std::chrono::nanoseconds(periodNs));
    }

    void waitIsRoundedUpToWholeMilliseconds_data() {
        QTest::addColumn<qint64>("beforeDueUs");
        QTest::addColumn<int>("milliseconds");
        // 15.625 ms becomes 16. Rounding down would end the wait before the tick is due.
        QTest::newRow("a whole period ahead") << qint64{15625} << 16;
        QTest::newRow("half a millisecond ahead") << qint64{500} << 1;
        QTest::newRow("exactly due") << qint64{0} << 0;
        // A tick 4 ms late gives a wait of zero, not a negative one.
        QTest::newRow("overdue") << qint64{-4000} << 0;
    }
    void waitIsRoundedUpToWholeMilliseconds() {
        QFETCH(qint64, beforeDueUs);
        QFETCH(int, milliseconds);
        const TickClock clock(TickClock::Clock::time_point{});
        // The present is worked out backwards from the due time, so a negative column value puts
        // it after the tick was due.
        const auto now = clock.NextDue() - std::chrono::microseconds(beforeDueUs);
        QCOMPARE(clock.MillisecondsUntilNext(now), milliseconds);
    }

    // After a long stall only a few missed ticks are made up, then the
    // schedule goes on from the origin's grid.
    void aStallIsMadeUpByAFewTicksOnly() {
        const TickClock::Clock::time_point t0{};
        TickClock clock(t0);
        // Ten seconds are exactly 640 periods, so after the one late tick below, 639 more would be
        // due if none were dropped.
        const auto now = t0 + 10s;
        clock.TickDone(now);
        int due = 0;
        // The present stands still while ticks are reported, so the loop counts what the clock
        // still wants made up. The bound of 1000 ends the loop even if the due time never passes
        // the present.
        while (clock.NextDue() <= now && due < 1000) {
            clock.TickDone(now);
            ++due;
        }
        QCOMPARE(due, static_cast<int>(kMaxCatchUpTicks));
        QVERIFY(clock.NextDue() > now);
        // The stall ends right on a grid point, tick 640, and that one no longer counts as ahead.
        // The next due time is then tick 641, a full period later, which is why this bound
        // includes equality.
        QVERIFY(clock.NextDue() <= now + 15625us);
    }

    void cursorDirectoryGivesHotSpots_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("index");
        QTest::addColumn<QPoint>("hotSpot");
        QTest::addColumn<int>("bitCount");
        QTest::newRow("large sight, monochrome") << ":/assets/sight_large.cur" << 0 << QPoint(0, 0) << 1;
        QTest::newRow("large sight, 16 colours") << ":/assets/sight_large.cur" << 1 << QPoint(16, 15) << 4;
        QTest::newRow("small sight") << ":/assets/sight_small.cur" << 0 << QPoint(16, 16) << 1;
    }
    void cursorDirectoryGivesHotSpots() {
        QFETCH(QString, file);
        QFETCH(int, index);
        QFETCH(QPoint, hotSpot);
        QFETCH(int, bitCount);
        const std::vector<CursorEntry> entries = ReadCursorDirectory(Resource(file));
        // QVERIFY leaves the slot when it fails, so the indexing below never reaches past the end
        // of the vector.
        QVERIFY(index < static_cast<int>(entries.size()));
        QCOMPARE(entries[index].hotSpot, hotSpot);
        QCOMPARE(entries[index].bitCount, bitCount);
        QCOMPARE(entries[index].width, 32);
        QCOMPARE(entries[index].height, 32);
    }

    // The large sight shows its 16-colour image, whose hot spot is the
    // centre of the cross.
    void largeSightShowsTheImageCentredOnItsCross() {
        const QByteArray bytes = Resource(":/assets/sight_large.cur");
        // The choice falls on the image with 4 bits a pixel over the one with 1, although the
        // latter comes first in the file.
        const int shown = RichestCursorImage(ReadCursorDirectory(bytes));
        QCOMPARE(shown, 1);
        const auto picture = DecodeCursor(bytes, shown);
        QVERIFY(picture);
        QCOMPARE(picture->hotSpot, QPoint(16, 15));
    }

    // Pixels that would invert the screen show white; Qt's reader alone
    // would leave them transparent, and the sight's cross would vanish.
    void invertingPixelsAreWhite_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("index");
        QTest::newRow("large sight, 16 colours") << ":/assets/sight_large.cur" << 1;
        QTest::newRow("large sight, monochrome") << ":/assets/sight_large.cur" << 0;
        QTest::newRow("small sight") << ":/assets/sight_small.cur" << 0;
    }
    void invertingPixelsAreWhite() {
        QFETCH(QString, file);
        QFETCH(int, index);
        const QByteArray bytes = Resource(file);
        const auto ours = DecodeCursor(bytes, index);
        QVERIFY(ours);
        QByteArray copy = bytes;
        // QBuffer needs a QByteArray it may modify, hence the copy; both must outlive the reader
        // that draws on them.
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "cur");
        QVERIFY(reader.jumpToImage(index));
        // Both images are compared as ARGB32 values, so the plain one is converted before its
        // pixels are read.
        const QImage plain = reader.read().convertToFormat(QImage::Format_ARGB32);
        int whitened = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const QRgb o = ours->image.pixel(x, y);
                const QRgb p = plain.pixel(x, y);
                // Transparent in Qt's reading but visible in ours: this is how an inverting pixel
                // is recognised here, and it must be fully opaque white.
                if (qAlpha(p) == 0 && qAlpha(o) != 0) {
                    QCOMPARE(o, qRgba(255, 255, 255, 255));
                    ++whitened;
                } else {
                    QCOMPARE(o, p);  // everything else as Qt decoded it
                }
            }
        }
        // Without this count the loop would also pass if no pixel had been whitened at all.
        QVERIFY2(whitened >= 3, "the centre cross inverts: it must show in white");
        QCOMPARE(qAlpha(ours->image.pixel(0, 0)), 0);
        // The monochrome large sight has its hot spot at (0, 0), the corner just found
        // transparent. Its cross is looked for at (16, 15) instead, the hot spot of the 16-colour
        // image; the small sight uses its own (16, 16).
        const QPoint hot = ours->hotSpot == QPoint(0, 0) ? QPoint(16, 15) : ours->hotSpot;
        QCOMPARE(ours->image.pixel(hot), qRgba(255, 255, 255, 255));
    }

    void damagedCursorFilesGiveNothing_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = Resource(":/assets/sight_small.cur");
        QTest::newRow("empty") << QByteArray();
        // Icon and cursor files share one layout and are told apart by the type field in the
        // header.
        QTest::newRow("an icon, not a cursor") << Resource(":/assets/deskhunt.ico");
        // A cursor file starts with a 6-byte header and 16 bytes for each image, so 22 bytes hold
        // one entry and none of its pixels.
        QTest::newRow("directory only") << good.left(22);
        QTest::newRow("cut in the pixels") << good.left(100);
        QTest::newRow("garbage") << QByteArray(326, '\xa5');
    }
    void damagedCursorFilesGiveNothing() {
        QFETCH(QByteArray, bytes);
        QVERIFY(!DecodeCursor(bytes, 0));
        QVERIFY(!DecodeCursor(bytes, 5));
    }

    void storeHoldsEveryPictureAtItsSize_data() {
        QTest::addColumn<int>("array");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("pixels");
        for (int k = 0; k <= 26; ++k) QTest::addRow("Image1(%d)", k) << 1 << k << 32;
        for (int f = 0; f <= 3; ++f) QTest::addRow("Image2(%d)", f) << 2 << f << 64;
    }
    void storeHoldsEveryPictureAtItsSize() {
        QFETCH(int, array);
        QFETCH(int, index);
        QFETCH(int, pixels);
        const PictureStore store;
        const Picture picture{array == 1 ? Store::Image1 : Store::Image2, index};
        const QPixmap& first = store.Lookup(picture);
        QCOMPARE(first.size(), QSize(pixels, pixels));
        QVERIFY(first.hasAlphaChannel());
        // The same shared object each time, never a copy.
        QCOMPARE(&store.Lookup(picture), &first);
        QCOMPARE(first.cacheKey(), store.Lookup(picture).cacheKey());
    }

    void storePictureTwentySixIsTwentyFive() {
        const PictureStore store;
        // Pixels are compared here, not addresses: the two indices need not share one object. The
        // next line shows that neighbouring pictures can differ, so the match means something.
        QCOMPARE(store.Lookup({Store::Image1, 26}).toImage(), store.Lookup({Store::Image1, 25}).toImage());
        QVERIFY(store.Lookup({Store::Image1, 24}).toImage() != store.Lookup({Store::Image1, 25}).toImage());
    }

    void storeOutsideItsArraysDrawsNothing() {
        const PictureStore store;
        // 27 and 4 are the first indices past the ends of the two arrays. The answer is a null
        // pixmap, which a caller can still take by reference.
        QVERIFY(store.Lookup({Store::Image1, 27}).isNull());
        QVERIFY(store.Lookup({Store::Image2, 4}).isNull());
        QVERIFY(store.Lookup({Store::Image1, -1}).isNull());
    }

    // The sprites' design pictures are the playfield's own copies of store
    // picture 10 and burst frame 0; a picture given later is the store's.
    void spritesStartWithCopiesOfTheirDesignPictures() {
        // The scene points into the store once a picture is set, so the store is declared first
        // and destroyed last.
        const PictureStore store;
        Scene scene(store);
        for (int i = 0; i < form1::kIconCount; ++i) {
            const Element& icon = scene.SpriteElement(Sprite::Image1, i);
            // A different address with equal pixels proves a copy. After SetPicture the address
            // itself must be the store's, and two sprites given the same picture share one object.
            QVERIFY(icon.picture != &store.Lookup({Store::Image1, 10}));
            QCOMPARE(icon.picture->toImage(), store.Lookup({Store::Image1, 10}).toImage());
            QCOMPARE(icon.design->pointer, form1::Pointer::SmallSight);
        }
        const Element& burst = scene.SpriteElement(Sprite::Image2, 0);
        QCOMPARE(burst.picture->toImage(), store.Lookup({Store::Image2, 0}).toImage());
        scene.SetPicture(Sprite::Image1, 3, {Store::Image1, 0});
        scene.SetPicture(Sprite::Image1, 4, {Store::Image1, 0});
        QCOMPARE(scene.SpriteElement(Sprite::Image1, 3).picture, &store.Lookup({Store::Image1, 0}));
        QCOMPARE(scene.SpriteElement(Sprite::Image1, 4).picture, &store.Lookup({Store::Image1, 0}));
    }

    void designPlacesInPixels() {
        const PictureStore store;
        const Scene scene(store);
        QCOMPARE(scene.SpriteElement(Sprite::Image1, 0).Rect(), QRect(136, 64, 32, 32));
        QCOMPARE(scene.SpriteElement(Sprite::Image1, 4).Rect(), QRect(296, 64, 32, 32));
        QCOMPARE(scene.SpriteElement(Sprite::Image1, 19).Rect(), QRect(296, 160, 32, 32));
        QCOMPARE(scene.SpriteElement(Sprite::Image2, 0).Rect(), QRect(40, 56, 64, 64));
        QCOMPARE(DesignRect(form1::kCommand1), QRect(8, 8, 105, 25));
        QCOMPARE(DesignRect(form1::kLabel1), QRect(120, 8, 81, 25));
        QCOMPARE(DesignRect(form1::kLabel2), QRect(208, 8, 393, 25));
        // -1000 / 15 is -66.67 and rounds to -67; cutting off the fraction would give -66.
        QCOMPARE(TwipsToPixels(-1000), -67);
    }

    // The front-most control under the pointer takes it, over its whole
    // rectangle; its pointer shows, or the window's where it has none.
    void hitTestFollowsTheStackingOrder_data() {
        QTest::addColumn<QList<QPoint>>("icons");  // Image1(0), (1), ... placed here
        QTest::addColumn<QPoint>("burst");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QString>("hit");
        QTest::addColumn<form1::Pointer>("pointer");
        // At -67 the 64-pixel burst ends at pixel -4 on both axes, so it is wholly off the surface
        // and covers nothing.
        const QPoint parked(-67, -67);
        const QList<QPoint> grid;  // design places
        using P = form1::Pointer;
        QTest::newRow("icon, top-left corner (transparent)") << grid << parked << QPoint(136, 64) << "Image1(0)" << P::SmallSight;
        // The last pixel inside: 136 + 31 and 64 + 31. One further right or down would miss the
        // icon.
        QTest::newRow("icon, bottom-right corner") << grid << parked << QPoint(167, 95) << "Image1(0)" << P::SmallSight;
        QTest::newRow("between two icons") << grid << parked << QPoint(170, 64) << "" << P::LargeSight;
        QTest::newRow("bare surface") << grid << parked << QPoint(900, 600) << "" << P::LargeSight;
        QTest::newRow("Label1") << grid << parked << QPoint(130, 20) << "Label1" << P::LargeSight;
        QTest::newRow("Label2") << grid << parked << QPoint(400, 20) << "Label2" << P::LargeSight;
        QTest::newRow("burst at its design place") << grid << QPoint(40, 56) << QPoint(41, 57) << "Image2" << P::LargeSight;
        QTest::newRow("icon behind Label1") << QList<QPoint>{{150, 10}} << parked << QPoint(160, 20) << "Label1" << P::LargeSight;
        QTest::newRow("icon behind Label2") << QList<QPoint>{{300, 10}} << parked << QPoint(310, 20) << "Label2" << P::LargeSight;
        QTest::newRow("icon behind the burst") << QList<QPoint>{{620, 420}} << QPoint(600, 400) << QPoint(630, 430) << "Image2" << P::LargeSight;
        // The burst covers x 600 to 663 and the icon 660 to 691, so at 670 the icon lies alone
        // although the two overlap.
        QTest::newRow("icon beside the burst") << QList<QPoint>{{660, 420}} << QPoint(600, 400) << QPoint(670, 430) << "Image1(0)" << P::SmallSight;
        // With the row below, this places the burst between the labels: in front of Label1, behind
        // Label2.
        QTest::newRow("burst in front of Label1") << grid << QPoint(150, 10) << QPoint(160, 20) << "Image2" << P::LargeSight;
        QTest::newRow("burst behind Label2") << grid << QPoint(210, 10) << QPoint(220, 20) << "Label2" << P::LargeSight;
        // The icons cover x 300 to 331 and 310 to 341. Both contain 315, while 305 in the next row
        // lies in the first alone.
        QTest::newRow("higher index in front") << QList<QPoint>{{300, 300}, {310, 300}} << parked << QPoint(315, 305) << "Image1(1)" << P::SmallSight;
        QTest::newRow("lower index where alone") << QList<QPoint>{{300, 300}, {310, 300}} << parked << QPoint(305, 305) << "Image1(0)" << P::SmallSight;
    }
    void hitTestFollowsTheStackingOrder() {
        QFETCH(QList<QPoint>, icons);
        QFETCH(QPoint, burst);
        QFETCH(QPoint, point);
        QFETCH(QString, hit);
        QFETCH(form1::Pointer, pointer);
        const PictureStore store;
        Scene scene(store);
        // An empty list leaves the icons on their design grid, which the rows that name no icon
        // places rely on.
        if (!icons.isEmpty()) {
            // Every icon out of the way first, then the ones the row places.
            for (int i = 0; i < form1::kIconCount; ++i) Place(scene, Sprite::Image1, i, {2000, 2000});
            for (int i = 0; i < icons.size(); ++i) Place(scene, Sprite::Image1, i, icons[i]);
        }
        if (burst != QPoint(40, 56)) Place(scene, Sprite::Image2, 0, burst);
        QCOMPARE(Name(scene.HitTest(point)), hit);
        QCOMPARE(scene.PointerAt(point), pointer);
    }

    // What changed is repainted where it was and where it is: one rectangle
    // when the two overlap, two when it jumped.
    // What showed of a control and what shows now: for a picture only its
    // box where it is not fully transparent (the design icon, picture 10,
    // leaves column 0, column 31, rows 0-2 and rows 29-31 clear; picture 5
    // shows rows 6-28 only).
    void dirtyRegionCoversWhatShowedAndWhatShows() {
        const PictureStore store;
        Scene scene(store);
        QVERIFY(scene.TakeDirtyRegion().isEmpty());
        // 2140 twips are 142.67 pixels and round to 143; likewise 1060 become 71 for the top.
        scene.SetLeft(Sprite::Image1, 0, 2040 + 100);
        scene.SetTop(Sprite::Image1, 0, 960 + 100);
        // From (136, 64) to (143, 71): the two boxes of 30 x 26, joined.
        QCOMPARE(scene.TakeDirtyRegion(), QRegion(QRect(137, 67, 30 + 7, 26 + 7)));
        // Taking the region also empties it, so each check below sees just the changes made since
        // the one before.
        QVERIFY(scene.TakeDirtyRegion().isEmpty());

        scene.SetLeft(Sprite::Image1, 0, 15 * 600);
        const QRegion jump = scene.TakeDirtyRegion();
        // The box starts one pixel right of the icon and three below its top: 143 + 1 and 71 + 3
        // before the jump, 600 + 1 after it.
        QCOMPARE(jump, QRegion(QRect(144, 74, 30, 26)) + QRegion(QRect(601, 74, 30, 26)));

        scene.SetLeft(Sprite::Image1, 0, 15 * 600);  // the same place again
        scene.SetPicture(Sprite::Image1, 0, {Store::Image1, 5});
        // The old picture showed rows 3 to 28 and the new one shows 6 to 28, so the old box
        // already covers both. Setting the same left again added nothing.
        QCOMPARE(scene.TakeDirtyRegion(), QRegion(QRect(601, 74, 30, 26)));
        scene.SetPicture(Sprite::Image1, 0, {Store::Image1, 5});
        QVERIFY(scene.TakeDirtyRegion().isEmpty());
        scene.SetTop(Sprite::Image1, 0, 15 * 200);
        // Picture 5's box is 23 rows high and starts 6 rows down: at 71 + 6 = 77 before the move
        // and 200 + 6 = 206 after it.
        QCOMPARE(scene.TakeDirtyRegion(), QRegion(QRect(601, 77, 30, 23)) + QRegion(QRect(601, 206, 30, 23)));

        scene.SetLabel1Caption(QStringLiteral("<  14 >"));
        // A new caption dirties the label's whole rectangle, not just the text; an equal caption
        // dirties nothing.
        QCOMPARE(scene.TakeDirtyRegion(), QRegion(QRect(120, 8, 81, 25)));
        scene.SetLabel1Caption(QStringLiteral("<  14 >"));
        QVERIFY(scene.TakeDirtyRegion().isEmpty());
    }
};

// The macro's main function creates the application object before any slot runs, which QPixmap
// needs. The moc output is included afterwards because the Q_OBJECT class is defined in a source
// file, not a header.
QTEST_MAIN(PartsTest)
#include "parts_test.moc"
