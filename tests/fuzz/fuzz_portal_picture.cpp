// The screenshot portal's picture, from the bytes of its file to the copy
// of the screen: each input is the file's content, taken as the game takes
// it for screens of 64 x 48 pixels, then cropped for a few layouts of them.
// A picture that comes out fits the screens.
#include <QImageReader>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/qt/portal_picture.h"
#include "platform/qt/portal_screenshot.h"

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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QImageReader::setAllocationLimit(deskhunt::qt::PortalAllocationLimitMb(kLargest));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace deskhunt::qt;
    if (size > MaxPortalFileBytes(kLargest)) return 0;  // the reader refuses it unread
    const PortalPicture got = DecodePortalPicture(
        QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), kLargest);
    if (!got.problem.isEmpty()) {
        Check(got.picture.isNull(), "a picture with a problem");
        return 0;
    }
    Check(!got.picture.isNull(), "no picture and no problem");
    Check(got.picture.width() <= kLargest.width() && got.picture.height() <= kLargest.height(),
          "a picture larger than the screens");
    for (const Layout& l : kLayouts) {
        const PortalPicture copy = CropToScreen(got.picture, l.layout, l.screen, l.device);
        if (copy.problem.isEmpty()) Check(copy.picture.size() == l.device, "a copy not of the screen's size");
    }
    return 0;
}
