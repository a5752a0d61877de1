/*
 * Takes the one-shot view request out of the store and turns it into a shell action. The request's
 * kind is first mapped to a plain value, which then opens a profile or a modal. An unknown kind
 * maps to nothing, so such a request is consumed without effect.
 */
#include "zuna-app/src/shell/pending.hpp"

#include "zuna-app/src/shell/shell.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::shell {

Served route_view_request(const store::ViewRequest& r) {
  if (r.kind == "community") return {Serve::community_preview, r.id};
  if (r.kind == "project") return {Serve::project, r.id};
  if (r.kind == "profile") return {Serve::profile, r.id};
  return {};
}

namespace {

void apply(Shell& shell, gui::Window& w, gui::Context<Shell>& cx, const Served& s) {
  switch (s.action) {
    case Serve::nothing: return;
    case Serve::profile: shell.open_person_profile(s.id, w, cx); break;
    case Serve::community_preview: shell.open_modal(Modal::CommunityPreview{s.id}, w, cx); break;
    case Serve::project: shell.open_modal(Modal::Project{s.id}, w, cx); break;
  }
  cx.notify();
}

}  // namespace

void serve_pending_requests(Shell& shell, gui::Window& w, gui::Context<Shell>& cx) {
  std::optional<store::ViewRequest> view;
  shell.core().update(cx.app(), [&](Core& c, gui::Context<Core>&) {
    // The exchange empties the slot while reading it, so one request is served once. The shell is
    // acted on only after this update of Core has returned.
    view = std::exchange(c.store->view_request, std::nullopt);
  });
  if (view) apply(shell, w, cx, route_view_request(*view));
}

}  // namespace zuna::shell
