/*
 * Mirrors the daemon's registry into a map of globals and works out from such a map which other
 * program is recording. connect builds the PipeWire objects and registers the callbacks, but the
 * map fills only while update runs the loop, so it is empty before the first update.
 * other_capture_program needs no connection: it follows links from capture streams to sources, and
 * client ids from nodes to process ids. Names pass through holder_name before they are returned.
 */
#include "zuna-video/src/linux_audio/mic_streams.hpp"

#include <pipewire/pipewire.h>
#include <spa/utils/result.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <utility>
#include <vector>

#include "zuna-video/src/linux_audio/pw_init.hpp"

namespace zuna::video {

namespace {

constexpr std::string_view kClient = "PipeWire:Interface:Client";
constexpr std::string_view kNode = "PipeWire:Interface:Node";
constexpr std::string_view kLink = "PipeWire:Interface:Link";

const std::string* prop(const AudioProps& props, const char* key) {
  auto it = props.find(key);
  return it == props.end() ? nullptr : &it->second;
}

// A missing property and a malformed number both give none.
std::optional<uint32_t> id_prop(const AudioProps& props, const char* key) {
  const std::string* v = prop(props, key);
  return v ? parse_u32_id(*v) : std::nullopt;
}

// All kinds of global share one id space, so an id that names another type counts as not found.
const PwGlobal* global_of(const PwGlobals& globals, std::optional<uint32_t> id, std::string_view type) {
  if (!id) return nullptr;
  auto it = globals.find(*id);
  return it != globals.end() && it->second.type == type ? &it->second : nullptr;
}

// The node's own value of `key`, else its client's.
const std::string* node_or_client(const PwGlobals& globals, const PwGlobal& node, const char* key) {
  // A value on the node wins even when it is empty; the client is asked only when the node lacks
  // the key.
  if (const std::string* v = prop(node.props, key)) return v;
  if (const PwGlobal* c = global_of(globals, id_prop(node.props, "client.id"), kClient)) return prop(c->props, key);
  return nullptr;
}

// The process behind a node as the daemon saw it on the client's socket: a program writes its
// own "application.process.id" (on the node or the client) as it likes, but not this one.
const std::string* daemon_pid(const PwGlobals& globals, const PwGlobal& node) {
  const PwGlobal* c = global_of(globals, id_prop(node.props, "client.id"), kClient);
  return c ? prop(c->props, "pipewire.sec.pid") : nullptr;
}

bool is_source(const PwGlobal& g) {
  const std::string* cls = prop(g.props, "media.class");
  // The prefix also takes in subclasses such as "Audio/Source/Virtual", while "Audio/Sink" fails
  // it, which keeps recordings of a sink's monitor out.
  return g.type == kNode && cls && cls->starts_with("Audio/Source");
}

bool is_capture_stream(const PwGlobal& g) {
  const std::string* cls = prop(g.props, "media.class");
  const std::string* monitor = prop(g.props, "stream.monitor");
  return g.type == kNode && cls && *cls == "Stream/Input/Audio" && !(monitor && *monitor == "true");
}

// The name is the program's own words: shown as `holder_name` makes any holder's name.
std::string program_name(const PwGlobals& globals, const PwGlobal& node) {
  // The name is tried on node and client before the binary is; an empty value moves on to the next
  // key.
  for (const char* key : {"application.name", "application.process.binary"})
    if (const std::string* v = node_or_client(globals, node, key); v && !v->empty()) return holder_name(*v);
  return {};
}

// The code point at `s[i]` and its length; none for a byte that starts no well-formed sequence.
std::optional<std::pair<uint32_t, size_t>> code_point_at(std::string_view s, size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return std::pair{uint32_t(c), size_t(1)};
  // The lead byte gives the length; a continuation byte or one from 0xF8 up gives 0 and is
  // refused.
  const size_t n = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return std::nullopt;
  // Keeps the lead byte's payload bits: the mask is 0x1F for two bytes, 0x0F for three and 0x07
  // for four.
  uint32_t cp = c & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  // The smallest code point each length may carry, indexed by length. It refuses overlong forms:
  // C0 AF decodes to 0x2F, below the 0x80 that two bytes must reach.
  static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return std::pair{cp, n};
}

// Control characters (C0, DEL, C1) and the marks that turn the direction of the text around
// them: in a notice they would move or hide the words beside the name.
bool hidden_in_a_notice(uint32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0x061C || cp == 0x200E || cp == 0x200F ||
         (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

std::string pw_error(const char* what, int err) { return std::string(what) + ": " + std::strerror(err); }

// Where libpipewire would look for the daemon's socket.
bool daemon_socket_exists() {
  const char* remote = std::getenv("PIPEWIRE_REMOTE");
  const std::filesystem::path name = remote && *remote ? remote : "pipewire-0";
  // An absolute name is the whole path, so the directories below are not consulted.
  if (name.is_absolute()) return std::filesystem::exists(name);
  // The first variable that is set decides, even when the socket is not in its directory.
  for (const char* var : {"PIPEWIRE_RUNTIME_DIR", "XDG_RUNTIME_DIR", "USERPROFILE"})
    if (const char* dir = std::getenv(var); dir && *dir) return std::filesystem::exists(std::filesystem::path(dir) / name);
  return false;
}

}  // namespace

std::string holder_name(std::string_view raw) {
  std::string out;
  for (size_t i = 0; i < raw.size();) {
    const auto at = code_point_at(raw, i);
    if (!at) {
      // Only one byte is skipped, so a good character right after a broken sequence is still
      // found.
      ++i;  // a stray byte is dropped
      continue;
    }
    const auto [cp, n] = *at;
    if (!hidden_in_a_notice(cp)) {
      // Stops before a character that would not fit whole: after 14 bytes, a two-byte character
      // would make 16, so the name ends at 14. Going on to a shorter character would leave a gap
      // in the name.
      if (out.size() + n > kHolderNameMax) break;
      out.append(raw.substr(i, n));
    }
    i += n;
  }
  return out;
}

std::optional<std::string> other_capture_program(const PwGlobals& globals, const std::string& own_pid) {
  // The source each capture stream is linked from.
  std::map<uint32_t, std::set<uint32_t>> sources_of;
  for (const auto& [id, g] : globals) {
    if (g.type != kLink) continue;
    const auto out = id_prop(g.props, "link.output.node"), in = id_prop(g.props, "link.input.node");
    const PwGlobal* from = global_of(globals, out, kNode);
    // The receiving node is not checked here; entries for nodes that are no capture streams are
    // simply never looked up.
    if (from && in && is_source(*from)) sources_of[*in].insert(*out);
  }
  // A node whose client or process id is not known counts as another program's.
  auto own = [&](const PwGlobal& node) {
    const std::string* pid = daemon_pid(globals, node);
    return pid && *pid == own_pid;
  };
  // Stays empty when none of our streams is linked to a source, which makes any source count
  // below.
  std::set<uint32_t> ours;
  for (const auto& [id, g] : globals)
    if (is_capture_stream(g) && own(g))
      if (auto it = sources_of.find(id); it != sources_of.end()) ours.insert(it->second.begin(), it->second.end());
  // The map is ordered by id, so among several matching programs the lowest node id wins.
  for (const auto& [id, g] : globals) {
    if (!is_capture_stream(g) || own(g)) continue;
    auto it = sources_of.find(id);
    if (it == sources_of.end()) continue;
    // If we record from source 40, a stream linked from 40 and 52 matches and one linked from 52
    // alone does not.
    const bool same = ours.empty() || std::ranges::any_of(it->second, [&](uint32_t s) { return ours.contains(s); });
    if (same) return program_name(globals, g);
  }
  return std::nullopt;
}

// Holds the connection and the state its callbacks write to. The callbacks get its address as
// their data pointer, so it must not move while they are registered.
struct MicStreamWatch::Impl {
  pw_main_loop* main_loop = nullptr;
  pw_context* context = nullptr;
  pw_core* core = nullptr;
  pw_registry* registry = nullptr;
  spa_hook core_listener{};
  spa_hook registry_listener{};
  // Tell the destructor which hooks were really added.
  bool listening_core = false, listening_registry = false;
  bool broken = false;
  PwGlobals globals;

  // Undoes connect in reverse order, hooks before the objects they listen to. Each step is guarded
  // because connect may have failed halfway.
  ~Impl() {
    if (listening_registry) spa_hook_remove(&registry_listener);
    if (registry) pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry));
    if (listening_core) spa_hook_remove(&core_listener);
    if (core) pw_core_disconnect(core);
    if (context) pw_context_destroy(context);
    if (main_loop) pw_main_loop_destroy(main_loop);
  }

  static void on_global(void* data, uint32_t id, uint32_t, const char* type, uint32_t, const spa_dict* props) {
    if (!type) return;
    PwGlobal g{type, {}};
    if (props) {
      const spa_dict_item* item;
      spa_dict_for_each(item, props) {
        // Key and value are copied because the dictionary is only lent for the length of the call.
        if (item->key && item->value) g.props.emplace(item->key, item->value);
      }
    }
    // Assignment rather than insertion, so a reused id takes the new global's data.
    static_cast<Impl*>(data)->globals[id] = std::move(g);
  }
  static void on_global_remove(void* data, uint32_t id) { static_cast<Impl*>(data)->globals.erase(id); }
  // Errors on other objects, or with other codes, leave the watch running.
  static void on_core_error(void* data, uint32_t id, int, int res, const char*) {
    // The daemon went away (or refused us): the watch is made again later.
    if (id == PW_ID_CORE && res == -EPIPE) static_cast<Impl*>(data)->broken = true;
  }
};

MicStreamWatch::MicStreamWatch(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
MicStreamWatch::~MicStreamWatch() = default;

std::unique_ptr<MicStreamWatch> MicStreamWatch::connect(std::string* why) {
  // Returning through here also destroys impl, which releases whatever was set up so far.
  auto fail = [&](std::string reason) -> std::unique_ptr<MicStreamWatch> {
    if (why) *why = std::move(reason);
    return nullptr;
  };
  if (!daemon_socket_exists()) return fail("pipewire: no daemon socket");
  pipewire_init_once();
  auto impl = std::make_unique<Impl>();
  impl->main_loop = pw_main_loop_new(nullptr);
  // errno is read while the argument is built, before impl's destructor can change it.
  if (!impl->main_loop) return fail(pw_error("pw_main_loop_new", errno));
  impl->context = pw_context_new(pw_main_loop_get_loop(impl->main_loop), nullptr, 0);
  if (!impl->context) return fail(pw_error("pw_context_new", errno));
  impl->core = pw_context_connect(impl->context, nullptr, 0);
  if (!impl->core) return fail(pw_error("pw_context_connect", errno));
  // Static because the listener keeps a pointer to this table rather than a copy.
  static const pw_core_events core_events = [] {
    pw_core_events e{};
    e.version = PW_VERSION_CORE_EVENTS;
    e.error = Impl::on_core_error;
    return e;
  }();
  // impl.get() stays valid when the unique_ptr is later moved into the watch, as the Impl itself
  // stays where it is.
  pw_core_add_listener(impl->core, &impl->core_listener, &core_events, impl.get());
  impl->listening_core = true;
  impl->registry = pw_core_get_registry(impl->core, PW_VERSION_REGISTRY, 0);
  if (!impl->registry) return fail(pw_error("pw_core_get_registry", errno));
  static const pw_registry_events registry_events = [] {
    pw_registry_events e{};
    e.version = PW_VERSION_REGISTRY_EVENTS;
    e.global = Impl::on_global;
    e.global_remove = Impl::on_global_remove;
    return e;
  }();
  pw_registry_add_listener(impl->registry, &impl->registry_listener, &registry_events, impl.get());
  impl->listening_registry = true;
  // The constructor is private, so make_unique could not call it.
  return std::unique_ptr<MicStreamWatch>(new MicStreamWatch(std::move(impl)));
}

// Each round uses a zero timeout and the loop stops once a round handles nothing or fails. Events
// beyond 64 rounds wait for the next call. A broken watch stays broken, so after false the caller
// needs a new one.
bool MicStreamWatch::update() {
  pw_loop* loop = pw_main_loop_get_loop(impl_->main_loop);
  // The loop has to be entered by the thread that iterates it, and left again afterwards.
  pw_loop_enter(loop);
  // What has arrived, without waiting for more; a bounded number of rounds.
  for (int i = 0; i < 64 && !impl_->broken; ++i)
    if (pw_loop_iterate(loop, 0) <= 0) break;
  pw_loop_leave(loop);
  return !impl_->broken;
}

const PwGlobals& MicStreamWatch::globals() const { return impl_->globals; }

}  // namespace zuna::video
