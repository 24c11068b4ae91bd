// The screenshot portal's picture, from the bytes of its file to the copy
// of the screen: each input is the file's content, taken as the game takes
// it for screens of 64 x 48 pixels, then cropped for a few layouts of them.
// A picture that comes out fits the screens. libpng is not instrumented, so
// coverage cannot lead the fuzzer past its checksums: each input that
// passes the chunk walk is decoded a second time with every chunk's CRC
// made right, which takes its bytes on into the decompression.
#include <QImageReader>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/qt/portal/portal_picture.h"

namespace {

struct Layout {
    QRect layout;
    QRect screen;
    QSize device;
};

// One screen; the right one of two; one at a device pixel ratio of 2.
const Layout kLayouts[] = {
    {QRect(0, 0, 64, 48), QRect(0, 0, 64, 48), QSize(64, 48)},
    {QRect(0, 0, 64, 48), QRect(32, 0, 32, 48), QSize(32, 48)},
    {QRect(0, 0, 32, 24), QRect(0, 0, 32, 24), QSize(64, 48)},
};
const QSize kLargest(64, 48);

void Check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "fuzz_portal_picture: %s\n", what);
        std::abort();
    }
}

std::uint32_t Crc32(const char* bytes, qsizetype n) {
    std::uint32_t crc = 0xffffffffu;
    for (qsizetype i = 0; i < n; ++i) {
        crc ^= static_cast<unsigned char>(bytes[i]);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The same chunks with the CRCs they should have: only for bytes that the
// chunk walk has taken, whose every chunk fits.
QByteArray WithRightChecksums(QByteArray png) {
    qsizetype at = 8;
    while (png.size() - at >= 12) {
        const auto* p = reinterpret_cast<const unsigned char*>(png.constData() + at);
        const qsizetype length = qsizetype{p[0]} << 24 | qsizetype{p[1]} << 16 | qsizetype{p[2]} << 8 | p[3];
        const std::uint32_t crc = Crc32(png.constData() + at + 4, length + 4);
        for (int i = 0; i < 4; ++i) png[at + 8 + length + i] = static_cast<char>(crc >> (24 - 8 * i));
        if (png.sliced(at + 4, 4) == "IEND") break;
        at += 12 + length;
    }
    return png;
}

void Take(QByteArrayView bytes) {
    using namespace deskhunt::qt;
    const PortalPicture got = DecodePortalPicture(bytes, kLargest);
    if (!got.problem.isEmpty()) {
        Check(got.picture.isNull(), "a picture with a problem");
        return;
    }
    Check(!got.picture.isNull(), "no picture and no problem");
    Check(got.picture.width() <= kLargest.width() && got.picture.height() <= kLargest.height(),
          "a picture larger than the screens");
    for (const Layout& l : kLayouts) {
        const PortalPicture copy = CropToScreen(got.picture, l.layout, l.screen, l.device);
        if (copy.problem.isEmpty()) Check(copy.picture.size() == l.device, "a copy not of the screen's size");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QImageReader::setAllocationLimit(deskhunt::qt::PortalAllocationLimitMb(kLargest));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace deskhunt::qt;
    if (size > MaxPortalFileBytes(kLargest)) return 0;  // the reader refuses it unread
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    Take(bytes);
    if (PngProblem(bytes, kLargest).isEmpty()) Take(WithRightChecksums(bytes.toByteArray()));
    return 0;
}
