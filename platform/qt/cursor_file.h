// Pointers built from the embedded cursor files. Qt decodes the pictures
// but tells neither the hot spot nor which pixels invert the screen, so both
// are read from the file's own bytes here.
#ifndef DESKHUNT_PLATFORM_QT_CURSOR_FILE_H
#define DESKHUNT_PLATFORM_QT_CURSOR_FILE_H

#include <QByteArray>
#include <QCursor>
#include <QImage>
#include <QPoint>

#include <optional>
#include <vector>

namespace deskhunt::qt {

// One entry of a cursor file's directory.
struct CursorEntry {
    int width = 0;
    int height = 0;
    int bitCount = 0;  // from the image's own header; 0 if it cannot be read
    QPoint hotSpot{};
};

// The directory of a .cur file; empty if the bytes are not one.
std::vector<CursorEntry> ReadCursorDirectory(const QByteArray& bytes);

struct CursorPicture {
    QImage image{};  // ARGB32, inverting pixels made opaque white
    QPoint hotSpot{};
};

// Image `index` of a .cur file. X11 cursors cannot invert what lies beneath,
// so the pixels that would (AND mask 1 over a non-black colour) are drawn in
// white instead. Nothing if the file or the image cannot be read.
std::optional<CursorPicture> DecodeCursor(const QByteArray& bytes, int index);

// The image with the most colours: for the large sight the 16-colour one,
// whose hot spot is the centre of its cross.
int RichestCursorImage(const std::vector<CursorEntry>& entries);

// The cursor of an embedded file (a Qt resource path); the standard arrow if
// it cannot be read.
QCursor LoadSightCursor(const QString& resource);

}  // namespace deskhunt::qt

#endif
