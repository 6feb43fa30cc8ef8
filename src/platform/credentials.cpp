// Secrets in the Secret Service through libsecret, opened at run time.
//
// Before any libsecret call, the session bus is checked: without
// DBUS_SESSION_BUS_ADDRESS, or when no Secret Service owns (or can be started
// for) its bus name, the call logs a warning and returns at once. Secret
// values never appear in the log.
#include "platform/credentials.h"

#include <libsecret/secret.h>

#include <cstdlib>

#include "platform/log.h"
#include "platform/runtime_library.h"

namespace cp {

namespace {

constexpr const char* kServiceName = "org.freedesktop.secrets";
constexpr int kBusTimeoutMs = 2000;

// libsecret and the GLib it is built on, opened at run time on first use
// (from any thread): a player that keeps no secret does not pay for loading
// them at its start.
struct SecretLibrary {
  std::string error;  // why it cannot be used; empty when it can
  decltype(&g_main_context_new) mainContextNew = nullptr;
  decltype(&g_main_context_push_thread_default) mainContextPushThreadDefault = nullptr;
  decltype(&g_main_context_pop_thread_default) mainContextPopThreadDefault = nullptr;
  decltype(&g_main_context_unref) mainContextUnref = nullptr;
  decltype(&g_main_context_iteration) mainContextIteration = nullptr;
  decltype(&g_bus_get) busGet = nullptr;
  decltype(&g_bus_get_finish) busGetFinish = nullptr;
  decltype(&g_object_unref) objectUnref = nullptr;
  decltype(&g_clear_error) clearError = nullptr;
  decltype(&g_timeout_source_new) timeoutSourceNew = nullptr;
  decltype(&g_source_set_callback) sourceSetCallback = nullptr;
  decltype(&g_source_attach) sourceAttach = nullptr;
  decltype(&g_source_destroy) sourceDestroy = nullptr;
  decltype(&g_source_unref) sourceUnref = nullptr;
  decltype(&g_set_error_literal) setErrorLiteral = nullptr;
  decltype(&g_io_error_quark) ioErrorQuark = nullptr;
  decltype(&g_dbus_connection_set_exit_on_close) dbusConnectionSetExitOnClose = nullptr;
  decltype(&g_dbus_connection_call_sync) dbusConnectionCallSync = nullptr;
  decltype(&g_variant_new) variantNew = nullptr;
  decltype(&g_variant_type_checked_) variantTypeChecked = nullptr;
  decltype(&g_variant_get) variantGet = nullptr;
  decltype(&g_variant_unref) variantUnref = nullptr;
  decltype(&g_variant_iter_loop) variantIterLoop = nullptr;
  decltype(&g_variant_iter_free) variantIterFree = nullptr;
  decltype(&g_strcmp0) strcmp0 = nullptr;
  decltype(&secret_password_store_sync) passwordStoreSync = nullptr;
  decltype(&secret_password_lookup_sync) passwordLookupSync = nullptr;
  decltype(&secret_password_free) passwordFree = nullptr;
  decltype(&secret_password_clear_sync) passwordClearSync = nullptr;
};

// The library's run-time name (its ABI version), as the linker would record it.
constexpr const char* kSecretLibrary = "libsecret-1.so.0";

const SecretLibrary& Lib() {
  static const SecretLibrary library = [] {
    SecretLibrary l;
    RuntimeLibrary lib(kSecretLibrary);
    lib.Bind(l.mainContextNew, "g_main_context_new");
    lib.Bind(l.mainContextPushThreadDefault, "g_main_context_push_thread_default");
    lib.Bind(l.mainContextPopThreadDefault, "g_main_context_pop_thread_default");
    lib.Bind(l.mainContextUnref, "g_main_context_unref");
    lib.Bind(l.mainContextIteration, "g_main_context_iteration");
    lib.Bind(l.busGet, "g_bus_get");
    lib.Bind(l.busGetFinish, "g_bus_get_finish");
    lib.Bind(l.objectUnref, "g_object_unref");
    lib.Bind(l.clearError, "g_clear_error");
    lib.Bind(l.timeoutSourceNew, "g_timeout_source_new");
    lib.Bind(l.sourceSetCallback, "g_source_set_callback");
    lib.Bind(l.sourceAttach, "g_source_attach");
    lib.Bind(l.sourceDestroy, "g_source_destroy");
    lib.Bind(l.sourceUnref, "g_source_unref");
    lib.Bind(l.setErrorLiteral, "g_set_error_literal");
    lib.Bind(l.ioErrorQuark, "g_io_error_quark");
    lib.Bind(l.dbusConnectionSetExitOnClose, "g_dbus_connection_set_exit_on_close");
    lib.Bind(l.dbusConnectionCallSync, "g_dbus_connection_call_sync");
    lib.Bind(l.variantNew, "g_variant_new");
    lib.Bind(l.variantTypeChecked, "g_variant_type_checked_");
    lib.Bind(l.variantGet, "g_variant_get");
    lib.Bind(l.variantUnref, "g_variant_unref");
    lib.Bind(l.variantIterLoop, "g_variant_iter_loop");
    lib.Bind(l.variantIterFree, "g_variant_iter_free");
    lib.Bind(l.strcmp0, "g_strcmp0");
    lib.Bind(l.passwordStoreSync, "secret_password_store_sync");
    lib.Bind(l.passwordLookupSync, "secret_password_lookup_sync");
    lib.Bind(l.passwordFree, "secret_password_free");
    lib.Bind(l.passwordClearSync, "secret_password_clear_sync");
    l.error = lib.error();
    return l;
  }();
  return library;
}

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
    Lib().setErrorLiteral(error, Lib().ioErrorQuark(), G_IO_ERROR_TIMED_OUT,
                          "no answer from the bus");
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
  GMainContext* context = Lib().mainContextNew();
  Lib().mainContextPushThreadDefault(context);
  Lib().busGet(
      G_BUS_TYPE_SESSION, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        auto* s = static_cast<State*>(data);
        s->bus = Lib().busGetFinish(result, &s->error);
        s->done = true;
        if (s->abandoned) {
          if (s->bus) Lib().objectUnref(s->bus);
          Lib().clearError(&s->error);
          delete s;
        }
      },
      state);
  bool timedOut = false;
  GSource* timer = Lib().timeoutSourceNew(kBusTimeoutMs);
  Lib().sourceSetCallback(
      timer,
      [](gpointer data) -> gboolean {
        *static_cast<bool*>(data) = true;
        return G_SOURCE_REMOVE;
      },
      &timedOut, nullptr);
  Lib().sourceAttach(timer, context);
  while (!state->done && !timedOut) Lib().mainContextIteration(context, TRUE);
  Lib().sourceDestroy(timer);
  Lib().sourceUnref(timer);
  Lib().mainContextPopThreadDefault(context);
  Lib().mainContextUnref(context);
  if (!state->done) {
    // The callback would run on the private context, which nobody iterates
    // any more; the few bytes of its state are left to it.
    state->abandoned = true;
    silentAddress = address;
    Lib().setErrorLiteral(error, Lib().ioErrorQuark(), G_IO_ERROR_TIMED_OUT,
                          "no answer from the bus");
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
  if (!Lib().error.empty()) {
    why = Lib().error;
    return false;
  }
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!address || !*address) {
    why = "no D-Bus session";
    return false;
  }
  GError* error = nullptr;
  GDBusConnection* bus = ConnectSessionBus(address, &error);
  if (!bus) {
    why = std::string("cannot reach the D-Bus session: ") + (error ? error->message : "?");
    Lib().clearError(&error);
    return false;
  }
  // A lost session bus must not end the program (GLib's default for it).
  Lib().dbusConnectionSetExitOnClose(bus, FALSE);
  bool found = false;
  GVariant* reply = Lib().dbusConnectionCallSync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      Lib().variantNew("(s)", kServiceName), Lib().variantTypeChecked("(b)"),
      G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, nullptr, &error);
  if (reply) {
    gboolean owned = FALSE;
    Lib().variantGet(reply, "(b)", &owned);
    found = owned;
    Lib().variantUnref(reply);
  }
  Lib().clearError(&error);
  if (!found) {
    reply = Lib().dbusConnectionCallSync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                         "org.freedesktop.DBus", "ListActivatableNames", nullptr,
                                         Lib().variantTypeChecked("(as)"), G_DBUS_CALL_FLAGS_NONE,
                                         kBusTimeoutMs, nullptr, &error);
    if (reply) {
      GVariantIter* names = nullptr;
      const gchar* name = nullptr;
      Lib().variantGet(reply, "(as)", &names);
      while (Lib().variantIterLoop(names, "&s", &name))
        if (Lib().strcmp0(name, kServiceName) == 0) found = true;
      Lib().variantIterFree(names);
      Lib().variantUnref(reply);
    }
    Lib().clearError(&error);
  }
  Lib().objectUnref(bus);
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
      Lib().passwordStoreSync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(),
                              nullptr, &error, "key", key.c_str(), nullptr);
  if (!ok) {
    Log::Warning("credentials: the secret \"" + key +
                 "\" is not kept: " + (error ? error->message : "unknown error"));
    Lib().clearError(&error);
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
  gchar* secret = Lib().passwordLookupSync(Schema(), nullptr, &error, "key", key.c_str(), nullptr);
  if (error) {
    warning = "credentials: the secret \"" + key + "\" cannot be read: " + error->message;
    Lib().clearError(&error);
  }
  if (!secret) return std::nullopt;
  std::string out(secret);
  Lib().passwordFree(secret);
  return out;
}

std::optional<std::string> LoadSecret(const std::string& key) {
  std::string warning;
  std::optional<std::string> secret = LoadSecret(key, warning);
  if (!warning.empty()) Log::Warning(warning);
  return secret;
}

bool CredentialStoreReachable(std::string& why) {
  why.clear();
  return ServiceReachable(why);
}

namespace {
std::string& Notice() {
  static std::string notice;
  return notice;
}
uint64_t noticeNumber = 0;
}  // namespace

const std::string& CredentialNotice() {
  return Notice();
}

void SetCredentialNotice(std::string text) {
  if (!text.empty()) ++noticeNumber;
  Notice() = std::move(text);
}

uint64_t CredentialNoticeNumber() {
  return noticeNumber;
}

bool DeleteSecret(const std::string& key) {
  std::string why;
  if (!ServiceReachable(why)) {
    Log::Warning("credentials: " + why + "; the secret \"" + key + "\" cannot be deleted");
    return false;
  }
  // A delete is checked by looking the secret up again: a keyring that
  // answered the delete without removing the item (or removed only one of
  // two) must not leave a stale secret behind in silence. A second delete
  // gets the item that was left.
  std::string failure;
  for (int attempt = 0; attempt < 2; ++attempt) {
    GError* error = nullptr;
    Lib().passwordClearSync(Schema(), nullptr, &error, "key", key.c_str(), nullptr);
    if (error) {
      failure = error->message;
      Lib().clearError(&error);
      continue;
    }
    gchar* left = Lib().passwordLookupSync(Schema(), nullptr, &error, "key", key.c_str(), nullptr);
    if (error) {
      failure = std::string("it cannot be looked up again: ") + error->message;
      Lib().clearError(&error);
    } else if (!left) {
      return true;
    } else {
      failure = "it is still in the keyring";
    }
    if (left) Lib().passwordFree(left);
  }
  Log::Warning("credentials: the secret \"" + key + "\" cannot be deleted: " + failure);
  return false;
}

}  // namespace cp
