// Account, moderation and service-notice frames, and the refused gateway session.
//
// The account record itself (applying it, the verification prompt, the account-state codes,
// the update notice) belongs to the account module and is reached through its hooks; until it
// lands those steps do nothing.
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <algorithm>

#include "zuna-core/src/records/frame_fields.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/conta_marks.hpp"
#include "zuna-core/src/store/frames_arms.hpp"
#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/json_util.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/account.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-core/src/store/helpers.hpp"

namespace zuna {

namespace {
namespace fr = store::fr;
using boost::json::value;
using namespace std::chrono_literals;

bool ascii_starts_with_ci(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), s.begin(), [](char p, char c) {
           return p == (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
         });
}

// Returns a copy, not a view, because the caller keeps the result across a merge that may change
// the account value it was read from.
std::optional<std::string> verify_state(const value& account) {
  auto s = fr::str(fr::field(account, "verify"), "state");
  return s ? std::optional<std::string>(std::string(*s)) : std::nullopt;
}

void apply_account(Store& s) {
  store::StoreAccountHost host(s);
  account::apply_account(s.account, host);
}
void ask_invite(Store& s) {
  if (s.frames.hooks.ask_pending_invite) s.frames.hooks.ask_pending_invite(s);
}

}  // namespace

namespace store::arms {

void account_follow_up(Store& s) {
  auto& f = s.frames;
  if (f.hooks.on_account_limits) f.hooks.on_account_limits(s, s.account.account_value);
  // A value that is not an object leaves the previous snapshot in place and the channels'
  // revisions alone.
  if (s.account.account_value.is_object()) {
    f.last_account = s.account.account_value;
    s.bump_all_channels();
  }
}

void account(Store& s, const value& frame) {
  auto& f = s.frames;
  // Read before the merge, which overwrites the state in place. The prompt belongs to the change
  // into "requested": going from none to "requested" notes it once, and a later frame that still
  // says "requested" does not.
  const auto before = verify_state(s.account.account_value);
  merge_fields(s.account.account_value, frame);
  apply_account(s);
  const auto now_state = verify_state(s.account.account_value);
  if (now_state == "requested" && before != "requested" && f.hooks.note_verify_prompt)
    f.hooks.note_verify_prompt(s);
  ask_invite(s);
}

void account_username(Store& s, const value& frame) {
  store::with_account(s, [&](auto& a, auto&) { account::on_username_answer(a, frame); });
}

void setup_ok(Store& s, const value& frame) {
  const auto& acc = fr::field(frame, "account");
  // The account record is optional in this answer; the form is released below either way.
  if (acc.is_object()) {
    merge_fields(s.account.account_value, acc);
    apply_account(s);
  }
  s.account.form_error.reset();
  s.account.form_submitting = false;
  store::sync_local_profile(s);
  ask_invite(s);
  s.pet_seen_at.reset();
  s.get_pet(std::nullopt);
  s.mark_pet_seen();
}

// The refusal names its field (a taken username, say), shown at once under that field.
void setup_error(Store& s, const value& frame) {
  s.account.form_submitting = false;
  // A refusal without a field or code still shows something: it goes under "username" as
  // "invalid".
  s.account.form_error = account::FieldError{fr::str_or(frame, "field", "username"),
                                             fr::str_or(frame, "code", "invalid")};
  play_direct(s, 17);
}

void denied(Store& s, const value& frame) {
  const std::string reason = fr::str_or(frame, "reason", "identity");
  store::StoreAccountHost host(s);
  // The account module gets the reason first. Only a reason it does not take counts as a refused
  // session, which goes offline and schedules a reconnect.
  if (account::on_account_state(s.account, host, reason, frame)) return;
  const auto wait = fr::u64(fr::field(frame, "retryAfter"));
  // A wait of 0 counts as no wait given, so "busy" with retryAfter 0 uses the default 30 s instead
  // of reconnecting at once.
  s.on_session_refused(reason, wait && *wait > 0, wait.value_or(0));
}

// Keeps one notice per id: a repeated one replaces the earlier copy and moves to the end. A frame
// without an id is ignored, since it could not be matched later.
void notice(Store& s, const value& frame) {
  const auto* o = frame.if_object();
  auto id = fr::str(frame, "id");
  if (!o || !id) return;
  boost::json::object n = *o;
  n.erase("t");
  auto& list = s.frames.mod_notices;
  for (auto it = list.begin(); it != list.end();) {
    // `erase` returns the following element, so the loop must not advance again after a removal.
    it = fr::str(*it, "id") == id ? list.erase(it) : std::next(it);
  }
  list.push_back(std::move(n));
  s.play_sfx(17);
}

// Handles the report answers and "msg:denied" by name; whatever other type is passed in ends at
// the highlights toast, so the caller must send only types meant for it.
void prepass_notice(Store& s, std::string_view type, const value& frame) {
  const bool en = s.english;
  if (type == "report:ok" || type == "report:denied") {
    // Only the answer to a report of an app speaks here; the report dialog handles its own.
    auto ref = fr::str(frame, "ref");
    // The erase both tests and consumes the reference, so a second answer with the same one stays
    // silent.
    if (!ref || !s.apps.report_refs.erase(std::string(*ref))) return;
    if (type == "report:ok") {
      s.push_toast(fr::pick(en, "Denunciar app", "Report app"),
                   texts::report_received(fr::str_or(frame, "id", ""), texts::lang_of(en)));
    } else {
      s.push_toast(fr::pick(en, "Denunciar app", "Report app"),
                   fr::pick(en, "Não deu certo agora. Confira a internet e tente de novo.",
                            "That did not work. Check your connection and try again."),
                   std::nullopt, 1);
    }
    return;
  }
  if (type == "msg:denied") {
    auto channel = fr::str(frame, "channel");
    const auto current = s.current_chat_id();
    const auto& posted = s.apps.ai_post_channel;
    // Shown when the refusal names no channel, or names the open chat or the channel of the noted
    // AI post; a refusal for another channel says nothing.
    if (fr::str_or(frame, "reason", "") == "ai_off" &&
        (!channel || channel->empty() || (current && *current == *channel) || (posted && *posted == *channel)))
      s.push_toast("Tavro",
                   fr::pick(en, "O dono desta comunidade desligou o @Tavro aqui.",
                            "The owner of this community turned off @Tavro here."),
                   std::nullopt, 1);
    return;
  }
  s.push_toast(fr::pick(en, "Destaques do perfil", "Profile highlights"),
               fr::pick(en, "Destaques salvos no perfil.", "Highlights saved to your profile."));
}

void report_ok(Store& s, const value& frame) {
  store::with_account(s, [&](auto& a, auto& h) { account::on_report_answer(a, h, true, frame); });
}
void report_denied(Store& s, const value& frame) {
  store::with_account(s, [&](auto& a, auto& h) { account::on_report_answer(a, h, false, frame); });
}

void appeal_ok(Store& s, const value&) {
  const texts::AccountTexts& t = texts::AccountTexts::for_language(s.english);
  s.push_toast(std::string(t.review_request_sent), std::string(t.team_answers_within_7));
}

void appeal_result(Store& s, const value& frame) {
  // Only this exact state reads as reversed; a missing or different one reports that the decision
  // stands.
  const bool reverted = fr::str_or(frame, "state", "") == "revertido";
  const texts::AccountTexts& t = texts::AccountTexts::for_language(s.english);
  s.push_toast(std::string(t.review_done), std::string(reverted ? t.decision_was_reversed : t.decision_stands));
}

void referral(Store& s, const value& frame) {
  auto cap = [&](std::string_view key) {
    // Clamps instead of cutting: 5000000000 becomes 4294967295, where a plain cast would give
    // 705032704. A missing count is 0.
    return static_cast<uint32_t>(std::min<uint64_t>(fr::u64(fr::field(frame, key)).value_or(0), UINT32_MAX));
  };
  s.frames.referral = {cap("joins"), cap("joins30")};
}

void app(Store& s, const value& frame) {
  const auto& native = fr::field(frame, "native");
  // Version and link are taken from the "native" object when there is one, else from the frame
  // itself; the link reader gets the whole frame in both cases.
  const value& src = native.is_object() ? native : frame;
  const std::string latest = fr::str_or(src, "latest", "");
  // The program is downloaded from this link: over https only, else the built-in page the
  // update task also names.
  const std::optional<std::string_view> named = records::read_url_field(fr::str(src, "url"), frame);
  const std::string address =
      named && ascii_starts_with_ci(*named, "https://") ? std::string(*named) : store::download_page();
  if (!texts::is_newer_version(latest)) return;
  // Compares the version alone, so the same version arriving again with another address changes
  // nothing.
  if (s.frames.announced_version && s.frames.announced_version->first == latest) return;
  s.frames.announced_version = {latest, address};
  // Set before the updater check, so the version is recorded even when the download notice is held
  // back.
  s.version_notice = VersionNotice{latest, address};
  // The built-in updater installs this version itself: the download notice would only mislead.
  if (s.updater_available) return;
  if (s.frames.hooks.on_update_notice) s.frames.hooks.on_update_notice(s, latest, address);
}

}  // namespace store::arms

void Store::on_session_refused(std::string_view reason, bool has_wait, uint64_t wait_s) {
  gateway_state = GatewayState::offline;
  // Set only once per offline stretch, so repeated refusals do not move its start.
  if (!frames.offline_since) frames.offline_since = clock_->now();
  const bool crowded = reason == "busy" || reason == "limit";
  uint64_t delay = 600;
  // The server's wait counts only for "busy" and "limit", capped at an hour: "busy" with 7200
  // waits 3600 s, "limit" without a wait 300 s. Another reason waits 600 s whatever the server
  // sent.
  if (crowded) delay = has_wait ? std::min<uint64_t>(wait_s, 3600) : (reason == "busy" ? 30 : 300);
  // Requested before the notice check below, whose early return then silences only the toast,
  // never the reconnect.
  if (frames.gateway_link) frames.gateway_link->request_reconnect(delay * 1000);

  const Instant now = clock_->now();
  // At most one toast in each 120 s, the limit included. With refusals every 30 s after a toast at
  // 0, those at 30 to 120 are silent and the one at 150 shows. Silent refusals do not restart the
  // count, and a clock reading before the last toast is silent too.
  if (auto last = frames.last_refusal_notice; last && (now < *last || now - *last <= 120s)) return;
  frames.last_refusal_notice = now;
  const texts::MainTexts& t = texts::MainTexts::for_language(english);
  push_toast(std::string(t.offline_2),
             std::string(crowded ? t.too_many_connections_from : t.couldnt_confirm_account_tavro), std::nullopt, 1);
}

}  // namespace zuna
