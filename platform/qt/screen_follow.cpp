/*
 * Carries a desktop copy over to a changed screen area, and turns bursts of screen signals into
 * one callback. Each signal restarts a shared single-shot timer, whose timeout calls the owner.
 */
#include "platform/qt/screen_follow.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <cmath>

#include "platform/qt/compositor.h"
#include "platform/qt/desktop_copy.h"

namespace deskhunt::qt {

CopiedArea PrimaryScreenArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    return {screen->geometry(), screen->devicePixelRatio()};
}

QImage KeptCopy(const QImage& old, const CopiedArea& oldArea, const CopiedArea& area, QColor background) {
    const QSize device = DeviceRect(QRect(QPoint(0, 0), area.logical.size()), area.ratio).size();
    QImage kept = GrowSurface(QImage(), device, background);
    if (old.isNull() || oldArea.ratio != area.ratio) return kept;
    // Where the old copy's corner falls in the new one: old left 0, new left -1920 at ratio 1.5
    // gives 1920 logical, drawn at 2880 device pixels.
    const QPoint offset = oldArea.logical.topLeft() - area.logical.topLeft();
    QPainter p(&kept);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    QImage pixels = old;
    // At ratio 1 the painter takes the image pixel for pixel, not shrunk by its own ratio; `old`
    // itself keeps its ratio.
    pixels.setDevicePixelRatio(1.0);
    p.drawImage(QPoint(static_cast<int>(std::lround(offset.x() * area.ratio)),
                       static_cast<int>(std::lround(offset.y() * area.ratio))),
                pixels);
    return kept;
}

ScreenWatch::ScreenWatch(std::function<void()> changed) : changed_(std::move(changed)) {
    settle_.setSingleShot(true);
    settle_.setInterval(kSettle);
    // Changes at 0 and 300 ms give one call, at about 800 ms.
    connect(&settle_, &QTimer::timeout, this, [this] {
        if (changed_) changed_();
    });
    auto* app = qGuiApp;
    if (!app) return;
    connect(app, &QGuiApplication::primaryScreenChanged, this, [this] { Changed(); });
    connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        Watch(screen);
        Changed();
    });
    connect(app, &QGuiApplication::screenRemoved, this, [this] { Changed(); });
    // screenAdded tells only of later screens, so those already there are connected here.
    for (QScreen* screen : QGuiApplication::screens()) Watch(screen);
}

void ScreenWatch::Watch(QScreen* screen) {
    // Whether it is the primary one is asked when the screens have settled.
    connect(screen, &QScreen::geometryChanged, this, [this] { Changed(); });
}

}  // namespace deskhunt::qt
