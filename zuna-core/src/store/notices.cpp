/*
 * Keeps a short queue in which the first notice counts down while the others wait behind a far-off
 * expiry. A push joins the end; a dismissal or an expiry removes entries and then gives the new
 * first notice its real display time. Hovering holds one notice back from expiry until the pointer
 * leaves. The caller passes `now` into each timed step, so the same clock must serve them all.
 */
#include "zuna-core/src/store/notices.hpp"
#include "zuna-core/src/texts/tables.hpp"

#include <algorithm>
#include <utility>

#include "zuna-core/src/texts/tables.hpp"

namespace zuna::store {

namespace {
// A first notice whose expiry lies further ahead than this still carries the waiting
// placeholder.
constexpr std::chrono::seconds kPlaceholderBeyond{3'600};
}  // namespace

NoticeButton notice_button(const Notice& notice) {
  if (notice.update_ready) return NoticeButton::update;
  if (notice.app_channel) return NoticeButton::join_app;
  if (notice.channel) return NoticeButton::join;
  if (notice.link) return NoticeButton::download;
  if (notice.action) return NoticeButton::action;
  return NoticeButton::none;
}

std::string_view notice_button_label(NoticeButton button, bool english) {
  const auto& t = texts::MainTexts::for_language(english);
  switch (button) {
    case NoticeButton::update: return english ? "Update" : "Atualizar";
    case NoticeButton::join_app: return english ? "Join app" : "Entrar no app";
    case NoticeButton::join: return t.join_2;
    case NoticeButton::download: return t.download;
    case NoticeButton::action:
    case NoticeButton::none: break;
  }
  return {};
}

std::chrono::seconds notice_duration(uint8_t duration_class) {
  // Class 0 stays 4 s, class 2 stays 4 + 3 x 2 = 10 s.
  return std::chrono::seconds(4 + 3 * static_cast<int>(duration_class));
}

uint64_t Notices::push_toast(std::string title, std::string body,
                             std::optional<NoticeAction> action, uint8_t duration_class,
                             Instant now) {
  for (const Notice& n : queue_) {
    // A duplicate leaves the queued notice as it is: its timer is not restarted, and the new
    // action and duration class are dropped.
    if (n.title == title && n.body == body) return n.id;
  }
  Notice notice;
  notice.id = ++counter_;
  // Only a notice that lands in an empty queue starts its timer at once; start_first replaces the
  // placeholder of the others later.
  notice.expires = queue_.empty() ? now + notice_duration(duration_class) : now + kWaiting;
  notice.title = std::move(title);
  notice.body = std::move(body);
  notice.action = std::move(action);
  notice.duration_class = duration_class;
  // The running first notice stays; the oldest waiting one makes room.
  if (queue_.size() >= kMaxQueued) queue_.erase(queue_.begin() + 1);
  queue_.push_back(std::move(notice));
  return queue_.back().id;
}

void Notices::start_first(Instant now) {
  if (queue_.empty()) return;
  Notice& first = queue_.front();
  // A running timer stays far below the one-hour limit (class 255 gives 769 s), so calling this
  // again while the same notice is first does not extend it.
  if (first.expires - now <= kPlaceholderBeyond) return;
  first.expires = now + (first.update_ready ? kUpdateReadyShown : notice_duration(first.duration_class));
}

void Notices::dismiss_notice(uint64_t id, Instant now) {
  std::erase_if(queue_, [id](const Notice& n) { return n.id == id; });
  start_first(now);
}

void Notices::notice_hover(uint64_t id, bool entered, Instant now) {
  if (entered) {
    held_ = id;
    return;
  }
  // Moving from one notice to another may report the new enter before the old leave; the late
  // leave must not release the new hold.
  if (held_ != id) return;
  held_.reset();
  // Only ever extends: with 1 s left the notice gets 2 s, with 9 s left it keeps 9.
  if (Notice* n = find(id)) n->expires = std::max(n->expires, now + kAfterHover);
}

bool Notices::expire(Instant now) {
  const size_t removed = std::erase_if(queue_, [&](const Notice& n) {
    return n.expires <= now && held_ != n.id;
  });
  if (removed == 0) return false;
  start_first(now);
  return true;
}

std::optional<Instant> Notices::next_deadline() const {
  std::optional<Instant> best;
  for (const Notice& n : queue_) {
    if (held_ == n.id) continue;
    // Waiting notices count with their placeholders, so while the first is held the result can be
    // almost a day away.
    if (!best || n.expires < *best) best = n.expires;
  }
  return best;
}

void Notices::set_update_ready(uint64_t id, Instant now) {
  Notice* n = find(id);
  if (!n) return;
  n->update_ready = true;
  // A waiting notice keeps its placeholder here; start_first sees the flag and grants the 14 s
  // when its turn comes.
  if (n == &queue_.front()) n->expires = now + kUpdateReadyShown;
}

// The pointer goes into the queue's vector, so use it before the next push, dismissal or expiry.
Notice* Notices::find(uint64_t id) {
  auto it = std::find_if(queue_.begin(), queue_.end(), [id](const Notice& n) { return n.id == id; });
  return it == queue_.end() ? nullptr : &*it;
}

Notice* Notices::last_titled(std::string_view title) {
  auto it = std::find_if(queue_.rbegin(), queue_.rend(),
                         [title](const Notice& n) { return n.title == title; });
  return it == queue_.rend() ? nullptr : &*it;
}

}  // namespace zuna::store
