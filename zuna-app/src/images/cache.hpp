// A view's cache of decoded remote pictures: Loading, Ready or Failed slots keyed by the
// caller's text, timed retries, and one budget of decoded pixels.
//
// Decisions:
// - One cache (and one HTTP client) per owner view (`Shell`, `ChatView`, `Composer`); the
//   cache only ever runs on the UI thread. Loads run on the runtime and come back through
//   App::post to an update of the owner through a weak handle; an owner gone by then drops
//   the result.
// - The clock is injected, so retry pauses run on a fake clock in tests.
// - The budget counts every decoded picture the owner keeps, including pictures that do not
//   come from a load (`account`), so the kit's uploaded-image table shares the one budget.
// - A load whose task ends without a result (runtime shut down) still reports a failure, so no
//   slot stays Loading for ever.
// - A failure that may be retried is asked for again only by a render once its pause is over,
//   and a kept view renders only when something it follows moves: so when the pause ends the
//   cache hands the failure to its deliverer again (the owner inserts it, unchanged, and
//   notifies) and moves `picture_changes`, which the digests take, so whoever drew the failure
//   renders and asks again. The wait is dropped once the slot holds anything else (a new load,
//   a picture, a removal), and with the cache; the owner's clock and the app's are one in the
//   program and in tests (the Store's), and a wait that finds the cache's clock short of the
//   pause waits out the rest.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gui/src/app.hpp"
#include "zuna-app/src/images/load.hpp"
#include "zuna-app/src/images/urls.hpp"

namespace zuna::images {

inline constexpr uint64_t kBudgetBytes = 157'286'400;  // 150 MiB of decoded pixels
inline constexpr std::chrono::seconds kFirstRetry{15};
inline constexpr uint32_t kMaxRetries = 3;

// Hands a finished load to the owner's cache, on the UI thread.
using Deliver = std::function<void(gui::App&, std::string key, Entry entry)>;

// How long a failure waits before its picture may be loaded again; none: never.
std::optional<std::chrono::seconds> retry_pause(const Failed& f);

class Cache {
 public:
  // `root` empty: endpoints::base_url(). `client` null: make_image_client(runtime).
  explicit Cache(std::shared_ptr<Runtime> runtime, std::shared_ptr<Clock> clock = system_clock(),
                 std::filesystem::path cache_dir = {}, std::string root = {},
                 std::shared_ptr<tavro::HttpClient> client = nullptr);

  // Nothing: no slot, or a Failed slot whose pause is over (a load may start).
  std::optional<Entry> get(std::string_view key);
  // `keep_newest`: the entry stays even alone over the budget (pictures the owner would
  // otherwise hand back on its next frame, such as the kit's uploads).
  void insert(std::string key, Entry entry, bool keep_newest = false);
  void remove(std::string_view key);
  // Drops every Failed slot that may be retried; the next lookup loads those pictures again.
  size_t remove_retryable_failures();
  // The pictures that left the cache, for the owner to release from its window's renderer.
  std::vector<std::shared_ptr<gui::ImageData>> take_retired();
  // Releases every retired picture from `window` (the owner's first step of its render).
  void release_retired(gui::Window& window);

  // Starts a load: the slot becomes Loading, the result reaches `deliver` on the UI thread.
  void start_load(gui::App& app, std::string key, Source source, uint32_t previous, Deliver deliver);
  // The failure count a new load continues from: the Failed slot's, else 0.
  uint32_t previous_failures(std::string_view key) const;

  uint64_t bytes() const { return bytes_; }
  // Bumped whenever a decoded picture enters or leaves, and when a failure's pause ends (its
  // picture may be asked for again): a kept view's digest takes it, where the byte total would
  // miss an eviction that made room for a picture of the same size.
  uint64_t picture_changes() const { return picture_changes_ + (pauses_ ? pauses_->ended : 0); }
  uint64_t budget() const { return budget_; }
  // Whether the key holds a decoded picture; not a use.
  bool holds_ready(std::string_view key) const;
  void set_budget(uint64_t bytes);
  size_t size() const { return slots_.size(); }
  const LoadContext& context() const { return cx_; }
  Clock& clock() const { return *cx_.clock; }

 private:
  struct Slot {
    Entry entry;
    uint64_t stamp = 0;
  };
  struct Hash {
    using is_transparent = void;
    size_t seed = 0;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s) ^ seed; }
  };
  // The failures whose pause a timer waits out (key -> the failure's count and instant), and
  // the pauses that ended; shared with those timers, which find it gone with the cache.
  struct Pauses {
    std::unordered_map<std::string, std::pair<uint32_t, Instant>> waiting;
    uint64_t ended = 0;
  };
  static void wait_out_pause(gui::App& app, std::weak_ptr<Pauses> pauses, std::string key, Failed f,
                             Deliver deliver, std::shared_ptr<Clock> clock);
  void retire(const Entry& e);
  // `keep`: a key not to evict.
  void enforce_budget(std::string_view keep = {});

  LoadContext cx_;
  std::unordered_map<std::string, Slot, Hash, std::equal_to<>> slots_;
  std::vector<std::shared_ptr<gui::ImageData>> retired_;
  uint64_t tick_ = 0;
  uint64_t bytes_ = 0;
  uint64_t picture_changes_ = 0;
  uint64_t budget_ = kBudgetBytes;
  std::shared_ptr<Pauses> pauses_ = std::make_shared<Pauses>();
};

// Inserts `entry` into the cache `cache_of(owner)` and notifies the owner.
template <class T, class CacheOf>
Deliver deliver_to(gui::WeakEntity<T> owner, CacheOf cache_of) {
  return [owner, cache_of](gui::App& app, std::string key, Entry entry) {
    owner.update(app, [&](T& view, gui::Context<T>& cx) {
      cache_of(view).insert(std::move(key), std::move(entry));
      cx.notify();
    });
  };
}

// The lookup most views use: a picture on the allow-list, through the disk cache at 960 px.
// Nothing (and no load, no slot) for a URL off the list; nothing while loading or failed.
template <class T, class CacheOf>
std::shared_ptr<gui::ImageData> fetch_and_show(gui::App& app, Cache& cache, const std::string& url,
                                               gui::WeakEntity<T> owner, CacheOf cache_of) {
  if (!allowed_url(url, cache.context().root, allow_list())) return nullptr;
  auto e = cache.get(url);
  if (e) {
    if (auto* r = std::get_if<Ready>(&*e)) return r->image;
    return nullptr;
  }
  cache.start_load(app, url, Source::cached(url), cache.previous_failures(url), deliver_to(owner, cache_of));
  return nullptr;
}

}  // namespace zuna::images
