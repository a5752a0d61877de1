// The page protocol: messages a room's mini-app page sends, its answers through the outbox,
// shared-state writes and events forwarded to the room, and the app's private storage, kept in
// memory and written behind on the blocking pool (the decisions are in apps.hpp).

#include "zuna-base/src/json/file.hpp"
#include "zuna-base/src/json/write.hpp"
#include "zuna-base/src/log.hpp"
#include "zuna-base/src/persist.hpp"
#include "zuna-core/src/apps/apps.hpp"
#include "zuna-core/src/store/apps_urls.hpp"
#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::apps {

namespace {
namespace fr = store::fr;
using boost::json::object;
using boost::json::value;

// Messages from a room's app page enter through on_app_message, which charges a token, checks
// sizes, and then answers through the outbox, sends a frame to the room or uses the app's storage.
// Storage changes in memory first; write_behind then leaves the text in a StorageWriter shared
// with a pool job that writes the newest one. A generation number orders these writes, so an older
// text cannot replace a newer file and on_storage_written knows which rooms' writes are settled.
// The writer's mutex guards its text, generation and queued mark, which both sides use.
constexpr size_t kNameMax = 64;
constexpr size_t kValueMax = 8192;
constexpr size_t kStateKeysMax = 256;
constexpr size_t kStateMax = 65536;
constexpr size_t kEventMax = 4096;
constexpr size_t kAliasMax = 64;  // a member alias is 16 characters
constexpr size_t kStorageMax = 65536;
constexpr size_t kIdMax = 128;  // bytes of a request's id
// The bucket holds 40 messages and gains 20 a second, so an empty one is full again after two
// seconds.
constexpr double kBurst = 40;
constexpr double kPerSecond = 20;

// Unicode scalar values in UTF-8 text (continuation bytes are not counted).
size_t char_count(std::string_view s) {
  size_t n = 0;
  // Continuation bytes have the form 10xxxxxx. "é" is C3 A9: C3 is counted and A9 is not, which
  // gives 1.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// The limit is in characters, not bytes: 64 letters "é" pass although they take 128 bytes. An
// empty, missing or non-text name gives none.
std::optional<std::string> name_of(const value& data, std::string_view key) {
  auto v = fr::str(data, key);
  if (!v) return std::nullopt;
  const size_t n = char_count(*v);
  if (n < 1 || n > kNameMax) return std::nullopt;
  return std::string(*v);
}

// The pointer leads into room_apps and holds only as long as that room's entry stays there.
RoomAppSession* served_session(Store& s, std::string_view channel) {
  auto it = s.apps.room_apps.find(std::string(channel));
  if (it == s.apps.room_apps.end() || !it->second.served()) return nullptr;
  return &it->second;
}

bool write_storage_file(const std::filesystem::path& path, const std::string& text) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  return !ec && persist::write_atomic(path, text).has_value();
}

// The pool job of one file: writes the newest text until none is left. A write that an
// already written newer one makes moot is skipped and not reported.
void storage_write_job(const std::shared_ptr<StorageWriter>& w, const std::filesystem::path& path,
                       const StoreEventSender& events) {
  // The job keeps going while texts arrive, so one job per file is enough.
  while (true) {
    std::string text;
    uint64_t generation = 0;
    {
      std::lock_guard lock(w->mu);
      if (!w->text) {
        // Cleared under the same lock that found no text. Otherwise write_behind could leave a
        // text, see a job still queued and post none, and that text would stay unwritten.
        w->queued = false;
        return;
      }
      text = std::move(*w->text);
      // Moving the string out leaves the optional engaged, so it has to be reset or the loop would
      // take an empty text next.
      w->text.reset();
      generation = w->generation;
    }
    bool ok = false;
    // The disk work runs outside the mutex, so the store can leave a newer text in the meantime;
    // the next turn takes it.
    if (store::write_if_newer(w->written, generation, [&] { ok = write_storage_file(path, text); }))
      events.send(StoreEvent::AppStorageWritten{path.string(), generation, ok});
  }
}

// A text still waiting is replaced, not queued behind. If 6 and 7 arrive while 5 is being written,
// the job writes 5 and then 7.
void write_behind(Store& s, const std::filesystem::path& path, AppStorage& st, std::string text,
                  uint64_t generation) {
  const auto& rt = s.runtime();
  auto w = st.writer;
  bool post = false;
  {
    std::lock_guard lock(w->mu);
    w->text = std::move(text);
    w->generation = generation;
    // Decided under the lock, so that two jobs are not posted for one file.
    post = rt && !w->queued;
    if (post) w->queued = true;
  }
  if (post) {
    // The job holds its own reference to the writer and its own copy of the path, so it does not
    // depend on the storage entry staying in the map.
    rt->post_blocking([w, path, events = s.events()] { storage_write_job(w, path, events); });
  } else if (!rt) {
    // No pool (a store without a runtime): write here, as the only thread there is.
    std::string now;
    {
      std::lock_guard lock(w->mu);
      now = std::move(*w->text);
      w->text.reset();
    }
    bool ok = false;
    if (store::write_if_newer(w->written, generation, [&] { ok = write_storage_file(path, now); }))
      on_storage_written(s, path.string(), generation, ok);
  }
}

object init_data(const Store& s, std::string_view channel, const RoomAppSession& r) {
  object data;
  data["app"] = object{{"id", r.session.app}, {"version", r.session.ver}};
  data["me"] = member_card(s, r.session.app, s.my_id(), r.session.by);
  data["participants"] = participant_cards(s, channel);
  data["state"] = r.state;
  data["rev"] = r.rev;
  data["locale"] = s.english ? "en" : "pt-BR";
  return data;
}

}  // namespace

// The page gets an id derived from the app and the user, not the user's real id. Events name their
// recipient by this same alias, and on_app_message turns it back by hashing the members.
boost::json::object member_card(const Store& s, std::string_view app, std::string_view user,
                                std::string_view host) {
  const auto card = s.user(user);
  object o;
  o["id"] = hashed_id(app, user);
  o["name"] = card.name;
  o["avatar"] = nullptr;
  o["tone"] = card.tone.empty() ? std::string(store::kDefaultTone) : card.tone;
  o["host"] = user == host;
  return o;
}

boost::json::array participant_cards(const Store& s, std::string_view channel) {
  boost::json::array list;
  auto it = s.apps.room_apps.find(std::string(channel));
  if (it == s.apps.room_apps.end()) return list;
  const auto& r = it->second;
  // Before any participants are known, the list holds this user alone; a channel without an app
  // gives an empty one.
  if (r.participants.empty()) {
    list.push_back(member_card(s, r.session.app, s.my_id(), r.session.by));
  } else {
    for (const auto& p : r.participants) list.push_back(member_card(s, r.session.app, p, r.session.by));
  }
  return list;
}

std::filesystem::path storage_path(const Store& s, std::string_view app) {
  // Both the app and the user are part of the name, so two accounts on one computer have separate
  // files for the same app.
  return s.data_dir / "appstore" / (hashed_id(app, "store") + "." + hashed_id(app, s.my_id()) + ".json");
}

namespace {

// The app's storage as kept in memory, read from its file on first use.
AppStorage& app_storage(Store& s, std::string_view app) {
  const auto path = storage_path(s, app);
  auto [it, fresh] = s.apps.storage.try_emplace(path.string());
  if (fresh) it->second.map = json::read_object_file(path);
  return it->second;
}

}  // namespace

// Settles the notes up to the written generation and returns whether an error was posted to a
// page.
bool on_storage_written(Store& s, const std::string& path, uint64_t generation, bool ok) {
  auto it = s.apps.storage.find(path);
  if (it == s.apps.storage.end()) return false;
  auto& notes = it->second.unconfirmed;
  bool posted = false;
  for (auto n = notes.begin(); n != notes.end();) {
    // A report for generation 5 settles a note at 4, whose text a newer one had replaced, but
    // leaves a note at 6 for its own report.
    if (n->second.generation > generation) {
      ++n;
      continue;
    }
    if (!ok) {
      log::warn(kLogTarget, "app storage write failed path={}", path);
      // The failure goes to the room that asked for the write, with the id kept in its note.
      post_page_error(s, n->first, n->second.id, "storage");
      posted = true;
    }
    n = notes.erase(n);
  }
  return posted;
}

// The entry goes when no room runs the app, no write awaits its report and the writer has neither
// a text nor a job. Dropping it earlier would let the next use read an old file.
void release_storage(Store& s, std::string_view app) {
  for (const auto& [room, r] : s.apps.room_apps)
    if (r.session.app == app) return;
  auto it = s.apps.storage.find(storage_path(s, app).string());
  if (it == s.apps.storage.end() || !it->second.unconfirmed.empty()) return;
  {
    std::lock_guard lock(it->second.writer->mu);
    if (it->second.writer->text || it->second.writer->queued) return;
  }
  // The lock has ended by now: this entry may hold the last reference to the writer, and a mutex
  // must not be destroyed while locked.
  s.apps.storage.erase(it);
}

// Writes waiting texts on the calling thread. A job that runs afterwards finds no text and ends,
// and the generation check keeps an older text from overwriting a newer file.
void flush_storage(Store& s) {
  for (auto& [path, st] : s.apps.storage) {
    auto& w = *st.writer;
    std::optional<std::string> text;
    uint64_t generation = 0;
    {
      std::lock_guard lock(w.mu);
      text = std::move(w.text);
      w.text.reset();
      generation = w.generation;
    }
    if (text) store::write_if_newer(w.written, generation, [&] { (void)write_storage_file(path, *text); });
  }
}

void post_to_app(Store& s, std::string_view channel, std::string_view type, boost::json::value data,
                 std::optional<std::string> id) {
  if (!served_session(s, channel)) return;
  object m;
  m["zuna"] = 1;
  m["type"] = type;
  m["data"] = std::move(data);
  if (id) m["id"] = *id;
  auto& out = s.apps.outbox;
  // A full outbox loses its oldest entries in one block, whichever room they belong to.
  // kOutboxDrop must not exceed kOutboxMax + 1, or the range would run past the end.
  if (out.size() > kOutboxMax) out.erase(out.begin(), out.begin() + kOutboxDrop);
  out.push_back({std::string(channel), std::move(m)});
}

void post_page_error(Store& s, std::string_view channel, const std::optional<std::string>& ref,
                     std::string_view code) {
  object data;
  data["code"] = code;
  data["ref"] = ref ? value(*ref) : value(nullptr);
  post_to_app(s, channel, "error", std::move(data));
}

void drop_outbox(Store& s, std::string_view channel) {
  std::erase_if(s.apps.outbox, [&](const OutboxEntry& e) { return e.channel == channel; });
}

bool take_message_token(Store& s, std::string_view channel) {
  auto it = s.apps.room_apps.find(std::string(channel));
  if (it == s.apps.room_apps.end()) return false;
  auto& r = it->second;
  const Instant now = s.clock().now();
  double refill = 0;
  // If the clock reads earlier than last time, nothing is refilled. Otherwise 0.5 tokens and 100
  // ms give 2.5, and the message leaves 1.5.
  if (now >= r.last_refill) refill = std::chrono::duration<double>(now - r.last_refill).count() * kPerSecond;
  r.tokens = std::min(r.tokens + refill, kBurst);
  r.last_refill = now;
  // A refused message still moves last_refill, but no time is lost, because the fraction earned so
  // far stays in tokens.
  if (r.tokens < 1) return false;
  r.tokens -= 1;
  return true;
}

void on_app_message(Store& s, std::string_view channel, const boost::json::value& message) {
  auto* session = served_session(s, channel);
  if (!session || !message.is_object()) return;
  const auto& zuna = fr::field(message, "zuna");
  // The parser may hold the number 1 as signed or unsigned, so both are accepted; 1.0 is a double
  // and is ignored.
  if (!(zuna.is_int64() && zuna.get_int64() == 1) && !(zuna.is_uint64() && zuna.get_uint64() == 1)) return;
  const auto type = fr::str(message, "type");
  if (!type) return;
  // The request's id comes back in every answer to it: a long one is neither kept nor echoed,
  // so a page cannot make the client copy and send back texts of its choosing.
  const std::optional<std::string_view> given_id = fr::str(message, "id");
  const bool id_too_long = given_id && given_id->size() > kIdMax;
  std::optional<std::string> id;
  if (given_id && !id_too_long) id = std::string(*given_id);
  const value& data = fr::field(message, "data");
  const std::string room(channel);
  // Every message costs a token before anything else is done with it, refused ones too: a page
  // cannot make the client measure, copy or forward (or read and rewrite its storage file)
  // faster than the bucket refills.
  if (!take_message_token(s, room)) return post_page_error(s, room, id, "limit");
  // The answer carries no id, since the long one must not be echoed.
  if (id_too_long) return post_page_error(s, room, std::nullopt, "invalid");
  const AppSession record = session->session;
  const std::string me = s.my_id();

  if (*type == "ready") {
    post_to_app(s, room, "init", init_data(s, room, *session));
  } else if (*type == "close") {
    if (me == record.by) {
      s.stop_app(room);
    } else {
      post_page_error(s, room, id, "not_host");
    }
  } else if (*type == "state.set") {
    auto key = name_of(data, "key");
    if (!key) return post_page_error(s, room, id, "invalid");
    const value& v = fr::field(data, "value");
    // An oversized value is refused before it is copied or written out.
    if (!v.is_null() && !json_size_within(v, kValueMax)) return post_page_error(s, room, id, "limit");
    // Replacing or deleting a key is still possible at 256 keys; adding one more is refused.
    if (!v.is_null() && !session->state.contains(*key) && session->state.size() >= kStateKeysMax)
      return post_page_error(s, room, id, "limit");
    // The copy serves to measure the state as it would become. The session's own state is left
    // alone here, and the change goes to the room as a frame.
    object copy = session->state;
    if (v.is_null()) {
      copy.erase(*key);
    } else {
      copy[*key] = v;
    }
    // Values that pass one by one can still be too much together: nine of 8000 exceed 65536.
    if (!json_size_within(copy, kStateMax)) return post_page_error(s, room, id, "limit");
    object m;
    m["t"] = "app.state.set";
    m["channel"] = room;
    m["key"] = *key;
    m["value"] = v;
    s.send_value(m);
  } else if (*type == "event.send") {
    auto name = name_of(data, "name");
    if (!name) return post_page_error(s, room, id, "invalid");
    const value& payload = fr::field(data, "data");
    if (!json_size_within(payload, kEventMax)) return post_page_error(s, room, id, "limit");
    std::optional<std::string> to;
    const value& target = fr::field(data, "to");
    if (!target.is_null()) {
      // An alias is a short text; a longer value names nobody and is not written out to see.
      if (!target.is_string() && !json_size_within(target, kAliasMax)) return post_page_error(s, room, id, "invalid");
      // A target that is not text is compared in its written form, so the number 12 is tried as
      // "12".
      const std::string alias = target.is_string() ? std::string(target.get_string()) : json::to_compact(target);
      std::vector<std::string> members = session->participants;
      // The participants may be empty or lack this user, so they are added to let a page address
      // its own member.
      members.push_back(me);
      for (const auto& m : members)
        if (hashed_id(record.app, m) == alias) {
          to = m;
          break;
        }
      // An unknown alias is refused; sending the frame without "to" would turn a directed event
      // into one with no named recipient.
      if (!to) return post_page_error(s, room, id, "invalid");
    }
    object m;
    m["t"] = "app.event";
    m["channel"] = room;
    m["name"] = *name;
    m["data"] = payload;
    if (to) m["to"] = *to;
    s.send_value(m);
  } else if (*type == "storage.get") {
    // Read from memory, so a value just set is found before it reaches the disk. A missing key is
    // answered with null.
    const auto& stored = app_storage(s, record.app).map;
    value found = nullptr;
    if (auto key = fr::str(data, "key"))
      if (auto* v = stored.if_contains(*key)) found = *v;
    post_to_app(s, room, "storage", object{{"key", fr::field(data, "key")}, {"value", std::move(found)}}, id);
  } else if (*type == "storage.set") {
    auto key = name_of(data, "key");
    if (!key) return post_page_error(s, room, id, "invalid");
    auto& st = app_storage(s, record.app);
    // Changes are made on a copy, so a write refused for its size leaves the stored map as it was.
    object stored = st.map;
    const value& v = fr::field(data, "value");
    if (v.is_null()) {
      stored.erase(*key);
    } else {
      stored[*key] = v;
    }
    value whole(std::move(stored));
    if (json_size(whole) > kStorageMax) return post_page_error(s, room, id, "limit");
    st.map = std::move(whole.get_object());
    std::string text = storage_to_json(st.map);
    const uint64_t generation = ++st.generation;
    // The note has to exist before write_behind runs, because without a runtime the write is
    // confirmed inside that call. Writes of one room share a note that waits for the latest
    // generation.
    auto& note = st.unconfirmed[room];
    note.generation = generation;
    // A write without an id keeps the id of an earlier one that is still unconfirmed.
    if (id) note.id = id;
    write_behind(s, storage_path(s, record.app), st, std::move(text), generation);
    // The page is answered before the file is known to be written; a later failure reaches it as a
    // separate "storage" error.
    post_to_app(s, room, "storage", object{{"key", *key}, {"value", v}}, id);
  } else {
    post_page_error(s, room, id, "invalid");
  }
}

}  // namespace zuna::apps
