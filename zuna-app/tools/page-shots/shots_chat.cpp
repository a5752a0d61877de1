// The chat view's shots: a busy channel with a hovered row, its toolbar and the community emoji
// panel, a direct conversation's start, a coding peer's header, the owner's checklist and the
// welcome hero. The view is drawn alone at the window's size until the shell hosts it.
#include "zuna-app/src/chat/chat_view.hpp"
#include "zuna-app/tools/page-shots/shots.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::shots {

namespace {

// Opens `key` in a chat view of its own window; `then` runs on the view once it is open.
void show_chat(demo::Demo& d, std::string key,
               std::function<void(chat::ChatView&, gui::Context<chat::ChatView>&)> then = {}) {
  auto view = chat::ChatView::create(d.core, d.app);
  d.window.reset();
  d.window = d.t.open_window({1400, 900}, [view](gui::Window&, gui::App&) { return gui::AnyView(view); });
  view.update(d.app, [&](chat::ChatView& v, gui::Context<chat::ChatView>& cx) {
    v.open_conversation(key, &d.window->window(), cx);
  });
  d.advance(std::chrono::milliseconds(100));
  if (then) {
    view.update(d.app, [&](chat::ChatView& v, gui::Context<chat::ChatView>& cx) { then(v, cx); });
    d.advance(std::chrono::milliseconds(100));
  }
}

std::string first_channel_of(demo::Demo& d, size_t community) {
  const auto& list = d.store().frames.communities;
  if (community >= list.size() || list[community].channels.empty()) return {};
  return list[community].channels.front().id;
}

std::string community_named(demo::Demo& d, std::string_view name) {
  for (const auto& c : d.store().frames.communities)
    if (c.name == name && !c.channels.empty()) return c.channels.front().id;
  return {};
}

}  // namespace

void add_chat_shots(ShotList& list) {
  list.push_back({"chat-busy", [](demo::Demo& d) {
                    const std::string key = first_channel_of(d, 0);
                    d.update([&](Store& s) {
                      // Custom emojis of the community for the panel.
                      for (auto& c : s.communities)
                        if (key.starts_with(c.id + "/"))
                          c.emojis = {{"e1", "fogo", ""}, {"e2", "festa", ""}, {"e3", "cafe", ""}};
                    });
                    show_chat(d, key, [](chat::ChatView& v, gui::Context<chat::ChatView>& cx) {
                      v.set_row_state("m-geral-r", true, std::nullopt, cx);
                      v.open_panel = "m-geral-r";
                    });
                  }});
  list.push_back({"chat-dm-start", [](demo::Demo& d) {
                    show_chat(d, d.store().dm_channel_id("u-020"));
                  }});
  list.push_back({"chat-dm-coder", [](demo::Demo& d) {
                    std::string peer;
                    for (const auto& [id, u] : d.store().frames.presence)
                      if (u.activity && u.activity->app == "code") peer = id;
                    show_chat(d, d.store().dm_channel_id(peer));
                  }});
  list.push_back({"chat-checklist", [](demo::Demo& d) { show_chat(d, community_named(d, "Oficina da Luana")); }});
  list.push_back({"chat-hero", [](demo::Demo& d) {
                    show_chat(d, first_channel_of(d, 1), [](chat::ChatView& v, gui::Context<chat::ChatView>&) {
                      v.list.set_pinned_to_end(false);
                      v.list.scroll_to({0, 0});
                    });
                  }});
}

}  // namespace zuna::shots
