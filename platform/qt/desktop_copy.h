// The desktop copy: the persistent surface the playfield shows, and the one
// copy of the screen into it at start-up, pixel for pixel at the device
// resolution. GUI thread only (it asks QScreen).
#ifndef DESKHUNT_PLATFORM_QT_DESKTOP_COPY_H
#define DESKHUNT_PLATFORM_QT_DESKTOP_COPY_H

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

class QScreen;

namespace deskhunt::qt {

// A surface of `size` device pixels (xRGB32) filled with `background`,
// holding what `old` held where the two overlap. On Linux in huge pages
// where the system grants them: every tick reads a little of it here and
// there, and huge pages spare most of the address-translation misses after
// the process has slept between ticks.
QImage GrowSurface(const QImage& old, QSize size, QColor background);

// Copies the primary screen into `surface` at (0, 0), device pixel for
// device pixel. Each way of getting the picture is tried in turn until one
// brings it; false when none did, after one line on stderr saying why. The
// surface may then hold part of the screen.
bool CopyDesktopInto(QImage& surface);

// The ways, one by one.
// The picture from the desktop portal (Wayland, and X11 clients on
// XWayland), scaled to the surface's size where it shows the screen at
// another scale; on failure one line on stderr says why.
bool CopyFromPortal(QImage& surface, QScreen& screen);
// The screen grabbed through QScreen in bands of whole device pixels: a
// grab of it all at once would hold two more copies of the whole screen
// beside the surface for a moment (the server's reply and the picture made
// of it), at 3840 x 2160 some 66 MB. On failure one line on stderr says why.
bool GrabScreenInBands(QImage& surface);

// One grab of a rectangle of the screen, in logical pixels; a null or empty
// image where it failed.
using BandGrab = std::function<QImage(const QRect& logical)>;
// The bands of a `logical`-sized screen at `ratio` device pixels to a
// logical one, each asked of `grab` and drawn into `surface` at its device
// place; a band that fails is asked for once more. Empty when every band
// came, else what failed.
QString GrabInBands(QImage& surface, QSize logical, qreal ratio, const BandGrab& grab);

}  // namespace deskhunt::qt

#endif
