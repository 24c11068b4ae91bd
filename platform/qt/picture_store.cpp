/*
 * Decodes the GIFs at construction into two fixed arrays that Lookup then only indexes; one that
 * fails to decode leaves a null pixmap in its slot.
 */
#include "platform/qt/picture_store.h"

#include <QImage>

namespace deskhunt::qt {

QString PictureResource(Picture picture) {
    // Icon numbers are padded to two digits, burst numbers are not: icon03.gif but burst3.gif.
    if (picture.array == Form2Array::Image1)
        return QStringLiteral(":/assets/icon%1.gif").arg(picture.index, 2, 10, QLatin1Char('0'));
    return QStringLiteral(":/assets/burst%1.gif").arg(picture.index);
}

QPixmap DecodePicture(Picture picture) {
    QImage image(PictureResource(picture), "gif");
    if (image.isNull()) return {};
    // Premultiplied pixels are what the raster painter blends fastest.
    return QPixmap::fromImage(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

PictureStore::PictureStore() {
    for (int k = 0; k < form2::kIconPictureCount; ++k)
        image1_[k] = DecodePicture({Form2Array::Image1, k});
    for (int f = 0; f < form2::kBurstFrameCount; ++f)
        image2_[f] = DecodePicture({Form2Array::Image2, f});
}

const QPixmap& PictureStore::Lookup(Picture picture) const {
    const int i = picture.index;
    // none_ stays null, so a bad index still yields a reference valid as long as the store.
    if (picture.array == Form2Array::Image1)
        return i >= 0 && i < form2::kIconPictureCount ? image1_[i] : none_;
    return i >= 0 && i < form2::kBurstFrameCount ? image2_[i] : none_;
}

}  // namespace deskhunt::qt
