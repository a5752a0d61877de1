/*
 * Reduces a store poll to plain numbers and draws them as a floating card. poll_view does the
 * arithmetic and decides what may be clicked or shown, and live_poll_card builds the elements from
 * that result alone for its rows. Votes and the end of a poll go to the store through a weak Core
 * handle, followed by a notify, while hiding goes to the caller's callback. Nothing is kept
 * between renders.
 */
#include "zuna-app/src/voice/poll_card.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/texts/community.hpp"
#include "zuna-core/src/texts/numbers.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::voice {

namespace {
constexpr uint32_t kLime = 0xDBFF5A;
gui::Hsla hex(uint32_t c, float a = 1) { return gui::rgb(c).alpha(a); }
}  // namespace

// The total is the larger of the poll's own total and the sum of its counts, so no row's fraction
// can pass 1. With counts {3, 1} and a stated total of 3, the total becomes 4 and the rows read
// 75% and 25%.
PollView poll_view(const store::LivePoll& poll) {
  PollView v;
  // The 64-bit start value makes the whole sum run in 64 bits; the result is capped to 32 bits
  // only on the next line.
  uint64_t sum = std::accumulate(poll.counts.begin(), poll.counts.end(), uint64_t(0));
  v.total = uint32_t(std::min<uint64_t>(std::max<uint64_t>(poll.total, sum), UINT32_MAX));
  // max_element on an empty range returns end, which must not be dereferenced, hence the separate
  // empty case.
  uint32_t top = poll.counts.empty() ? 0 : *std::max_element(poll.counts.begin(), poll.counts.end());
  // `mine` holds the index of the user's own vote, so one vote or a closed poll ends voting; the
  // same two conditions reveal the results.
  v.can_vote = poll.open && !poll.mine;
  v.show_results = poll.mine.has_value() || !poll.open;
  for (size_t i = 0; i < poll.options.size(); ++i) {
    PollRow r;
    r.text = poll.options[i];
    // counts may be shorter than options; an option without a count reads as 0 votes.
    r.count = i < poll.counts.size() ? poll.counts[i] : 0;
    // With no votes at all the fraction is set to 0 instead of dividing by zero.
    r.fraction = v.total == 0 ? 0 : float(double(r.count) / double(v.total));
    // Each row is rounded on its own, so the percentages need not add up to 100: three options
    // with one vote each show 33, 33 and 33.
    double p = std::round(double(r.fraction) * 100.0);
    r.percent = uint32_t(std::clamp(p, 0.0, 4294967295.0));
    r.picked = poll.mine && *poll.mine == i;
    // While the poll is open only the user's pick stands out. Once closed, every option tied for
    // the lead does too: {2, 2, 0} lights the first two. The zero check keeps a poll without votes
    // from lighting all its rows.
    r.highlighted = r.picked || (!poll.open && r.count != 0 && r.count == top);
    v.rows.push_back(std::move(r));
  }
  return v;
}

std::string poll_footer(uint32_t total, bool english) {
  return texts::votes_count(total, texts::lang_of(english)) + " · " +
         (english ? "Secret ballot: the room sees totals only." : "Voto secreto: a sala vê só os totais.");
}

gui::Div floating_card(gui::AnyElement content) {
  return gui::div().p(14).rounded(16).bg(hex(0x151413, 0.9f)).border_1().border_color(ui::white_a(0.14f))
      .shadow({ui::black_a(0.35f), {0, 12}, 32, 0, false}).child(std::move(content));
}

gui::Div live_poll_card(const store::LivePoll& poll, const PollCardInputs& in,
                        const gui::Entity<Core>& core) {
  PollView v = poll_view(poll);
  bool en = in.english;
  auto lang = texts::lang_of(en);
  auto weak = core.downgrade();
  // The click handlers run after this call has returned, so they capture a copy of the id and the
  // weak handle, never the `poll` reference.
  std::string id = poll.id;

  auto header = gui::div().flex().flex_row().items_center().gap(8)
      .child(gui::div().id("poll-dot").size(7).rounded_full().bg(poll.open ? hex(kLime) : ui::white_a(0.4f)))
      .child(gui::div().flex_grow().min_w(0).truncate()
                 .child(ui::section_label(poll.open ? (en ? "Live poll" : "Enquete ao vivo")
                                                    : (en ? "Result" : "Resultado"))));
  if (in.may_end && poll.open)
    header.child(ui::button("poll-end", ui::ButtonKind::Outline, en ? "End poll" : "Encerrar")
                     .h(28).px(10).text_size(12.5f)
                     .on_click([weak, id](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                       weak.update(app, [&](Core& k, gui::Context<Core>& cx) {
                         k.store->close_poll(id);
                         cx.notify();
                       });
                     }));
  header.child(ui::tooltip(gui::div().id("poll-hide").size(26).rounded(8).flex().items_center().justify_center()
                               .cursor_pointer().hover([](gui::StyleEdit& s) { s.bg(ui::white_a(0.08f)); })
                               .child(ui::icon("x", hex(0xA8A6A0), 14))
                               .on_click([hide = in.hide, id](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                                 // The callback is optional; without one the button does nothing.
                                 if (hide) hide(app, id);
                               }),
                           texts::MainTexts::for_language(en).close));

  auto options = gui::div().flex().flex_col().gap(6);
  for (size_t i = 0; i < v.rows.size(); ++i) {
    const PollRow& r = v.rows[i];
    // The row is the positioned box for the bar and the text, both absolute inside it, and its
    // hidden overflow cuts the bar at the rounded corners.
    auto row = gui::div().id("poll-o-" + id + "-" + std::to_string(i)).relative().h(38).rounded(10)
        .overflow_hidden().bg(ui::white_a(0.05f)).border_1()
        .border_color(r.highlighted ? hex(kLime, 0.7f) : ui::white_a(0.10f));
    // Only a votable row gets the pointer, the hover and the handler; otherwise the row is inert.
    if (v.can_vote)
      row.cursor_pointer().hover([](gui::StyleEdit& s) { s.bg(ui::white_a(0.09f)); })
          .on_click([weak, id, i](const gui::ClickEvent&, gui::Window&, gui::App& app) {
            weak.update(app, [&](Core& k, gui::Context<Core>& cx) {
              // The row index is the vote itself, so rows must stay in the order of poll.options.
              k.store->vote_poll(id, i);
              cx.notify();
            });
          });
    // The bar is added before the text so that the text is painted over it.
    if (v.show_results)
      row.child(gui::div().id("poll-bar-" + id + "-" + std::to_string(i)).absolute().top(0).bottom(0).left(0)
                    .w(gui::relative(r.fraction)).bg(hex(kLime, r.highlighted ? 0.26f : 0.12f)));
    auto content = gui::div().absolute().inset(0).flex().flex_row().items_center().px(12).gap(8)
        .text_size(13.5f).text_color(hex(0xF3F2EF));
    if (r.picked) content.child(ui::icon("check", hex(kLime), 14));
    content.child(gui::div().flex_grow().min_w(0).truncate().child(r.text));
    if (v.show_results)
      content.child(gui::div().id("poll-p-" + id + "-" + std::to_string(i)).font_weight(600)
                        .text_color(r.highlighted ? hex(kLime) : hex(0xA8A6A0))
                        .child(std::to_string(r.percent) + "%"));
    options.child(std::move(row).child(std::move(content)));
  }

  auto body = gui::div().id("poll-card").flex().flex_col()
      .child(std::move(header))
      .child(gui::div().mt(10).mb(12).text_size(15).line_height(21).font_weight(600)
                 .text_color(hex(0xF3F2EF)).child(poll.question))
      .child(std::move(options))
      .child(gui::div().id("poll-foot").mt(10).text_size(12).line_height(17).text_color(hex(0xA8A6A0))
                 .child(poll_footer(v.total, en)));
  if (in.error)
    body.child(gui::div().id("poll-error").mt(8).text_size(12.5f).text_color(hex(0xFC4F48))
                   .child(std::string(texts::poll_error(*in.error, lang))));
  return floating_card(std::move(body));
}

}  // namespace zuna::voice
