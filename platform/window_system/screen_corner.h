#pragma once
// Where a window really is on the screen, asked of the window system. The position the toolkit
// keeps for a window is the one it asked for or last heard of: a window manager that places a
// window elsewhere (its own placement rule, a frame around it) can leave that position behind.

#include <QPoint>
#include <qwindowdefs.h>

namespace platform::window_system {

// The screen position, in the window system's pixels, of the top-left corner of the native window
// `window`, asked of the X server now. False (and `corner` untouched) when there is no X server to
// ask (offscreen, another window system), `window` is 0, or the server does not answer for it.
bool screenCorner(WId window, QPoint& corner);

}  // namespace platform::window_system
