#include "platform/qt/x11/root_background.h"

#include <QGuiApplication>
#include <QPainter>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/qt/fallback.h"
#include "platform/qt/x11/x11_connection.h"

namespace deskhunt::qt {
namespace {

// The most pixel bytes one GetImage asks for: the reply is held whole.
constexpr std::size_t kMaxReadBytes = std::size_t{4} << 20;
// A background pixmap smaller than the screen is repeated; one larger than
// this many screens is not read.
constexpr int kMaxPixmapScreens = 4;

QString Hex(QRgb colour) { return QStringLiteral("#%1").arg(colour & 0xffffffu, 6, 16, QLatin1Char('0')); }

// The pixmap a wallpaper setter published on `root`, or none.
xcb_pixmap_t PublishedPixmap(xcb_connection_t* c, xcb_window_t root) {
    for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"}) {
        const xcb_atom_t atom = X11Atom(c, name);
        if (atom == XCB_ATOM_NONE) continue;
        xcb_generic_error_t* error = nullptr;
        const Freed<xcb_get_property_reply_t> property{xcb_get_property_reply(
            c, xcb_get_property(c, 0, root, atom, XCB_ATOM_PIXMAP, 0, 1), &error)};
        std::free(error);
        if (!property || property->type != XCB_ATOM_PIXMAP || property->format != 32 ||
            xcb_get_property_value_length(property.reply) != 4)
            continue;
        xcb_pixmap_t pixmap = XCB_NONE;
        std::memcpy(&pixmap, xcb_get_property_value(property.reply), sizeof pixmap);
        if (pixmap != XCB_NONE) return pixmap;
    }
    return XCB_NONE;
}

// What the mapped windows on the root cover, in root pixels.
QRegion CoveredByWindows(xcb_connection_t* c, xcb_window_t root) {
    QRegion covered;
    const Freed<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)};
    if (!tree) return covered;
    const xcb_window_t* children = xcb_query_tree_children(tree.reply);
    const int count = xcb_query_tree_children_length(tree.reply);
    // All asked at once, then read: one round trip, not one per window.
    std::vector<xcb_get_window_attributes_cookie_t> attributes;
    std::vector<xcb_get_geometry_cookie_t> geometries;
    for (int i = 0; i < count; ++i) {
        attributes.push_back(xcb_get_window_attributes(c, children[i]));
        geometries.push_back(xcb_get_geometry(c, children[i]));
    }
    for (int i = 0; i < count; ++i) {
        // A window gone meanwhile answers with an error, which is freed.
        xcb_generic_error_t* error = nullptr;
        const Freed<xcb_get_window_attributes_reply_t> a{xcb_get_window_attributes_reply(c, attributes[i], &error)};
        std::free(error);
        error = nullptr;
        const Freed<xcb_get_geometry_reply_t> g{xcb_get_geometry_reply(c, geometries[i], &error)};
        std::free(error);
        if (!a || !g || a->map_state != XCB_MAP_STATE_VIEWABLE || a->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
            continue;
        covered += QRect(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
    }
    return covered;
}

// `area` of the pixmap (32-bit pixels of depth 24) as an image; null where
// the server refused (the pixmap was freed meanwhile).
QImage ReadPixmap(xcb_connection_t* c, xcb_pixmap_t pixmap, const QRect& area) {
    QImage picture(area.size(), QImage::Format_RGB32);
    const auto rowBytes = static_cast<std::size_t>(area.width()) * 4;
    const int band = static_cast<int>(std::max<std::size_t>(1, kMaxReadBytes / rowBytes));
    for (int top = 0; top < area.height(); top += band) {
        const int rows = std::min(band, area.height() - top);
        xcb_generic_error_t* error = nullptr;
        const Freed<xcb_get_image_reply_t> image{xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, static_cast<std::int16_t>(area.x()),
                          static_cast<std::int16_t>(area.y() + top), static_cast<std::uint16_t>(area.width()),
                          static_cast<std::uint16_t>(rows), ~0u),
            &error)};
        std::free(error);
        if (!image || static_cast<std::size_t>(xcb_get_image_data_length(image.reply)) != rowBytes * rows)
            return QImage();
        const std::uint8_t* data = xcb_get_image_data(image.reply);
        for (int y = 0; y < rows; ++y) {
            auto* line = reinterpret_cast<std::uint32_t*>(picture.scanLine(top + y));
            std::memcpy(line, data + rowBytes * y, rowBytes);
            // The pad byte is undefined; RGB32 wants it full.
            for (int x = 0; x < area.width(); ++x) line[x] |= 0xff000000u;
        }
    }
    return picture;
}

}  // namespace

std::optional<QRgb> OneColour(const QImage& image) {
    if (image.isNull() || image.width() == 0 || image.height() == 0) return std::nullopt;
    const QImage pixels = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
                              ? image
                              : image.convertToFormat(QImage::Format_RGB32);
    const std::uint32_t first = reinterpret_cast<const std::uint32_t*>(pixels.constScanLine(0))[0] & 0xffffffu;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x)
            if ((line[x] & 0xffffffu) != first) return std::nullopt;
    }
    return first;
}

void TileInto(QImage& surface, const QImage& tile, QPoint origin, const QRegion& where) {
    if (tile.isNull() || tile.width() == 0 || tile.height() == 0) return;
    QPainter p(&surface);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setClipRegion(where);
    const QRect bounds = where.boundingRect();
    // The first repeat at or left of (above) the area.
    auto first = [](int from, int origin, int size) {
        const int offset = ((from - origin) % size + size) % size;
        return from - offset;
    };
    for (int y = first(bounds.top(), origin.y(), tile.height()); y <= bounds.bottom(); y += tile.height())
        for (int x = first(bounds.left(), origin.x(), tile.width()); x <= bounds.right(); x += tile.width())
            p.drawImage(x, y, tile);
}

bool ShowRootBackground(QImage& surface, QPoint screenAt) {
    xcb_connection_t* c = X11Connection();
    if (!c) return false;
    const std::optional<QRgb> colour = OneColour(surface);
    if (!colour) return false;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen) return false;
    const xcb_pixmap_t pixmap = PublishedPixmap(c, screen->root);
    if (pixmap == XCB_NONE) return false;
    // A pixmap freed since it was published (its setter ended without
    // keeping it) answers with an error: nothing shows it any more.
    xcb_generic_error_t* error = nullptr;
    const Freed<xcb_get_geometry_reply_t> geometry{
        xcb_get_geometry_reply(c, xcb_get_geometry(c, pixmap), &error)};
    std::free(error);
    if (!geometry || geometry->width == 0 || geometry->height == 0) return false;

    const QString grabbed = QStringLiteral("the screen grab was all one colour (%1)").arg(Hex(*colour));
    if (geometry->depth != screen->root_depth || !HoldsRgb32(c, geometry->depth)) {
        SayFallback(QStringLiteral("%1, and the root window's background picture has pixels of depth %2, "
                                   "which the copy does not read")
                        .arg(grabbed).arg(geometry->depth).toStdString());
        return false;
    }
    const QRect onRoot(screenAt, surface.size());
    QRegion open = QRegion(onRoot) - CoveredByWindows(c, screen->root);
    if (open.isEmpty()) return false;
    open.translate(-screenAt);

    const QSize tileSize(geometry->width, geometry->height);
    // A pixmap that covers the screen is read only where the screen is;
    // a smaller one whole, and repeated.
    const bool covers = tileSize.width() >= onRoot.right() + 1 && tileSize.height() >= onRoot.bottom() + 1;
    const QRect area = covers ? onRoot : QRect(QPoint(0, 0), tileSize);
    if (!covers && qint64(tileSize.width()) * tileSize.height() >
                       qint64(kMaxPixmapScreens) * surface.width() * surface.height()) {
        SayFallback(QStringLiteral("%1, and the root window's background picture (%2 x %3) is too large to read")
                        .arg(grabbed).arg(tileSize.width()).arg(tileSize.height()).toStdString());
        return false;
    }
    const QImage picture = ReadPixmap(c, pixmap, area);
    if (picture.isNull()) return false;
    TileInto(surface, picture, area.topLeft() - screenAt, open);
    if (OneColour(surface) == colour) return false;
    SayFallback((grabbed + QStringLiteral(": the desktop copy shows the root window's background picture "
                                          "where no window lies"))
                    .toStdString());
    return true;
}

}  // namespace deskhunt::qt
