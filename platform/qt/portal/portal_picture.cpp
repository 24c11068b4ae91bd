#include "platform/qt/portal/portal_picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/regular_file.h"

namespace deskhunt::qt {
namespace {

// 16 bits for each of four channels: the deepest picture a desktop writes.
constexpr std::uint64_t kMaxBytesPerPixel = 8;
// Text, colour profiles and the like around the pixels.
constexpr std::uint64_t kRoomForOtherChunks = 1u << 20;
constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";
constexpr qsizetype kSignatureBytes = 8;
constexpr qsizetype kChunkFrame = 12;  // length, type, CRC
constexpr std::uint32_t kHeaderBytes = 13;

std::uint32_t BigEndian32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t{u[0]} << 24 | std::uint32_t{u[1]} << 16 | std::uint32_t{u[2]} << 8 | u[3];
}

// " tEXt" for a chunk with a proper name: four letters.
QString ChunkName(QByteArrayView type) {
    for (const char c : type)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return QString();
    return u' ' + QString::fromLatin1(type);
}

PortalPicture Refused(const QString& why) { return {QImage(), why}; }

// Deletes the file `identity` names, once it is known, on the way out.
class RemoveWhenDone {
public:
    RemoveWhenDone(const std::string& path, const FileIdentity& identity) : path_(path), identity_(identity) {}
    RemoveWhenDone(const RemoveWhenDone&) = delete;
    RemoveWhenDone& operator=(const RemoveWhenDone&) = delete;
    ~RemoveWhenDone() { RemoveReadFile(path_, identity_); }

private:
    const std::string& path_;
    const FileIdentity& identity_;
};

}  // namespace

PortalPicture PortalPicture::Failed(const QString& why, const QString& hint) {
    return {QImage(), hint.isEmpty() ? why : why + QStringLiteral("; ") + hint};
}

QSize PortalPictureSize(const QRect& layout, const QRect& screen, QSize device) {
    if (screen.isEmpty()) return QSize();
    const double sx = static_cast<double>(device.width()) / screen.width();
    const double sy = static_cast<double>(device.height()) / screen.height();
    return QSize(static_cast<int>(std::ceil(layout.width() * sx)), static_cast<int>(std::ceil(layout.height() * sy)));
}

std::uint64_t MaxPortalFileBytes(QSize largest) {
    const auto width = static_cast<std::uint64_t>(std::max(largest.width(), 0));
    const auto height = static_cast<std::uint64_t>(std::max(largest.height(), 0));
    // A filter byte a row; deflate's stored blocks add 5 bytes in 65535.
    const std::uint64_t rows = height * (1 + width * kMaxBytesPerPixel);
    return rows + rows / 8192 + kRoomForOtherChunks;
}

int PortalAllocationLimitMb(QSize largest) {
    const auto pixels = static_cast<std::uint64_t>(std::max(largest.width(), 0)) *
                        static_cast<std::uint64_t>(std::max(largest.height(), 0));
    return static_cast<int>(pixels * kMaxBytesPerPixel / (1u << 20)) + 1;
}

QString PngProblem(QByteArrayView bytes, QSize largest) {
    if (bytes.size() < kSignatureBytes || std::memcmp(bytes.data(), kPngSignature, kSignatureBytes) != 0)
        return QStringLiteral("is not a PNG picture");
    qsizetype at = kSignatureBytes;
    bool first = true;
    for (;;) {
        if (bytes.size() - at < kChunkFrame) return QStringLiteral("is a PNG picture cut short");
        const std::uint32_t length = BigEndian32(bytes.data() + at);
        const QByteArrayView type = bytes.sliced(at + 4, 4);
        if (length > static_cast<std::uint64_t>(bytes.size() - at - kChunkFrame))
            return QStringLiteral("declares a chunk%1 of %2 bytes, more than its %3 bytes hold")
                .arg(ChunkName(type))
                .arg(length)
                .arg(bytes.size());
        if (first) {
            if (type != "IHDR" || length != kHeaderBytes) return QStringLiteral("is a PNG picture without its header");
            const std::uint32_t width = BigEndian32(bytes.data() + at + 8);
            const std::uint32_t height = BigEndian32(bytes.data() + at + 12);
            if (width == 0 || height == 0 || width > static_cast<std::uint32_t>(largest.width()) ||
                height > static_cast<std::uint32_t>(largest.height()))
                return QStringLiteral("is %1 x %2 pixels, more than the screens' %3 x %4")
                    .arg(width)
                    .arg(height)
                    .arg(largest.width())
                    .arg(largest.height());
            first = false;
        }
        at += kChunkFrame + length;
        if (type == "IEND") return QString();
    }
}

PortalPicture DecodePortalPicture(QByteArrayView bytes, QSize largest) {
    const QString problem = PngProblem(bytes, largest);
    if (!problem.isEmpty()) return Refused(problem);
    QByteArray data = QByteArray::fromRawData(bytes.data(), bytes.size());
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    QImage picture;
    if (!reader.read(&picture) || picture.isNull())
        return Refused(QStringLiteral("could not be decoded (%1)").arg(reader.errorString()));
    return {picture, QString()};
}

PortalPicture PictureFromAnswerUri(const QString& uri, QSize largest) {
    const QUrl url(uri);
    const QString file = url.toLocalFile();
    if (!url.isValid() || url.scheme() != u"file" || !url.host().isEmpty() || !file.startsWith(u'/') ||
        file.contains(QChar(0)))
        return Refused(QStringLiteral("the screenshot portal gave no file (\"%1\")").arg(uri));
    const auto named = [&file](const QString& what) {
        return Refused(QStringLiteral("the screenshot portal's picture %1 %2").arg(file, what));
    };
    const std::string path = QFile::encodeName(file).toStdString();
    const std::uint64_t maxBytes = MaxPortalFileBytes(largest);
    std::vector<std::uint8_t> bytes;
    // The file was written for the game alone: nothing of it stays behind,
    // whatever becomes of its picture. Only the regular file the path led
    // to goes, and only while the path still names it.
    FileIdentity identity;
    const RemoveWhenDone removal(path, identity);
    switch (ReadRegularFile(path, maxBytes, bytes, Links::Refuse, &identity)) {
        case FileStatus::Read: break;
        case FileStatus::Missing: return named(QStringLiteral("could not be read: there is no such file"));
        case FileStatus::NotAFile: return named(QStringLiteral("is not a regular file"));
        case FileStatus::TooLarge:
            return named(QStringLiteral("is larger than a screenshot of the screens could be (%1 bytes)").arg(maxBytes));
        case FileStatus::Unreadable: return named(QStringLiteral("could not be read"));
    }
    PortalPicture got = DecodePortalPicture(
        QByteArrayView(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())), largest);
    if (!got.problem.isEmpty()) return named(got.problem);
    return got;
}

namespace {

bool AllOneColour(const QImage& picture) {
    const QRgb first = picture.pixel(0, 0) | 0xff000000u;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if ((row[x] | 0xff000000u) != first) return false;
    }
    return true;
}

// Within a pixel or two: a scale such as 1.25 or 1.5 rounds a side to a
// whole pixel either way.
constexpr int kShapeSlack = 2;
// The factors between what the portal draws at (the output's device
// pixels) and what the screen has here (X's pixels under a scaled XWayland,
// Qt's rounded-up ratio on Wayland): a desktop's scales, and their inverses.
constexpr double kMaxFitScale = 4.0;

// Whether two sizes have the same shape, within the slack on the smaller.
bool SameShape(QSize a, QSize b) {
    if (a.isEmpty() || b.isEmpty()) return false;
    if (a.width() > b.width()) std::swap(a, b);
    const double f = static_cast<double>(b.width()) / a.width();
    return std::abs(b.height() / f - a.height()) <= kShapeSlack;
}

// The part of `whole` that shows the screen, as `device` pixels: the part
// itself where it is that large, or scaled smoothly to that size where it
// is the screen at another scale; a null image where it cannot be the
// screen.
QImage FitToDevice(const QImage& whole, const QRect& layout, const QRect& screen, QSize device) {
    if (layout.isEmpty() || screen.isEmpty() || device.isEmpty()) return QImage();
    if (!SameShape(whole.size(), layout.size())) return QImage();
    // Each side at its own scale, which differ by a rounding at most: the
    // layout's edges are the picture's.
    const double sx = static_cast<double>(whole.width()) / layout.width();
    const double sy = static_cast<double>(whole.height()) / layout.height();
    const auto x = [&](int logical) { return static_cast<int>(std::lround((logical - layout.x()) * sx)); };
    const auto y = [&](int logical) { return static_cast<int>(std::lround((logical - layout.y()) * sy)); };
    QRect part(QPoint(x(screen.x()), y(screen.y())),
               QPoint(x(screen.x() + screen.width()) - 1, y(screen.y() + screen.height()) - 1));
    // Rounding may take the part a pixel or two past the picture's edge.
    const QRect inside = part.intersected(whole.rect());
    if (inside.isEmpty() || part.width() - inside.width() > kShapeSlack ||
        part.height() - inside.height() > kShapeSlack)
        return QImage();
    part = inside;
    if (part.size() == device) return whole.copy(part);
    const double factor = static_cast<double>(device.width()) / part.width();
    if (factor > kMaxFitScale || factor < 1.0 / kMaxFitScale || !SameShape(part.size(), device)) return QImage();
    return whole.copy(part).scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

PortalPicture CropToScreen(const QImage& whole, const QRect& layout, const QRect& screen,
                           QSize device) {
    if (whole.isNull() || layout.isEmpty())
        return PortalPicture::Failed(QStringLiteral("the screenshot portal gave an empty picture"), QString());
    QImage picture = FitToDevice(whole, layout, screen, device);
    if (picture.isNull()) {
        return PortalPicture::Failed(QStringLiteral("the screenshot is %1 x %2 pixels, which does not show the "
                                      "screen at %3 x %4 device pixels")
                           .arg(whole.width())
                           .arg(whole.height())
                           .arg(device.width())
                           .arg(device.height()),
                       QString());
    }
    picture = picture.convertToFormat(QImage::Format_RGB32);
    if (AllOneColour(picture))
        return PortalPicture::Failed(QStringLiteral("the screenshot is all one colour"),
                       QStringLiteral("the desktop gave the portal no picture of the screen"));
    return {picture, QString()};
}

}  // namespace deskhunt::qt
