// What the code editor tells the store: the code-activity presence published over the gateway
// (rate-limited to one message per 10.5 s, never the same state twice), and the pending code
// share the chat's dialog sends or dismisses.
#include <boost/json/object.hpp>

#include <unicode/utf8.h>

#include "zuna-core/src/apps/internal.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna {

namespace {
namespace fr = store::fr;
using boost::json::object;
using Sent = apps::CodeActivitySent::Kind;
using namespace std::chrono_literals;

// Counted in code points, not bytes, so a label of accented letters may take more than 48 bytes.
constexpr size_t kLabelMax = 48;
constexpr auto kSendGap = 10500ms;

// Walks the UTF-8 text one code point at a time, drops control characters and keeps the bytes of
// the rest. The trim comes after the cut, so leading spaces use up part of the 48. A label with
// nothing left becomes absent rather than empty.
std::optional<std::string> clean_label(std::string_view raw) {
  std::string kept;
  size_t count = 0;
  int32_t i = 0;
  const auto n = static_cast<int32_t>(raw.size());
  while (i < n && count < kLabelMax) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(raw.data(), i, n, c);
    // U8_NEXT gives a negative value for an ill-formed sequence, so `c < 32` drops broken bytes as
    // well as control characters.
    if (c < 32 || (c >= 127 && c <= 159)) continue;
    kept.append(raw.substr(start, i - start));
    ++count;
  }
  std::string out(texts::trim_white_space(kept));
  if (out.empty()) return std::nullopt;
  return out;
}

// The expiry is left out of the comparison: a refresh that only extends the lifetime sends
// nothing.
bool same_as_sent(const apps::CodeActivity& a, const apps::CodeActivitySent& sent) {
  return sent.kind == Sent::activity && sent.label == a.label && sent.state == a.state;
}

bool share_session_ready(const Store& s) {
  return s.gateway_state == GatewayState::ready && !s.my_id().empty() &&
         s.account.session_state == account::SessionState::signed_in &&
         !fr::str_or(s.account.account_value, "sub", "").empty();
}

}  // namespace

void Store::update_code_activity(std::optional<std::string_view> label, bool building, uint64_t ttl_secs) {
  // Keeps the lifetime between 15 s and 10 minutes: 5 becomes 15, 3600 becomes 600.
  const uint64_t ttl = std::clamp<uint64_t>(ttl_secs, 15, 600);
  apps.code_activity = apps::CodeActivity{label ? clean_label(*label) : std::nullopt, building ? "building" : "idle",
                                          clock().now() + std::chrono::seconds(ttl)};
  set_code_activity();
}

// Brings the published state in line with `apps.code_activity`. A call that comes too early just
// returns and leaves the wanted state stored, so a later call sends whatever is newest by then.
void Store::set_code_activity() {
  auto& st = apps;
  const Instant now = clock().now();
  // Expiry is handled before the checks below, so a lapsed activity turns into a pending clear
  // instead of being published.
  if (st.code_activity && now >= st.code_activity->expires) st.code_activity.reset();
  if (gateway_state != GatewayState::ready || !apps::detail::signed_in(*this)) return;
  auto& sent = st.code_sent;
  // A clear is worth sending only if the last message announced an activity.
  if (!st.code_activity && sent.kind != Sent::activity) return;
  if (st.code_activity && same_as_sent(*st.code_activity, sent)) return;
  // With a message sent at 0 s, a change at 4 s stops here, and a call at 10.5 s goes through.
  if (sent.at && now < *sent.at + kSendGap) return;
  object m;
  m["t"] = "activity";
  if (st.code_activity) {
    m["app"] = "code";
    m["label"] = st.code_activity->label ? boost::json::value(*st.code_activity->label) : boost::json::value(nullptr);
    m["state"] = st.code_activity->state;
    sent = {Sent::activity, st.code_activity->label, st.code_activity->state, now};
  } else {
    m["clear"] = true;
    sent = {Sent::cleared, std::nullopt, {}, now};
  }
  if (link()) link()->send(m);
}

// Follows the same decisions as `set_code_activity` to tell when it next has work: no deadline
// when there is nothing to publish or clear.
std::optional<Instant> Store::code_activity_deadline() const {
  const auto& st = apps;
  const auto& sent = st.code_sent;
  if (!st.code_activity && sent.kind != Sent::activity) return std::nullopt;
  // The current state is already out, so the next event is its expiry, when the clear falls due.
  if (st.code_activity && same_as_sent(*st.code_activity, sent)) return st.code_activity->expires;
  const Instant send_at = sent.at ? *sent.at + kSendGap : clock().now();
  if (!st.code_activity) return send_at;
  // An activity that lapses before the send gap ends has to be dropped at its expiry, not at the
  // send time.
  return std::min(send_at, st.code_activity->expires);
}

// The counter goes up for every share, so two shares with the same content still differ. Until the
// session is ready the share is parked in `code_share_waiting`.
void Store::code_share_seq(std::string title, std::string text, std::optional<std::string> url,
                           std::optional<std::string> image) {
  apps::CodeShare share{std::move(title), std::move(text), std::move(url), std::move(image), ++apps.code_share_counter};
  if (share_session_ready(*this)) {
    apps.code_share = std::move(share);
  } else {
    apps.code_share_waiting = std::move(share);
  }
}

void Store::send_code_share(std::string_view chat, std::string_view text) {
  // Taking the share out first makes a second call do nothing. The message uses the `text`
  // argument, not the text stored in the share.
  auto share = std::exchange(apps.code_share, std::nullopt);
  if (!share) return;
  if (share->image) {
    send_file_message(chat, *share->image, text, std::nullopt);
  } else {
    send_message(chat, text, std::nullopt);
  }
  std::string target;
  if (auto peer = dm_peer(chat)) {
    target = user(*peer).name;
  } else if (auto found = find_channel(chat)) {
    target = store::builders_display_name(found->first->id, found->first->name, english) + " #" +
             channel_name(*found->second, english);
  }
  notices.push_toast_owned("Tavro Code", fr::pick(english, "Enviado para ", "Sent to ") + target, std::nullopt, 0,
                           clock().now());
}

// Dismissing a share also deletes its image file. The error-code form of `remove` keeps a failed
// deletion from throwing.
void Store::clear_code_share() {
  auto share = std::exchange(apps.code_share, std::nullopt);
  if (!share || !share->image) return;
  std::error_code ec;
  std::filesystem::remove(*share->image, ec);
}

}  // namespace zuna
