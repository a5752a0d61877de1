// The store's event entry and the gateway frame dispatcher.
//
// The dispatcher reads the type under `t` (the empty type for anything else), runs the shared
// pre-pass, then exactly one arm of the routing table; a type without an arm is offered to the
// fall-back chain in its fixed order (store::Fallback), the chat module last. Arms of the
// account, moderation and friends group are followed by the account follow-up and the join
// follow-up only; every other arm, and the chain, by the join follow-up and the focus step.
//
// Decisions:
// - Screen-capture refusals tell the user about the desktop's screen-sharing permission (the
//   portal), which is what applies on Linux.
// - Upload progress is compared on a 50-step scale so a progress bar redraws at most 50 times.
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "zuna-base/src/log.hpp"
#include "zuna-core/src/apps/apps.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/edit_log.hpp"
#include "zuna-core/src/store/frames_arms.hpp"
#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/json_util.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {

namespace {

using store::fr::pick;

// In 32-bit float arithmetic, as the progress values are: 0.02 is step 1.
uint32_t progress_step(float p) {
  const float v = p * 50.0f;
  // Written as a negation so that NaN, for which every comparison is false, gives step 0 along
  // with zero and negative values.
  if (!(v > 0)) return 0;
  // Converting a float that doesn't fit is undefined. The constant rounds to 2^32 as a float, so
  // whatever passes this line fits in 32 bits; 0.5 gives 25.
  if (v >= 4294967295.0f) return UINT32_MAX;
  return static_cast<uint32_t>(v);
}

// The result is what handle_event returns: true when something changed. A close reported while
// already offline still runs the cleanup but returns false.
bool on_gateway(Store& s, GatewayEvent ev) {
  if (ev.is_opened()) {
    store::trace_gateway_opened(s.me.has_value());
    s.on_gateway_opened();
    // Without an identity there is nothing to say hello with, so the voice state is held back too.
    if (!s.me) return true;
    s.send_hello();
    // The sfu flag is true when the engine reports no connection. Media that stayed connected
    // while the gateway was away sends false.
    if (s.voice_session) {
      // Straight to the link: the send gate would drop it before the welcome.
      s.send_voice_state(!s.engine().snapshot().connected);
    }
    return true;
  }
  if (ev.is_closed()) {
    // Read before on_gateway_closed runs, because the comparison is with the state from before the
    // close.
    const bool changed = s.gateway_state != GatewayState::offline;
    s.on_gateway_closed();
    s.frames.history_inflight.clear();
    // The banner's 2 s count from the close itself, not from the next timer step.
    if (!s.frames.offline_since) s.frames.offline_since = s.clock().now();
    return changed;
  }
  if (auto* f = std::get_if<GatewayEvent::Frame>(&ev.kind)) {
    s.handle_frame(std::move(f->value));
    return true;
  }
  return false;
}

// Resync and Speaking can change what the store holds or sends. A Signal is just relayed to its
// peer as an "rtc" message, and like StatusChanged it returns false.
bool on_media(Store& s, MediaEvent ev) {
  if (std::holds_alternative<MediaEvent::Resync>(ev.kind)) {
    s.resend_voice_state();
    return true;
  }
  if (auto* sp = std::get_if<MediaEvent::Speaking>(&ev.kind)) {
    const std::string id = s.my_id();
    if (id.empty()) return false;
    auto it = s.frames.speaking.find(id);
    // A missing entry counts as silent, so a first report of "not speaking" changes nothing. The
    // next line drops a repeat of the known value in the same way.
    if (it == s.frames.speaking.end() && !sp->speaking) return false;
    if (it != s.frames.speaking.end() && it->second == sp->speaking) return false;
    // Recorded even outside a voice room, and before send_speaking, which is not handed the value.
    s.frames.speaking[id] = sp->speaking;
    // Held back by the 300 ms spacing, the change goes out at the timer step's deadline.
    if (s.voice_session) s.send_speaking();
    return true;
  }
  if (auto* sig = std::get_if<MediaEvent::Signal>(&ev.kind)) {
    boost::json::object m;
    m["t"] = "rtc";
    m["to"] = sig->to;
    m["data"] = std::move(sig->data);
    s.send_value(m);
  }
  return false;
}

bool on_capture(Store& s, StoreEvent::CaptureStarted& c) {
  // Cleared on every outcome and before anything else: while it is set, toggle_camera and
  // start_screen_share return without doing anything.
  s.video_start_pending = false;
  s.camera_starting = false;
  const bool here = s.voice_session && s.voice_session->channel == c.room;
  if (!c.error) {
    if (!here) {
      const auto& video = s.engine().shared()->video;
      if (c.source == CaptureSource::camera) video.stop_camera(); else video.stop_screen_share();
      return true;
    }
    if (c.source == CaptureSource::camera) {
      s.voice_session->video = true;
      s.play_sfx(19);
    } else {
      s.voice_session->screen = true;
      s.play_sfx(20);
    }
    s.send_value(s.voice_state_message(false));
    return true;
  }
  s.play_sfx(17);
  const bool en = s.english;
  std::string title, body;
  const std::string& e = *c.error;
  if (c.source == CaptureSource::screen) {
    title = pick(en, "Compartilhar tela", "Share screen");
    body = e == "permission"
               ? pick(en,
                      "Permita o compartilhamento de tela quando a área de trabalho perguntar "
                      "(portal de captura de tela) e tente de novo.",
                      "Allow screen sharing when your desktop asks (the screen-sharing portal), "
                      "then try again.")
               : pick(en, "Não deu para começar o compartilhamento. Tente de novo.",
                      "Couldn't start sharing. Try again.");
  } else {
    title = pick(en, "Câmera", "Camera");
    if (e == "not_found") {
      body = pick(en, "Nenhuma câmera encontrada.", "No camera found.");
    } else if (e == "permission") {
      body = pick(en,
                  "A câmera está bloqueada. Verifique se outro app a usa e se você tem acesso ao "
                  "dispositivo de vídeo.",
                  "The camera is blocked. Check that no other app uses it and that you can access "
                  "the video device.");
    } else {
      body = pick(en, "A câmera está bloqueada ou em uso por outro app.",
                  "The camera is blocked or in use by another app.");
    }
  }
  s.push_toast(std::move(title), std::move(body), std::nullopt, 1);
  return true;
}

}  // namespace

// The one entry for background reports. Each kind in StoreEvent::Kind needs an overload in Visit,
// or std::visit won't compile. The overloads take non-const references so that they can move the
// payload out of the event.
bool Store::handle_event(StoreEvent event) {
  struct Visit {
    Store& s;
    bool operator()(StoreEvent::Gateway& g) { return on_gateway(s, std::move(g.event)); }
    bool operator()(StoreEvent::Media& m) { return on_media(s, std::move(m.event)); }
    bool operator()(StoreEvent::UploadProgress& p) {
      // A report for a message no longer present is dropped before any progress is stored.
      const auto found = store::message_copies(s, p.channel, p.message_id);
      records::Msg* m = found.first;
      if (!m) return false;
      // The chat finds the message by its id: a copy of it rebuilds the list.
      const bool one = found.count == 1;
      // The slot still holds the previous value here, so the steps are compared before it is
      // overwritten. A first report counts as a step even at 0. From 0.50 to 0.51 both are step 25
      // and just an edit is noted; 0.53 is step 26 and bumps the revision.
      auto [slot, fresh] = s.frames.upload_progress.try_emplace({p.channel, p.message_id}, p.progress);
      const bool step = fresh || progress_step(slot->second) != progress_step(p.progress);
      slot->second = p.progress;
      m->upload_progress = p.progress;
      if (!one) {
        if (step) s.bump_rev(p.channel);
        else s.note_edit(p.channel);
      } else if (step) {
        store::bump_rev_message(s, p.channel, p.message_id);
      } else {
        store::note_edit_message(s, p.channel, p.message_id);
      }
      return step;
    }
    bool operator()(StoreEvent::UploadFinished& u) {
      // Only the transfer the store still waits for counts; a cancelled or replaced one's late
      // outcome is dropped.
      auto it = s.uploads.transfers.find(u.key);
      // If the store waits for serial 5, a report with serial 4 is dropped. A serial of 0 skips
      // the comparison and matches by key alone.
      if (it == s.uploads.transfers.end() || (u.transfer && it->second.serial != u.transfer)) return false;
      // Erased before the result is applied, so a second report for the same key finds nothing and
      // is dropped.
      s.uploads.transfers.erase(it);
      s.apply_upload_result(u.target, u.key, u.error);
      return true;
    }
    bool operator()(StoreEvent::CaptureStarted& c) { return on_capture(s, c); }
    bool operator()(StoreEvent::Account& a) {
      store::handle_account_event(s, std::move(a.event));
      return true;
    }
    // Second stage of an upload: the job waiting under this key is taken out, its hash goes to the
    // server in an "upload" request, and the job then waits in uploads_awaiting. A key nobody
    // waits for changes nothing.
    bool operator()(StoreEvent::FileHashed& h) {
      auto it = s.frames.hash_waiting.find(h.key);
      if (it == s.frames.hash_waiting.end()) return true;
      // Moved out before the erase, because the failure paths still hand the job to the hook.
      boost::json::value job = std::move(it->second);
      s.frames.hash_waiting.erase(it);
      auto fail = [&](std::string_view reason) {
        if (s.frames.hooks.on_upload_result) s.frames.hooks.on_upload_result(s, job, reason);
      };
      if (h.failed) {
        log::warn(store::kLogTarget, "sha256 do arquivo falhou error={}", h.text);
        fail("upload");
        return true;
      }
      // Failing here keeps the job from being parked for a reply to a request that the send gate
      // would drop.
      if (s.gateway_state != GatewayState::ready) {
        fail("offline");
        return true;
      }
      boost::json::object m;
      m["t"] = "upload";
      m["ref"] = h.key;
      m["sha256"] = h.text;
      // A view into `job`, so all use of it has to come before the job is moved into
      // uploads_awaiting.
      const std::string_view target = store::fr::str(job, "target").value_or("");
      if (store::fr::starts_with(target, "@proj:")) {
        // Skips the six characters of "@proj:". For "@proj:c1:p7" the rest is "c1:p7" and the
        // project is "p7"; without a second colon the field is left out.
        std::string_view rest = target.substr(6);
        if (auto colon = rest.find(':'); colon != std::string_view::npos)
          m["project"] = rest.substr(colon + 1);
      }
      // Merged last, so a key in `meta` that equals one set above replaces its value.
      if (const auto* meta = h.meta.if_object()) {
        for (const auto& kv : *meta) m[kv.key()] = kv.value();
      }
      // Parked before the request is sent, together with the time, so the entry is in place when
      // the reply comes.
      s.frames.uploads_awaiting[h.key] = {std::move(job), s.clock().now()};
      s.send_value(m);
      return true;
    }
    bool operator()(StoreEvent::IdentityRead& r) { return store::on_identity_read(s, std::move(r)); }
    bool operator()(StoreEvent::Ranking& r) {
      s.on_ranking_reply(std::move(r.kind), r.body, r.status);
      return true;
    }
    bool operator()(apps::AppsResult& r) {
      s.on_apps_reply(std::move(r));
      return true;
    }
    bool operator()(StoreEvent::AppStorageWritten& w) {
      return apps::on_storage_written(s, w.path, w.generation, w.ok);
    }
    bool operator()(StoreEvent::InviteLookup& l) {
      // The answer counts just for the preview still open. One for an earlier code, or one without
      // a heading, changes nothing.
      if (!s.invite_preview || s.invite_preview->code != l.code || !l.heading) return false;
      s.invite_preview->title = std::move(l.heading);
      return true;
    }
    bool operator()(StoreEvent::ImportScanned& i) {
      s.import_scanned = true;
      // An identity made or loaded meanwhile wins; the name only tells of the earlier app's.
      if (s.me || !i.name) return false;
      s.imported_name = std::move(i.name);
      return true;
    }
  };
  return std::visit(Visit{*this}, event.kind);
}

// ---------------------------------------------------------------------------------------------

namespace {

using Arm = void (*)(Store&, const boost::json::value&);

// `account_group` picks which follow-ups handle_frame runs after the arm. The arm is a plain
// function pointer, so the lambdas in the table can't capture anything.
struct Route {
  Arm arm;
  bool account_group;
};

// Built once, on the first call. The keys are views of string literals and so stay valid. Adding a
// type here takes it away from the fall-back chain.
const std::unordered_map<std::string_view, Route>& routes() {
  namespace a = store::arms;
  static const std::unordered_map<std::string_view, Route> table = {
      {"welcome", {[](Store& s, const boost::json::value& f) { s.apply_snapshot(f); }, false}},
      {"history",
       {[](Store& s, const boost::json::value& f) {
          // The page is applied first, so on_history_page runs on the updated history.
          s.apply_history(f);
          s.on_history_page();
        },
        false}},
      {"call", {[](Store& s, const boost::json::value& f) { s.on_call_frame(f); }, false}},
      {"account", {a::account, true}},
      {"account.username", {a::account_username, true}},
      {"account.setup:ok", {a::setup_ok, true}},
      {"account.setup:error", {a::setup_error, true}},
      {"denied", {a::denied, false}},
      {"notice", {a::notice, true}},
      {"report:ok", {a::report_ok, true}},
      {"report:denied", {a::report_denied, true}},
      {"appeal:ok", {a::appeal_ok, true}},
      {"appeal:result", {a::appeal_result, true}},
      {"referral:summary", {a::referral, true}},
      {"app", {a::app, false}},
      {"msg", {a::msg, false}},
      {"msg:failed", {a::msg_failed, false}},
      {"msg:delete", {a::msg_delete, false}},
      {"react", {a::react, false}},
      {"typing", {a::typing, false}},
      {"unread", {a::unread, false}},
      {"invite:pending", {a::invite_pending, false}},
      {"presence", {a::presence, false}},
      {"presence:batch", {a::presence_batch, false}},
      {"speaking", {a::speaking, false}},
      {"voice", {a::voice, false}},
      {"voice:rooms", {a::voice_rooms, false}},
      {"voice:full", {a::voice_full, false}},
      {"voice:server", {a::voice_server, false}},
      {"ice", {a::ice, false}},
      {"rtc", {a::rtc, false}},
      {"room", {a::room, false}},
      {"room.call", {a::room_call, false}},
      {"call:denied", {a::call_denied, true}},
      {"watch", {a::watch, false}},
      {"vreact", {a::vreact, false}},
      {"sfx", {a::sfx, false}},
      {"counts", {a::counts, false}},
      {"community", {a::community, false}},
      {"communities", {a::communities, false}},
      {"community:joined", {a::community_joined, false}},
      {"community:created", {a::community_created, false}},
      {"community:member", {a::community_member, false}},
      {"community:remove", {a::community_remove, false}},
      {"community:join-failed", {a::join_failed, false}},
      {"community:create-failed", {a::create_failed, false}},
      {"directory", {a::directory, false}},
      {"friend", {a::friend_, true}},
      {"friend:denied", {a::friend_denied, true}},
      {"blocks", {a::blocks, true}},
      {"upload:ok", {a::upload_ok, false}},
      {"upload:denied", {a::upload_denied, false}},
  };
  return table;
}

// Looks at a frame without consuming it: the arm or the chain still gets it afterwards. The hooks
// may be unset, so each is tested before its call.
void prepass(Store& s, std::string_view t, const boost::json::value& frame) {
  auto& h = s.frames.hooks;
  namespace fr = store::fr;
  if (t == "welcome") {
    if (h.on_account_limits) h.on_account_limits(s, fr::field(frame, "account"));
    if (h.on_ai_flag) h.on_ai_flag(s, fr::field(frame, "communities"));
  } else if (t == "account") {
    if (h.on_account_limits) h.on_account_limits(s, fr::field(frame, "account"));
  } else if (t == "community") {
    // Wrapped in a one-element array, so the hook gets the same shape as from "communities".
    if (h.on_ai_flag) h.on_ai_flag(s, boost::json::array{fr::field(frame, "community")});
  } else if (t == "communities") {
    if (h.on_ai_flag) h.on_ai_flag(s, fr::field(frame, "communities"));
  } else if (t == "report:ok" || t == "report:denied" || t == "msg:denied" ||
             t == "profile.highlights:ok") {
    store::arms::prepass_notice(s, t, frame);
  } else if (t.size() >= 4 && fr::starts_with(t, "app.")) {
    if (h.on_app_frame) h.on_app_frame(s, t, frame);
  }
}

void fallback_chain(Store& s, std::string_view t, const boost::json::value& frame) {
  const auto& chain = s.frames.hooks.fallback;
  // Stops at the first handler that takes the frame. The last slot is left out of the loop and
  // called separately, because its result doesn't matter.
  for (size_t i = 0; i + 1 < chain.size(); ++i) {
    if (chain[i] && chain[i](s, t, frame)) return;
  }
  if (const auto& chat = chain.back()) (void)chat(s, t, frame);
}

}  // namespace

// A frame without a `t` string skips the pre-pass and goes to the chain under the empty type. For
// the rest, the pre-pass comes before the arm, so the arm runs after the account limits and flags
// have been handed on.
void Store::handle_frame(boost::json::value frame) {
  std::string type(store::fr::str(frame, "t").value_or(""));
  log::trace(store::kLogTarget, "quadro do gateway t={}", type);
  if (store::fr::str(frame, "t")) prepass(*this, type, frame);

  auto& h = frames.hooks;
  const auto& table = routes();
  auto it = type.empty() ? table.end() : table.find(type);
  if (it == table.end()) {
    fallback_chain(*this, type, frame);
  } else {
    it->second.arm(*this, frame);
    if (it->second.account_group) {
      if (type == "account" || type == "account.setup:ok") store::arms::account_follow_up(*this);
      // These two have an arm, so the chain wouldn't see them; the chat module is handed them
      // directly and its answer is ignored.
      if (type == "friend" || type == "blocks") {
        if (const auto& chat = h.fallback[static_cast<size_t>(store::Fallback::chat)])
          (void)chat(*this, type, frame);
      }
      if (h.open_after_join) h.open_after_join(*this);
      // Leaves before the focus step, which the account group doesn't run.
      return;
    }
  }
  if (h.open_after_join) h.open_after_join(*this);
  if (h.on_focus_frame) h.on_focus_frame(*this);
}

}  // namespace zuna
