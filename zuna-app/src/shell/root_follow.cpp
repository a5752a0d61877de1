#include "zuna-app/src/shell/root_follow.hpp"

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
  d.add(s.communities.size());
  for (const auto& c : s.communities) d.add(c.id);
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

gui::Entity<RootWatch> RootWatch::create(gui::Entity<Shell> shell, gui::Entity<Core> core, gui::App& app) {
  auto e = app.new_entity<RootWatch>();
  e.update(app, [&](RootWatch& v, gui::Context<RootWatch>& cx) {
    v.shell_ = shell.downgrade();
    v.core_ = core.downgrade();
    v.last_ = root_digest(shell.peek(), *core.peek().store);
    v.core_calls_ = core_notify_calls(app, core.id());
    v.on_core_ = cx.observe(core, [](RootWatch& w, gui::Context<RootWatch>& c) {
      auto sh = w.shell_.upgrade();
      auto k = w.core_.upgrade();
      if (!sh || !k) return;
      ++w.core_notifies;
      gui::App& app = c.app();
      // A step of the levels alone (up to 30 a second in a call) moves nothing the root shows.
      if (media_step_alone(app, k->id(), w.core_calls_)) return;
      Store& s = *k->peek().store;
      if (const auto& take = routes().take_voice_step_request; take && take(s)) {
        sh->update(app, [&](Shell& shell, gui::Context<Shell>& scx) {
          k->update(app, [&](Core& core, gui::Context<Core>& kcx) {
            onboarding::jump_to_voice_step(shell, *core.store);
            kcx.notify();
          });
          scx.notify();
        });
      }
      const uint64_t d = root_digest(sh->peek(), s);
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
