#include "platform/qt/playfield.h"

#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QShortcut>

#include <chrono>
#include <cmath>
#include <string>
#include <string_view>

#include "platform/qt/cursor_file.h"
#include "platform/qt/desktop_copy.h"
#include "platform/qt/desktop_source.h"
#include "platform/qt/fallback.h"
#include "platform/qt/wayland/wayland_output.h"
#include "platform/qt/x11/x11_window.h"
#include "platform/playfield_rules.h"

namespace deskhunt::qt {
namespace {

// Twips assume 96 dots per inch: 15 to a logical pixel, 72 points an inch.
constexpr double kLogicalDpi = 96.0;
// How long the playfield may take to leave the screen for a new desktop
// copy: a window manager unmaps its frame only when it has seen the window
// go.
constexpr std::chrono::milliseconds kLeavesScreen{2000};
constexpr std::string_view kKeptCopy =
    "the copy of a changed screen keeps what the old one showed, the rest the button face: ";

QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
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

QRect DesignQRect(const form1::Control& control) { return ToQRect(DesignRect(control)); }

void LoadPictures(const PictureStore& store, Scene& scene, Compositor& compositor) {
    for (Form2Array array : {Form2Array::Image1, Form2Array::Image2}) {
        const int count = array == Form2Array::Image1 ? form2::kIconPictureCount : form2::kBurstFrameCount;
        for (int k = 0; k < count; ++k) {
            PreparedPicture pixels = PreparePicture(store.Lookup({array, k}).toImage());
            scene.SetOpaqueBox({array, k}, pixels.box);
            compositor.SetStorePicture({array, k}, std::move(pixels));
        }
    }
    // The sprites' design pictures are the form's own copies.
    for (const Picture design : {form1::IconSprite(0).picture, form1::kImage2.picture})
        compositor.SetDesignPicture(design, PreparePicture(DecodePicture(design).toImage()));
}

Form1::Form1(const PictureStore& store)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::Tool),
      largeSight_(LoadSightCursor(QStringLiteral(":/assets/sight_large.cur"))),
      smallSight_(LoadSightCursor(QStringLiteral(":/assets/sight_small.cur"))) {
    setWindowTitle(Utf8(form1::kWindow.caption));
    setWindowIcon(QIcon(QStringLiteral(":/assets/deskhunt.ico")));
    // Everything is painted by hand from the surface; Qt need not clear.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setCursor(largeSight_);
    shownPointer_ = form1::kWindow.pointer;

    LoadPictures(store, scene_, compositor_);
    ChooseLayer(LayerStep::Loaded);
    NoteLabelLook();
    SetFormSize(form1::kWindow.designWidth, form1::kWindow.designHeight);

    for (const form1::Control& c : form1::kControls) {
        if (c.kind == form1::Kind::PushButton) {
            command1_ = new CommandButton(Utf8(c.caption), this);
            command1_->setGeometry(DesignQRect(c));
            command1_->setCursor(Qt::ArrowCursor);
            command1_->setAutoDefault(false);
            command1_->setDefault(false);
            command1_->setFocusPolicy(c.tabStop ? Qt::StrongFocus : Qt::NoFocus);
            connect(command1_, &QPushButton::clicked, this, &Form1::Command1Clicked);
            command1_->SetFaceChanged([this] { ShowCommand1Face(); });
            if (c.cancel) {
                auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
                escape->setContext(Qt::WindowShortcut);
                connect(escape, &QShortcut::activated, command1_, &QPushButton::click);
            }
        } else if (c.kind == form1::Kind::Timer) {
            timer1_ = std::make_unique<Ticker>(
                TimerPeriod(c.intervalMs),
                [this](int due, bool onTickThread) { RunTicks(due, onTickThread); },
                // Once the layer shows, the ticks go on on their own thread.
                [this] { return layer_->OwnPixels() && isVisible(); });
        }
    }
}

Form1::~Form1() {
    if (timer1_) timer1_->StopAndWait();
}

void Form1::SetEvents(Form1Events* events) {
    const std::lock_guard lock(route_.Lock());
    events_ = events;
}

void Form1::SetFormSize(double widthTwips, double heightTwips) {
    const std::lock_guard lock(route_.Lock());
    const QSize size(form1::TwipsToPixels(widthTwips), form1::TwipsToPixels(heightTwips));
    resize(size);
    // The surface grows with the window; what it held stays where it was,
    // the rest is the background colour.
    const QSize device = DeviceRect(QRect(QPoint(0, 0), size), SurfaceRatio()).size();
    layer_->SetSize(device);
    if (surface_.size() != device) surface_ = GrowSurface(surface_, device, palette().color(QPalette::Button));
    NoteWindow();
}

void Form1::CopyDesktop() {
    const std::lock_guard lock(route_.Lock());
    // A failed copy has said why. What part of the screen it brought goes:
    // the playfield shows its background colour, never a desktop with a
    // stripe missing.
    if (!CopyDesktopInto(surface_)) surface_.fill(palette().color(QPalette::Button));
    copied_ = PlayfieldArea();
}

void Form1::ShowPlayfield() {
    const std::lock_guard lock(route_.Lock());
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen) {
        setScreen(screen);
        const QRect area = screen->geometry();
        move(CentredStart(area.x(), area.width(), width()), CentredStart(area.y(), area.height(), height()));
    }
    if (!isVisible()) KeepOutOfTaskbar(*this);
    ChooseLayer(LayerStep::BeforeMap);
    if (!isVisible()) ShowBeforeFirstPaint(*this, surface_);
    // Full screen, not merely screen-sized: window managers keep a plain
    // window inside the work area, below panels, and a Wayland compositor
    // places it where it likes.
    showFullScreen();
    ChooseLayer(LayerStep::AfterShow);
    layerChosen_ = true;
    if (layer_->ShownByQtPaint() != QtPaint::Nothing) update();
    raise();
    // Without a window manager nothing else gives a frameless window the
    // keyboard, and Escape would never arrive.
    activateWindow();
    if (command1_) command1_->setFocus(Qt::OtherFocusReason);
    NoteWindow();
    if (!screenWatch_) screenWatch_ = std::make_unique<ScreenWatch>([this] { FollowPrimaryScreen(); });
}

CopiedArea Form1::PlayfieldArea() const {
    CopiedArea area = PrimaryScreenArea();
    // On Wayland the output's own size and ratio, as the surface has them.
    if (QGuiApplication::platformName() == QLatin1String("wayland") && !area.logical.isEmpty()) {
        area.logical.setSize(PrimaryScreenScale().logical);
        area.ratio = SurfaceRatio();
    }
    return area;
}

void Form1::FollowPrimaryScreen() {
    QScreen* screen = QGuiApplication::primaryScreen();
    ForgetPrimaryScreenScale();
    const CopiedArea area = PlayfieldArea();
    QImage old;
    {
        const std::lock_guard lock(route_.Lock());
        // Not shown yet, or unloaded: nothing to follow.
        if (!screen || area.logical.isEmpty() || !events_ || !isVisible() || area == copied_) return;
        old = surface_;
    }
    const QColor face = palette().color(QPalette::Button);
    QImage copy;
    // Where a program may read the screen, the copy is taken anew with the
    // playfield off the screen, as at start-up.
    if (QGuiApplication::platformName() == u"xcb" && CurrentDesktopSource(*screen) == DesktopSource::ScreenGrab) {
        const std::uint32_t outermost = OutermostWindow(*this);
        {
            const std::lock_guard lock(route_.Lock());
            hide();
            NoteWindow();
        }
        QImage fresh = KeptCopy(QImage(), area, area, face);
        if (!WaitUntilUnmapped(outermost, kLeavesScreen))
            SayFallback(std::string(kKeptCopy) + "the playfield did not leave the screen for a new one");
        else if (GrabScreenInBands(fresh))
            copy = std::move(fresh);
    } else {
        SayFallback(std::string(kKeptCopy) + "a new one is taken only where the screen can be read (X11)");
    }
    if (copy.isNull()) copy = KeptCopy(old, copied_, area, face);
    {
        const std::lock_guard lock(route_.Lock());
        surface_ = std::move(copy);
        copied_ = area;
        resize(area.logical.size());
        layer_->SetSize(surface_.size());
        NoteWindow();
        if (events_)
            events_->Screen_Changed(form1::PixelsToTwips(area.logical.width()),
                                    form1::PixelsToTwips(area.logical.height()));
    }
    ShowPlayfield();
    // All of it anew: the copy, and every control where it stands now.
    ShowChanges(QRegion(surface_.rect()), false);
}

void Form1::Unload() {
    const std::lock_guard lock(route_.Lock());
    // The tick thread may be waiting for the lock held here: it is told to
    // stop, and finds no handlers any more when it gets the lock.
    if (timer1_) timer1_->Stop();
    events_ = nullptr;
    hide();
    NoteWindow();
}

void Form1::RunTicks(int due, bool onTickThread) {
    {
        const std::lock_guard lock(route_.Lock());
        // Not connected yet, or no longer: the clock goes on all the same.
        for (int n = 0; n < due && events_; ++n) {
            ++ticks_;
            events_->Timer1_Timer();
        }
    }
    ShowChanges(QRegion(), onTickThread);
    if (due == 0) return;
    const std::lock_guard lock(route_.Lock());
    if (tickObserver_)
        for (int n = 0; n < due; ++n) tickObserver_();
}

void Form1::HandOver(Frame& pending, const QRegion& exposed, bool onTickThread) {
    if (!onTickThread) NoteWindow();
    TakeChanges(scene_, pending);
    pending.exposed += exposed;
    pending.window = look_;
    pending.label = labelLook_;
}

bool Form1::LeavesToTickThread(std::size_t pixels, bool onTickThread) {
    // Once the ticks have a thread of their own, the GUI thread shows a
    // frame itself, at once, only where that cannot wait for the window
    // system; else it wakes the tick thread to show it. So no event ever
    // waits for the X server.
    if (onTickThread || !timer1_ || !timer1_->OnOwnThread() || !timer1_->Running()) return false;
    if (layer_->TakesWithoutWaiting(pixels)) return false;
    timer1_->Nudge();
    return true;
}

void Form1::FollowPointer(bool onTickThread) {
    if (!pointer_) return;
    if (!onTickThread) {
        ShowPointerAt(*pointer_);
        return;
    }
    // The cursor is the GUI thread's to change.
    if (pointerAsked_ || scene_.PointerAt(pointer_->x(), pointer_->y()) == shownPointer_) return;
    pointerAsked_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            const std::lock_guard again(route_.Lock());
            pointerAsked_ = false;
            if (pointer_) ShowPointerAt(*pointer_);
        },
        Qt::QueuedConnection);
}

void Form1::Command1Clicked() {
    const std::lock_guard lock(route_.Lock());
    if (events_) events_->Command1_Click();
}

const QCursor& Form1::CursorFor(form1::Pointer pointer) const {
    static const QCursor arrow(Qt::ArrowCursor);
    switch (pointer) {
        case form1::Pointer::SmallSight: return smallSight_;
        case form1::Pointer::LargeSight:
        case form1::Pointer::Form: return largeSight_;
        case form1::Pointer::Arrow: return arrow;
    }
    return largeSight_;
}

void Form1::ShowPointerAt(QPoint point) {
    const form1::Pointer pointer = scene_.PointerAt(point.x(), point.y());
    if (shownPointer_ == pointer) return;
    shownPointer_ = pointer;
    setCursor(CursorFor(pointer));
}

void Form1::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    {
        const std::lock_guard lock(route_.Lock());
        pointer_ = point;
        ShowPointerAt(point);
        const Element* hit = scene_.HitTest(point.x(), point.y());
        if (!hit || !hit->IsIconSprite() || !events_) return;
        const Qt::MouseButtons b = event->buttons();
        const Qt::KeyboardModifiers m = event->modifiers();
        const int button = MouseButtonBits(b & Qt::LeftButton, b & Qt::RightButton, b & Qt::MiddleButton);
        const int shift = ShiftBits(m & Qt::ShiftModifier, m & Qt::ControlModifier, m & Qt::AltModifier);
        events_->Image1_MouseMove(static_cast<std::int16_t>(hit->design->index), button, shift,
                                  static_cast<float>(form1::PixelsToTwips(point.x() - hit->rect.left)),
                                  static_cast<float>(form1::PixelsToTwips(point.y() - hit->rect.top)));
    }
    FlushChanges();
}

void Form1::mousePressEvent(QMouseEvent* event) {
    const std::lock_guard lock(route_.Lock());
    const QPoint point = event->position().toPoint();
    click_.Press(event->button() == Qt::LeftButton, scene_.HitTest(point.x(), point.y()) == nullptr);
}

void Form1::mouseReleaseEvent(QMouseEvent* event) {
    {
        const std::lock_guard lock(route_.Lock());
        const QPoint point = event->position().toPoint();
        const bool click =
            click_.Release(event->button() == Qt::LeftButton, scene_.HitTest(point.x(), point.y()) == nullptr);
        if (!click || !events_) return;
        events_->Form_Click();
    }
    FlushChanges();
}

void Form1::leaveEvent(QEvent*) {
    const std::lock_guard lock(route_.Lock());
    pointer_.reset();
}

void Form1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange && event->type() != QEvent::FontChange) return;
    QRegion labels;
    {
        const std::lock_guard lock(route_.Lock());
        NoteLabelLook();
        for (const Element& e : scene_.FrontToBack())
            if (!e.IsImage()) labels += DeviceRect(ToQRect(e.rect), look_.ratio);
    }
    // Both labels are drawn anew with the new look.
    ShowChanges(labels, false);
}

void Form1::NoteLabelLook() {
    labelLook_ = {LabelFont(), palette().color(QPalette::Dark), palette().color(QPalette::Light)};
}

qreal Form1::SurfaceRatio() const {
    // On Wayland the output's own, which Qt 6.4 may round up.
    if (QGuiApplication::platformName() == QLatin1String("wayland")) return PrimaryScreenScale().ratio;
    return devicePixelRatioF();
}

void Form1::NoteWindow() {
    look_.visible = isVisible();
    look_.area = rect();
    look_.ratio = SurfaceRatio();
    if (command1_) {
        look_.face = command1_->Face();
        look_.faceAt = command1_->geometry();
    }
}

bool Form1::event(QEvent* event) {
    if (event->type() == QEvent::UpdateRequest && layer_->ShownByQtPaint() == QtPaint::SceneNow) update();
    return QWidget::event(event);
}

void Form1::paintEvent(QPaintEvent* event) {
    const QRegion region = event->region();
    {
        const std::lock_guard lock(route_.Lock());
        const QtPaint shows = layer_->ShownByQtPaint();
        if (shows == QtPaint::Nothing) return;
        NoteWindow();
        if (shows == QtPaint::Changes) {
            // A paint shows the scene as it is now: what changed since the
            // last frame goes with it, where it was as well as where it is.
            route_.TakeNow(painted_);
        } else {
            // The scene as it is now, until the layer's next frame; what
            // changed stays the layer's to send.
            painted_.controls = scene_.FrontToBack();
            painted_.dirty.clear();
            painted_.exposed = QRegion();
            painted_.window = look_;
            painted_.label = labelLook_;
            painted_.surface = surface_;
        }
        layer_->QtPainting();
    }
    const QRegion rest = DirtyRegion(painted_.dirty, look_.ratio, rect()).subtracted(region);
    if (!rest.isEmpty()) update(rest);
    QPainter painter(this);
    painter.setClipRegion(region);
    layer_->Paint(painter, painted_, region, compositor_);
    painted_.surface = QImage();
}

void Form1::ShowCommand1Face() {
    QRegion face;
    {
        const std::lock_guard lock(route_.Lock());
        NoteWindow();
        if (!layer_->OwnPixels() || !command1_) return;
        face = DeviceRect(command1_->geometry(), look_.ratio);
    }
    ShowChanges(face, false);
}

void Form1::ChooseLayer(LayerStep step) {
    // Once Qt's paint: the layers of the window system's own are tried at
    // the first show alone, and a layer given by a test stays.
    if (step != LayerStep::Loaded && (layerChosen_ || layer_->OwnPixels())) return;
    LayerWants wants;
    wants.size = surface_.size();
    wants.exposed = [this](const QRegion& device) { ShowChanges(device, false); };
    wants.pictures = &compositor_;
    if (auto chosen = ChooseDrawingLayer(step, *this, wants)) layer_ = std::move(chosen);
}

}  // namespace deskhunt::qt
