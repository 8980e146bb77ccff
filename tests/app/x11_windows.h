#pragma once

// What the X server and its window manager say about a window, read over Qt's own
// connection, for the tests that run under a real window manager.

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QRect>
#include <QString>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace tintel::testing::x11 {

inline xcb_connection_t* Connection() {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

inline xcb_window_t Root() {
  return xcb_setup_roots_iterator(xcb_get_setup(Connection())).data->root;
}

inline xcb_atom_t Atom(const char* name) {
  xcb_connection_t* c = Connection();
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

// The 32-bit items of a property (atoms, cardinals, windows); none when it is not set.
inline std::vector<uint32_t> Property(xcb_window_t window, const char* name) {
  xcb_connection_t* c = Connection();
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      c, xcb_get_property(c, 0, window, Atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
  std::vector<uint32_t> items;
  if (reply != nullptr && reply->format == 32) {
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
    items.assign(data, data + xcb_get_property_value_length(reply) / 4);
  }
  std::free(reply);
  return items;
}

inline bool Holds(const std::vector<uint32_t>& items, const char* atomName) {
  const xcb_atom_t atom = Atom(atomName);
  for (uint32_t item : items) {
    if (item == atom) return true;
  }
  return false;
}

inline xcb_window_t Id(const QWidget& window) { return static_cast<xcb_window_t>(window.winId()); }

// The window manager's frame round a client window: its ancestor just below the root.
inline xcb_window_t Frame(xcb_window_t window) {
  xcb_connection_t* c = Connection();
  const xcb_window_t root = Root();
  for (;;) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    if (tree == nullptr) return window;
    const xcb_window_t parent = tree->parent;
    std::free(tree);
    if (parent == root || parent == XCB_WINDOW_NONE) return window;
    window = parent;
  }
}

// A window's place on the screen and size, as the X server holds them.
inline QRect ScreenGeometry(xcb_window_t window) {
  xcb_connection_t* c = Connection();
  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
  xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
      c, xcb_translate_coordinates(c, window, Root(), 0, 0), nullptr);
  QRect rect;
  if (geometry != nullptr && at != nullptr) {
    rect = QRect(at->dst_x, at->dst_y, geometry->width + 2 * geometry->border_width,
                 geometry->height + 2 * geometry->border_width);
  }
  std::free(geometry);
  std::free(at);
  return rect;
}

// The outer geometry of a managed window: its frame's.
inline QRect OuterGeometry(const QWidget& window) { return ScreenGeometry(Frame(Id(window))); }

// A request to the window manager about window, as a pager or the user would make it.
inline void SendToManager(xcb_window_t window, const char* message, std::vector<uint32_t> data) {
  xcb_client_message_event_t event;
  std::memset(&event, 0, sizeof event);
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = Atom(message);
  for (std::size_t i = 0; i < data.size() && i < 5; ++i) event.data.data32[i] = data[i];
  xcb_send_event(Connection(), 0, Root(),
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(Connection());
}

// Lets events run until done() holds or the time is up; true when it held.
inline bool WaitFor(const std::function<bool()>& done, int milliseconds = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > milliseconds) return false;
    QTest::qWait(20);
  }
  return true;
}

// Lets the window manager and the program answer everything asked so far: a round trip to
// the server, then the events it brought.
inline void Settle(int milliseconds = 300) {
  xcb_connection_t* c = Connection();
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  QTest::qWait(milliseconds);
}

// Where window stands in the window manager's stacking order, bottom first; -1 when it is
// not managed.
inline int StackPlace(xcb_window_t window) {
  const std::vector<uint32_t> stack = Property(Root(), "_NET_CLIENT_LIST_STACKING");
  for (std::size_t i = 0; i < stack.size(); ++i) {
    if (stack[i] == window) return static_cast<int>(i);
  }
  return -1;
}

// A window of another program (the preview's browser, say), on a connection of its own.
class ForeignWindow {
 public:
  explicit ForeignWindow(const QRect& geometry) : connection_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(connection_) != 0) return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    window_ = xcb_generate_id(connection_);
    const uint32_t white = screen->white_pixel;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root,
                      static_cast<int16_t>(geometry.x()), static_cast<int16_t>(geometry.y()),
                      static_cast<uint16_t>(geometry.width()),
                      static_cast<uint16_t>(geometry.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL, &white);
    const char name[] = "browser";
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME,
                        XCB_ATOM_STRING, 8, sizeof name - 1, name);
    xcb_map_window(connection_, window_);
    xcb_flush(connection_);
  }
  ~ForeignWindow() {
    if (window_ != XCB_WINDOW_NONE) xcb_destroy_window(connection_, window_);
    xcb_flush(connection_);
    xcb_disconnect(connection_);
  }
  ForeignWindow(const ForeignWindow&) = delete;
  ForeignWindow& operator=(const ForeignWindow&) = delete;

  xcb_window_t Id() const { return window_; }

 private:
  xcb_connection_t* connection_;
  xcb_window_t window_ = XCB_WINDOW_NONE;
};

// Activates window as a taskbar or the window list does (the source indication of a pager).
inline void Activate(xcb_window_t window) {
  SendToManager(window, "_NET_ACTIVE_WINDOW", {2, XCB_CURRENT_TIME, 0});
}

// The mapped child windows of window, in the order the server lists them.
inline std::vector<QRect> MappedChildren(xcb_window_t window,
                                         std::vector<xcb_window_t>* ids = nullptr) {
  xcb_connection_t* c = Connection();
  std::vector<QRect> children;
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
  if (tree == nullptr) return children;
  const xcb_window_t* kids = xcb_query_tree_children(tree);
  for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, kids[i]), nullptr);
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(c, xcb_get_geometry(c, kids[i]), nullptr);
    if (attributes != nullptr && geometry != nullptr &&
        attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
      children.emplace_back(geometry->x, geometry->y, geometry->width, geometry->height);
      if (ids != nullptr) ids->push_back(kids[i]);
    }
    std::free(attributes);
    std::free(geometry);
  }
  std::free(tree);
  return children;
}

// True when a window manager has claimed the screen.
inline bool ManagerRunning() {
  return Connection() != nullptr && !Property(Root(), "_NET_SUPPORTING_WM_CHECK").empty();
}

}  // namespace tintel::testing::x11
