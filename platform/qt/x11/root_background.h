// The root window's background picture, for the desktop copy where the X
// server's grab of the screen brings one colour only. Wallpaper setters
// (hsetroot, xwallpaper, feh, ImageMagick's display -window root) make a
// pixmap the root window's background and publish it in the root's
// _XROOTPMAP_ID (and ESETROOT_PMAP_ID) properties, where compositors and
// terminals read it too. Where the grab came back all one colour, the copy
// takes that picture where no window lies over the root, and one line says
// so. GUI thread only.
#ifndef DESKHUNT_PLATFORM_QT_X11_ROOT_BACKGROUND_H
#define DESKHUNT_PLATFORM_QT_X11_ROOT_BACKGROUND_H

#include <QImage>
#include <QPoint>
#include <QRegion>

#include <optional>

namespace deskhunt::qt {

// The one colour every pixel of `image` has (alpha ignored), or nothing
// where it has more than one, or no pixels at all.
std::optional<QRgb> OneColour(const QImage& image);

// `tile` drawn into `surface` over `where` (surface pixels), repeated across
// and down from `origin` (where the tile's top left corner lies, in surface
// pixels), as the X server repeats a window's background pixmap.
void TileInto(QImage& surface, const QImage& tile, QPoint origin, const QRegion& where);

// Where `surface`, the screen grabbed from the root window's device pixel
// `screenAt` on, is all one colour, the published background picture is
// drawn into it where no mapped window lies; true when that changed the
// copy. Nothing at all on other window systems, where no property names a
// pixmap, where the pixmap is gone, or where windows cover the whole
// screen. A picture that cannot be used is said in one line.
bool ShowRootBackground(QImage& surface, QPoint screenAt);

}  // namespace deskhunt::qt

#endif
