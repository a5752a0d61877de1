/*
 * Hosts the shell's main chat view and the compact chat of the voice room, and routes dropped
 * files to one of the two composers. The compact view is stored in the main view's room_chat
 * field, so without a main view there is neither. Each pane function points its view at the wanted
 * conversation on the way to drawing it. install_chat_routes places the drop, dialog, card and
 * room pane functions into the hooks through which they are reached.
 */
#include "zuna-app/src/shell/chat_hosting.hpp"

#include "gui/src/text_input.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/atualizar.hpp"
#include "zuna-app/src/chat/assistant_cards.hpp"
#include "zuna-app/src/chat/chat_view.hpp"
#include "zuna-app/src/chat/code_share_dialog.hpp"
#include "zuna-app/src/chat/drop.hpp"
#include "zuna-app/src/shell/overlays.hpp"
#include "zuna-app/src/voice/page.hpp"
#include "zuna-app/src/voice/panels.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {

gui::AnyElement Shell::chat_pane(const std::string& conversation, gui::Window&, gui::Context<Shell>& cx) {
  if (!chat) return gui::AnyElement(gui::div());
  // No focus move from a render: the shell's keys (Escape, push-to-talk) keep the root focus
  // until the user presses into the chat.
  chat.update(cx.app(), [&](chat::ChatView& v, gui::Context<chat::ChatView>& ccx) {
    v.open_conversation(conversation, nullptr, ccx);
  });
  return gui::AnyElement(gui::view(chat));
}

namespace atualizar {

// A window whose root is not a Shell, or whose Shell has no chat view, adds nothing. A Shell with
// a room chat adds two entries, one without it adds one.
std::vector<ComposerContent> main_window_composers(gui::App& app) {
  std::vector<ComposerContent> out;
  for (const auto& w : app.windows()) {
    auto shell = w->root().entity_as<Shell>();
    if (!shell) continue;
    const Shell& sh = shell->read(app);
    if (!sh.chat) continue;
    // The page's chat and the voice room's chat panel each have a composer.
    const chat::ChatView& page = sh.chat.read(app);
    // The main view is first; room_chat stays empty until ensure_room_chat_view makes it, hence
    // the check in the loop.
    for (const auto* view : {&sh.chat, &page.room_chat}) {
      if (!*view) continue;
      const composer::Composer& c = view->read(app).composer.read(app);
      ComposerContent content;
      content.text = c.input.read(app).text();
      content.attachments = c.attachments.size();
      // Only the texts are kept; the conversation each belongs to is dropped.
      for (const auto& [conversation, text] : c.unsent_texts) content.saved.push_back(text);
      out.push_back(std::move(content));
    }
  }
  return out;
}

}  // namespace atualizar

}  // namespace zuna

namespace zuna::shell {

// Without a chat view the result is a Listener with no parts, which the caller can store like a
// bound one.
Listener subscribe_chat(Shell& sh, gui::Context<Shell>& cx) {
  if (!sh.chat) return Listener{};
  return cx.subscribe(sh.chat, [](Shell& s, const chat::OpenProfile& e, gui::Context<Shell>& c) {
    if (s.window()) s.open_person_profile(e.user, *s.window(), c);
  });
}

gui::Entity<chat::ChatView> ensure_room_chat_view(Shell& sh, const std::string& room, gui::App& app) {
  if (!sh.chat) return {};
  // Peeked: the room page that hosts the pane would otherwise render on every notify of the
  // main chat view (its own typing dots, scrolls); only this code sets these two fields.
  gui::Entity<chat::ChatView> view = sh.chat.peek().room_chat;
  // Made on the first call and stored in the main view, so later calls find the same one.
  if (!view) {
    view = chat::ChatView::create(sh.core(), app);
    view.update(app, [](chat::ChatView& v, gui::Context<chat::ChatView>&) { v.compact = true; });
    sh.chat.update(app, [&](chat::ChatView& v, gui::Context<chat::ChatView>&) { v.room_chat = view; });
  }
  // Runs on every call, so a view made for one room moves to another when `room` changes.
  view.update(app, [&](chat::ChatView& v, gui::Context<chat::ChatView>& cx) { v.open_conversation(room, nullptr, cx); });
  return view;
}

gui::AnyElement room_chat_pane(Shell& sh, const std::string& room, gui::Window&, gui::Context<Shell>& cx) {
  auto view = ensure_room_chat_view(sh, room, cx.app());
  if (!view) return gui::AnyElement(gui::div());
  // Binding happens here because ensure_room_chat_view has no Shell context, and a drop may create
  // the view before the pane is first drawn. The flag stops later renders from subscribing again,
  // which would handle one click several times.
  if (!sh.chat.peek().room_chat_bound) {
    auto events = cx.subscribe(view, [](Shell& s, const chat::OpenProfile& e, gui::Context<Shell>& c) {
      if (s.window()) s.open_person_profile(e.user, *s.window(), c);
    });
    sh.chat.update(cx.app(), [&](chat::ChatView& v, gui::Context<chat::ChatView>&) {
      v.room_chat_bound = true;
      v.room_chat_profile = std::move(events);
    });
  }
  return gui::AnyElement(gui::view(view));
}

void drop_files_into_chat(Shell& sh, const std::vector<std::string>& paths, gui::Window& w, gui::App& app) {
  if (paths.empty()) return;
  const chat::DropTarget target = chat::DropToChatPanel(sh, *sh.core().read(app).store);
  switch (target.kind) {
    case chat::DropTarget::Kind::refused:
      return;
    case chat::DropTarget::Kind::room_chat: {
      // The panel is opened first, so the user sees the chat that receives the files.
      voice::set_room_chat_open(app, sh.core(), true);
      auto view = ensure_room_chat_view(sh, target.key, app);
      if (!view) return;
      std::vector<std::filesystem::path> files(paths.begin(), paths.end());
      view.update(app, [&](chat::ChatView& v, gui::Context<chat::ChatView>&) {
        v.composer.update(app, [&](composer::Composer& c, gui::Context<composer::Composer>& ccx) {
          c.add_files(std::move(files), &w, ccx);
        });
      });
      w.refresh();
      return;
    }
    case chat::DropTarget::Kind::conversation:
      break;
  }
  if (!sh.chat) return;
  std::vector<std::filesystem::path> files(paths.begin(), paths.end());
  sh.chat.update(app, [&](chat::ChatView& v, gui::Context<chat::ChatView>& cx) {
    // The conversation is opened before the files are added, so they land in the composer of the
    // drop's target. The window is passed here, where chat_pane passes null to leave the focus
    // alone.
    v.open_conversation(target.key, &w, cx);
    v.composer.update(app, [&](composer::Composer& c, gui::Context<composer::Composer>& ccx) {
      c.add_files(std::move(files), &w, ccx);
    });
  });
  w.refresh();
}

void install_chat_routes() {
  overlay_hooks().drop_target = [](Shell& sh, gui::App& app) {
    const auto t = chat::DropToChatPanel(sh, *sh.core().read(app).store);
    // The last value is whether a drop is accepted; it comes from the same call
    // drop_files_into_chat decides by.
    return OverlayHooks::DropTarget{t.title, t.detail, t.kind != chat::DropTarget::Kind::refused};
  };
  overlay_hooks().drop_files = drop_files_into_chat;
  chat::hooks().assistant_cards = chat::AssistantCards;
  overlay_hooks().code_share_dialog = chat::CodeShareDialog;
  voice::room_chat_slot() = room_chat_pane;
}

}  // namespace zuna::shell
