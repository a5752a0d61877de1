// The store's send path: the gate on GatewayState, chat messages with their local echo and
// pending entry, and the throttled history requests.
#include <boost/json/array.hpp>

#include <algorithm>

#include "zuna-base/src/json/write.hpp"
#include "zuna-core/src/store/edit_log.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {

// Drops the message silently unless the gateway is ready. Chat messages outlast this because they
// are recorded as pending first; other frames passed here are not kept by this function.
void Store::send_value(const boost::json::value& message) {
  if (gateway_state != GatewayState::ready || !link_) return;
  link_->send(message);
}

void Store::send_message(std::string_view channel, std::string_view text,
                         std::optional<std::string> reply_to) {
  if (!me) return;
  std::string body = store::prepare_chat_text(text);
  if (body.empty()) return;
  std::string id = store::uuid_v4(*random_);

  // The echo carries the same id as the outgoing frame and the pending entry, which is how
  // set_message_failed finds it later.
  records::Msg echo;
  echo.id = id;
  echo.author = me->id;
  echo.name = me->name;
  echo.photo = me->photo;
  echo.at = std::max<int64_t>(clock_->wall_ms(), 0);
  echo.text = body;
  echo.replyTo = reply_to;
  echo.pending = true;
  std::vector<std::string> mention_ids = mentions_in(channel, body);
  echo.mentions = mention_ids;
  messages[std::string(channel)].push_back(std::move(echo));
  bump_rev_appended(channel);

  play_sfx(4);

  auto message = store::chat_message(channel, id, body, reply_to, mention_ids);
  record_pending_send(channel, std::move(id), std::move(message));
}

void Store::record_pending_send(std::string_view channel, std::string id,
                                boost::json::value message) {
  // Measured before the message is moved into the entry. The limit is on the compact JSON in
  // bytes, so escapes and the surrounding members count too.
  const size_t bytes = json::to_compact(message).size();
  const bool oversized = bytes > store::kMaxMessageBytes;
  store::PendingSend entry{std::string(channel), me ? me->id : std::string(), std::move(message),
                           clock_->now(), 0, oversized};
  // An oversized entry is recorded as already given up, so neither re-send loop picks it up.
  // Otherwise recording comes before sending, so a message typed while offline waits for the next
  // re-send.
  const store::PendingSend& kept = pending.record(id, std::move(entry));
  if (oversized) {
    set_message_failed(channel, id, true);
    return;
  }
  send_value(kept.message);
}

bool Store::set_message_failed(std::string_view channel, std::string_view id, bool failed) {
  auto it = messages.find(std::string(channel));
  if (it == messages.end()) return false;
  size_t found = 0;
  for (auto& m : it->second) {
    if (m.id != id) continue;
    m.failed = failed;
    ++found;
  }
  // One copy changed where it stands; copies of one id (never expected) rebuild the list.
  if (found == 1) store::bump_rev_message(*this, channel, id);
  else if (found > 1) bump_rev(channel);
  return found > 0;
}

void Store::queue_pending_send(const boost::json::value& request) {
  if (outbox.admit(request, clock_->now())) send_value(request);
}

void Store::flush_outbox() {
  if (auto next = outbox.release(clock_->now())) send_value(*next);
}

void Store::on_gateway_opened() { gateway_state = GatewayState::connecting; }

// Only the history outbox is cleared; pending chat messages stay, ready to be sent again after a
// reconnect.
void Store::on_gateway_closed() {
  gateway_state = GatewayState::offline;
  outbox.clear();
  // Its reply can no longer come.
  feed.ranking_in_flight.reset();
}

// A refusal with a usable retry time yields nothing from refuse, so the message is not marked
// failed.
void Store::on_message_refused(std::string_view id, const boost::json::value* retry_after) {
  if (auto failed = pending.refuse(id, retry_after, clock_->now())) {
    set_message_failed(failed->channel, failed->id, true);
  }
}

bool Store::settle_pending(std::string_view id, std::string_view channel,
                           std::string_view author) {
  return pending.settle(id, channel, author);
}

// The reset comes first because release records a new send time when it hands out a request; in
// the other order that time would be wiped. With an empty queue the throttle stays open.
void Store::on_history_page() {
  outbox.clear_sent();
  flush_outbox();
}

}  // namespace zuna
