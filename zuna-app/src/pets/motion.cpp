// The pet modals' moving parts as views of their own.
#include <map>

#include "gui/src/window.hpp"
#include "zuna-app/src/pets/pets.hpp"
#include "zuna-app/src/ui/app_state.hpp"

namespace zuna::pets {

namespace {

struct MotionViews {
  std::map<std::string, gui::Entity<MotionView>, std::less<>> views;
};

MotionViews& motion_views() { return ui::app_state<MotionViews>(); }

}  // namespace

gui::AnyElement MotionView::render(gui::Window& w, gui::Context<MotionView>&) {
  ++renders;
  // It draws the clock's instant: never kept, so the modal's next render hands it what to draw
  // and the next frame draws it again.
  w.note_uncacheable();
  if (!draw) return gui::div();
  return draw(w, w.app());
}

gui::AnyElement motion_view(const std::string& key, MotionView::Draw draw, gui::App& app) {
  auto& views = motion_views().views;
  auto it = views.find(key);
  if (it == views.end()) it = views.emplace(key, app.new_entity<MotionView>()).first;
  it->second.update(app, [&](MotionView& v, gui::Context<MotionView>&) { v.draw = std::move(draw); });
  return gui::view(it->second);
}

void notify_motion_views(gui::App& app) {
  for (auto& [key, e] : motion_views().views)
    e.update(app, [](MotionView&, gui::Context<MotionView>& cx) { cx.notify(); });
}

void release_motion_views(gui::App& app) {
  for (auto& [key, e] : motion_views().views)
    e.update(app, [](MotionView& v, gui::Context<MotionView>&) { v.draw = nullptr; });
}

uint64_t motion_renders(const std::string& key) {
  const auto& views = motion_views().views;
  const auto it = views.find(key);
  return it == views.end() ? 0 : it->second.peek().renders;
}

}  // namespace zuna::pets
