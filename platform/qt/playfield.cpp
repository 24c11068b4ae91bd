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

#include <cmath>

#include "platform/qt/cursor_file.h"
#include "platform/qt/x11_window.h"

namespace deskhunt::qt {
namespace {

// Twips assume 96 dots per inch: 15 to a logical pixel, 72 points an inch.
constexpr double kLogicalDpi = 96.0;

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

void PlayfieldWindow::SetFormSize(double widthTwips, double heightTwips) {
    const QSize size(TwipsToPixels(widthTwips), TwipsToPixels(heightTwips));
    resize(size);
    // The surface grows with the window; what it held stays where it was,
    // the rest is the background colour.
    QScreen* screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    const QSize device = DeviceRect(QRect(QPoint(0, 0), size), ratio).size();
    if (surface_.size() == device) return;
    QImage grown(device, QImage::Format_RGB32);
    grown.fill(palette().color(QPalette::Button));
    if (!surface_.isNull()) {
        QPainter p(&grown);
        p.drawImage(0, 0, surface_);
    }
    surface_ = grown;
}

void PlayfieldWindow::CopyDesktop() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    QImage desktop = screen->grabWindow(0).toImage();
    if (desktop.isNull() || desktop.width() == 0 || desktop.height() == 0) return;
    // Pixel for pixel: neither image is scaled by its ratio here.
    desktop.setDevicePixelRatio(1.0);
    QPainter p(&surface_);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, desktop);
}

void PlayfieldWindow::ShowPlayfield() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    if (!isVisible()) KeepOutOfTaskbar(*this);
    show();
    raise();
    // Without a window manager nothing else gives a frameless window the
    // keyboard, and Escape would never arrive.
    activateWindow();
    if (command1_) command1_->setFocus(Qt::OtherFocusReason);
}

void PlayfieldWindow::Unload() {
    timer1_.stop();
    events_ = nullptr;
    hide();
}

void PlayfieldWindow::ArmTimer1() {
    timer1_.start(clock_.MillisecondsUntilNext(TickClock::Clock::now()));
}

void PlayfieldWindow::Timer1Fired() {
    clock_.TickDone(TickClock::Clock::now());
    ++ticks_;
    if (events_) events_->Timer1_Timer();
    FlushChanges();
    // Re-armed only now, so a tick never starts while one is running.
    if (events_) ArmTimer1();
}

void PlayfieldWindow::Command1Clicked() {
    if (events_) events_->Command1_Click();
}

void PlayfieldWindow::FlushChanges() {
    const QRegion dirty = scene_.TakeDirtyRegion().intersected(rect());
    if (!dirty.isEmpty() && isVisible()) repaint(dirty);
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
    pressedOnSurface_ = event->button() == Qt::LeftButton &&
                        scene_.HitTest(event->position().toPoint()) == nullptr;
}

void PlayfieldWindow::mouseReleaseEvent(QMouseEvent* event) {
    // The playfield's own Click: pressed and released on the bare surface.
    const bool click = pressedOnSurface_ && event->button() == Qt::LeftButton &&
                       scene_.HitTest(event->position().toPoint()) == nullptr;
    pressedOnSurface_ = false;
    if (click && events_) {
        events_->Form_Click();
        FlushChanges();
    }
}

void PlayfieldWindow::leaveEvent(QEvent*) { pointer_.reset(); }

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

void PlayfieldWindow::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRegion& region = event->region();
    const qreal ratio = devicePixelRatioF();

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
            if (it->picture && !it->picture->isNull()) painter.drawPixmap(r.topLeft(), *it->picture);
        } else {
            DrawLabel(painter, *it);
        }
    }
}

}  // namespace deskhunt::qt
