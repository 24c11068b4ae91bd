// What Qt offers no call for on X11: keeping the playfield out of task bars
// and pagers. Does nothing on other window systems.
#ifndef DESKHUNT_PLATFORM_QT_X11_WINDOW_H
#define DESKHUNT_PLATFORM_QT_X11_WINDOW_H

class QWidget;

namespace deskhunt::qt {

// Asks for _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER on the
// window, which must not be mapped yet; Qt keeps these states when it maps.
void KeepOutOfTaskbar(QWidget& window);

}  // namespace deskhunt::qt

#endif
