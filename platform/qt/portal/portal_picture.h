// The picture that a screenshot portal's answer names. Both the answer and
// the file are input from outside: the answer may name any path, and the
// file may hold anything. So the path must be a regular file of a size a
// screenshot can have, its bytes a PNG whose every chunk fits in the file
// and whose pixels fit the screens. The portal wrote the file for the one
// request it answered, so the file is deleted whatever becomes of its
// picture, but only a regular file reached without a link, and only while
// the path still names the file that was examined. What the picture then
// shows is checked too: it must show the screen (CropToScreen).
#ifndef DESKHUNT_PLATFORM_QT_PORTAL_PORTAL_PICTURE_H
#define DESKHUNT_PLATFORM_QT_PORTAL_PORTAL_PICTURE_H

#include <QByteArrayView>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>

namespace deskhunt::qt {

// A picture, or why there is none: then `problem` says in one line what
// went wrong and what the user may install or allow.
struct PortalPicture {
    QImage picture{};
    QString problem{};

    // No picture: `why`, then what the user may do about it where `hint`
    // says.
    static PortalPicture Failed(const QString& why, const QString& hint = QString());
};

// How large the portal's picture of every screen is, in pixels: `layout`
// (the union of the screens, logical pixels) at the scale that makes
// `screen` come out `device` pixels large, as CropToScreen takes it.
QSize PortalPictureSize(const QRect& layout, const QRect& screen, QSize device);

// A PNG of `largest` pixels takes at most this many bytes: every row stored
// uncompressed at 16 bits a channel, with room for the chunks around them.
std::uint64_t MaxPortalFileBytes(QSize largest);

// What decoding a picture of `largest` pixels may allocate, for
// QImageReader::setAllocationLimit (which is the same for every thread:
// set it before any thread decodes).
int PortalAllocationLimitMb(QSize largest);

// Why `bytes` are not a whole PNG of at most `largest` pixels, or nothing
// when they are: it must begin with the signature and the header, end with
// IEND, and no chunk may declare more bytes than the file holds.
QString PngProblem(QByteArrayView bytes, QSize largest);

// The picture in `bytes`, decoded from memory once PngProblem has nothing
// to say.
PortalPicture DecodePortalPicture(QByteArrayView bytes, QSize largest);

// The picture a `file://` uri names, read without following a link or
// waiting on the file; the file is deleted afterwards, picture or not. Only
// for the uri of the portal's own answer to the game's request.
PortalPicture PictureFromAnswerUri(const QString& uri, QSize largest);

// The part of `whole` that shows `screen`: `whole` covers `layout` (the
// union of every screen, logical pixels) at one scale, and the part comes
// out `device` pixels large, the screen at its device pixel ratio. A part
// of the screen's shape (within a pixel or two) at another scale, up to 4
// times larger or smaller, is scaled smoothly to that size: the portal
// draws at the output's device pixels, which under a scaled XWayland are
// more than X's, and at a fractional scale other than Qt's rounded ratio.
// A picture of another shape is refused.
// A picture all of one colour is refused too: it is what a grab through
// XWayland gives (all black), and would hide the game behind nothing.
PortalPicture CropToScreen(const QImage& whole, const QRect& layout, const QRect& screen,
                           QSize device);

}  // namespace deskhunt::qt

#endif
