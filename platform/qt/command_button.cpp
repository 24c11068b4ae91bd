/*
 * Draws the button into a kept image and paints the widget from that image. A key built from the
 * style's inputs tells a paint whether the style must draw again, and a callback then reports the
 * new face. Enter is turned into a click before the base class sees it.
 */
#include "platform/qt/command_button.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace deskhunt::qt {

void CommandButton::keyPressEvent(QKeyEvent* event) {
    // A push button outside a dialog takes only Space; Enter presses it too.
    if (!event->isAutoRepeat() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // Returning without the base class leaves the event accepted, so Enter does not travel on
        // to the parent widget.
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
        // Sized in device pixels: a 75 x 25 button at a ratio of 2 gets a 150 x 50 image.
        face_ = QImage((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        face_.setDevicePixelRatio(ratio);
        // A new QImage holds undefined pixels, and the style need not cover the corners.
        face_.fill(Qt::transparent);
        QPainter painter(&face_);
        style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
    }
    QPainter(this).drawImage(QPoint(0, 0), face_);
    // Runs last, when face_ is complete and its painter has ended, so the callback may read
    // Face().
    if (changed && faceChanged_) faceChanged_();
}

}  // namespace deskhunt::qt
