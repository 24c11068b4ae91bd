// The picture that a screenshot portal's answer names. Both the answer and
// the file are input from outside: the answer may name any path, and the
// file may hold anything. So the path must be a regular file of a size a
// screenshot can have, its bytes a PNG whose every chunk fits in the file
// and whose pixels fit the screens. The portal wrote the file for the one
// request it answered, so the file is deleted whatever becomes of its
// picture, but only a regular file reached without a link, and only while
// the path still names the file that was examined.
#ifndef DESKHUNT_PLATFORM_QT_PORTAL_PORTAL_PICTURE_H
#define DESKHUNT_PLATFORM_QT_PORTAL_PORTAL_PICTURE_H

#include <QByteArrayView>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>

#include "platform/qt/portal/portal_screenshot.h"

namespace deskhunt::qt {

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

}  // namespace deskhunt::qt

#endif
