// The committed picture files, decoded by Qt's own image readers (the GIF
// reader and the ICO/CUR reader), as the program will decode them: sizes,
// image counts, transparent corners, the burst frames' colours, 26 == 25,
// no two of 0..25 alike.  File-level only; the picture store is tested
// with the Qt front end.
//
//   qt_decode_test SOURCE_DIR
//
// The files are those of the build's one list of assets, relative to
// SOURCE_DIR.
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdio>
#include <cstdlib>

namespace {

int failures = 0;

// Counts a failure and carries on, so one run reports as many as it can. Code that would index
// past a missing image or file must therefore stop by itself.
void check(bool ok, const QString& what) {
    if (!ok) {
        ++failures;
        std::fprintf(stderr, "FAIL: %s\n", qPrintable(what));
    }
}

QVector<QImage> readAll(const QString& path) {
    QVector<QImage> images;
    QImageReader reader(path);
    do {
        QImage im = reader.read();
        if (im.isNull()) {
            // A failed read counts as a failure only when nothing came before it. After a first
            // image it just ends the list, and the callers' checks on the number of images notice
            // what is lacking.
            check(images.size() > 0, path + ": " + reader.errorString());
            break;
        }
        // One format for all, so that images compare by their pixels and each has an alpha channel
        // to test.
        images.push_back(im.convertToFormat(QImage::Format_ARGB32));
    } while (reader.jumpToNextImage());
    return images;
}

// One of the build's lists of assets.
QStringList Listed(const char* joined) { return QString::fromUtf8(joined).split(':'); }

bool cornersTransparent(const QImage& im) {
    const int w = im.width() - 1, h = im.height() - 1;
    return qAlpha(im.pixel(0, 0)) == 0 && qAlpha(im.pixel(w, 0)) == 0 &&
           qAlpha(im.pixel(0, h)) == 0 && qAlpha(im.pixel(w, h)) == 0;
}

// Counts the fully opaque pixels, and on the way records a failure for each pixel that is neither
// opaque nor fully transparent.
int opaqueCount(const QImage& im) {
    int n = 0;
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x)
            if (qAlpha(im.pixel(x, y)) == 255) ++n;
            else check(qAlpha(im.pixel(x, y)) == 0, "alpha is all or nothing");
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    // Lets the test run without a display, unless the environment already names a platform. It
    // must come before the QGuiApplication, which picks its platform when constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: qt_decode_test SOURCE_DIR\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]) + "/";
    const QStringList iconFiles = Listed(DESKHUNT_ICON_PICTURES);
    const QStringList burstFiles = Listed(DESKHUNT_BURST_FRAMES);
    const QStringList sightFiles = Listed(DESKHUNT_SIGHTS);
    check(iconFiles.size() == 27, "27 icon pictures listed");
    check(burstFiles.size() == 4, "4 burst frames listed");
    check(sightFiles.size() == 2, "2 sights listed");
    // The loops below index these lists by fixed numbers, so a wrong count ends the test here.
    if (iconFiles.size() != 27 || burstFiles.size() != 4 || sightFiles.size() != 2) return 1;

    // The icon pictures, Form2.Image1(0..26).
    QVector<QImage> icons;
    // The place in the list is the picture's number, so the order of the build's list matters as
    // well as its content.
    for (int k = 0; k <= 26; ++k) {
        const QString& name = iconFiles[k];
        QImageReader probe(dir + name);
        check(probe.format() == "gif", name + ": read as GIF");
        const QVector<QImage> ims = readAll(dir + name);
        check(ims.size() == 1, name + ": one image");
        if (ims.isEmpty()) return 1;
        const QImage& im = ims.front();
        check(im.size() == QSize(32, 32), name + ": 32 x 32");
        check(cornersTransparent(im), name + ": transparent corners");
        const int opaque = opaqueCount(im);
        // Between 201 and 1023 of the 1024 pixels: neither an almost empty picture nor a full
        // square.
        check(opaque > 200 && opaque < 32 * 32, name + ": a motif on a transparent background");
        icons.push_back(im);
    }
    check(icons[26] == icons[25], "icon 26 decodes to the same image as icon 25");
    // Each pair once, 325 in all. Picture 26 stays out because it has to equal 25.
    for (int a = 0; a <= 25; ++a)
        for (int b = a + 1; b <= 25; ++b)
            check(icons[a] != icons[b], QString("icons %1 and %2 differ").arg(a).arg(b));

    // The burst frames, Form2.Image2(0..3), with their colour lists.
    const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255), red = qRgb(255, 0, 0),
               darkRed = qRgb(128, 0, 0), lightRed = qRgb(255, 60, 60), darkGrey = qRgb(60, 60, 60);
    // One set for each frame, in frame order. qRgb gives an alpha of 255, so a pixel must be
    // opaque to match.
    const QVector<QSet<QRgb>> allowed = {
        {black, white, red, darkRed, lightRed, darkGrey},
        {black, white, red, darkRed},
        {black, white, red, darkRed},
        {black, white},
    };
    // Larger than any count a 64 x 64 frame can give, which is at most 4096.
    int previous = 1 << 30;
    for (int f = 0; f < 4; ++f) {
        const QString& name = burstFiles[f];
        const QVector<QImage> ims = readAll(dir + name);
        check(ims.size() == 1, name + ": one image");
        if (ims.isEmpty()) return 1;
        const QImage& im = ims.front();
        check(im.size() == QSize(64, 64), name + ": 64 x 64");
        check(cornersTransparent(im), name + ": transparent corners");
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const QRgb p = im.pixel(x, y);
                // Transparent pixels are passed over: whatever colour they carry does not show.
                if (qAlpha(p) == 255)
                    check(allowed[f].contains(p | 0xff000000u),
                          name + QString(": colour %1 at (%2, %3) is listed").arg(p, 8, 16).arg(x).arg(y));
            }
        const int n = opaqueCount(im);
        // Compares frame 2 with 1 and frame 3 with 2. Frame 1 may have more opaque pixels than
        // frame 0.
        if (f >= 2) check(n < previous, name + ": sparser than the frame before");
        previous = n;
    }

    // The program icon: three images.
    {
        const QVector<QImage> ims = readAll(dir + DESKHUNT_PROGRAM_ICON);
        check(ims.size() == 3, "deskhunt.ico: three images");
        QSet<int> sizes;
        // Packs both sides into one number: 32 x 32 gives 32032. With the count of three above,
        // the set shows that each size occurs exactly once, in whatever order the file holds them.
        for (const QImage& im : ims) sizes.insert(im.width() * 1000 + im.height());
        check(sizes == QSet<int>({32032, 16016, 48048}), "deskhunt.ico: 32, 16 and 48 pixels");
        for (const QImage& im : ims) {
            // 256 is every pixel of 16 x 16. The 48-pixel image is let through without a look at
            // its corner.
            if (im.width() == 16) check(opaqueCount(im) == 256, "16 x 16: an opaque square");
            else check(qAlpha(im.pixel(0, 0)) == 0 || im.width() == 48, "32 x 32: transparent corner");
        }
    }

    // The sights.
    {
        const QVector<QImage> large = readAll(dir + sightFiles[0]);
        check(large.size() == 2, "sight_large.cur: two images");
        for (const QImage& im : large) {
            check(im.size() == QSize(32, 32), "sight_large.cur: 32 x 32");
            // Equality with black also demands full opacity, since the comparison includes the
            // alpha.
            check(im.pixel(16, 0) == black, "sight_large.cur: black bar at the top");
            check(qAlpha(im.pixel(0, 31)) == 0, "sight_large.cur: transparent corner");
        }
        const QVector<QImage> small = readAll(dir + sightFiles[1]);
        check(small.size() == 1, "sight_small.cur: one image");
        // An unreadable file has already been counted as a failure, and small[0] would not exist.
        if (!small.isEmpty()) {
            check(small[0].size() == QSize(32, 32), "sight_small.cur: 32 x 32");
            check(small[0].pixel(16, 3) == black, "sight_small.cur: the top spike's tip");
        }
    }

    if (failures) std::fprintf(stderr, "%d failure(s)\n", failures);
    else std::printf("all pictures decode with Qt's readers\n");
    return failures ? 1 : 0;
}
