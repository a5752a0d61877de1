/*
 * Carries out launch requests on Core and answers the editor bridge. dispatch_bridge_message()
 * finds Core through the app's global handle, picks the action by the request's variant inside one
 * Core update, and raises the window after it. For an editor request, editor_reply() checks the
 * JSON and gives a code, which reply_json() turns into the line sent back.
 */
#include "zuna-app/src/code_link/dispatch.hpp"

#include "zuna-app/src/atualizar.hpp"
#include "zuna-app/src/code_link/runtime_file.hpp"
#include "zuna-app/src/code_link/share.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/system/runtime_dir.hpp"
#include "zuna-base/src/log.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::code_link {

std::string reply_json(uint8_t code) {
  switch (code) {
    case 1: return R"({"ok":false,"error":"other_account"})";
    case 2: return R"({"ok":false,"error":"no_session"})";
    case 3: return R"({"ok":false,"error":"bad"})";
    default: return R"({"ok":true})";
  }
}

uint8_t editor_reply(Store& s, const boost::json::value& request, bool& opened) {
  opened = false;
  const auto* obj = request.if_object();
  const auto* t = obj ? obj->if_contains("t") : nullptr;
  if (!t || !t->is_string()) return 3;
  const std::string_view method = t->as_string();
  // Handled before the account checks, so an editor can clear its activity with nobody signed in
  // and without naming an account.
  if (method == "activity.clear") {
    s.apps.code_activity.reset();
    s.set_code_activity();
    return 0;
  }
  if (method != "share.open" && method != "activity.set") return 3;
  const auto sub = current_sub(s);
  if (!sub) return 2;
  // A missing or non-string "sub" becomes "", which can't match because current_sub() gives no
  // empty string; the answer is then 1.
  const auto* given = obj->if_contains("sub");
  const std::string_view want = given && given->is_string() ? std::string_view(given->as_string()) : "";
  if (want != *sub) return 1;
  if (method == "share.open") {
    opened = read_code_share(s, *obj);
    return opened ? 0 : 3;
  }
  const auto* state = obj->if_contains("state");
  const bool building = state && state->is_string() && state->as_string() == "building";
  std::optional<std::string> label;
  if (const auto* l = obj->if_contains("label"); l && l->is_string()) label = std::string(l->as_string());
  // 120 stands when "ttl" is absent, negative, a fraction or not a number. Boost.JSON parses 30 as
  // int64 and keeps uint64 for values beyond that range, hence the two branches.
  uint64_t ttl = 120;
  if (const auto* v = obj->if_contains("ttl")) {
    if (v->is_uint64()) ttl = v->as_uint64();
    else if (v->is_int64() && v->as_int64() >= 0) ttl = uint64_t(v->as_int64());
  }
  s.update_code_activity(label, building, ttl);
  return 0;
}

void dispatch_bridge_message(gui::App& app, LaunchRequest request) {
  auto* handle = app.try_global<CoreHandle>();
  if (!handle) return;
  // An editor request raises the window when it opened a share, and not for an activity update.
  bool bring = !std::holds_alternative<launch::Editor>(request);
  const bool alive = handle->core.downgrade().update(app, [&](Core& k, gui::Context<Core>& cx) {
    Store& s = *k.store;
    if (auto* l = std::get_if<launch::Link>(&request)) {
      log::info_fields("tavro_zuna", "link de convite", {{"code", l->code}});
      // Until the gateway is ready and the user known, the code waits in pending_invite; a second
      // link arriving meanwhile replaces the first.
      if (s.gateway_state == GatewayState::ready && s.me) s.open_invite_link(l->code);
      else s.pending_invite = l->code;
    } else if (auto* t = std::get_if<launch::Trazer>(&request)) {
      log::info_fields("tavro_zuna", "link de trazer da Tavro", {{"id", t->id}});
      s.code_link_fetch_sites(t->id);
    } else if (auto* m = std::get_if<launch::Mostrar>(&request)) {
      log::info_fields("tavro_zuna", "mostrar na Zuna (Tavro Code)", {});
      if (auto dir = sistema::runtime_dir()) (void)open_share_file(s, *dir, m->id, unix_now_ms());
    } else if (auto* w = std::get_if<launch::Web>(&request)) {
      log::info_fields("tavro_zuna", "link de página pública", {{"kind", w->kind}});
      s.code_link_open(w->kind, w->id);
    } else if (auto* e = std::get_if<launch::Editor>(&request)) {
      bool opened = false;
      const uint8_t code = editor_reply(s, e->request, opened);
      (void)e->reply.send(reply_json(code));  // the listener may have stopped waiting
      bring = opened;
    }
    cx.notify();
  });
  if (alive && bring) atualizar::bring_to_front(app);
}

}  // namespace zuna::code_link
