/*
 * Keeps one view's decoded pictures in keyed slots, starts their loads and evicts the least
 * recently used once the pixel budget is passed. A load marks its slot Loading, runs on the
 * runtime and posts its result to the UI thread, where the deliverer puts it into the cache. A
 * failure open to a retry is delivered again when its pause ends; get then reports nothing, so a
 * new load can start. Pictures that leave wait in the retired list until the owner releases them
 * from its window.
 */
#include "zuna-app/src/images/cache.hpp"

#include <mutex>
#include <random>

#include "gui/src/image_decode.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/images/urls.hpp"
#include "zuna-base/src/persist.hpp"
#include "zuna-base/src/runtime.hpp"
#include "zuna-core/src/endpoints.hpp"

namespace zuna::images {
namespace {

// Four bytes a pixel, so 960 by 540 costs 2,073,600. Widening the first factor keeps the product
// out of 32-bit arithmetic. Loading and Failed slots cost nothing.
uint64_t pixel_bytes(const Entry& e) {
  if (auto* r = std::get_if<Ready>(&e)) return uint64_t{r->width} * r->height * 4;
  return 0;
}

// Reports a failure unless the load delivered: a task dropped by a runtime shutting down
// would otherwise leave its slot Loading for ever.
struct OneShot {
  gui::App* app = nullptr;
  Deliver deliver;
  std::string key;
  std::shared_ptr<Clock> clock;
  uint32_t previous = 0;
  bool sent = false;
  void send(Entry e) {
    sent = true;
    app->post([d = deliver, k = key, e = std::move(e)](gui::App& a) mutable { d(a, std::move(k), std::move(e)); });
  }
  // Runs when the last owner lets go: after a task that threw or was dropped, or when start_load
  // finds no runtime. The failure it sends may be retried.
  ~OneShot() {
    if (!sent) send(Failed{false, previous + 1, clock->now()});
  }
};

}  // namespace

Cache::Cache(std::shared_ptr<Runtime> runtime, std::shared_ptr<Clock> clock, std::filesystem::path cache_dir,
             std::string root, std::shared_ptr<tavro::HttpClient> client)
    : slots_(16, Hash{size_t(std::random_device{}()) << 32 ^ std::random_device{}()}) {
  // Held weakly, so the cache does not keep the runtime alive; start_load has to lock it each
  // time.
  cx_.runtime = runtime;
  cx_.clock = clock ? std::move(clock) : system_clock();
  cx_.cache_dir = cache_dir.empty() ? persist::data_dir() / "imagens-cache" : std::move(cache_dir);
  cx_.root = root.empty() ? endpoints::base_url() : std::move(root);
  cx_.client = client ? std::move(client) : make_image_client(runtime);
}

std::optional<Entry> Cache::get(std::string_view key) {
  ++tick_;
  if (slots_.empty()) return std::nullopt;
  auto it = slots_.find(key);
  if (it == slots_.end()) return std::nullopt;
  // A lookup counts as a use whatever the slot holds; eviction goes by this stamp.
  it->second.stamp = tick_;
  const Entry& e = it->second.entry;
  if (auto* f = std::get_if<Failed>(&e)) {
    const auto pause = retry_pause(*f);
    if (!pause) return e;
    const Instant now = cx_.clock->now();
    // A clock standing before the failure's instant keeps the failure. The cast drops fractions,
    // so 14.9 s counts as 14 and a 15 s pause goes on.
    if (now >= f->at && std::chrono::duration_cast<std::chrono::seconds>(now - f->at) >= *pause) return std::nullopt;
  }
  return e;
}

std::optional<std::chrono::seconds> retry_pause(const Failed& f) {
  if (f.no_retry || f.failures > kMaxRetries) return std::nullopt;
  // The pause doubles: 15 s after one failure, 30 s after two, 60 s after three. A fourth failure
  // ends the retries above.
  const uint32_t shift = std::min<uint32_t>(f.failures > 0 ? f.failures - 1 : 0, 3);
  return kFirstRetry * (1 << shift);
}

void Cache::wait_out_pause(gui::App& app, std::weak_ptr<Pauses> pauses, std::string key, Failed f, Deliver deliver,
                           std::shared_ptr<Clock> clock) {
  const auto pause = retry_pause(f);
  auto p = pauses.lock();
  if (!pause || !p) return;
  // Replaces an older wait for the key, whose timer then finds another count or instant and stops.
  p->waiting[key] = {f.failures, f.at};
  const Instant due = f.at + *pause;
  const Instant now = clock->now();
  const auto left = due > now ? std::chrono::duration_cast<gui::Duration>(due - now) : gui::Duration::zero();
  app.after(left, [pauses, key = std::move(key), f, deliver = std::move(deliver), clock](gui::App& a) mutable {
    auto p = pauses.lock();
    if (!p) return;
    auto it = p->waiting.find(key);
    if (it == p->waiting.end() || it->second != std::pair{f.failures, f.at}) return;  // the slot moved on
    if (clock->now() < f.at + *retry_pause(f)) return wait_out_pause(a, pauses, std::move(key), f, std::move(deliver), clock);
    // Erased before the delivery, because the owner's insert clears the key's waiting entry and
    // would leave this iterator dangling.
    p->waiting.erase(it);
    ++p->ended;
    deliver(a, std::move(key), f);
  }).detach();
}

// Call it before the entry is overwritten or erased, since it takes the picture from there. The
// list keeps the picture alive until it is released.
void Cache::retire(const Entry& e) {
  if (std::holds_alternative<Ready>(e)) ++picture_changes_;
  if (auto* r = std::get_if<Ready>(&e); r && r->image) retired_.push_back(r->image);
}

void Cache::insert(std::string key, Entry entry, bool keep_newest) {
  ++tick_;
  if (pauses_) pauses_->waiting.erase(key);
  bytes_ += pixel_bytes(entry);
  if (std::holds_alternative<Ready>(entry)) ++picture_changes_;
  auto it = slots_.find(std::string_view(key));
  if (it != slots_.end()) {
    // The min keeps the unsigned total from wrapping below zero.
    bytes_ -= std::min(bytes_, pixel_bytes(it->second.entry));
    retire(it->second.entry);
    it->second = Slot{std::move(entry), tick_};
  } else {
    it = slots_.emplace(std::move(key), Slot{std::move(entry), tick_}).first;
  }
  // Without keep_newest, a new picture that alone exceeds the budget is evicted here at once.
  enforce_budget(keep_newest ? std::string_view(it->first) : std::string_view());
}

bool Cache::holds_ready(std::string_view key) const {
  auto it = slots_.find(key);
  return it != slots_.end() && std::holds_alternative<Ready>(it->second.entry);
}

void Cache::set_budget(uint64_t bytes) {
  budget_ = bytes;
  enforce_budget();
}

void Cache::enforce_budget(std::string_view keep) {
  // Each round scans all slots for the Ready one with the oldest stamp. The loop also ends when no
  // such slot is left, so a kept picture can hold the total above the budget.
  while (bytes_ > budget_) {
    auto oldest = slots_.end();
    for (auto it = slots_.begin(); it != slots_.end(); ++it)
      if (std::holds_alternative<Ready>(it->second.entry) && (keep.empty() || it->first != keep) &&
          (oldest == slots_.end() || it->second.stamp < oldest->second.stamp))
        oldest = it;
    if (oldest == slots_.end()) return;
    bytes_ -= std::min(bytes_, pixel_bytes(oldest->second.entry));
    retire(oldest->second.entry);
    slots_.erase(oldest);
  }
}

void Cache::remove(std::string_view key) {
  if (pauses_) pauses_->waiting.erase(std::string(key));
  auto it = slots_.find(key);
  if (it == slots_.end()) return;
  bytes_ -= std::min(bytes_, pixel_bytes(it->second.entry));
  retire(it->second.entry);
  slots_.erase(it);
}

// Goes by no_retry alone, so a failure past its last retry is dropped too, and its next load
// counts from zero.
size_t Cache::remove_retryable_failures() {
  // A Failed slot holds no pixels: nothing to retire or to take off the budget.
  return std::erase_if(slots_, [this](const auto& kv) {
    const auto* f = std::get_if<Failed>(&kv.second.entry);
    if (!f || f->no_retry) return false;
    if (pauses_) pauses_->waiting.erase(kv.first);
    return true;
  });
}

std::vector<std::shared_ptr<gui::ImageData>> Cache::take_retired() { return std::exchange(retired_, {}); }

void Cache::release_retired(gui::Window& window) {
  for (auto& img : take_retired()) window.release_image(img);
}

// Ask before start_load, whose Loading slot replaces the Failed one and its count.
uint32_t Cache::previous_failures(std::string_view key) const {
  auto it = slots_.find(key);
  if (it == slots_.end()) return 0;
  if (auto* f = std::get_if<Failed>(&it->second.entry)) return f->failures;
  return 0;
}

void Cache::start_load(gui::App& app, std::string key, Source source, uint32_t previous, Deliver deliver) {
  // On the UI thread, before the first decode on a worker (the decoders' objects are made then).
  static std::once_flag primed;
  std::call_once(primed, [] { gui::prime_image_decoders(); });
  insert(key, Loading{});
  auto shot = std::make_shared<OneShot>();
  shot->app = &app;
  // A failure that may be retried is handed over again when its pause ends (see the header).
  shot->deliver = [deliver = std::move(deliver), pauses = std::weak_ptr<Pauses>(pauses_), clock = cx_.clock](
                      gui::App& a, std::string k, Entry e) {
    const auto* f = std::get_if<Failed>(&e);
    const std::optional<Failed> failed = f ? std::optional<Failed>(*f) : std::nullopt;
    // Delivered before the wait is set up: the owner's insert clears the key's waiting entry, so
    // the reverse order would cancel the retry.
    deliver(a, k, std::move(e));
    if (failed) wait_out_pause(a, pauses, std::move(k), *failed, deliver, clock);
  };
  shot->key = std::move(key);
  shot->clock = cx_.clock;
  shot->previous = previous;
  auto rt = cx_.runtime.lock();
  if (!rt) return;  // the one-shot reports the failure as it goes
  // The lambda captures nothing on purpose: parameters live in the coroutine's frame, while
  // captures would die with the lambda object as this function returns.
  auto task = [](LoadContext cx, Source src, uint32_t prev, std::shared_ptr<OneShot> out) -> boost::asio::awaitable<void> {
    auto load = fetch_remote_image(std::move(cx), std::move(src), prev);
    Entry e = co_await std::move(load);
    out->send(std::move(e));
  };
  rt->spawn(task(cx_, std::move(source), previous, std::move(shot)));
}

}  // namespace zuna::images
