#include "gtk/input_method_on.h"

#include <gio/gio.h>

namespace tabulon::gtk {

namespace {

void Done(GObject* bus, GAsyncResult* result, gpointer) {
  // No fcitx5 on the bus is the usual case, not a fault: the box works as
  // before, with the input method off.
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
  if (reply) g_variant_unref(reply);
}

void OnBus(GObject*, GAsyncResult* result, gpointer) {
  GDBusConnection* bus = g_bus_get_finish(result, nullptr);
  if (!bus) return;
  // fcitx5 switches on the input context that last took the focus: this is
  // called once the box's own has told it so. No auto-start: a program must
  // not start an input method the user does not run.
  g_dbus_connection_call(bus, "org.fcitx.Fcitx5", "/controller", "org.fcitx.Fcitx.Controller1",
                         "Activate", nullptr, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000,
                         nullptr, Done, nullptr);
  g_object_unref(bus);
}

}  // namespace

void TurnInputMethodOn() { g_bus_get(G_BUS_TYPE_SESSION, nullptr, OnBus, nullptr); }

}  // namespace tabulon::gtk
