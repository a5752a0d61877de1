/*
 * Draws the prompt for a pending code share and carries out its two outcomes, sending and
 * dropping. The dialog is rebuilt from the store at each draw, while the typed message, the chosen
 * target and the seq of the last share seen live on the Shell, so they last between draws. Clicks
 * change the target on the Shell or go through with_store to send or clear the share. The preview
 * picture is kept in the chat view's image cache, filled by a background load and emptied when the
 * share leaves.
 */
#include "zuna-app/src/chat/code_share_dialog.hpp"

#include <algorithm>

#include "gui/src/text_input.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/chat/chat_view.hpp"
#include "zuna-app/src/images/cache.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/store_update.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/motion.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna::chat {

using shell::with_store;

namespace {

// Base of the ids below: the card, the close button and the entrance animation append "-card",
// "-x" and "-in" to it.
constexpr const char* kId = "code-share-dialog";
constexpr gui::Hsla kCard{0.1667f, 0.0244f, 0.0804f, 1};
constexpr gui::Hsla kBox{0.1667f, 0.02f, 0.11f, 1};

// Turns a callback on the Shell into a click handler. It captures a weak handle, so an element
// that still holds the handler does not keep the Shell alive. The lambda is mutable so that a
// callback with a non-const call operator can run from the stored copy.
template <class F>
gui::ClickHandler on_shell(gui::WeakEntity<Shell> weak, F f) {
  return [weak, f = std::move(f)](const gui::ClickEvent&, gui::Window& w, gui::App& app) mutable {
    weak.update(app, [&](Shell& sh, gui::Context<Shell>& cx) { f(sh, cx, w); });
  };
}

// The share's picture file, read and decoded through the image module (its size and decode
// limits) into the shell's chat view's cache; the shell draws again when it has loaded.
// Nothing while loading or when it cannot be shown.
std::shared_ptr<gui::ImageData> share_picture(Shell& sh, const std::string& path, gui::App& app,
                                              gui::WeakEntity<Shell> weak) {
  // The cache belongs to the chat view, so without one there is nowhere to keep a picture.
  if (!sh.chat) return nullptr;
  // forget_share_picture builds the same key. Change both together, or the entry will no longer be
  // found for removal.
  const std::string key = "file:" + path;
  std::shared_ptr<gui::ImageData> out;
  // The lambda writes to the local `out` by reference, which relies on update running it before it
  // returns.
  sh.chat.update(app, [&](ChatView& v, gui::Context<ChatView>&) {
    // Only a missing entry starts a load. An entry that is present but not Ready gives null
    // without starting another one.
    auto e = v.images.get(key);
    if (!e) {
      // Runs once the load is done, possibly after the view or the Shell has gone, hence the weak
      // handles. The entry is stored before the Shell is notified, so the draw that follows finds
      // it.
      auto deliver = [weak, chat = sh.chat.downgrade()](gui::App& a, std::string k, images::Entry entry) {
        chat.update(a, [&](ChatView& view, gui::Context<ChatView>&) { view.images.insert(std::move(k), std::move(entry)); });
        weak.update(a, [](Shell&, gui::Context<Shell>& cx) { cx.notify(); });
      };
      v.images.start_load(app, key, images::Source::local_file(path), v.images.previous_failures(key), deliver);
      return;
    }
    if (auto* r = std::get_if<images::Ready>(&*e)) out = r->image;
  });
  return out;
}

// A share that leaves (sent or dropped) takes its picture out of the cache.
void forget_share_picture(Shell& sh, gui::App& app) {
  // Does nothing without a chat view, without a pending share or when the share has no picture.
  const Store& s = *sh.core().read(app).store;
  if (!sh.chat || !s.apps.code_share || !s.apps.code_share->image) return;
  const std::string key = "file:" + *s.apps.code_share->image;
  sh.chat.update(app, [&](ChatView& v, gui::Context<ChatView>&) { v.images.remove(key); });
}

}  // namespace

// The picture is forgotten first: its cache key comes from the pending share, which the store
// update clears.
void dismiss_code_share(Shell& sh, gui::App& app) {
  forget_share_picture(sh, app);
  with_store(sh, app, [](Store& s) { s.clear_code_share(); });
}

// With text " Look " and link U the result is "Look", a line break and U. If text and title are
// both blank, it is U alone. A text that already contains U is returned without a second copy.
std::string code_share_text(const apps::CodeShare& share) {
  std::string body(texts::trim_white_space(share.text));
  if (body.empty()) body = std::string(texts::trim_white_space(share.title));
  // This is a plain substring test, so a link that is the beginning of a longer one in the text
  // also counts as present.
  if (share.url && body.find(*share.url) == std::string::npos) return body.empty() ? *share.url : body + "\n" + *share.url;
  return body;
}

// The order matters to the dialog: direct conversations come before channels, which gives each
// group a single heading, and the first entry is the fallback target.
std::vector<ShareDest> share_destinations(const Store& s) {
  std::vector<ShareDest> out;
  const auto recent = s.recent_conversations();
  for (size_t i = 0; i < recent.size() && i < 12; ++i)
    out.push_back({recent[i].chat, s.user(recent[i].peer).name, true});
  // The community is part of the label because different communities can have channels of the same
  // name: "Lab" and "general" read as "Lab · #general". Voice channels are left out.
  for (const auto& c : s.communities)
    for (const auto& cat : c.categories)
      for (const auto& ch : cat.channels)
        if (!ch.voice) out.push_back({ch.id,
                          store::builders_display_name(c.id, c.name, s.english) + " \u00B7 #" +
                              Store::channel_name(ch, s.english),
                          false});
  return out;
}

// Returns nullopt when no share is pending, so the caller has nothing to draw. Otherwise it first
// brings the Shell's input and target up to date with the share, then builds the elements from
// them.
std::optional<gui::AnyElement> CodeShareDialog(Shell& sh, gui::Window& w, gui::Context<Shell>& cx) {
  gui::App& app = cx.app();
  const Store& s = *sh.core().read(app).store;
  if (!s.apps.code_share) return std::nullopt;
  const apps::CodeShare share = *s.apps.code_share;
  const bool en = s.english;
  const auto dests = share_destinations(s);
  // Id of the conversation on screen, the preferred target. It stays empty in any other place,
  // including a direct message place without a peer.
  std::optional<std::string> open;
  if (const auto* c = std::get_if<place::Channel>(&s.place)) open = c->channel;
  if (const auto* d = std::get_if<place::Dm>(&s.place); d && d->peer) open = s.dm_channel_id(*d->peer);
  // The placeholder follows the language, which may switch while the prompt is open.
  const std::string_view placeholder = en ? "Say what you made" : "Conte o que você fez";
  // Compared first so that the input is updated only when the language has changed, not at each
  // draw.
  if (sh.code_share_input.read(app).placeholder() != placeholder)
    sh.code_share_input.update(app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& tcx) {
      t.set_placeholder(std::string(placeholder), tcx);
    });
  // Runs once for each new share. If seq 7 arrives while 6 is remembered, message and target are
  // reset and 7 is stored; the next draw finds 7 again and leaves the user's edits and choice
  // alone.
  if (share.seq != sh.code_share_selected) {
    sh.code_share_selected = share.seq;
    const std::string text = code_share_text(share);
    sh.code_share_input.update(app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& tcx) { t.set_text(text, tcx); });
    // The open conversation is preselected only if it is listed. From a voice room, which never
    // is, the choice falls to the first entry, or to none when the list is empty.
    const bool open_listed = open && std::any_of(dests.begin(), dests.end(), [&](const ShareDest& d) { return d.id == *open; });
    sh.code_share_target = open_listed ? open : dests.empty() ? std::nullopt : std::optional<std::string>(dests.front().id);
  }
  // Checked at each draw, since the target persists on the Shell while the list is rebuilt. The
  // stored id is not cleared, so a destination that gets listed again counts again.
  const bool dest_listed = sh.code_share_target && std::any_of(dests.begin(), dests.end(), [&](const ShareDest& d) {
                             return d.id == *sh.code_share_target;
                           });
  auto weak = cx.weak_entity();

  auto preview = gui::div().mt(16).rounded(14).bg(kBox).border_1().border_color(gui::white().alpha(0.1f)).overflow_hidden().flex_col();
  // Until the picture is loaded the preview shows only title and link. The redraw requested on
  // delivery adds the picture.
  if (share.image)
    if (auto picture = share_picture(sh, *share.image, app, weak))
      preview.child(gui::div().id("share-picture").w_full().h(180).child(gui::img(picture).size_full().cover()));
  // Trimming serves only to detect a blank title; a title with content is shown as it came.
  const bool blank_title = texts::trim_white_space(share.title).empty();
  auto about = gui::div().flex_col().gap(2).p(12)
                   .child(gui::div().id("share-title").text_size(13.5f).font_weight(600).child(blank_title ? std::string("Tavro Code") : share.title));
  if (share.url) about.child(gui::div().text_size(12).text_color(ui::text_muted).child(*share.url));
  preview.child(std::move(about));

  const bool focused = sh.code_share_input.read(app).focus_handle().is_focused(w);
  auto field = gui::div().mt(16).flex_col().gap(6)
                   .child(ui::field_label(en ? "Message" : "Mensagem"))
                   // One line fills the 42 px; a longer message grows the box up to the field's rows.
                   .child(gui::div().id("share-message").min_h(42).py(10).rounded(12).px(14).bg(kBox).border_1()
                              .border_color(gui::white().alpha(focused ? 0.28f : 0.1f)).flex().items_center()
                              .child(gui::div().w_full().child(gui::view(sh.code_share_input))));

  auto where = gui::div().mt(16).flex_col().gap(6).child(ui::field_label(en ? "Send to" : "Enviar para"));
  if (dests.empty()) {
    where.child(gui::div().text_size(13).text_color(ui::text_muted)
                    .child(en ? "Join a community or open a conversation to show it here."
                              : "Entre em uma comunidade ou abra uma conversa para mostrar aqui."));
  } else {
    auto list = gui::div().id("share-dests").flex_col().gap(2).max_h(200).overflow_y_scroll();
    for (size_t i = 0; i < dests.size(); ++i) {
      const auto& d = dests[i];
      // A heading goes above the first row and wherever the kind changes. For two conversations
      // followed by a channel, that is at rows 0 and 2.
      if (i == 0 || d.direct != dests[i - 1].direct)
        list.child(gui::div().mt(i == 0 ? 0 : 8).mb(4).text_size(11.5f).text_color(ui::text_muted)
                       .child(d.direct ? (en ? "Conversations" : "Conversas") : std::string(texts::MainTexts::for_language(en).channels)));
      const bool chosen = sh.code_share_target && *sh.code_share_target == d.id;
      // The row's element id is its index, but the click handler owns a copy of the destination
      // id, so a click picks what was drawn in that row even if the list has changed since.
      list.child(gui::div().id("share-dest-" + std::to_string(i)).h(34).px(12).rounded(10).flex_row().items_center().gap(8)
                     .cursor_pointer().bg(chosen ? ui::lime.alpha(0.14f) : gui::Hsla{0, 0, 0, 0})
                     .child(ui::icon(d.direct ? "message-circle" : "hash", chosen ? ui::lime : ui::text_muted, 15))
                     .child(gui::div().text_size(13.5f).truncate().child(d.label))
                     .on_click(on_shell(weak, [id = d.id](Shell& x, gui::Context<Shell>& c, gui::Window&) {
                       x.code_share_target = id;
                       // The target is a plain field of the Shell, so the redraw that moves the
                       // highlight has to be requested here.
                       c.notify();
                     })));
    }
    where.child(std::move(list));
  }

  auto no = ui::button("share-no", ui::ButtonKind::Outline, std::string(texts::MainTexts::for_language(en).cancel))
                .on_click(on_shell(weak, [](Shell& x, gui::Context<Shell>& c, gui::Window&) { dismiss_code_share(x, c.app()); }));
  auto yes = ui::button("share-yes", ui::ButtonKind::Primary, std::string(texts::MainTexts::for_language(en).send));
  // Without a listed target the button gets no click handler at all, in addition to its disabled
  // state.
  if (dest_listed)
    yes.on_click(on_shell(weak, [](Shell& x, gui::Context<Shell>& c, gui::Window&) {
      // Target and message are read at the click, not captured at the draw, so the latest choice
      // and the latest keystroke are what gets sent.
      if (!x.code_share_target) return;
      const std::string dest = *x.code_share_target;
      const std::string text = x.code_share_input.read(c.app()).text();
      forget_share_picture(x, c.app());
      with_store(x, c.app(), [&](Store& st) { st.send_code_share(dest, text); });
    }));
  auto buttons = gui::div().mt(20).flex_row().justify_end().gap(10).child(std::move(no)).child(ui::disabled_if(std::move(yes), !dest_listed));

  // The card stops clicks from travelling further out, so one that lands between its controls does
  // not reach handlers around it.
  auto card = gui::div()
                  .id(std::string(kId) + "-card")
                  .relative()
                  .w(480)
                  .p(26)
                  .rounded(24)
                  .bg(kCard)
                  .border_1()
                  .border_color(gui::white().alpha(0.1f))
                  .shadow({ui::black_a(0.6f), {0, 40}, 120, 0})
                  .flex_col()
                  .on_click([](const gui::ClickEvent&, gui::Window& win, gui::App&) { win.stop_propagation(); })
                  .child(ui::section_label("Tavro Code"))
                  .child(gui::div().mt(10).mb(8).text_size(22).font_weight(600).line_height(28)
                             .child(en ? "Show on Tavro Fanu" : "Mostrar no Tavro Fanu"))
                  .child(gui::div().text_size(14).line_height(21).text_color(ui::text_muted)
                             .child(en ? "Pick where to show it. Nothing goes out until you send it."
                                       : "Escolha onde mostrar. Nada vai antes de você enviar."))
                  .child(std::move(preview))
                  .child(std::move(field))
                  .child(std::move(where))
                  .child(std::move(buttons))
                  .child(gui::div().absolute().top(16).right(16)
                             .child(ui::icon_button(std::string(kId) + "-x", "x", ui::text_muted, 18)
                                        .on_click(on_shell(weak, [](Shell& x, gui::Context<Shell>& c, gui::Window&) {
                                          dismiss_code_share(x, c.app());
                                        }))));
  // Over 350 ms the card fades in and rises: at p = 0.5 it has half opacity and a 7 px top margin,
  // at p = 1 full opacity and none. The shared cell lets the lambda be copied while the card
  // itself is moved.
  auto entering = ui::animated(std::string(kId) + "-in", ui::one_shot(std::chrono::milliseconds(350), ui::CubicBezier{0.16f, 1, 0.3f, 1}),
                               [cell = std::make_shared<gui::Div>(std::move(card))](float p) {
                                 // The card is moved out and an empty div left in its place, so
                                 // each cell yields its card once. Every draw of the dialog makes
                                 // a new cell.
                                 gui::Div c = std::move(*cell);
                                 *cell = gui::div();
                                 return gui::AnyElement(std::move(c).opacity(p).mt(gui::px((1 - p) * 14)));
                               });
  return gui::AnyElement(gui::div()
                             .id(kId)
                             .absolute()
                             .inset(0)
                             .bg(ui::black_a(0.55f))
                             .flex()
                             .items_center()
                             .justify_center()
                             .capture_action<gui::input::Escape>([weak](const gui::input::Escape&, gui::Window& win, gui::App& a) {
                               // Escape is taken in the capture phase, ahead of the message field
                               // inside, and stopped so that nothing else reacts to the same key
                               // press.
                               win.stop_propagation();
                               weak.update(a, [&](Shell& x, gui::Context<Shell>& c) { dismiss_code_share(x, c.app()); });
                             })
                             .child(std::move(entering)));
}

}  // namespace zuna::chat
