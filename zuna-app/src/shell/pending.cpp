#include "zuna-app/src/shell/pending.hpp"

#include <algorithm>

#include "zuna-app/src/shell/shell.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::shell {

Served route_view_request(const store::ViewRequest& r) {
  if (r.kind == "community") return {Serve::community_preview, r.id};
  if (r.kind == "project") return {Serve::project, r.id};
  if (r.kind == "profile") return {Serve::profile, r.id};
  return {};
}

Served route_open_request(const Store& store, const OpenRequest& r) {
  if (r.kind == "project") return {Serve::project, r.target};
  if (r.kind == "url") {
    if (r.target.size() >= 8 && r.target.starts_with("https://")) return {Serve::browser, r.target};
    return {};
  }
  if (!r.community) return {};
  const bool mine = std::any_of(store.communities.begin(), store.communities.end(),
                                [&](const store::Community& c) { return c.id == *r.community; });
  return {mine ? Serve::enter_community : Serve::community_preview, *r.community};
}

namespace {

void apply(Shell& shell, gui::Window& w, gui::Context<Shell>& cx, const Served& s) {
  switch (s.action) {
    case Serve::nothing: return;
    case Serve::profile: shell.open_person_profile(s.id, w, cx); break;
    case Serve::community_preview: shell.open_modal(Modal::CommunityPreview{s.id}, w, cx); break;
    case Serve::project: shell.open_modal(Modal::Project{s.id}, w, cx); break;
    case Serve::browser:
      (void)cx.app().open_url(s.id);
      break;
    case Serve::enter_community:
      shell.close_modal(cx);
      with_store(cx.app(), shell.core(), [&](Store& st) { st.enter_community(s.id); });
      break;
  }
  cx.notify();
}

}  // namespace

void serve_pending_requests(Shell& shell, gui::Window& w, gui::Context<Shell>& cx, std::optional<OpenRequest> open) {
  std::optional<store::ViewRequest> view;
  std::optional<Served> opened;
  shell.core().update(cx.app(), [&](Core& c, gui::Context<Core>&) {
    view = std::exchange(c.store->view_request, std::nullopt);
    if (open) opened = route_open_request(*c.store, *open);
  });
  if (view) apply(shell, w, cx, route_view_request(*view));
  if (opened) apply(shell, w, cx, *opened);
}

}  // namespace zuna::shell
