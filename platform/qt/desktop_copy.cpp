#include "platform/qt/desktop_copy.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include "platform/qt/desktop_source.h"
#include "platform/qt/fallback.h"
#include "platform/qt/pointer_veil.h"
#include "platform/qt/portal/portal_desktop.h"
#include "platform/qt/x11/root_background.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace deskhunt::qt {
namespace {

// Logical rows of the screen grabbed at a time (at least).
constexpr int kGrabBandRows = 128;
// How long the veil over the pointer may take to show, and then how long the
// pointer may take to be seen over it.
constexpr std::chrono::milliseconds kVeilShows{5000};
constexpr std::chrono::milliseconds kVeilSeesPointer{300};

QImage NewSurface(QSize size) {
#ifdef __linux__
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    const auto stride = static_cast<std::size_t>(size.width()) * 4;
    const std::size_t bytes = (stride * static_cast<std::size_t>(size.height()) + kHugePage - 1) /
                              kHugePage * kHugePage;
    if (bytes > 0) {
        if (void* memory = std::aligned_alloc(kHugePage, bytes)) {
            madvise(memory, bytes, MADV_HUGEPAGE);
            return QImage(static_cast<uchar*>(memory), size.width(), size.height(),
                          static_cast<qsizetype>(stride), QImage::Format_RGB32,
                          [](void* m) { std::free(m); }, memory);
        }
    }
#endif
    return QImage(size, QImage::Format_RGB32);
}

int GrabBandRows(qreal ratio) {
    // A band's top and height must fall on whole device pixels.
    for (int rows = kGrabBandRows; rows < 2 * kGrabBandRows; ++rows) {
        const qreal device = rows * ratio;
        if (std::abs(device - std::round(device)) < 1e-9) return rows;
    }
    return 0;
}

}  // namespace

QImage GrowSurface(const QImage& old, QSize size, QColor background) {
    QImage grown = NewSurface(size);
    grown.fill(background);
    if (!old.isNull()) {
        QPainter p(&grown);
        p.drawImage(0, 0, old);
    }
    return grown;
}

bool CopyDesktopInto(QImage& surface) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        SayFallback("no desktop copy: there is no screen");
        return false;
    }
    // Where no program may read the screen, the desktop portal is asked.
    if (CurrentDesktopSource(*screen) == DesktopSource::Portal) return CopyFromPortal(surface, *screen);
    return GrabScreenInBands(surface);
}

bool CopyFromPortal(QImage& surface, QScreen& screen) {
    // Where the desktop would draw the pointer into the picture, it is
    // over a window of the game's own that shows no pointer meanwhile.
    std::optional<PointerVeil> veil;
    if (PortalDrawsPointer(qEnvironmentVariable("XDG_CURRENT_DESKTOP"))) {
        veil.emplace(screen);
        veil->WaitForPointer(kVeilShows, kVeilSeesPointer);
    }
    QImage picture = PortalDesktop(screen, surface.size());
    veil.reset();
    if (picture.isNull()) return false;
    picture.setDevicePixelRatio(1.0);
    QPainter p(&surface);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, picture);
    return true;
}

QString GrabInBands(QImage& surface, QSize logical, qreal ratio, const BandGrab& grab) {
    QPainter p(&surface);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // Pixel for pixel: neither image is scaled by its ratio here.
    auto copy = [&p](QImage part, int deviceTop) {
        if (part.isNull() || part.width() == 0 || part.height() == 0) return false;
        part.setDevicePixelRatio(1.0);
        p.drawImage(0, deviceTop, part);
        return true;
    };
    // Where the pixel ratio allows no whole-pixel bands, at once.
    const int band = GrabBandRows(ratio);
    if (band == 0) {
        const QRect all(QPoint(0, 0), logical);
        if (copy(grab(all), 0) || copy(grab(all), 0)) return {};
        return QStringLiteral("the screen grab brought nothing");
    }
    for (int top = 0; top < logical.height(); top += band) {
        const QRect rows(0, top, logical.width(), std::min(band, logical.height() - top));
        const int deviceTop = static_cast<int>(std::lround(top * ratio));
        // A band the server fails once (it was busy, a window was being
        // mapped) is asked for again; a second failure ends the grab
        // rather than leave a stripe of the background colour.
        if (copy(grab(rows), deviceTop) || copy(grab(rows), deviceTop)) continue;
        return QStringLiteral("the screen grab of rows %1 to %2 brought nothing, twice")
            .arg(rows.top()).arg(rows.bottom());
    }
    return {};
}

bool GrabScreenInBands(QImage& surface) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        SayFallback("no desktop copy: there is no screen");
        return false;
    }
    const QString problem = GrabInBands(surface, screen->geometry().size(), screen->devicePixelRatio(),
                                        [screen](const QRect& r) {
                                            return screen->grabWindow(0, r.x(), r.y(), r.width(), r.height())
                                                .toImage();
                                        });
    if (problem.isEmpty()) {
        // A grab of one colour may have missed the wallpaper.
        const QPointF at = screen->geometry().topLeft() * screen->devicePixelRatio();
        ShowRootBackground(surface, at.toPoint());
        return true;
    }
    SayFallback("no desktop copy: " + problem.toStdString());
    return false;
}

}  // namespace deskhunt::qt
