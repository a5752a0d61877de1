/*
 * Builds the column of assistant cards from the Store's replies, reading them afresh on each call
 * and keeping nothing in between. Replies are picked by channel, and the body of each card follows
 * its reply's state. A click goes through a weak handle to the view and from there to Core, whose
 * notification brings the changed state back to the screen. Loaded pictures take another path,
 * straight into the view's own image cache.
 */
#include "zuna-app/src/chat/assistant_cards.hpp"

#include "zuna-app/src/chat/chat_view.hpp"
#include "zuna-app/src/chat/hover.hpp"
#include "zuna-app/src/images/remote.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/refusals.hpp"

namespace zuna::chat {

namespace {
constexpr gui::Hsla kAnswer{0.6667f, 0.0556f, 0.9294f, 1};

// Turns a Store action into a click handler. The view is held weakly, so a handler left over from
// an old drawing does not keep it alive. The notify comes after the action, so that observers of
// Core read the changed Store.
template <class F>
gui::ClickHandler on_store(gui::WeakEntity<ChatView> weak, F f) {
  return [weak, f = std::move(f)](const gui::ClickEvent&, gui::Window&, gui::App& app) mutable {
    weak.update(app, [&](ChatView& v, gui::Context<ChatView>&) {
      v.core.update(app, [&](Core& k, gui::Context<Core>& cx) {
        f(*k.store);
        cx.notify();
      });
    });
  };
}
}  // namespace

std::optional<gui::AnyElement> AssistantCards(ChatView& v, gui::Window&, gui::Context<ChatView>& cx) {
  gui::App& app = cx.app();
  const Store& s = v.store(app);
  const bool en = s.english;
  // These pointers go into the Store's own list and hold only while it is not changed. The
  // handlers below therefore capture the request id by value, never the pointer.
  std::vector<const apps::AiReply*> cards;
  for (const auto& r : s.apps.ai_replies)
    if (r.channel == v.key) cards.push_back(&r);
  if (cards.empty()) return std::nullopt;
  // Without an account the default limits word a failed card. The object is static because
  // `limits` is a reference bound to it.
  static const records::Limits kNoLimits;
  const records::Limits& limits = s.account.account ? s.account.account->limits : kNoLimits;
  auto box = gui::div().id("tavro-cards").flex_col().gap(8).px(kColumnPadding).pb(8).w_full().max_w(kColumnMaxWidth).max_h(300).overflow_y_scroll();
  for (const auto* c : cards) {
    const bool failed = c->state == apps::AiState::Failed;
    auto card = gui::div().id("tavro-card-" + c->request_id).flex_col().p(14).rounded(18).border_1().gap(10)
                    .bg(failed ? ui::danger.alpha(0.05f) : ui::hover_fill)
                    .border_color(failed ? ui::danger.alpha(0.25f) : gui::white().alpha(0.1f));
    const std::string id = c->request_id;
    card.child(gui::div().flex_row().items_center().gap(8)
                   .child(gui::div().size(26).rounded(9999).bg(gui::Hsla{0.6667f, 0.0476f, 0.9588f, 1}).flex().items_center()
                              .justify_center()
                              .child(gui::svg().path("icons/tavro-mark.svg").w(11).h(12).text_color(gui::Hsla{0.1667f, 0.04f, 0.049f, 1})))
                   .child(gui::div().text_size(13.5f).font_weight(600).child("Tavro"))
                   .child(gui::div().text_size(11.5f).text_color(ui::text_faint).child(en ? "Only you can see this" : "Só você vê isto"))
                   .child(gui::div().flex_1())
                   .child(ui::tooltip(ui::icon_button("iad-" + id, "x", ui::text_muted, 26)
                                          .on_click(on_store(v.self, [id](Store& st) { st.close_ai_card(id); })),
                                      en ? "Dismiss" : "Fechar")));
    switch (c->state) {
      case apps::AiState::Waiting:
        card.child(gui::div().text_size(13.5f).text_color(ui::text_muted)
                       .child(c->kind == "resumo" ? (en ? "Tavro is reading the messages" : "Tavro está lendo as mensagens")
                                                  : (en ? "Tavro is thinking" : "Tavro está pensando")));
        break;
      case apps::AiState::Failed:
        // An empty error code is passed as no code at all, so the wording does not have to treat
        // "" as a code.
        card.child(gui::div().id("tavro-err-" + id).text_size(13.5f).text_color(ui::text_primary)
                       .child(texts::ai_error_text(limits, en, c->error_code.empty() ? std::nullopt : std::optional(c->error_code),
                                                   c->error_message)));
        break;
      case apps::AiState::Shown:
      case apps::AiState::Posting: {
        card.child(gui::div().text_size(14.5f).line_height(21.5f).text_color(kAnswer).child(c->text));
        // The position is part of the key because one reply can hold several pictures: request
        // "r7" with two of them uses "r7-0" and "r7-1".
        for (size_t i = 0; i < c->images.size(); ++i)
          card.child(images::remote_image(app, v.images, id + "-" + std::to_string(i), c->images[i].url,
                                          [weak = v.self](gui::App& a, std::string k, images::Entry e) {
                                            weak.update(a, [&](ChatView& view, gui::Context<ChatView>& vcx) {
                                              view.images.insert(std::move(k), std::move(e));
                                              vcx.notify();
                                            });
                                          }));
        // A reply of kind "resposta" can be posted with or without a context; any other kind needs
        // a non-empty one.
        if (c->kind == "resposta" || !c->context.empty()) {
          const bool posting = c->state == apps::AiState::Posting;
          auto post = gui::div().id("iap-" + id).h(32).px(12).rounded(10).flex_row().items_center().gap(6).text_size(13)
                          .font_weight(600).bg(ui::lime).text_color(ui::on_lime).cursor_pointer()
                          .child(ui::icon("send", gui::Hsla{0.2417f, 1, 0.0392f, 1}, 14))
                          .child(posting ? (en ? "Posting" : "Postando") : (en ? "Post to channel" : "Postar no canal"));
          // While the reply is being posted the button gets no handler as well as the disabled
          // look, so a second click cannot post it twice.
          if (!posting) post.on_click(on_store(v.self, [id](Store& st) { st.ai_reply_in_channel(id); }));
          card.child(gui::div().flex_row().child(ui::disabled_if(std::move(post), posting)));
        }
        break;
      }
    }
    box.child(std::move(card));
  }
  return gui::AnyElement(std::move(box));
}

}  // namespace zuna::chat
