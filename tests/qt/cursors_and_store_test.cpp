// The Qt front end's cursors and picture store on their own: the cursor
// files' directories, hot spots and inverting pixels, and every store
// picture decoded at its size. Shows no window.
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTest>

#include "platform/qt/cursor_file.h"
#include "platform/qt/picture_store.h"

using namespace deskhunt;
using namespace deskhunt::qt;

namespace {

// A path that cannot be opened gives empty bytes instead of failing here, so a missing resource
// shows up only in the checks of the test that asked for it.
QByteArray Resource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

}  // namespace

// Qt Test calls a slot ending in _data first, then runs the slot of the same name once for each
// row it added. QFETCH picks columns by name, so its names and types must match those given to
// addColumn.
class CursorsAndStoreTest : public QObject {
    Q_OBJECT

private slots:
    void cursorDirectoryGivesHotSpots_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("index");
        QTest::addColumn<QPoint>("hotSpot");
        QTest::addColumn<int>("bitCount");
        // The index is the image's place in the file's directory, so the two rows on the large
        // sight also pin the order of its entries: 1 bit first, 4 bits second.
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
        // A failed QVERIFY returns from the slot, which keeps the subscripts below within the
        // vector.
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
        const int shown = RichestCursorImage(ReadCursorDirectory(bytes));
        // Of the entries with 1 and 4 bits, the choice falls on the second, not simply on the
        // first in the file.
        QCOMPARE(shown, 1);
        const auto picture = DecodeCursor(bytes, shown);
        QVERIFY(picture);
        QCOMPARE(picture->hotSpot, QPoint(16, 15));
    }

    // Pixels that would invert the screen show white; Qt's reader alone
    // would leave them transparent, and the sight's cross would vanish.
    // Each image keeps the hot spot its directory entry gives (the large
    // sight's monochrome image has (0, 0) there, away from its cross), and
    // the centre of its cross, which inverts, shows white.
    void invertingPixelsAreWhite_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("index");
        QTest::addColumn<QPoint>("hotSpot");
        QTest::addColumn<QPoint>("crossCentre");
        QTest::newRow("large sight, 16 colours") << ":/assets/sight_large.cur" << 1 << QPoint(16, 15) << QPoint(16, 15);
        QTest::newRow("large sight, monochrome") << ":/assets/sight_large.cur" << 0 << QPoint(0, 0) << QPoint(16, 15);
        QTest::newRow("small sight") << ":/assets/sight_small.cur" << 0 << QPoint(16, 16) << QPoint(16, 16);
    }
    void invertingPixelsAreWhite() {
        QFETCH(QString, file);
        QFETCH(int, index);
        QFETCH(QPoint, hotSpot);
        QFETCH(QPoint, crossCentre);
        const QByteArray bytes = Resource(file);
        const auto ours = DecodeCursor(bytes, index);
        QVERIFY(ours);
        // QBuffer takes a pointer to a byte array that is not const, and reads from it without
        // owning it, so the copy has to outlive both buffer and reader.
        QByteArray copy = bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "cur");
        // The same index selects the image in DecodeCursor and in Qt's reader, so the loop
        // compares two decodings of one image.
        QVERIFY(reader.jumpToImage(index));
        const QImage plain = reader.read().convertToFormat(QImage::Format_ARGB32);
        int whitened = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const QRgb o = ours->image.pixel(x, y);
                const QRgb p = plain.pixel(x, y);
                // Only a pixel that is transparent to Qt and visible in ours counts as inverting.
                // One transparent in both goes to the other branch, where the whole value, colour
                // included, must agree.
                if (qAlpha(p) == 0 && qAlpha(o) != 0) {
                    QCOMPARE(o, qRgba(255, 255, 255, 255));
                    ++whitened;
                } else {
                    QCOMPARE(o, p);  // everything else as Qt decoded it
                }
            }
        }
        // Without this count, a decoder that whitened nothing would pass the loop, with every
        // pixel taking the equal branch.
        QVERIFY2(whitened >= 3, "the centre cross inverts: it must show in white");
        // The opposite case: whitening every transparent pixel would satisfy the loop and the
        // count, but not this corner, which must stay background.
        QCOMPARE(qAlpha(ours->image.pixel(0, 0)), 0);
        QCOMPARE(ours->hotSpot, hotSpot);
        QCOMPARE(ours->image.pixel(crossCentre), qRgba(255, 255, 255, 255));
    }

    void damagedCursorFilesGiveNothing_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = Resource(":/assets/sight_small.cur");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("an icon, not a cursor") << Resource(":/assets/deskhunt.ico");
        // A cursor file starts with a 6-byte header and 16 bytes for each entry, so 22 bytes hold
        // one entry and none of the image it points to.
        QTest::newRow("directory only") << good.left(22);
        QTest::newRow("cut in the pixels") << good.left(100);
        QTest::newRow("garbage") << QByteArray(326, '\xa5');
    }
    void damagedCursorFilesGiveNothing() {
        QFETCH(QByteArray, bytes);
        QVERIFY(!DecodeCursor(bytes, 0));
        // An index past the directory must also give an empty result; 22 bytes, for example, have
        // room for entry 0 alone.
        QVERIFY(!DecodeCursor(bytes, 5));
    }

    void storeHoldsEveryPictureAtItsSize_data() {
        QTest::addColumn<int>("array");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("pixels");
        // The arrays travel as the plain numbers 1 and 2, which the test turns back into
        // Form2Array. The bounds are inclusive: 27 pictures of 32 pixels and 4 of 64.
        for (int k = 0; k <= 26; ++k) QTest::addRow("Image1(%d)", k) << 1 << k << 32;
        for (int f = 0; f <= 3; ++f) QTest::addRow("Image2(%d)", f) << 2 << f << 64;
    }
    // Size alone cannot tell pictures of one array apart, so each is also compared with a fresh
    // decoding, which exposes one stored under another's index.
    void storeHoldsEveryPictureAtItsSize() {
        QFETCH(int, array);
        QFETCH(int, index);
        QFETCH(int, pixels);
        const PictureStore store;
        const Picture picture{array == 1 ? Form2Array::Image1 : Form2Array::Image2, index};
        const QPixmap& first = store.Lookup(picture);
        QCOMPARE(first.size(), QSize(pixels, pixels));
        QVERIFY(first.hasAlphaChannel());
        // The picture of its own file, at its own index.
        QCOMPARE(first.toImage(), DecodePicture(picture).toImage());
    }

    // The last two indexes hold equal pixels. Comparing 24 with 25 as well shows that the equality
    // is particular to this pair and not true of any neighbours.
    void storePictureTwentySixIsTwentyFive() {
        const PictureStore store;
        QCOMPARE(store.Lookup({Form2Array::Image1, 26}).toImage(), store.Lookup({Form2Array::Image1, 25}).toImage());
        QVERIFY(store.Lookup({Form2Array::Image1, 24}).toImage() != store.Lookup({Form2Array::Image1, 25}).toImage());
    }

    // Tries one index past the end of each array (27 after 26, 4 after 3) and one below zero; each
    // lookup must return a null pixmap.
    void storeOutsideItsArraysDrawsNothing() {
        const PictureStore store;
        QVERIFY(store.Lookup({Form2Array::Image1, 27}).isNull());
        QVERIFY(store.Lookup({Form2Array::Image2, 4}).isNull());
        QVERIFY(store.Lookup({Form2Array::Image1, -1}).isNull());
    }
};

// QPixmap needs a GUI application object to exist first; the main function made here creates it
// before any slot runs.
QTEST_MAIN(CursorsAndStoreTest)
#include "cursors_and_store_test.moc"
