// What the store keeps for mini-apps, the assistant and code activity: one group, `Store::apps`.
// Everything here is touched on the UI thread only; the `seen.json` writer shares only its
// generation counter with the blocking pool.
#pragma once

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "zuna-base/src/clock.hpp"
#include "zuna-core/src/records/apps.hpp"
#include "zuna-core/src/records/chat.hpp"
#include "zuna-core/src/store/prefs_save.hpp"

namespace zuna::apps {

// The session record of "app.started"; a field of the wrong type fails the whole record.
struct AppSession {
  std::string id;
  std::string app;
  std::string ver;
  std::string url;
  std::string name;
  std::optional<std::string> icon;
  std::string by;
  uint32_t max = 0;
  bool draft = false;
  uint32_t min_age = 0;
  bool operator==(const AppSession&) const = default;
  static std::optional<AppSession> from_value(const boost::json::value& v);
};

enum class PageStatus : uint8_t { pending, ready, failed };

struct RoomAppSession {
  PageStatus page = PageStatus::pending;
  std::string failure;  // "offline", "gone" or "error" when failed
  AppSession session;
  std::string page_url;
  boost::json::object state;
  std::vector<std::string> participants;
  Instant last_refill{};
  uint64_t rev = 0;
  uint64_t open_count = 0;
  double tokens = 40;
  bool draft = false;
  bool joined = false;
  bool dismissed = false;
  // The page is answered only while this holds.
  bool served() const { return joined && !dismissed; }
};

struct EndedApp {
  std::string channel;
  std::string app;
  std::string ver;
  std::string name;
  std::optional<std::string> icon;
  bool draft = false;
  std::string reason;
  Instant at{};
};

struct OutboxEntry {
  std::string channel;
  boost::json::object message;
};

struct Site {
  std::string titulo;
  std::string url;
  bool rodavel = true;
  std::string build_id;
  bool operator==(const Site&) const = default;
};

// What the account block says about publishing.
struct AccountFacts {
  std::string age;
  bool minor = true;
  std::string mode;
  bool overdue = false;
  std::string display_name;
  boost::json::value limits;
};

enum class AiState : uint8_t { Waiting, Shown, Posting, Failed };

struct AiImage {
  std::string url;
  std::optional<std::string> alt;
  bool operator==(const AiImage&) const = default;
};

struct AiReply {
  std::string request_id;
  std::string channel;
  std::string prompt;
  std::string kind;  // "resumo" or "resposta"
  std::vector<boost::json::object> context;
  AiState state = AiState::Waiting;
  std::string text;
  std::vector<AiImage> images;
  std::optional<std::pair<uint64_t, uint64_t>> usage;  // (used today, daily limit)
  std::string error_code;
  std::optional<std::string> error_message;
};

struct CodeActivity {
  std::optional<std::string> label;
  std::string state;  // "building" or "idle"
  Instant expires{};
};

struct CodeActivitySent {
  enum class Kind : uint8_t { nothing, cleared, activity };
  Kind kind = Kind::nothing;
  std::optional<std::string> label;
  std::string state;
  std::optional<Instant> at;
};

struct CodeShare {
  std::string title;
  std::string text;
  std::optional<std::string> url;
  std::optional<std::string> image;
  uint64_t seq = 0;
  bool operator==(const CodeShare&) const = default;
};

// The hand-over between the UI thread and the pool job that writes one app storage file. At
// most one job per file is queued at a time; it takes whatever text is newest when it runs, so
// a burst of sets is written once or twice, never once per set.
struct StorageWriter {
  std::mutex mu;
  std::optional<std::string> text;  // contents not yet taken by a write
  uint64_t generation = 0;          // of `text`
  bool queued = false;              // a job will take `text`
  store::PrefsGeneration written;   // serialises the writes; an older one never lands last
};

// The page (room) that set a value, with the newest id it set it under, until a write holding
// it has been reported.
struct StorageNote {
  std::optional<std::string> id;
  uint64_t generation = 0;
};

// One app storage file as kept in memory: read from disk once, then the source of every read.
struct AppStorage {
  boost::json::object map;
  uint64_t generation = 0;
  std::map<std::string, StorageNote> unconfirmed;  // by room
  std::shared_ptr<StorageWriter> writer = std::make_shared<StorageWriter>();
};

inline constexpr size_t kOutboxMax = 2000;
inline constexpr size_t kOutboxDrop = 1000;

struct AppsState {
  // Sessions and the page outbox.
  std::map<std::string, RoomAppSession> room_apps;
  std::map<std::string, bool> pending_starts;  // room -> the launched version is a draft
  std::optional<EndedApp> ended_app;
  std::optional<std::string> pruned_room;
  std::deque<OutboxEntry> outbox;
  // App storage files by path (app and signed-in user).
  std::map<std::string, AppStorage> storage;

  // Requests.
  std::set<std::string> in_flight;
  std::map<std::string, Instant> failed_at;
  // A failure stamp for `key` that is at least 10 whole seconds old.
  bool is_stale(const std::string& key, Instant now) const;

  // Directory, my apps and sites.
  std::optional<std::vector<records::DirApp>> directory;
  std::optional<std::string> next_cursor;
  std::string search_text;
  std::optional<std::pair<std::string, std::vector<records::DirApp>>> search_result;
  std::optional<std::vector<records::MyApp>> mine;
  std::optional<std::vector<Site>> sites;
  uint8_t tab = 0;  // 0 directory, 1 my apps, 2 sites
  bool opened_by_link = false;
  std::optional<std::string> bring_ref;
  // A bring link asks the shell to show the sites tab; the directory load takes it back.
  bool bring_tab_request = false;

  // Publishing.
  std::optional<AccountFacts> account;
  std::optional<std::pair<std::string, std::string>> last_draft;     // (app, version)
  std::optional<std::pair<std::string, std::string>> pending_image;  // (app, image name)
  std::set<std::string> report_refs;

  // Assistant.
  std::vector<AiReply> ai_replies;
  std::set<std::string> ai_off_communities;
  std::map<std::string, int64_t> ai_seen;
  bool ai_seen_loaded = false;
  std::map<std::string, int64_t> ai_marks;
  std::optional<std::string> ai_post_channel;
  uint64_t seen_generation = 0;
  std::shared_ptr<store::PrefsGeneration> seen_written = std::make_shared<store::PrefsGeneration>();

  // Code activity and shares.
  std::optional<CodeActivity> code_activity;
  CodeActivitySent code_sent;
  std::optional<CodeShare> code_share;
  std::optional<CodeShare> code_share_waiting;
  uint64_t code_share_counter = 0;
};

}  // namespace zuna::apps
