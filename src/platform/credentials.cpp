// Secrets in the Secret Service through libsecret.
//
// Before any libsecret call, the session bus is checked: without
// DBUS_SESSION_BUS_ADDRESS, or when no Secret Service owns (or can be started
// for) its bus name, the call logs a warning and returns at once. Secret
// values never appear in the log.
#include "platform/credentials.h"

#include <libsecret/secret.h>

#include <cstdlib>

#include "platform/log.h"

namespace cp {

namespace {

constexpr const char* kServiceName = "org.freedesktop.secrets";
constexpr int kBusTimeoutMs = 2000;

const SecretSchema* Schema() {
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = "org.courseplay.Credential";
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0].name = "key";
    s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    return s;  // attributes[1] stays null: the end of the list
  }();
  return &schema;
}

// The session bus, or null after at most kBusTimeoutMs: connecting (the
// handshake and the bus's greeting) runs on a private main context so that a
// bus that does not answer cannot hold the caller. A bus that once did not
// answer is not tried again in this process.
GDBusConnection* ConnectSessionBus(const std::string& address, GError** error) {
  static std::string silentAddress;
  if (!silentAddress.empty() && silentAddress == address) {
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT, "no answer from the bus");
    return nullptr;
  }
  // Shared with the completion callback, which may come after we gave up.
  struct State {
    GDBusConnection* bus = nullptr;
    GError* error = nullptr;
    bool done = false;
    bool abandoned = false;
  };
  auto* state = new State;
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  g_bus_get(
      G_BUS_TYPE_SESSION, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        auto* s = static_cast<State*>(data);
        s->bus = g_bus_get_finish(result, &s->error);
        s->done = true;
        if (s->abandoned) {
          if (s->bus) g_object_unref(s->bus);
          g_clear_error(&s->error);
          delete s;
        }
      },
      state);
  bool timedOut = false;
  GSource* timer = g_timeout_source_new(kBusTimeoutMs);
  g_source_set_callback(
      timer,
      [](gpointer data) -> gboolean {
        *static_cast<bool*>(data) = true;
        return G_SOURCE_REMOVE;
      },
      &timedOut, nullptr);
  g_source_attach(timer, context);
  while (!state->done && !timedOut) g_main_context_iteration(context, TRUE);
  g_source_destroy(timer);
  g_source_unref(timer);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  if (!state->done) {
    // The callback would run on the private context, which nobody iterates
    // any more; the few bytes of its state are left to it.
    state->abandoned = true;
    silentAddress = address;
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT, "no answer from the bus");
    return nullptr;
  }
  GDBusConnection* bus = state->bus;
  *error = state->error;
  delete state;
  return bus;
}

// Whether the session bus names a Secret Service that is running or can be
// started. Returns the reason in `why` when it cannot be used.
bool ServiceReachable(std::string& why) {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!address || !*address) {
    why = "no D-Bus session";
    return false;
  }
  GError* error = nullptr;
  GDBusConnection* bus = ConnectSessionBus(address, &error);
  if (!bus) {
    why = std::string("cannot reach the D-Bus session: ") + (error ? error->message : "?");
    g_clear_error(&error);
    return false;
  }
  // A lost session bus must not end the program (GLib's default for it).
  g_dbus_connection_set_exit_on_close(bus, FALSE);
  bool found = false;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", kServiceName), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
      kBusTimeoutMs, nullptr, &error);
  if (reply) {
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    found = owned;
    g_variant_unref(reply);
  }
  g_clear_error(&error);
  if (!found) {
    reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                        "org.freedesktop.DBus", "ListActivatableNames", nullptr,
                                        G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE,
                                        kBusTimeoutMs, nullptr, &error);
    if (reply) {
      GVariantIter* names = nullptr;
      const gchar* name = nullptr;
      g_variant_get(reply, "(as)", &names);
      while (g_variant_iter_loop(names, "&s", &name))
        if (g_strcmp0(name, kServiceName) == 0) found = true;
      g_variant_iter_free(names);
      g_variant_unref(reply);
    }
    g_clear_error(&error);
  }
  g_object_unref(bus);
  if (!found) why = "no Secret Service on the D-Bus session";
  return found;
}

}  // namespace

bool StoreSecret(const std::string& key, const std::string& value) {
  std::string why;
  if (!ServiceReachable(why)) {
    Log::Warning("credentials: " + why + "; the secret \"" + key + "\" is not kept");
    return false;
  }
  GError* error = nullptr;
  const std::string label = "Course Play: " + key;
  gboolean ok =
      secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(),
                                 nullptr, &error, "key", key.c_str(), nullptr);
  if (!ok) {
    Log::Warning("credentials: the secret \"" + key +
                 "\" is not kept: " + (error ? error->message : "unknown error"));
    g_clear_error(&error);
    return false;
  }
  return true;
}

std::optional<std::string> LoadSecret(const std::string& key, std::string& warning) {
  warning.clear();
  std::string why;
  if (!ServiceReachable(why)) {
    warning = "credentials: " + why + "; the secret \"" + key + "\" cannot be read";
    return std::nullopt;
  }
  GError* error = nullptr;
  gchar* secret =
      secret_password_lookup_sync(Schema(), nullptr, &error, "key", key.c_str(), nullptr);
  if (error) {
    warning = "credentials: the secret \"" + key + "\" cannot be read: " + error->message;
    g_clear_error(&error);
  }
  if (!secret) return std::nullopt;
  std::string out(secret);
  secret_password_free(secret);
  return out;
}

std::optional<std::string> LoadSecret(const std::string& key) {
  std::string warning;
  std::optional<std::string> secret = LoadSecret(key, warning);
  if (!warning.empty()) Log::Warning(warning);
  return secret;
}

void DeleteSecret(const std::string& key) {
  std::string why;
  if (!ServiceReachable(why)) {
    Log::Warning("credentials: " + why + "; the secret \"" + key + "\" cannot be deleted");
    return;
  }
  GError* error = nullptr;
  secret_password_clear_sync(Schema(), nullptr, &error, "key", key.c_str(), nullptr);
  if (error) {
    Log::Warning("credentials: the secret \"" + key + "\" cannot be deleted: " + error->message);
    g_clear_error(&error);
  }
}

}  // namespace cp
