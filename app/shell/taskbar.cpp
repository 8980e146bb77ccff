#include "app/shell/taskbar.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <cstring>

namespace tintel {

namespace {

xcb_connection_t* X11Connection() {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  xcb_atom_t atom = XCB_ATOM_NONE;
  if (reply != nullptr) atom = reply->atom;
  std::free(reply);
  return atom;
}

}  // namespace

void KeepOutOfTaskbar(QWidget& window) {
  xcb_connection_t* connection = X11Connection();
  if (connection == nullptr) return;

  // The window manager reads _NET_WM_STATE when the window is mapped; Qt keeps the states
  // it does not manage itself.
  const auto id = static_cast<xcb_window_t>(window.winId());
  const xcb_atom_t state = Atom(connection, "_NET_WM_STATE");
  const xcb_atom_t skip[] = {Atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                             Atom(connection, "_NET_WM_STATE_SKIP_PAGER")};
  if (state == XCB_ATOM_NONE || skip[0] == XCB_ATOM_NONE || skip[1] == XCB_ATOM_NONE) return;
  xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 2, skip);
  xcb_flush(connection);
}

void TypeAsPalette(QWidget& window) {
  xcb_connection_t* connection = X11Connection();
  if (connection == nullptr) return;
  const auto id = static_cast<xcb_window_t>(window.winId());

  // Window managers give no minimise button to toolbars, and most none to utility windows
  // (openbox only to the first). Qt's own utility type comes only with Qt::Tool, which makes
  // the window transient for the whole program; Qt keeps a type found on the window when it
  // sets the flags again.
  const xcb_atom_t type = Atom(connection, "_NET_WM_WINDOW_TYPE");
  const xcb_atom_t types[] = {Atom(connection, "_NET_WM_WINDOW_TYPE_TOOLBAR"),
                              Atom(connection, "_NET_WM_WINDOW_TYPE_UTILITY"),
                              Atom(connection, "_NET_WM_WINDOW_TYPE_NORMAL")};
  if (type == XCB_ATOM_NONE || types[0] == XCB_ATOM_NONE || types[1] == XCB_ATOM_NONE ||
      types[2] == XCB_ATOM_NONE) {
    return;
  }
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, type, XCB_ATOM_ATOM, 32, 3, types);

  // A window of such a type in the program's window group counts as transient for the whole
  // group, always above the source window; out of the group it stays an ordinary window.
  constexpr uint32_t kWindowGroupHint = 1u << 6;
  constexpr int kGroupField = 8;
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9),
      nullptr);
  if (reply != nullptr && reply->format == 32 && xcb_get_property_value_length(reply) == 9 * 4) {
    uint32_t hints[9];
    std::memcpy(hints, xcb_get_property_value(reply), sizeof hints);
    hints[0] &= ~kWindowGroupHint;
    hints[kGroupField] = XCB_WINDOW_NONE;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS,
                        32, 9, hints);
  }
  std::free(reply);
  xcb_flush(connection);
}

namespace {

// Asks the window manager to raise window, as a pager would: window managers may refuse a
// program that raises its own windows, and some ignore the sibling of a restack.
void RequestRaise(xcb_connection_t* connection, const QWidget& window) {
  const xcb_atom_t restack = Atom(connection, "_NET_RESTACK_WINDOW");
  if (restack == XCB_ATOM_NONE) return;
  xcb_client_message_event_t event;
  std::memset(&event, 0, sizeof event);
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = static_cast<xcb_window_t>(window.winId());
  event.type = restack;
  event.data.data32[0] = 2;  // from a pager
  event.data.data32[1] = XCB_WINDOW_NONE;
  event.data.data32[2] = XCB_STACK_MODE_ABOVE;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  xcb_send_event(connection, 0, root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
}

}  // namespace

void StackJustBelow(QWidget& window, const QWidget& other) {
  xcb_connection_t* connection = X11Connection();
  if (connection == nullptr || !window.isVisible() || !other.isVisible()) return;
  if (window.windowHandle() == nullptr || other.windowHandle() == nullptr) return;
  // Both to the top, other last: window then lies just below it.
  RequestRaise(connection, window);
  RequestRaise(connection, other);
  xcb_flush(connection);
}

}  // namespace tintel
