// What Qt offers no call for on X11: keeping the playfield out of task bars
// and pagers, and showing its picture from the moment it maps. Does nothing
// on other window systems.
#ifndef DESKHUNT_PLATFORM_QT_X11_X11_WINDOW_H
#define DESKHUNT_PLATFORM_QT_X11_X11_WINDOW_H

#include <chrono>
#include <cstdint>

class QImage;
class QWidget;

namespace deskhunt::qt {

// Asks for _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER on the
// window, which must not be mapped yet; Qt keeps these states when it maps,
// and adds _NET_WM_STATE_FULLSCREEN when it is shown full screen.
void KeepOutOfTaskbar(QWidget& window);

// Makes `picture` (device pixels, as large as the window) the background of
// the window and of the windows inside it, so that the server shows it the
// moment the window maps, before the first paint. Some window managers map
// a window and only then move it into place (fluxbox maps it below the
// title bar it drops a moment later); a window without a background would
// carry the screen's old pixels along with it, and show them shifted until
// it paints. Does nothing unless the window has 32-bit pixels of depth 24.
void ShowBeforeFirstPaint(QWidget& window, const QImage& picture);

// The window that holds `window` on the screen: the root's child above it,
// a window manager's frame or the window itself. 0 off X11 or where the
// server does not say.
std::uint32_t OutermostWindow(QWidget& window);

// Waits, for at most `bound`, until `outermost` (from OutermostWindow, asked
// while the window showed) shows nothing on the screen any more: unmapped,
// or gone, as a window manager's frame goes when its window is withdrawn.
// True when it did; true at once for 0.
bool WaitUntilUnmapped(std::uint32_t outermost, std::chrono::milliseconds bound);

}  // namespace deskhunt::qt

#endif
