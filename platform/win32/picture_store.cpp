/*
 * Turns embedded picture files into pixel arrays and hands them out by reference. The store's
 * constructor starts GDI+, then takes each resource through lookup, decoding and, off the design
 * dpi, scaling. A failure at any step yields an empty image rather than an error, so the later
 * steps and the callers need only cope with emptiness.
 */
#include "platform/win32/picture_store.h"

#include <shlwapi.h>
#include <gdiplus.h>

#include <cstring>
#include <memory>

#include "platform/win32/resource_ids.h"

namespace deskhunt::win32 {

std::span<const std::byte> ResourceBytes(HMODULE module, int id) {
    HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    if (info == nullptr) return {};
    HGLOBAL handle = LoadResource(module, info);
    // Resource memory lives as long as the module; nothing to free.
    const void* data = handle != nullptr ? LockResource(handle) : nullptr;
    if (data == nullptr) return {};
    return {static_cast<const std::byte*>(data), SizeofResource(module, info)};
}

GdiplusSession::GdiplusSession() {
    Gdiplus::GdiplusStartupInput input;
    // A zero token marks a failed start, for which the destructor must not call GdiplusShutdown.
    if (Gdiplus::GdiplusStartup(&token_, &input, nullptr) != Gdiplus::Ok) token_ = 0;
}

GdiplusSession::~GdiplusSession() {
    if (token_ != 0) Gdiplus::GdiplusShutdown(token_);
}

namespace {

struct ReleaseStream {
    void operator()(IStream* stream) const { stream->Release(); }
};

}  // namespace

PixelImage DecodePicture(std::span<const std::byte> bytes) {
    if (bytes.empty()) return {};
    std::unique_ptr<IStream, ReleaseStream> stream(SHCreateMemStream(
        reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size())));
    if (!stream) return {};
    // Declared after the stream so that it is destroyed first: GDI+ needs the stream for as long
    // as the bitmap lives.
    std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus::Bitmap::FromStream(stream.get()));
    if (!bitmap || bitmap->GetLastStatus() != Gdiplus::Ok) return {};

    PixelImage image;
    image.width = static_cast<int>(bitmap->GetWidth());
    image.height = static_cast<int>(bitmap->GetHeight());
    if (image.Empty()) return {};
    Gdiplus::Rect whole(0, 0, image.width, image.height);
    Gdiplus::BitmapData data{};
    // GDI+ converts to premultiplied ARGB here, whatever the file's own format, which is the
    // layout PixelImage promises.
    if (bitmap->LockBits(&whole, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB, &data) !=
        Gdiplus::Ok)
        return {};
    image.pixels.resize(std::size_t(image.width) * image.height);
    // Copied row by row because Stride is the distance in bytes between GDI+ rows and need not
    // equal width * 4, while PixelImage has no padding.
    for (int row = 0; row < image.height; ++row)
        std::memcpy(image.pixels.data() + std::size_t(row) * image.width,
                    static_cast<const std::byte*>(data.Scan0) + std::ptrdiff_t(row) * data.Stride,
                    std::size_t(image.width) * sizeof(std::uint32_t));
    bitmap->UnlockBits(&data);
    return image;
}

PictureStore::PictureStore(HMODULE module, int dpi) {
    // Must outlive every load below. The decoded pixels are in vectors of their own, so GDI+ can
    // shut down when the constructor returns.
    const GdiplusSession gdiplus;
    if (!gdiplus.Started()) return;
    const auto load = [&](int id) {
        PixelImage image = DecodePicture(ResourceBytes(module, id));
        if (dpi == form1::kDesignDpi) return image;
        return ScaleNearest(image, form1::ScaledPixels(image.width, dpi), form1::ScaledPixels(image.height, dpi));
    };
    // Relies on the resource ids of each array being consecutive, in index order.
    for (int k = 0; k < form2::kIconPictureCount; ++k) icons_[k] = load(IDR_ICON_PICTURE + k);
    for (int f = 0; f < form2::kBurstFrameCount; ++f) bursts_[f] = load(IDR_BURST_FRAME + f);
}

const PixelImage& PictureStore::Get(Picture picture) const {
    // The explicit return type matters: plain auto would return a copy, and Get would then refer
    // to a dead temporary.
    const auto pick = [&](const auto& array) -> const PixelImage& {
        if (picture.index < 0 || picture.index >= int(array.size())) return none_;
        return array[picture.index];
    };
    return picture.array == Form2Array::Image1 ? pick(icons_) : pick(bursts_);
}

}  // namespace deskhunt::win32
