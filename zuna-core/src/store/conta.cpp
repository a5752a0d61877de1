/*
 * Connects the account logic to the store. StoreAccountHost gives the account handlers what they
 * need from outside: time, timers, requests, the gateway link, the identity and the notices.
 * Requests and timers run as runtime tasks that are handed s.events(), and handle_account_event
 * passes an event to the handlers through a short-lived host. The access token sits in one locked
 * slot that the HTTP clients read through StoreTokenSource, so a new token needs no new client.
 * start_account has to build the clients and hooks before it starts the vault check.
 */
#include "zuna-core/src/store/conta.hpp"

#include <boost/json.hpp>

#include "zuna-base/src/log.hpp"
#include "zuna-base/src/runtime_finishing.hpp"
#include "zuna-core/src/account/rules.hpp"
#include "zuna-core/src/endpoints.hpp"
#include "zuna-core/src/identity.hpp"
#include "zuna-core/src/ponte.hpp"
#include "zuna-core/src/store/conta_marks.hpp"
#include "zuna-core/src/store/send_path.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/unicode.hpp"
#include "zuna-core/src/vault.hpp"

namespace zuna::store {

namespace json = boost::json;

// Returns a copy made under the lock, so the caller never holds a reference that a later set could
// change. Readers share the lock and do not block one another.
std::optional<std::string> SharedToken::get() const {
  std::shared_lock lock(mu);
  return token;
}

void SharedToken::set(std::optional<std::string> t) {
  std::unique_lock lock(mu);
  token = std::move(t);
}

// The argument is ignored: this source never fetches a token, it hands out whatever the slot holds
// at that moment, which may be nothing.
boost::asio::awaitable<std::optional<std::string>> StoreTokenSource::token(bool) {
  co_return slot_->get();
}

namespace {

// Builds two clients for the same address: the backend with default settings and the API context
// with a 30 second timeout. The base is copied for the first and moved into the second, so their
// order matters.
void make_clients(Store& s, std::string base) {
  tavro::ClientSettings fast;
  s.account_io.backend = tavro::make_backend(base, s.runtime(), fast);
  tavro::ClientSettings slow;
  slow.timeout = std::chrono::milliseconds(30000);
  s.account_io.api = tavro::make_api_context(std::move(base), s.runtime(), slow);
}

// Creates the clients on first use, so a request made before start_account still has a backend.
// The reference points into account_io and is tied to the backend stored there.
const tavro::Backend& backend_of(Store& s) {
  if (!s.account_io.backend) make_clients(s, endpoints::base_url());
  return *s.account_io.backend;
}

}  // namespace

void start_account(Store& s) { start_account(s, endpoints::base_url()); }

// The host lives on the stack for this one call. An operation must not keep a reference to it for
// work that finishes later.
void with_account(Store& s,
                  const std::function<void(account::AccountState&, account::AccountHost&)>& op) {
  StoreAccountHost host(s);
  op(s.account, host);
}

void wire_account(Store& s) {
  // The state codes, the account object and the refresh reach the account handlers through
  // the frame handlers' own defaults; these two need the marks file.
  auto& hooks = s.frames.hooks;
  hooks.note_verify_prompt = [](Store& st) { note_verify_prompt(st); };
  hooks.on_update_notice = [](Store& st, std::string version, std::string address) {
    on_update_notice(st, version, std::move(address));
  };
}

// The vault check is spawned last, so that the clients and hooks are in place before its result
// can lead to further account work.
void start_account(Store& s, std::string backend_base) {
  make_clients(s, std::move(backend_base));
  wire_account(s);
  s.runtime()->spawn(account::vault_check_task(s.runtime(), s.vault, s.data_dir, s.events()));
}

void handle_account_event(Store& s, account::AccountEvent event) {
  with_account(s, [&](auto& a, auto& h) { account::handle_account_event(a, h, std::move(event)); });
}

// Keeps at most one ticker: a running one is left alone, and a missing or stopped one is replaced.
void ensure_activity_ticker(Store& s) {
  if (s.account_io.ticker && s.account_io.ticker->running()) return;
  s.account_io.ticker = account::ActivityTicker::start(*s.runtime(), s.events(), s.account_io.activity_period);
}

Instant StoreAccountHost::now() const { return s_.clock().now(); }
// A clock set before 1970 would give a negative time; it is reported as 0.
int64_t StoreAccountHost::wall_ms() const { return std::max<int64_t>(s_.clock().wall_ms(), 0); }
bool StoreAccountHost::english() const { return s_.english; }

void StoreAccountHost::schedule_event(std::chrono::nanoseconds delay, account::TimerKind kind,
                                      uint64_t generation) {
  // A schedule hook takes the place of the runtime timer entirely: when it is set, no delayed task
  // is spawned.
  if (const auto& f = s_.account_io.hooks.schedule) return f(delay, std::move(kind), generation);
  s_.runtime()->spawn(account::delayed_event_task(delay, generation, std::move(kind), s_.events()));
}

void StoreAccountHost::spawn_api_call(account::ApiRequestKind kind, std::string method,
                                      std::string path, std::optional<json::value> body,
                                      std::optional<std::string> token, uint64_t generation) {
  s_.runtime()->spawn(account::account_api_task(backend_of(s_), std::move(method), std::move(path),
                                                std::move(token), std::move(body), std::move(kind),
                                                generation, s_.events()));
}

void StoreAccountHost::start_refresh_task(uint64_t generation) {
  s_.runtime()->spawn(account::refresh_access_token(s_.runtime(), backend_of(s_), s_.vault,
                                                    generation, s_.events()));
}

void StoreAccountHost::start_device_probe() {
  s_.runtime()->spawn(account::device_code_probe(backend_of(s_), s_.events()));
}

void StoreAccountHost::start_device_code() {
  s_.runtime()->spawn(account::device_code_start(s_.runtime(), backend_of(s_), s_.events()));
}

void StoreAccountHost::start_device_poll(std::string device_code, uint64_t attempt) {
  s_.runtime()->spawn(account::device_token_poll(s_.runtime(), backend_of(s_),
                                                 std::move(device_code), s_.vault, attempt,
                                                 s_.events()));
}

void StoreAccountHost::start_sign_out_request(std::string access_token) {
  // The user may quit right after: the runtime's shutdown lets it reach the server first.
  spawn_finishing(*s_.runtime(), account::sign_out_task(backend_of(s_), std::move(access_token)));
}

void StoreAccountHost::delete_vault_entry() {
  if (!s_.vault) return;
  // The erase may block, so it runs off the calling thread. The closure holds its own copy of the
  // vault pointer and does not touch the store.
  s_.runtime()->post_blocking([vault = s_.vault] { vault->erase(); });
}

// The slot is updated even when there is no API context yet. With a context, losing the token
// detaches the source and gaining one attaches it.
void StoreAccountHost::publish_access_token(std::optional<std::string> token) {
  const bool present = token.has_value();
  s_.account_io.token->set(std::move(token));
  auto& api = s_.account_io.api;
  if (!api) return;
  if (!present) {
    api->set_token_source(nullptr);
  } else if (!api->token_source()) {
    // Needed only when no source is attached. A renewed token reaches the existing source through
    // the slot it shares.
    api->set_token_source(std::make_shared<StoreTokenSource>(s_.account_io.token));
  }
}

void StoreAccountHost::stop_activity_ticker() {
  if (s_.account_io.ticker) s_.account_io.ticker->stop();
  s_.account_io.ticker.reset();
}

bool StoreAccountHost::gateway_ready() const { return s_.gateway_state == GatewayState::ready; }
bool StoreAccountHost::has_link() const { return s_.link() != nullptr; }
// Looks at the gateway link kept in frames, while has_link looks at the store's link pointer. The
// two are separate checks.
bool StoreAccountHost::link_open() const {
  return s_.frames.gateway_link && s_.frames.gateway_link->is_open();
}

bool StoreAccountHost::send_when_ready(const json::value& message) {
  if (!gateway_ready() || !has_link()) return false;
  s_.link()->send(message);
  return true;
}

void StoreAccountHost::connect() { s_.connect(); }

void StoreAccountHost::send_hello() { s_.send_hello(); }

// Clears the gateway link, the store's link pointer and the state together. Leaving one behind
// would let a check such as send_when_ready or link_open describe a connection that is gone.
void StoreAccountHost::drop_link() {
  s_.frames.gateway_link.reset();
  s_.set_link(nullptr);
  s_.gateway_state = GatewayState::offline;
}

bool StoreAccountHost::in_voice() const { return s_.voice_session.has_value(); }

void StoreAccountHost::end_voice() { s_.end_voice_for_account(); }
bool StoreAccountHost::shell_active() const { return s_.account_io.shell_active; }
bool StoreAccountHost::has_identity() const { return s_.me.has_value(); }

// Gives the user an identity only if there is none yet. An imported one is preferred; otherwise
// one is made up from a random id and the account name.
void StoreAccountHost::ensure_identity(std::optional<std::string> account_name) {
  if (s_.me) return;
  if (auto imported = s_.take_imported_identity()) {
    // The import is marked as finished only after its identity has been taken over.
    s_.me = std::move(*imported);
    (void)ponte::finish_import(s_.data_dir);
  } else {
    static constexpr const char* kTones[] = {"#dbff5a", "#08ec63", "#d0f4ec", "#f0f0f0", "#fc4f48"};
    Me me;
    me.id = uuid_v4(s_.random());
    me.name = account::identity_name_for(account_name);
    // Derived from the id, so the id has to be set before this line.
    me.photo = account::identity_photo_for(me.id);
    // The remainder picks one of the five tones: a random value of 7 gives index 2, "#d0f4ec".
    me.tone = kTones[s_.random().next_u64() % 5];
    s_.me = std::move(me);
  }
  s_.imported_name.reset();
  save_identity_later(s_);
}

// Brings the local identity in line with the account record. An empty account id or a blank
// display name never overwrites what is there.
void StoreAccountHost::reconcile_identity(const records::Account& account) {
  if (!s_.me) return;
  Me& me = *s_.me;
  bool changed = false;
  std::optional<std::string> old_id;
  if (!account.id.empty() && account.id != me.id) {
    // Saved before it is overwritten, because the save below is told which id was replaced.
    old_id = me.id;
    me.id = account.id;
    changed = true;
  }
  // Trimming serves only the blank test. The name is compared and stored exactly as the account
  // gives it.
  if (account.display_name && !texts::trim_white_space(*account.display_name).empty() &&
      *account.display_name != me.name) {
    me.name = *account.display_name;
    changed = true;
  }
  const auto& legacy = account.legacy;
  if ((legacy == "linked" || legacy == "conflict" || legacy == "kept") && !me.secret.empty()) {
    me.secret.clear();
    changed = true;
  }
  // Runs even when nothing changed; the last argument tells the save which case it is.
  save_identity_later(s_, std::move(old_id), !changed);
}

void StoreAccountHost::suggest_language(bool english) {
  if (s_.prefs.lang) return;  // the user's own choice stands
  // Only the current language changes. The preference stays unset, so a later suggestion can still
  // take effect.
  s_.english = english;
}

// The lists and their lookup sets are cleared together, since an id left in a set would still
// count as a friend or as blocked.
void StoreAccountHost::clear_account_lists() {
  auto& f = s_.frames;
  f.friends.clear();
  f.friends_set.clear();
  f.blocked.clear();
  f.blocked_set.clear();
  f.mod_notices.clear();
}

void StoreAccountHost::remove_friend_entries(std::string_view id) {
  auto& f = s_.frames;
  std::erase_if(f.friends, [&](const FriendEntry& e) { return e.id == id; });
  f.friends_set.erase(std::string(id));
}

void StoreAccountHost::add_blocked(std::string_view id) {
  auto& f = s_.frames;
  // The set decides whether the id is new, so blocking someone twice adds one entry to the list.
  if (f.blocked_set.insert(std::string(id)).second) f.blocked.emplace_back(id);
}

void StoreAccountHost::remove_blocked(std::string_view id) {
  auto& f = s_.frames;
  std::erase(f.blocked, std::string(id));
  f.blocked_set.erase(std::string(id));
}

void StoreAccountHost::open_external_url(std::string url) {
  // Nothing is opened here; the address waits in the queue for whoever drains it.
  s_.account_io.open_urls.push_back(std::move(url));
}

void StoreAccountHost::play_sfx(uint8_t sound) { s_.play_sfx(sound); }

void StoreAccountHost::push_toast(uint8_t kind, std::string title, std::string body) {
  s_.push_toast(std::move(title), std::move(body), std::nullopt, kind);
}

void StoreAccountHost::ack_notice(std::string_view notice_id) {
  // Does nothing until the hook is set. wire_community sets it to Store::ack_notice if no other is
  // there.
  if (const auto& f = s_.account_io.hooks.ack_notice) f(notice_id);
}

std::string StoreAccountHost::new_reference() { return uuid_v4(s_.random()); }

}  // namespace zuna::store
