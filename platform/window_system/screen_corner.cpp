/*
 * Finds a window's place by having the X server translate the window's own point (0, 0) into the
 * coordinates of the first screen's root window, and waits for the answer. The corner is written
 * only once a reply is in hand.
 */
#include "platform/window_system/screen_corner.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace platform::window_system {

bool screenCorner(WId window, QPoint& corner) {
  // Only a program running on the X server has a connection to ask; offscreen there is none.
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection || window == 0) return false;
  const xcb_setup_t* setup = xcb_get_setup(connection);
  xcb_screen_iterator_t roots = xcb_setup_roots_iterator(setup);
  if (!roots.rem) return false;
  auto request = xcb_translate_coordinates(connection, static_cast<xcb_window_t>(window), roots.data->root, 0, 0);
  xcb_generic_error_t* error = nullptr;
  xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(connection, request, &error);
  // The caller owns both the error and the reply; free takes a null, so success needs no test
  // here.
  std::free(error);
  if (!reply) return false;
  corner = QPoint(reply->dst_x, reply->dst_y);
  std::free(reply);
  return true;
}

}  // namespace platform::window_system
