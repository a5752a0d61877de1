#include "zuna-app/src/shell/root_follow.hpp"

#include <algorithm>
#include <cmath>

#include "zuna-app/src/conta/birth_date_form.hpp"
#include "zuna-app/src/media_steps.hpp"
#include "zuna-app/src/onboarding.hpp"
#include "zuna-app/src/shell/account_inputs.hpp"
#include "zuna-app/src/shell/overlays.hpp"
#include "zuna-app/src/shell/regions.hpp"
#include "zuna-app/src/shell/routes.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/store_follow.hpp"
#include "zuna-app/src/voice/widgets.hpp"
#include "zuna-core/src/store/aovivo.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::shell {

uint64_t root_digest(const Shell& sh, const Store& s) {
  ui::Digest d;
  d.add(s.account_restriction()).add(onboarding::shows(sh, s));
  d.add(s.place.index());
  if (const auto* c = std::get_if<place::Channel>(&s.place)) d.add(c->community).add(c->channel);
  if (const auto* m = std::get_if<place::Dm>(&s.place)) d.add(m->peer.has_value()).add(m->peer.value_or(""));
  d.add(s.english).add(s.gateway_url).add(verification_banner_due(s));
  d.add(s.view_request.has_value());
  if (s.view_request) d.add(s.view_request->kind).add(s.view_request->id);
  d.add(s.apps.bring_tab_request).add(s.pet_prompt_shown);
  // The room chat input follows the current room's status text, and its seen mark the room's
  // latest message while the room chat is open.
  const std::optional<std::string> room = store::current_voice_room(s);
  d.add(room.has_value());
  if (room) {
    d.add(*room).add(s.find_channel(*room).has_value()).add(s.room_status_text(*room).value_or(""));
    d.add(voice::room_chat_latest_at(s, *room));
  }
  d.add(overlays_open_digest(sh, s));
  return d.h;
}

bool gated(const Shell& sh, const Store& s) { return s.account_restriction() != 255 || onboarding::shows(sh, s); }

namespace {
// The onboarding's voice step, whose meter moves with the media poll's steps of the levels.
bool on_voice_step(const Shell& sh, const Store& s) { return onboarding::shows(sh, s) && sh.onboarding_step != 1; }
}  // namespace

uint64_t gate_digest(const Shell& sh, const Core& k) {
  const Store& s = *k.store;
  const account::AccountState& a = s.account;
  ui::Digest d;
  d.add(s.english).add(s.imported_name.has_value()).add(s.imported_name.value_or(""));
  d.add(s.apps.code_share.has_value());
  // The account screen: the restriction's words, the session's notice, the sign-in code and its
  // state, the set-up form's checks.
  d.add(a.restriction.has_value());
  if (a.restriction) {
    d.add(std::string_view(a.restriction->code)).add(a.restriction->until.value_or(-1));
    d.add(a.restriction->motivo.has_value()).add(a.restriction->motivo.value_or(""));
  }
  d.add(a.account_notice.has_value());
  if (a.account_notice) d.add(std::string_view(a.account_notice->code));
  d.add(a.signing_in).add(a.user_code.value_or("-")).add(a.user_code.has_value());
  d.add(a.sign_in_error.has_value()).add(a.sign_in_error.value_or(""));
  d.add(a.username_check.has_value()).add(a.username_check.value_or("")).add(a.form_submitting);
  d.add(a.form_error.has_value());
  if (a.form_error) d.add(std::string_view(a.form_error->field)).add(std::string_view(a.form_error->code));
  d.add(conta::needs_birth_date(s));
  // The onboarding's voice step: a blocked microphone (its hint). The meter card follows the
  // levels, my talking and the heard mark itself (onboarding.cpp).
  if (on_voice_step(sh, s)) d.add(k.media.audio_error.has_value());
  return d.h;
}

namespace {

// The root's digest, and behind a gate the gate's share too.
uint64_t watched_digest(const Shell& sh, const Core& k) {
  ui::Digest d;
  d.add(root_digest(sh, *k.store));
  if (gated(sh, *k.store)) d.add(gate_digest(sh, k));
  return d.h;
}

}  // namespace

gui::Entity<RootWatch> RootWatch::create(gui::Entity<Shell> shell, gui::Entity<Core> core, gui::App& app) {
  auto e = app.new_entity<RootWatch>();
  e.update(app, [&](RootWatch& v, gui::Context<RootWatch>& cx) {
    v.shell_ = shell.downgrade();
    v.core_ = core.downgrade();
    v.last_ = watched_digest(shell.peek(), core.peek());
    v.core_calls_ = core_notify_calls(app, core.id());
    v.on_core_ = cx.observe(core, [](RootWatch& w, gui::Context<RootWatch>& c) {
      auto sh = w.shell_.upgrade();
      auto k = w.core_.upgrade();
      if (!sh || !k) return;
      ++w.core_notifies;
      gui::App& app = c.app();
      // A step of the levels alone (up to 30 a second in a call) moves nothing the root shows:
      // the onboarding's meter is a view that follows them itself.
      const bool step = media_step_alone(app, k->id(), w.core_calls_);
      Store& s = *k->peek().store;
      // A blocked mic arrives as a media step too; on the voice step the digest moves only on it.
      if (step && !on_voice_step(sh->peek(), s)) return;
      if (const auto& take = routes().take_voice_step_request; !step && take && take(s)) {
        sh->update(app, [&](Shell& shell, gui::Context<Shell>& scx) {
          k->update(app, [&](Core& core, gui::Context<Core>& kcx) {
            onboarding::jump_to_voice_step(shell, *core.store);
            kcx.notify();
          });
          // The meter moves only while the Shell watches the media: started here at once, not
          // left to the Shell's next look at Core.
          shell.sync_media_watch(scx);
          scx.notify();
        });
      }
      const uint64_t d = watched_digest(sh->peek(), k->peek());
      if (w.last_ == d) return;
      w.last_ = d;
      ++w.moves;
      c.notify();
    });
  });
  return e;
}

gui::Entity<RootWatch> root_watch(Shell& sh, gui::Context<Shell>& cx) {
  Regions& r = regions(sh, cx);
  if (!r.root) r.root = RootWatch::create(cx.entity(), sh.core(), cx.app());
  return *r.root;
}

}  // namespace zuna::shell
