// The gateway connection of the store, the hello, and the first-run identity.
//
// Decisions:
// - A first-run identity whose me.json write fails stays the identity of this run, the user is
//   told once, and the timer step writes it again every 5 s until a write succeeds, so the
//   identity is not lost at the next start.
// - The hello goes to the link without looking at the gateway state: it is the first message of
//   a connection.
// - While the identity's secret is unknown (the secret store did not answer its read) no hello
//   goes out and no secret is made: a new one would replace the original. The read is tried
//   again every 5 s and the views say the identity is unavailable.
// - Identity writes are numbered like the prefs writes and run under one lock shared with the
//   jobs, so the newest identity is what stays on disk whatever order the jobs run in.
#include <boost/json/object.hpp>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "zuna-base/src/persist.hpp"
#include "zuna-core/src/ponte.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/helpers.hpp"
#include "zuna-core/src/store/link_port.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-core/src/vault.hpp"

namespace zuna {

namespace {
namespace fr = store::fr;
using namespace std::chrono_literals;

constexpr std::array<std::string_view, 5> kTones = {"#dbff5a", "#08ec63", "#d0f4ec", "#f0f0f0", "#fc4f48"};
constexpr auto kIdentityRetry = 5s;
constexpr auto kIdentityReadRetry = 5s;

// Runs `write` unless a newer identity write already ran.
template <typename Write>
bool write_in_order(store::IdentityWrites& gate, uint64_t generation, Write&& write) {
  std::lock_guard lock(gate.mu);
  if (generation <= gate.written) return false;
  write();
  gate.written = generation;
  return true;
}

boost::json::object identity_block(const Me& me) {
  boost::json::object u;
  u["id"] = me.id;
  u["name"] = me.name;
  if (me.photo && !me.photo->empty()) u["photo"] = *me.photo;
  u["tone"] = me.tone;
  u["building"] = me.building.value_or("");
  return u;
}

bool default_save(Store& s, const Me& me) {
  const uint64_t generation = ++s.frames.identity_generation;
  write_in_order(*s.frames.identity_writes, generation, [&] { Me::save(s.data_dir, me, s.vault.get()); });
  std::ifstream in(s.data_dir / "me.json");
  if (!in) return false;
  std::stringstream text;
  text << in.rdbuf();
  auto back = Me::from_json(text.str());
  return back && back->id == me.id && back->name == me.name;
}

std::string trim(std::string_view s) {
  auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && ws(s.front())) s.remove_prefix(1);
  while (!s.empty() && ws(s.back())) s.remove_suffix(1);
  return std::string(s);
}

std::string first_chars(std::string_view s, size_t n) {
  size_t i = 0, chars = 0;
  while (i < s.size() && chars < n) {
    const auto c = static_cast<unsigned char>(s[i]);
    i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    ++chars;
  }
  return std::string(s.substr(0, std::min(i, s.size())));
}

}  // namespace

namespace store {

bool save_identity(Store& s, const Me& me) {
  return default_save(s, me);
}

// The timer step's identity retry; true when it changed what the views show.
bool retry_identity_save(Store& s, Instant now) {
  auto& at = s.frames.identity_retry_at;
  if (!at || now < *at || !s.me) return false;
  if (save_identity(s, *s.me)) {
    at.reset();
    // The earlier app's files go only once ours hold the identity.
    if (s.frames.pending_import) {
      s.frames.pending_import = false;
      (void)ponte::finish_import(s.data_dir);
    }
    return false;
  }
  at = now + kIdentityRetry;
  return false;
}

void save_identity_later(Store& s, std::optional<std::string> old_id, bool only_when_unreadable) {
  if (!s.me) return;
  const uint64_t generation = ++s.frames.identity_generation;
  auto job = [me = *s.me, dir = s.data_dir, vault = s.vault, gate = s.frames.identity_writes,
              old_id = std::move(old_id), only_when_unreadable, generation] {
    write_in_order(*gate, generation, [&] {
      if (only_when_unreadable && Me::read_file(dir, vault.get())) return;
      Me::save(dir, me, vault.get());
      if (old_id) Me::forget_old_id(*old_id, me, vault.get());
    });
  };
  s.runtime()->post_blocking(std::move(job));
}

void start_identity_read(Store& s) {
  auto& f = s.frames;
  if (!s.me || f.identity_read_running || !Me::needs_secret_read(*s.me, s.vault.get())) return;
  f.identity_read_running = true;
  f.identity_read_at.reset();
  // Under the write lock: a write that ran since this copy was taken keeps its me.json.
  auto job = [me = *s.me, dir = s.data_dir, vault = s.vault, tx = s.events(),
              gate = s.frames.identity_writes, generation = s.frames.identity_generation] {
    StoreEvent::IdentityRead out{me.id, {}, false};
    try {
      std::lock_guard lock(gate->mu);
      Me::SecretRead r = Me::read_secret(dir, me, vault.get(), gate->written <= generation);
      out.secret = std::move(r.secret);
      out.known = r.known;
    } catch (const std::exception&) {
      out.known = false;
    }
    tx.send(StoreEvent(std::move(out)));
  };
  s.runtime()->post_blocking(std::move(job));
}

bool on_identity_read(Store& s, StoreEvent::IdentityRead read) {
  auto& f = s.frames;
  f.identity_read_running = false;
  if (!s.me || s.me->id != read.id) return false;
  if (!read.known) {
    f.identity_unavailable = true;
    f.identity_read_at = s.clock().now() + kIdentityReadRetry;
    return true;
  }
  s.me->secret = std::move(read.secret);
  s.me->secret_known = true;
  f.identity_unavailable = false;
  f.identity_read_at.reset();
  if (f.hello_withheld) {
    f.hello_withheld = false;
    if (s.link() && s.gateway_state == GatewayState::connecting) s.send_hello();
  }
  return true;
}

// The timer step's retry of an unanswered secret read.
bool retry_identity_read(Store& s, Instant now) {
  auto& at = s.frames.identity_read_at;
  if (!at || now < *at) return false;
  at.reset();
  start_identity_read(s);
  return false;
}

namespace {
bool valid_photo_ref(std::string_view p) {
  if (store::is_builtin_art(p) || store::parse_avatar_ref(p) || store::parse_char_ref(p)) return true;
  if (p.size() != 37 || !fr::starts_with(p, "file:")) return false;
  return std::all_of(p.begin() + 5, p.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}
}  // namespace

void sync_local_profile(Store& s) {
  if (!s.me || !s.account.account || !s.account.account->username || s.frames.presence.empty()) return;
  auto it = s.frames.presence.find(s.me->id);
  if (it == s.frames.presence.end()) return;
  const std::string& server = it->second.photo;
  if (valid_photo_ref(server)) {
    if (s.me->photo == server) return;
    Me next = *s.me;
    next.photo = server;
    (void)save_identity(s, next);
    s.me = std::move(next);
  } else if (server.empty() && s.me->photo && valid_photo_ref(*s.me->photo)) {
    boost::json::object user;
    user["id"] = s.me->id;
    user["name"] = s.me->name;
    user["photo"] = *s.me->photo;
    user["tone"] = s.me->tone;
    user["building"] = s.me->building.value_or("");
    boost::json::object m;
    m["t"] = "profile";
    m["user"] = std::move(user);
    s.send_value(m);
  }
}

}  // namespace store

void Store::connect() {
  if (frames.gateway_link) {
    frames.gateway_link->reconnect();
    return;
  }
  GatewayLink link = GatewayLink::start(runtime_->executor(), gateway_url, forward_gateway_event(events_));
  frames.gateway_link = link;
  link_ = std::make_shared<store::LinkPort>(std::move(link));
  gateway_state = GatewayState::connecting;
}

void Store::send_hello() {
  if (!me) return;
  if (!me->secret_known) {
    frames.hello_withheld = true;
    if (!frames.identity_read_running && !frames.identity_read_at) store::start_identity_read(*this);
    return;
  }
  boost::json::object m;
  if (account.session_state == account::SessionState::signed_in) {
    const auto& tok = account.access_token;
    if (!tok || tok->expiry <= clock_->now() + 20s) {
      account.hello_waits_for_token = true;
      store::StoreAccountHost host(*this);
      account::start_refresh(account, host);
      return;
    }
    m["t"] = "hello";
    m["v"] = 3;
    m["token"] = tok->token;
    m["client"] = texts::client_info();
    m["user"] = identity_block(*me);
    if (!me->secret.empty()) {
      boost::json::object legacy;
      legacy["id"] = me->id;
      legacy["secret"] = me->secret;
      m["legacy"] = std::move(legacy);
    }
  } else if (account.session_state == account::SessionState::identity_only) {
    if (me->secret.empty()) {
      Me next = *me;
      next.secret = persist::new_secret();
      next.secret_known = true;
      (void)store::save_identity(*this, next);
      me = std::move(next);
    }
    m["t"] = "hello";
    m["user"] = identity_block(*me);
    m["secret"] = me->secret;
    m["client"] = texts::client_info();
  } else {
    return;
  }
  frames.hello_sent_at = static_cast<uint64_t>(std::max<int64_t>(clock_->wall_ms(), 0));
  if (link_) link_->send(m);
}

void Store::setup_account(std::string_view name_in, std::optional<std::string> photo,
                          std::optional<std::string> building) {
  const std::string name = first_chars(trim(name_in), 32);
  if (building && trim(*building).empty()) building.reset();
  const bool had = me.has_value();
  Me next;
  if (had) {
    next = *me;
  } else {
    next.id = store::uuid_v4(*random_);
    next.tone = std::string(kTones[random_->next_u64() % kTones.size()]);
    next.secret = persist::new_secret();
  }
  next.name = name;
  next.photo = std::move(photo);
  next.building = std::move(building);
  const bool saved = store::save_identity(*this, next);
  me = next;
  if (!saved) {
    if (!frames.identity_retry_at)
      push_toast(std::string(texts::MainTexts::for_language(english).profile),
                 fr::pick(english, "Não deu para salvar seu perfil neste computador. Tentando de novo.",
                          "Couldn't save your profile on this computer. Trying again."),
                 std::nullopt, 1);
    frames.identity_retry_at = clock_->now() + kIdentityRetry;
  } else {
    frames.identity_retry_at.reset();
  }
  if (had) {
    boost::json::object user;
    user["id"] = next.id;
    user["name"] = next.name;
    user["photo"] = next.photo.value_or("");
    user["tone"] = next.tone;
    user["building"] = next.building.value_or("");
    boost::json::object m;
    m["t"] = "profile";
    m["user"] = std::move(user);
    send_value(m);
    return;
  }
  if (imported_name) {
    imported_name.reset();
    if (saved)
      (void)ponte::finish_import(data_dir);
    else
      frames.pending_import = true;
  }
  connect();
}

}  // namespace zuna
