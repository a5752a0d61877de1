// The notice queue: short transient messages shown over the window, one at a time.
//
// At most three notices are queued. Only the first one's timer runs; a notice waiting behind it
// carries a placeholder expiry a day ahead until it becomes first. Every deadline is an absolute
// `Instant` kept here, so the store's timer loop can sleep until `next_deadline()`; time always
// comes in as an argument, never from a clock read here.
//
// Decisions:
// - `NoticeAction` is a tag and a target text rather than a closed variant: the pushing code and
//   the overlay that performs the action agree on the tags ("room" with a channel id, ...), and
//   new kinds need no change here.
// - `push_toast` returns the id of the notice that now stands for the push (the existing one for
//   a duplicate), so the pushing code can set its link, channel or app channel without searching.
//   The three other push names exist for callers written against them; they do the same.
// - The held notice is excluded from `next_deadline()`: it cannot expire while held, so waking
//   the timer loop for it would only spin.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zuna-base/src/clock.hpp"

namespace zuna::store {

struct NoticeAction {
  std::string kind;
  std::string target;
  bool operator==(const NoticeAction&) const = default;
};

struct Notice {
  std::string title;
  std::string body;
  std::optional<std::string> link;         // gives the download button
  std::optional<std::string> channel;      // gives the join button
  std::optional<std::string> app_channel;  // gives the join-app button
  std::optional<NoticeAction> action;      // the button when none of the above applies
  Instant expires{};
  uint64_t id = 0;
  bool update_ready = false;   // gives the update button; stays 14 s once first
  uint8_t duration_class = 0;  // shown for 4 + 3 x class seconds
  bool error = false;          // an error notice (drawn with a red border)
};

// The one button a notice shows, first match in this order.
enum class NoticeButton : uint8_t { update, join_app, join, download, action, none };

NoticeButton notice_button(const Notice& notice);
// "Atualizar"/"Update", "Entrar no app"/"Join app", "Entrar"/"Join", "Baixar"/"Download"; empty
// for `action` (the action's own label belongs to the overlay) and `none`.
std::string_view notice_button_label(NoticeButton button, bool english);

// How long a notice of `duration_class` stays once its timer runs.
std::chrono::seconds notice_duration(uint8_t duration_class);

class Notices {
 public:
  static constexpr size_t kMaxQueued = 3;
  static constexpr std::chrono::seconds kWaiting{86'400};
  static constexpr std::chrono::seconds kUpdateReadyShown{14};
  static constexpr std::chrono::seconds kAfterHover{2};

  uint64_t push_toast(std::string title, std::string body, std::optional<NoticeAction> action,
                      uint8_t duration_class, Instant now);
  uint64_t push_toast_with(std::string title, std::string body, std::optional<NoticeAction> action,
                           uint8_t duration_class, Instant now) {
    return push_toast(std::move(title), std::move(body), std::move(action), duration_class, now);
  }
  uint64_t push_toast_key(std::string title, std::string body, std::optional<NoticeAction> action,
                          uint8_t duration_class, Instant now) {
    return push_toast(std::move(title), std::move(body), std::move(action), duration_class, now);
  }
  uint64_t push_toast_owned(std::string title, std::string body,
                            std::optional<NoticeAction> action, uint8_t duration_class,
                            Instant now) {
    return push_toast(std::move(title), std::move(body), std::move(action), duration_class, now);
  }

  // The close button: removes every notice with `id`, then starts the new first one.
  void dismiss_notice(uint64_t id, Instant now);
  // The pointer entered (`entered`) or left the notice `id`.
  void notice_hover(uint64_t id, bool entered, Instant now);
  // The timer step: removes every notice whose expiry is not later than `now`, except the held
  // one. True when something was removed (the views must redraw).
  bool expire(Instant now);
  // The earliest expiry among the notices that can expire; none for an empty queue.
  std::optional<Instant> next_deadline() const;

  // Marks the notice `id` as the update-ready notice; when it is already first it stays
  // 14 s from `now`.
  void set_update_ready(uint64_t id, Instant now);

  const std::vector<Notice>& queue() const { return queue_; }
  // Mutable access for the pushing code's settings (channel, link, expiry); null when gone.
  Notice* find(uint64_t id);
  // The last queued notice with this title.
  Notice* last_titled(std::string_view title);
  std::optional<uint64_t> held() const { return held_; }

 private:
  void start_first(Instant now);

  std::vector<Notice> queue_;
  uint64_t counter_ = 0;
  std::optional<uint64_t> held_;
};

}  // namespace zuna::store
