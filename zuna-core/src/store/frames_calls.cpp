// Direct-call frames: the incoming ring, glare between two callers, and the peer's answers.
//
// Decisions:
// - A ring is taken only when it names its caller and its room, the caller is not blocked, and
//   the room is the direct-call room of the caller and this user; anything else is dropped
//   without an answer, so no overlay can offer to join a room the caller chose freely.
#include <boost/json/object.hpp>

#include "zuna-base/src/log.hpp"
#include "zuna-core/src/store/frames_arms.hpp"
#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/helpers.hpp"
#include "zuna-core/src/store/json_util.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/calls.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna {

namespace {
namespace fr = store::fr;
using namespace std::chrono_literals;

void reply(Store& s, std::string_view to, std::string_view kind, std::string_view room) {
  boost::json::object m;
  m["t"] = "call";
  m["to"] = to;
  m["kind"] = kind;
  m["room"] = room;
  s.send_value(m);
}
}  // namespace

void Store::on_call_frame(const boost::json::value& frame) {
  const std::string from = fr::str_or(frame, "from", "");
  const std::string room = fr::str_or(frame, "room", "");
  const std::string kind = fr::str_or(frame, "kind", "");
  std::string name;
  if (auto n = fr::str(fr::field(frame, "user"), "name")) {
    name = std::string(*n);
  } else {
    name = store::arms::user_name(*this, from);
  }
  const Instant now = clock_->now();
  const bool en = english;
  const texts::Lang lang = texts::lang_of(en);

  if (kind == "ring") {
    if (!fr::str(frame, "from") || !fr::str(frame, "room") || from.empty() ||
        store::arms::is_blocked(*this, from) || room != store::pair_id("call:", my_id(), from)) {
      log::debug(store::kLogTarget, "chamada ignorada from={}", from);
      return;
    }
    if (call) {
      if (call->peer == from && call->room == room && call->outgoing) {
        call->answered = true;
        ring_next_at.reset();
        ring_deadline.reset();
        reply(*this, from, "accept", room);
      } else {
        reply(*this, from, "busy", room);
      }
      return;
    }
    const bool video = fr::flag(frame, "video");
    call = store::CallRecord{from, name, room, now, false, false, video};
    ring_next_at = now;
    ring_deadline = now + 40s;
    if (!window_focused) {
      desktop_requests.push_back(DesktopRequest{2, from});
      std::string title = video ? texts::format_pt_en(name, lang) : texts::incoming_call(name, lang);
      queue_notification(std::move(title), "", store::NoticeAction{"call", from});
    }
    return;
  }
  if (!call || call->peer != from) return;
  if (kind == "accept") {
    ring_next_at.reset();
    ring_deadline.reset();
    call->answered = true;
    call->since = now;
  } else if (kind == "decline") {
    finish_call(texts::call_declined(name, lang));
  } else if (kind == "busy") {
    finish_call(texts::busy_in_other_call(name, lang));
  } else if (kind == "end") {
    finish_call(std::string(texts::MainTexts::for_language(en).call_ended));
  }
}

}  // namespace zuna
