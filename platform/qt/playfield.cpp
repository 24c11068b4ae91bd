#include "platform/qt/playfield.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QStyleOptionButton>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include "platform/qt/cursor_file.h"
#include "platform/qt/desktop_source.h"
#include "platform/qt/x11_window.h"

namespace deskhunt::qt {
namespace {

// Twips assume 96 dots per inch: 15 to a logical pixel, 72 points an inch.
constexpr double kLogicalDpi = 96.0;

// Logical rows of the screen grabbed at a time (at least).
constexpr int kGrabBandRows = 128;

QColor ToQColor(form1::Rgb c) { return QColor(c.r, c.g, c.b); }

QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The device pixels a logical rectangle covers, whole pixels outwards.
QRect DeviceRect(const QRect& logical, qreal ratio) {
    const int left = static_cast<int>(std::floor(logical.x() * ratio));
    const int top = static_cast<int>(std::floor(logical.y() * ratio));
    const int right = static_cast<int>(std::ceil((logical.x() + logical.width()) * ratio));
    const int bottom = static_cast<int>(std::ceil((logical.y() + logical.height()) * ratio));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// Qt's own premultiplied source-over for one channel pair, so that the
// direct path gives the very pixels QPainter gives.
inline std::uint32_t ByteMul(std::uint32_t x, std::uint32_t a) {
    std::uint32_t t = (x & 0xff00ffu) * a;
    t = (t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8;
    t &= 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u);
    x &= 0xff00ff00u;
    return x | t;
}

// Premultiplied ARGB32 over xRGB32, row by row.
void Blend(std::uint32_t* dst, int dstStride, const std::uint32_t* src, int srcStride, int w, int h) {
    for (int y = 0; y < h; ++y, dst += dstStride, src += srcStride) {
        for (int x = 0; x < w; ++x) {
            const std::uint32_t s = src[x];
            const std::uint32_t a = s >> 24;
            if (a == 0xff)
                dst[x] = s;
            else if (a != 0)
                dst[x] = s + ByteMul(dst[x], 255 - a);
        }
    }
}

// A row of a picture whose pixels are each opaque or fully transparent,
// over xRGB32: the opaque ones replace what lies below. Written without a
// branch so that it vectorises.
void Select(std::uint32_t* dst, const std::uint32_t* src, int w) {
    for (int x = 0; x < w; ++x) dst[x] = (src[x] >> 24) != 0 ? src[x] : dst[x];
}

void Copy(std::uint32_t* dst, int dstStride, const std::uint32_t* src, int srcStride, int w, int h) {
    for (int y = 0; y < h; ++y, dst += dstStride, src += srcStride)
        std::memcpy(dst, src, static_cast<std::size_t>(w) * 4);
}

// The surface, of which every tick reads a little here and there: on Linux
// in huge pages where the system grants them, which spares most of the
// address-translation misses after the process has slept between ticks.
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

QFont LabelFont() {
    const QString wanted = Utf8(form1::kLabelFont.name);
    QString family = wanted;
    const QStringList families = QFontDatabase::families(QFontDatabase::Cyrillic);
    if (!families.contains(wanted)) {
        family = families.contains(QStringLiteral("DejaVu Sans")) ? QStringLiteral("DejaVu Sans")
                                                                   : QString();
    }
    QFont font(family);
    if (family.isEmpty()) font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(static_cast<int>(std::lround(form1::kLabelFont.points * kLogicalDpi / 72.0)));
    font.setWeight(static_cast<QFont::Weight>(form1::kLabelFont.weight));
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

void CommandButton::keyPressEvent(QKeyEvent* event) {
    // A push button outside a dialog takes only Space; Enter presses it too.
    if (!event->isAutoRepeat() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void CommandButton::paintEvent(QPaintEvent*) {
    QStyleOptionButton option;
    initStyleOption(&option);
    const qreal ratio = devicePixelRatioF();
    // Everything the style reads to draw a push button.
    const QString key = QStringLiteral("%1 %2 %3x%4 %5 %6 %7 %8")
                            .arg(static_cast<int>(option.state))
                            .arg(static_cast<int>(option.features))
                            .arg(option.rect.width())
                            .arg(option.rect.height())
                            .arg(ratio)
                            .arg(option.palette.cacheKey())
                            .arg(option.fontMetrics.height())
                            .arg(option.text);
    const bool changed = face_.isNull() || key != faceKey_;
    if (changed) {
        faceKey_ = key;
        face_ = QImage((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        face_.setDevicePixelRatio(ratio);
        face_.fill(Qt::transparent);
        QPainter painter(&face_);
        style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
    }
    QPainter(this).drawImage(QPoint(0, 0), face_);
    if (changed && faceChanged_) faceChanged_();
}

PlayfieldWindow::PlayfieldWindow(const PictureStore& store)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::Tool),
      scene_(store),
      largeSight_(LoadSightCursor(QStringLiteral(":/assets/sight_large.cur"))),
      smallSight_(LoadSightCursor(QStringLiteral(":/assets/sight_small.cur"))),
      labelFont_(LabelFont()) {
    setWindowTitle(Utf8(form1::kWindow.caption));
    setWindowIcon(QIcon(QStringLiteral(":/assets/deskhunt.ico")));
    // Everything is painted by hand from the surface; Qt need not clear.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setCursor(largeSight_);
    shownPointer_ = form1::kWindow.pointer;
    SetFormSize(form1::kWindow.designWidth, form1::kWindow.designHeight);

    for (const form1::Control& c : form1::kControls) {
        if (c.kind == form1::Kind::PushButton) {
            command1_ = new CommandButton(Utf8(c.caption), this);
            command1_->setGeometry(DesignRect(c));
            command1_->setCursor(Qt::ArrowCursor);
            command1_->setAutoDefault(false);
            command1_->setDefault(false);
            command1_->setFocusPolicy(c.tabStop ? Qt::StrongFocus : Qt::NoFocus);
            connect(command1_, &QPushButton::clicked, this, &PlayfieldWindow::Command1Clicked);
            command1_->SetFaceChanged([this] { ShowCommand1Face(); });
            if (c.cancel) {
                auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
                escape->setContext(Qt::WindowShortcut);
                connect(escape, &QShortcut::activated, command1_, &QPushButton::click);
            }
        } else if (c.kind == form1::Kind::Timer) {
            clock_ = TickClock(TickClock::Clock::now(), TimerPeriod(c.intervalMs));
            timer1_.setSingleShot(true);
            timer1_.setTimerType(Qt::PreciseTimer);
            connect(&timer1_, &QTimer::timeout, this, &PlayfieldWindow::Timer1Fired);
        }
    }
    ArmTimer1();
}

PlayfieldWindow::~PlayfieldWindow() { StopTimer1(); }

void PlayfieldWindow::SetEvents(Form1Events* events) {
    const std::lock_guard lock(playLock_);
    events_ = events;
}

void PlayfieldWindow::SetTickObserver(std::function<void()> observer) {
    const std::lock_guard lock(playLock_);
    tickObserver_ = std::move(observer);
}

void PlayfieldWindow::SetFormSize(double widthTwips, double heightTwips) {
    const std::lock_guard lock(playLock_);
    const QSize size(TwipsToPixels(widthTwips), TwipsToPixels(heightTwips));
    resize(size);
    // The surface grows with the window; what it held stays where it was,
    // the rest is the background colour.
    QScreen* screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    const QSize device = DeviceRect(QRect(QPoint(0, 0), size), ratio).size();
    if (layer_) layer_->SetSize(device);
    if (surface_.size() == device) return;
    QImage grown = NewSurface(device);
    grown.fill(palette().color(QPalette::Button));
    if (!surface_.isNull()) {
        QPainter p(&grown);
        p.drawImage(0, 0, surface_);
    }
    surface_ = grown;
}

void PlayfieldWindow::CopyDesktop() {
    const std::lock_guard lock(playLock_);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    QPainter p(&surface_);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // Pixel for pixel: neither image is scaled by its ratio here.
    auto copy = [&p](QImage part, int deviceTop) {
        if (part.isNull() || part.width() == 0 || part.height() == 0) return false;
        part.setDevicePixelRatio(1.0);
        p.drawImage(0, deviceTop, part);
        return true;
    };
    // Where no program may read the screen, the desktop portal is asked.
    if (CurrentDesktopSource(*screen) == DesktopSource::Portal) {
        copy(PortalDesktop(*screen, surface_.size()), 0);
        return;
    }
    // The screen is grabbed in bands: a grab of it all at once would hold
    // two more copies of the whole screen beside the surface for a moment
    // (the server's reply and the picture made of it), at 3840 x 2160 some
    // 66 MB. Where the pixel ratio allows no whole-pixel bands, at once.
    const qreal ratio = screen->devicePixelRatio();
    const int band = GrabBandRows(ratio);
    if (band == 0) {
        copy(screen->grabWindow(0).toImage(), 0);
        return;
    }
    const QSize logical = screen->geometry().size();
    for (int top = 0; top < logical.height(); top += band) {
        const int rows = std::min(band, logical.height() - top);
        const QImage part = screen->grabWindow(0, 0, top, logical.width(), rows).toImage();
        // A failed grab leaves the surface as it was.
        if (!copy(part, static_cast<int>(std::lround(top * ratio))) && top == 0) return;
    }
}

void PlayfieldWindow::ShowPlayfield() {
    const std::lock_guard lock(playLock_);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen) {
        setScreen(screen);
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    if (!isVisible()) KeepOutOfTaskbar(*this);
    if (!layer_) {
        layer_ = X11Layer::Create(*this, surface_.size(),
                                  [this](const QRegion& device) { RepaintLayer(device); });
    }
    if (!isVisible()) ShowBeforeFirstPaint(*this, surface_);
    showFullScreen();
    raise();
    // Without a window manager nothing else gives a frameless window the
    // keyboard, and Escape would never arrive.
    activateWindow();
    if (command1_) command1_->setFocus(Qt::OtherFocusReason);
}

void PlayfieldWindow::Unload() {
    const std::lock_guard lock(playLock_);
    // The tick thread may be waiting for the lock held here: it is told to
    // stop, and finds no handlers any more when it gets the lock.
    StopTicking();
    events_ = nullptr;
    hide();
    shown_.visible = false;
}

void PlayfieldWindow::StopTicking() {
    timer1_.stop();
    {
        const std::lock_guard wait(tickerWait_);
        tickerStop_ = true;
    }
    tickerWake_.notify_all();
}

void PlayfieldWindow::StopTimer1() {
    StopTicking();
    if (ticker_.joinable()) ticker_.join();
}

bool PlayfieldWindow::Timer1Running() const {
    return timer1_.isActive() || (ticker_.joinable() && !tickerStop_.load());
}

void PlayfieldWindow::ArmTimer1() {
    timer1_.start(clock_.MillisecondsUntilNext(TickClock::Clock::now()));
}

void PlayfieldWindow::Timer1Fired() {
    const std::lock_guard lock(playLock_);
    RunTick();
    FlushChanges();
    if (tickObserver_) tickObserver_();
    if (!events_) return;
    // Re-armed only now, so a tick never starts while one is running. Once
    // the layer shows, the ticks go on on their own thread.
    if (layer_ && isVisible() && !ticker_.joinable())
        StartTickThread();
    else
        ArmTimer1();
}

void PlayfieldWindow::RunTick() {
    clock_.TickDone(TickClock::Clock::now());
    ++ticks_;
    if (events_) events_->Timer1_Timer();
}

void PlayfieldWindow::StartTickThread() {
    // Every picture a sprite can show, made ready here: the tick thread
    // then only reads images, never a pixmap.
    for (int k = 0; k < form2::kIconPictureCount; ++k)
        SpriteImage(scene_.Store().Lookup(Picture{Store::Image1, k}));
    for (int k = 0; k < form2::kBurstFrameCount; ++k)
        SpriteImage(scene_.Store().Lookup(Picture{Store::Image2, k}));
    tickerStop_ = false;
    ticker_ = std::thread([this] { TickThread(); });
}

void PlayfieldWindow::TickThread() {
    for (;;) {
        {
            std::unique_lock wait(tickerWait_);
            if (tickerWake_.wait_until(wait, clock_.NextDue(), [this] { return tickerStop_.load(); }))
                return;
        }
        const std::lock_guard lock(playLock_);
        if (tickerStop_ || !events_) {
            tickerStop_ = true;
            return;
        }
        RunTick();
        ComposeOnLayer(QRegion());
        // Sprites may have moved under a still pointer; the cursor is the
        // GUI thread's to change.
        if (pointer_ && !pointerAsked_ && scene_.PointerAt(*pointer_) != shownPointer_) {
            pointerAsked_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    const std::lock_guard again(playLock_);
                    pointerAsked_ = false;
                    if (pointer_) ShowPointerAt(*pointer_);
                },
                Qt::QueuedConnection);
        }
        if (tickObserver_) tickObserver_();
    }
}

void PlayfieldWindow::Command1Clicked() {
    const std::lock_guard lock(playLock_);
    if (events_) events_->Command1_Click();
}

void PlayfieldWindow::FlushChanges() {
    const std::lock_guard lock(playLock_);
    if (layer_) {
        RepaintLayer(QRegion());
    } else {
        const QRegion dirty = scene_.TakeDirtyRegion().intersected(rect());
        if (!dirty.isEmpty() && isVisible()) repaint(dirty);
    }
    // Sprites may have moved under a still pointer.
    if (pointer_) ShowPointerAt(*pointer_);
}

const QCursor& PlayfieldWindow::CursorFor(form1::Pointer pointer) const {
    static const QCursor arrow(Qt::ArrowCursor);
    switch (pointer) {
        case form1::Pointer::SmallSight: return smallSight_;
        case form1::Pointer::LargeSight:
        case form1::Pointer::Form: return largeSight_;
        case form1::Pointer::Arrow: return arrow;
    }
    return largeSight_;
}

void PlayfieldWindow::ShowPointerAt(QPoint point) {
    const form1::Pointer pointer = scene_.PointerAt(point);
    if (shownPointer_ == pointer) return;
    shownPointer_ = pointer;
    setCursor(CursorFor(pointer));
}

void PlayfieldWindow::mouseMoveEvent(QMouseEvent* event) {
    const std::lock_guard lock(playLock_);
    const QPoint point = event->position().toPoint();
    pointer_ = point;
    ShowPointerAt(point);
    const Element* hit = scene_.HitTest(point);
    if (hit && hit->IsIconSprite() && events_) {
        int button = 0;
        if (event->buttons() & Qt::LeftButton) button |= 1;
        if (event->buttons() & Qt::RightButton) button |= 2;
        if (event->buttons() & Qt::MiddleButton) button |= 4;
        int shift = 0;
        if (event->modifiers() & Qt::ShiftModifier) shift |= 1;
        if (event->modifiers() & Qt::ControlModifier) shift |= 2;
        if (event->modifiers() & Qt::AltModifier) shift |= 4;
        const QPoint inside = point - hit->Rect().topLeft();
        events_->Image1_MouseMove(static_cast<std::int16_t>(hit->design->index), button, shift,
                                  static_cast<float>(inside.x() * form1::kTwipsPerPixel),
                                  static_cast<float>(inside.y() * form1::kTwipsPerPixel));
        FlushChanges();
    }
}

void PlayfieldWindow::mousePressEvent(QMouseEvent* event) {
    const std::lock_guard lock(playLock_);
    pressedOnSurface_ = event->button() == Qt::LeftButton &&
                        scene_.HitTest(event->position().toPoint()) == nullptr;
}

void PlayfieldWindow::mouseReleaseEvent(QMouseEvent* event) {
    const std::lock_guard lock(playLock_);
    // The playfield's own Click: pressed and released on the bare surface.
    const bool click = pressedOnSurface_ && event->button() == Qt::LeftButton &&
                       scene_.HitTest(event->position().toPoint()) == nullptr;
    pressedOnSurface_ = false;
    if (click && events_) {
        events_->Form_Click();
        FlushChanges();
    }
}

void PlayfieldWindow::leaveEvent(QEvent*) {
    const std::lock_guard lock(playLock_);
    pointer_.reset();
}

void PlayfieldWindow::DrawLabel(QPainter& painter, const Element& label) const {
    const form1::Control& c = *label.design;
    const QRect r = label.Rect();
    painter.fillRect(r, ToQColor(c.background));
    if (c.singleBorder) {
        // A fixed single border with the classic 3-D look: a sunken edge.
        const QPalette& pal = palette();
        painter.setPen(pal.color(QPalette::Dark));
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(pal.color(QPalette::Light));
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    }
    painter.setFont(labelFont_);
    painter.setPen(ToQColor(c.foreground));
    const QRect inside = c.singleBorder ? r.adjusted(1, 1, -1, -1) : r;
    const Qt::Alignment align = (c.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
    painter.drawText(inside, static_cast<int>(align) | Qt::TextSingleLine, label.caption);
}

void PlayfieldWindow::PaintScene(QPainter& painter, const QRegion& region, qreal ratio) {
    // The desktop copy, device pixel for device pixel.
    painter.save();
    painter.scale(1.0 / ratio, 1.0 / ratio);
    for (const QRect& r : region) {
        const QRect source = DeviceRect(r, ratio).intersected(surface_.rect());
        if (!source.isEmpty()) painter.drawImage(source.topLeft(), surface_, source);
    }
    painter.restore();

    // The windowless controls, back to front, each picture at its own size.
    const std::vector<Element>& controls = scene_.FrontToBack();
    for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
        const QRect r = it->Rect();
        if (!region.intersects(r)) continue;
        if (it->IsImage()) {
            // The sprite's image, not its pixmap, which only the GUI
            // thread may use.
            if (it->picture && !it->picture->isNull())
                painter.drawImage(r.topLeft(), SpriteImage(*it->picture).image);
        } else {
            DrawLabel(painter, *it);
        }
    }
}

void PlayfieldWindow::paintEvent(QPaintEvent* event) {
    // With the layer over it, nothing of this window shows.
    if (layer_) return;
    const std::lock_guard lock(playLock_);
    // An exposure paints the scene as it is now: what changed since the
    // last flush must be painted too, where it was as well as where it is.
    const QRegion pending = scene_.TakeDirtyRegion().intersected(rect());
    if (!pending.isEmpty()) update(pending);
    QPainter painter(this);
    const QRegion region = event->region();
    painter.setClipRegion(region);
    PaintScene(painter, region, devicePixelRatioF());
}

void PlayfieldWindow::ShowCommand1Face() {
    const std::lock_guard lock(playLock_);
    shown_.face = command1_->Face();
    shown_.faceAt = command1_->geometry();
    if (layer_) RepaintLayer(QRegion(DeviceRect(shown_.faceAt, devicePixelRatioF())));
}

void PlayfieldWindow::RepaintLayer(const QRegion& device) {
    const std::lock_guard lock(playLock_);
    shown_.visible = isVisible();
    shown_.area = rect();
    shown_.ratio = devicePixelRatioF();
    ComposeOnLayer(device);
}

void PlayfieldWindow::ComposeOnLayer(const QRegion& device) {
    // Whatever is composed shows the scene as it is now, so what changed
    // since the last flush goes with it: the scene then knows again what
    // the window shows, which a control's next change must clear.
    scene_.TakeDirtyRects(dirty_);
    if (!shown_.visible || (dirty_.empty() && device.isEmpty())) return;
    const qreal ratio = shown_.ratio;
    GatherLayerItems();
    for (const QRect& r : dirty_) {
        const QRect shown = r.intersected(shown_.area);
        if (!shown.isEmpty()) SendToLayer(DeviceRect(shown, ratio).intersected(surface_.rect()), ratio);
    }
    for (const QRect& r : device) SendToLayer(r.intersected(surface_.rect()), ratio);
    layer_->Flush();
}

void PlayfieldWindow::SendToLayer(const QRect& device, qreal ratio) {
    if (device.isEmpty()) return;
    const int rows = std::max(1, layer_->MaxPixels() / device.width());
    for (int top = device.top(); top <= device.bottom(); top += rows) {
        const QRect strip(device.left(), top, device.width(), std::min(rows, device.bottom() + 1 - top));
        ComposeStrip(strip, ratio, layer_->Begin(strip.size()));
        layer_->Put(strip.topLeft());
    }
}

const PlayfieldWindow::SpritePixels& PlayfieldWindow::SpriteImage(const QPixmap& picture) {
    auto it = sprites_.find(picture.cacheKey());
    if (it != sprites_.end()) return it->second;
    SpritePixels sprite;
    sprite.image = picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage& image = sprite.image;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        SpritePixels::Span span{image.width(), 0};
        for (int x = 0; x < image.width(); ++x) {
            const std::uint32_t alpha = row[x] >> 24;
            if (alpha == 0) continue;
            span.left = std::min(span.left, x);
            span.right = x + 1;
            if (alpha != 0xff) sprite.partlyTransparent = true;
        }
        sprite.rows.push_back(span);
    }
    return sprites_.emplace(picture.cacheKey(), std::move(sprite)).first->second;
}

const QImage& PlayfieldWindow::LabelImage(const Element& label) {
    RenderedLabel& rendered = labels_[label.design];
    const QRect r = label.Rect();
    if (rendered.image.isNull() || rendered.caption != label.caption || rendered.image.size() != r.size()) {
        rendered.caption = label.caption;
        rendered.image = QImage(r.size(), QImage::Format_RGB32);
        QPainter painter(&rendered.image);
        painter.translate(-r.topLeft());
        DrawLabel(painter, label);
    }
    return rendered.image;
}

void PlayfieldWindow::ComposeStrip(const QRect& device, qreal ratio, std::uint32_t* pixels) {
    const int w = device.width();
    if (ratio != 1.0 || surface_.format() != QImage::Format_RGB32) {
        // Fractional or scaled pixels: QPainter, exactly as Qt's own path.
        QImage scratch(reinterpret_cast<uchar*>(pixels), w, device.height(), w * 4,
                       QImage::Format_RGB32);
        scratch.setDevicePixelRatio(ratio);
        QPainter painter(&scratch);
        painter.translate(-device.x() / ratio, -device.y() / ratio);
        const QRect logical(QPoint(static_cast<int>(std::floor(device.x() / ratio)),
                                   static_cast<int>(std::floor(device.y() / ratio))),
                            QPoint(static_cast<int>(std::ceil((device.right() + 1) / ratio)),
                                   static_cast<int>(std::ceil((device.bottom() + 1) / ratio))));
        PaintScene(painter, QRegion(logical), ratio);
        if (!shown_.face.isNull() && shown_.faceAt.intersects(logical))
            painter.drawImage(shown_.faceAt.topLeft(), shown_.face);
        return;
    }
    // Device pixels are logical ones: plain copies and blends.
    const auto* surface = reinterpret_cast<const std::uint32_t*>(surface_.constBits());
    const int surfaceStride = static_cast<int>(surface_.bytesPerLine() / 4);
    Copy(pixels, w, surface + device.y() * surfaceStride + device.x(), surfaceStride, w, device.height());
    for (const LayerItem& item : layerItems_) {
        if (!item.bits || !item.at.intersects(device)) continue;
        const QRect part = item.at.intersected(device);
        std::uint32_t* dst = pixels + (part.y() - device.y()) * w + (part.x() - device.x());
        const std::uint32_t* src = item.bits + (part.y() - item.at.y()) * item.stride + (part.x() - item.at.x());
        if (item.kind == LayerItem::Kind::Copy) {
            Copy(dst, w, src, item.stride, part.width(), part.height());
            continue;
        }
        if (!item.rows) {
            Blend(dst, w, src, item.stride, part.width(), part.height());
            continue;
        }
        // The part's columns in the picture's own coordinates.
        const int from = part.left() - item.at.left();
        const int to = part.right() + 1 - item.at.left();
        for (int y = part.top(); y <= part.bottom(); ++y, dst += w, src += item.stride) {
            const SpritePixels::Span& span = item.rows[y - item.at.top()];
            const int left = std::max(span.left, from);
            const int right = std::min(span.right, to);
            if (left >= right) continue;
            if (item.kind == LayerItem::Kind::Select)
                Select(dst + (left - from), src + (left - from), right - left);
            else
                Blend(dst + (left - from), 0, src + (left - from), 0, right - left, 1);
        }
    }
}

void PlayfieldWindow::GatherLayerItems() {
    const std::vector<Element>& controls = scene_.FrontToBack();
    layerItems_.resize(controls.size() + 1);
    auto item = layerItems_.begin();
    for (auto it = controls.rbegin(); it != controls.rend(); ++it, ++item) {
        const QRect r = it->Rect();
        if (!it->IsImage()) {
            const QImage& image = LabelImage(*it);
            *item = {r, LayerItem::Kind::Copy, reinterpret_cast<const std::uint32_t*>(image.constBits()),
                     static_cast<int>(image.bytesPerLine() / 4)};
            continue;
        }
        if (!it->picture || it->picture->isNull()) {
            *item = {};
            continue;
        }
        const SpritePixels& sprite = SpriteImage(*it->picture);
        *item = {QRect(r.topLeft(), sprite.image.size()),
                 sprite.partlyTransparent ? LayerItem::Kind::Blend : LayerItem::Kind::Select,
                 reinterpret_cast<const std::uint32_t*>(sprite.image.constBits()),
                 static_cast<int>(sprite.image.bytesPerLine() / 4), sprite.rows.data()};
    }
    // The button in front of everything.
    if (!shown_.face.isNull() && shown_.face.devicePixelRatio() == 1.0) {
        const QImage& face = shown_.face;
        *item = {QRect(shown_.faceAt.topLeft(), face.size()), LayerItem::Kind::Blend,
                 reinterpret_cast<const std::uint32_t*>(face.constBits()),
                 static_cast<int>(face.bytesPerLine() / 4)};
    } else {
        *item = {};
    }
}

}  // namespace deskhunt::qt
