// Form2, the picture store: every icon picture and burst frame, decoded once
// from the pictures compiled into the program, then handed out by reference.
// A look-up gives the store's own object, never a copy, and nothing ever
// changes a stored picture. GUI thread only (frame_route.h); what a frame draws
// is the compositor's prepared view of the same pixels, which shares them
// rather than copying.
#ifndef DESKHUNT_PLATFORM_QT_PICTURE_STORE_H
#define DESKHUNT_PLATFORM_QT_PICTURE_STORE_H

#include <QPixmap>
#include <QString>

#include <array>

#include "forms/form2.h"
#include "platform/platform.h"

namespace deskhunt::qt {

// The resource path of a store picture's file, e.g. ":/assets/icon07.gif".
QString PictureResource(Picture picture);

// The embedded picture decoded by Qt's own reader; a null pixmap if the
// file is not there or does not decode.
QPixmap DecodePicture(Picture picture);

class PictureStore {
public:
    PictureStore();
    PictureStore(const PictureStore&) = delete;
    PictureStore& operator=(const PictureStore&) = delete;

    // 0 <= index < 27 for Image1, < 4 for Image2. Outside, an empty picture
    // that draws nothing.
    const QPixmap& Lookup(Picture picture) const;

private:
    std::array<QPixmap, form2::kIconPictureCount> image1_{};
    std::array<QPixmap, form2::kBurstFrameCount> image2_{};
    QPixmap none_{};
};

}  // namespace deskhunt::qt

#endif
