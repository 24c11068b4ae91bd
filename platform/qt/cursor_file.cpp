/*
 * Turns the bytes of a cursor file into a QCursor. The bytes are parsed twice over: ReadEntries
 * walks the directory for hot spots, depths and data offsets, while Qt's image reader decodes the
 * picture itself. DecodeCursor joins the two by using one index for both, then has
 * WhitenInvertingPixels patch the decoded picture from the raw masks. LoadSightCursor runs the
 * whole chain and falls back to the arrow at any failure.
 */
#include "platform/qt/cursor_file.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPixmap>

#include <cstdint>

namespace deskhunt::qt {
namespace {

constexpr int kDirectoryHeader = 6;
constexpr int kDirectoryEntry = 16;
constexpr int kCursorType = 2;

// Little-endian: the loop starts at the highest byte, so 02 01 gives 0x0102, or 258. It checks no
// bounds, so callers test the range with Has first.
std::uint32_t Le(const QByteArray& b, qsizetype at, int size) {
    std::uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(b[at + i]);
    return v;
}

bool Has(const QByteArray& b, qsizetype at, qsizetype size) {
    return at >= 0 && size >= 0 && at + size <= b.size();
}

struct RawEntry {
    CursorEntry entry;
    qsizetype offset = 0;
    qsizetype length = 0;
};

std::vector<RawEntry> ReadEntries(const QByteArray& bytes) {
    std::vector<RawEntry> out;
    if (!Has(bytes, 0, kDirectoryHeader) || Le(bytes, 0, 2) != 0 || Le(bytes, 2, 2) != kCursorType)
        return out;
    const int count = static_cast<int>(Le(bytes, 4, 2));
    for (int i = 0; i < count; ++i) {
        const qsizetype at = kDirectoryHeader + qsizetype{i} * kDirectoryEntry;
        // A directory cut short discards the entries already read too, so callers see either all
        // of them or none.
        if (!Has(bytes, at, kDirectoryEntry)) return {};
        RawEntry raw;
        // The size is stored in one byte, where 0 stands for 256.
        raw.entry.width = Le(bytes, at, 1) == 0 ? 256 : static_cast<int>(Le(bytes, at, 1));
        raw.entry.height = Le(bytes, at + 1, 1) == 0 ? 256 : static_cast<int>(Le(bytes, at + 1, 1));
        raw.entry.hotSpot = QPoint(static_cast<int>(Le(bytes, at + 4, 2)),
                                   static_cast<int>(Le(bytes, at + 6, 2)));
        raw.length = Le(bytes, at + 8, 4);
        raw.offset = Le(bytes, at + 12, 4);
        // BITMAPINFOHEADER: biBitCount at byte 14.
        if (Has(bytes, raw.offset, 40)) raw.entry.bitCount = static_cast<int>(Le(bytes, raw.offset + 14, 2));
        out.push_back(raw);
    }
    return out;
}

// The pixels whose AND bit is 1 and whose XOR colour is not black invert
// the screen. Reads the DIB of one entry: header, palette, XOR, AND mask,
// rows bottom-up.
void WhitenInvertingPixels(const QByteArray& bytes, const RawEntry& raw, QImage& image) {
    const qsizetype at = raw.offset;
    if (!Has(bytes, at, 40)) return;
    const qsizetype headerSize = Le(bytes, at, 4);
    const int width = static_cast<int>(Le(bytes, at + 4, 4));
    const int height = static_cast<int>(Le(bytes, at + 8, 4)) / 2;  // XOR and AND halves
    const int bits = static_cast<int>(Le(bytes, at + 14, 2));
    // Only palette images of the size Qt decoded are handled; at other depths the picture stays as
    // Qt made it.
    if (width != image.width() || height != image.height() || (bits != 1 && bits != 4 && bits != 8))
        return;
    qsizetype colours = Le(bytes, at + 32, 4);
    if (colours == 0) colours = qsizetype{1} << bits;
    const qsizetype palette = at + headerSize;
    // Rows are padded to 4 bytes: 32 pixels at 4 bits take 16 bytes here, and 4 in the 1-bit AND
    // mask.
    const qsizetype xorStride = ((qsizetype{width} * bits + 31) / 32) * 4;
    const qsizetype andStride = ((qsizetype{width} + 31) / 32) * 4;
    const qsizetype xorAt = palette + colours * 4;
    const qsizetype andAt = xorAt + xorStride * height;
    // The AND mask comes last, so this one check also covers the palette and the XOR rows before
    // it.
    if (!Has(bytes, andAt, andStride * height)) return;
    for (int row = 0; row < height; ++row) {
        const int y = height - 1 - row;
        for (int x = 0; x < width; ++x) {
            const bool andBit = (static_cast<std::uint8_t>(bytes[andAt + row * andStride + x / 8]) >>
                                 (7 - x % 8)) & 1;
            if (!andBit) continue;
            const qsizetype bit = qsizetype{x} * bits;
            const auto byte = static_cast<std::uint8_t>(bytes[xorAt + row * xorStride + bit / 8]);
            // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1
            // by 0.
            const int shift = 8 - bits - static_cast<int>(bit % 8);
            const qsizetype index = (byte >> shift) & ((1 << bits) - 1);
            // A palette may hold fewer colours than the depth allows; a larger index would read
            // pixel data as a colour.
            if (index >= colours) continue;
            const std::uint32_t bgr = Le(bytes, palette + index * 4, 3);
            if (bgr != 0) image.setPixel(x, y, 0xffffffffu);
        }
    }
}

}  // namespace

std::vector<CursorEntry> ReadCursorDirectory(const QByteArray& bytes) {
    std::vector<CursorEntry> out;
    for (const RawEntry& raw : ReadEntries(bytes)) out.push_back(raw.entry);
    return out;
}

// On a tie the earliest entry wins. An empty list gives 0, which DecodeCursor then refuses as out
// of range.
int RichestCursorImage(const std::vector<CursorEntry>& entries) {
    int best = 0;
    for (int i = 1; i < static_cast<int>(entries.size()); ++i)
        if (entries[i].bitCount > entries[best].bitCount) best = i;
    return best;
}

std::optional<CursorPicture> DecodeCursor(const QByteArray& bytes, int index) {
    const std::vector<RawEntry> entries = ReadEntries(bytes);
    if (index < 0 || index >= static_cast<int>(entries.size())) return std::nullopt;
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "cur");
    if (!reader.jumpToImage(index)) return std::nullopt;
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    // In this format setPixel takes a colour; in an indexed one it would take a palette index.
    image = image.convertToFormat(QImage::Format_ARGB32);
    WhitenInvertingPixels(bytes, entries[index], image);
    return CursorPicture{image, entries[index].entry.hotSpot};
}

QCursor LoadSightCursor(const QString& resource) {
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly)) return QCursor(Qt::ArrowCursor);
    const QByteArray bytes = file.readAll();
    const auto picture = DecodeCursor(bytes, RichestCursorImage(ReadCursorDirectory(bytes)));
    if (!picture) return QCursor(Qt::ArrowCursor);
    return QCursor(QPixmap::fromImage(picture->image), picture->hotSpot.x(), picture->hotSpot.y());
}

}  // namespace deskhunt::qt
