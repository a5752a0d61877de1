/*
 * Turns the store's friend lists into rows of buttons and carries out what those buttons ask for.
 * Each draw reads the incoming and outgoing requests afresh, so no list is kept here. A click goes
 * through the weak Shell handle to Core, changes the store there and notifies Core. Declining and
 * cancelling end in the same call, since both remove the other user from the account's friends.
 */
#include "zuna-app/src/conta/friend_requests.hpp"

#include "zuna-app/src/core.hpp"
#include "zuna-app/src/pages/widgets.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/lists.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::conta {

namespace {

// Three facts must hold together: the user's own record, a signed-in session and a loaded account.
// A session state alone is not enough to draw the block.
bool signed_in(const Store& s) {
  return s.me && s.account.session_state == account::SessionState::signed_in && s.account.account.has_value();
}

// Runs `f` on the store inside an update of Core, reached through the Shell.
template <class F>
auto on_store(gui::WeakEntity<Shell> shell, F f) {
  // The handler owns its copies of the weak handle and of `f`, because it runs long after the draw
  // that built it. The notify comes after `f`, inside the same Core update.
  return [shell, f](const gui::ClickEvent&, gui::Window&, gui::App& app) {
    shell.update(app, [&](Shell& sh, gui::Context<Shell>&) {
      sh.core().update(app, [&](Core& k, gui::Context<Core>& kc) {
        f(*k.store);
        kc.notify();
      });
    });
  };
}

gui::Div request_button(std::string id, std::string_view icon, gui::Hsla color, std::string tip) {
  return ui::tooltip_owned(ui::icon_button(std::move(id), icon, color, 18), std::move(tip));
}

gui::Div section(std::string label) {
  return gui::div().mt(4).px(6).child(ui::section_label(std::move(label)));
}

}  // namespace

void accept_request(Store& store, std::string_view user) {
  store::with_account(store, [&](auto& st, auto& h) { account::accept_friend(st, h, user); });
}

void drop_request(Store& store, std::string_view user) {
  store::with_account(store, [&](auto& st, auto& h) { account::remove_friend(st, h, user); });
}

gui::AnyElement friend_requests_block(const Store& store, gui::WeakEntity<Shell> shell) {
  if (!signed_in(store)) return {};
  const auto incoming = social::incoming_requests(store.frames.friends, store);
  const auto outgoing = social::outgoing_requests(store.frames.friends, store);
  // Leaving before the container is made keeps its margins from taking up room when there is
  // nothing to list.
  if (incoming.empty() && outgoing.empty()) return {};
  const bool en = store.english;
  const texts::AccountTexts& t = texts::AccountTexts::for_language(en);
  auto block = gui::div().id("friend-requests").flex_col().gap(6).ml(14).mr(14).mb(10);
  if (!incoming.empty()) {
    block.child(section(std::string(t.requests)));
    for (const auto& [id, name] : incoming) {
      // The handlers capture this copy by value, because `id` refers into a list that is gone once
      // the block has been built.
      const std::string user = id;
      auto ok = request_button("fi-ok-" + id, "check", gui::rgb(0x08EC63), std::string(t.accept))
                    .on_click(on_store(shell, [user](Store& s) { accept_request(s, user); }));
      auto no = request_button("fi-no-" + id, "x", ui::text_muted, std::string(t.decline))
                    .on_click(on_store(shell, [user](Store& s) { drop_request(s, user); }));
      block.child(pages::person_row(store.user(id), gui::div().flex_row().gap(2).child(std::move(ok)).child(std::move(no))));
    }
  }
  if (!outgoing.empty()) {
    block.child(section(std::string(t.sent)));
    for (const auto& [id, name] : outgoing) {
      const std::string user = id;
      auto x = request_button("fo-x-" + id, "x", ui::text_muted, std::string(t.cancel_request))
                   .on_click(on_store(shell, [user](Store& s) { drop_request(s, user); }));
      block.child(pages::person_row(store.user(id), std::move(x)));
    }
  }
  return block;
}

}  // namespace zuna::conta
