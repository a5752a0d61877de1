/*
 * Draws the GitHub part of a profile as one of five things: nothing, a loading pulse, an offer to
 * connect, the repository picker or the cards of the picked repositories. own_link reads from the
 * Store how much is known about the signed-in user's link, and github_block settles which account
 * to show. GithubCardSettings combines both with the picking flag to choose the form. Clicks that
 * change something pass through on_store, while links open GitHub pages.
 */
#include "zuna-app/src/social/github_card.hpp"

#include <cmath>
#include <fmt/format.h>
#include <numbers>

#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/actions.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/paint_motions.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/ranking/ranking.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/voice.hpp"

namespace zuna::social {
namespace {

// The closing slash matters to the prefix test in is_github_page: it ends the host name, so a
// longer host that merely begins the same way does not match.
constexpr std::string_view kSite = "https://github.com/";
const gui::Hsla kCard = gui::rgb(0x191918);
const gui::Hsla kBox = gui::rgb(0x282826);
const gui::Hsla kText = gui::rgb(0xf3f2ef);
const gui::Hsla kGrey = gui::rgb(0xa8a6a0);
const gui::Hsla kDim = gui::rgb(0x74726c);
const gui::Hsla kLime = gui::rgb(0xdbff5a);

// Folds only A-Z, independent of the locale, because GitHub treats repository names as equal
// whatever their case: "Zuna" matches "zuna". Other bytes must be identical.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The lambda is not mutable, so `f` must be callable as const. It runs inside the Core update,
// ahead of both notifies, so the redraw sees its effect.
template <class F>
gui::ClickHandler on_store(gui::WeakEntity<Shell> owner, F f) {
  return [owner, f = std::move(f)](const gui::ClickEvent&, gui::Window&, gui::App& app) {
    owner.update(app, [&](Shell& s, gui::Context<Shell>& cx) {
      s.core().update(app, [&](Core& k, gui::Context<Core>& kc) {
        f(*k.store);
        kc.notify();
      });
      cx.notify();
    });
  };
}

gui::Div label() { return ui::section_label("GitHub").mt(gui::px(18)).mb(gui::px(8)); }

gui::Div stars(uint64_t n) {
  return gui::div().flex_row().items_center().gap(gui::px(4)).text_size(12).text_color(kGrey)
      .child(ui::icon("star", kGrey, 12)).child(fmt::format("{}", n));
}

// A paint-only fade in a view of its own: its steps render neither the card nor the modal.
gui::AnyElement loading_pulse() {
  auto block = [] { return gui::AnyElement(gui::div().id("p-gh-loading").h(gui::px(120)).rounded(12).bg(kCard)); };
  // Goes from 1 at t = 0 down to 1 - 0.55 = 0.45 at t = 0.5 and back to 1 at t = 1, so the cycle
  // repeats without a jump.
  auto fade = [](float t) { return 1 - 0.55f * (1 - std::cos(2 * std::numbers::pi_v<float> * t)) / 2; };
  return ui::pulse_view("p-gh-loading-pulse", 0, block, {std::chrono::milliseconds(1400), fade});
}

}  // namespace

// Known means the answer is in, even if it is that no account is linked; Asking draws the pulse;
// Unknown hides the offer to connect. The order of the tests counts: GitHub state already held
// wins over a request in flight, so a refresh does not bring the pulse back.
OwnLink own_link(const Store& st) {
  const auto& r = st.ranking_state;
  if (r.github) return OwnLink::Known;
  if (r.github_busy) return OwnLink::Asking;
  const ranking::ProfileSlot* slot = st.me ? st.ranking_user_card(st.me->id) : nullptr;
  // With no profile slot yet, a signed-in user's answer is still to come; without a sign-in there
  // is nothing to wait for.
  if (!slot) return ranking::signed_in(st) ? OwnLink::Asking : OwnLink::Known;
  switch (slot->state.load) {
    case ranking::Load::Loaded: return OwnLink::Known;
    case ranking::Load::Loading: return OwnLink::Asking;
    // Neither loaded nor loading, so the link cannot be told. Offering to connect here could
    // prompt someone whose account is already linked.
    default: return OwnLink::Unknown;
  }
}

// Returns a reference, so callers flip the flag in place. It is per thread, starts false and
// outlives a render; code on another thread would see its own copy.
bool& github_picking() {
  thread_local bool picking = false;
  return picking;
}

// The size test turns away the bare site address, which names no page. The prefix comparison is
// case-sensitive.
bool is_github_page(std::string_view url) { return url.starts_with(kSite) && url.size() > kSite.size(); }

// A limit of 0 counts as not given and becomes 6.
uint64_t github_limit(const ranking::MyGithub& mine) { return mine.limite == 0 ? 6 : mine.limite; }

namespace {

// Hands `given` back unchanged when it names a login, when the profile is someone else's or when
// no own link is known. The result can therefore be empty or have an empty login, and the caller
// tests for both.
std::optional<records::Github> github_block(const std::optional<records::Github>& given, bool own,
                                           const std::optional<ranking::MyGithub>& mine) {
  if ((given && !given->login.empty()) || !own || !mine || !mine->ligado || mine->ligado->login.empty()) return given;
  // The own link, known from the store's GitHub state while the profile card loads or after its
  // request failed: the account shows, never the offer to connect one.
  const records::Linked& link = *mine->ligado;
  // The repositories are the highlighted ones, not the full list, so this block shows the same
  // picks as the own state holds.
  return records::Github{link.login, std::string(kSite) + link.login, link.avatar_url, mine->destaques};
}

}  // namespace

std::optional<gui::AnyElement> GithubCardSettings(const ImageOf& image_of, const std::optional<records::Github>& given,
                                                  bool own, const std::optional<ranking::MyGithub>& mine,
                                                  OwnLink link, bool picking, bool en, gui::WeakEntity<Shell> owner) {
  auto col = gui::div().id("p-gh-card").w_full().flex_col();
  const std::optional<records::Github> block = github_block(given, own, mine);
  if (!block || block->login.empty()) {
    // Another person's profile without GitHub gets no section at all, and neither does the own one
    // while the link is Unknown.
    if (!own || link == OwnLink::Unknown) return std::nullopt;
    col.child(label());
    if (link == OwnLink::Asking) {
      col.child(loading_pulse());
      return gui::AnyElement(std::move(col));
    }
    // Reached only on the own profile with the link Known and no account to show.
    col.child(gui::div().p(gui::px(12)).rounded(14).bg(kCard).border_1().border_color(gui::white().alpha(0.06f))
                  .flex_row().items_center().gap(gui::px(12))
                  .child(gui::div().size(gui::px(34)).rounded(10).bg(kBox).flex_none().flex().items_center()
                             .justify_center().child(ui::icon("git-branch", kText, 16)))
                  .child(gui::div().flex_1().min_w(gui::px(0)).text_size(12.5f).line_height(18).text_color(kGrey)
                             .child(std::string(en ? "Show your public repositories on your profile."
                                                   : "Mostre seus repositórios públicos no perfil.")))
                  .child(ui::button("p-gh-connect", ui::ButtonKind::Light, en ? "Connect GitHub" : "Conectar GitHub")
                             .h(gui::px(32)).px(gui::px(12)).text_size(13).flex_none()
                             .on_click(on_store(owner, [](Store& s) { ranking::open_github_connect(s); }))));
    return gui::AnyElement(std::move(col));
  }
  col.child(label());
  auto avatar = gui::div().size(gui::px(28)).rounded_full().flex_none().overflow_hidden();
  // No address, no image lookup or a picture that is not available all end in a null `pic`, and
  // the branch icon stands in.
  std::shared_ptr<gui::ImageData> pic = block->avatar_url && image_of ? image_of(*block->avatar_url) : nullptr;
  if (pic) {
    avatar.child(gui::img(std::move(pic)).size(gui::px(28)).cover().rounded_full());
  } else {
    avatar.bg(kBox).flex().items_center().justify_center().child(ui::icon("git-branch", kGrey, 14));
  }
  auto row = gui::div().flex_row().items_center().gap(gui::px(10)).mb(gui::px(6));
  // The link is built from the site prefix and the login, not from the address carried in the
  // block, so it leads to GitHub whatever that field holds.
  row.child(gui::div().id("p-gh").flex_1().min_w(gui::px(0)).flex_row().items_center().gap(gui::px(10))
                .cursor_pointer().child(std::move(avatar))
                .child(gui::div().text_size(13.5f).font_weight(600).text_color(kText).truncate().min_w(gui::px(0))
                           .child(block->login))
                .child(ui::icon("external-link", kDim, 13))
                .on_click(ui::open_link(std::string(kSite) + block->login)));
  if (own) {
    row.child(ui::button("p-gh-pick", ui::ButtonKind::Outline,
                         picking ? (en ? "Done" : "Pronto") : (en ? "Pick repositories" : "Escolher repositórios"))
                  .h(gui::px(30)).px(gui::px(10)).text_size(12.5f)
                  .on_click(on_store(owner, [](Store& s) {
                    // The flag is flipped first and tested after, so the repositories are fetched
                    // when the picker opens and not when "Done" closes it.
                    github_picking() = !github_picking();
                    if (github_picking()) ranking::fetch_github(s);
                  })));
  }
  col.child(std::move(row));

  // The picker takes the place of the repository cards and returns early. Requiring `own` keeps a
  // flag left on from showing it on another person's profile.
  if (own && picking) {
    if (!mine) {
      col.child(loading_pulse());
    } else if (!mine->repos) {
      col.child(gui::div().text_size(12.5f).text_color(kDim)
                    .child(std::string(en ? "GitHub did not answer right now. Try again soon."
                                          : "O GitHub não respondeu agora. Tente de novo daqui a pouco.")));
    } else if (mine->repos->empty()) {
      col.child(gui::div().text_size(12.5f).text_color(kDim)
                    .child(std::string(en ? "No public repositories on this account."
                                          : "Nenhum repositório público nessa conta.")));
    } else {
      const uint64_t limit = github_limit(*mine);
      auto list = gui::div().id("p-gh-picker").flex_col().gap(gui::px(4));
      // The counter shows picks against the limit, such as 2/6. It counts all highlighted
      // repositories, including one that is not among the rows below.
      list.child(gui::div().text_size(12).text_color(kDim)
                     .child(fmt::format("{} ({}/{})", texts::count_text(limit, texts::lang_of(en)),
                                        mine->destaques.size(), limit)));
      size_t shown = 0;
      for (const records::Repo& r : *mine->repos) {
        // Stops at the 51st entry, so at most 50 rows are built however long the account's list
        // is.
        if (shown++ == 50) break;
        bool picked = false;
        // Compared without regard to case, so a pick stored with other capitals still shows its
        // check mark.
        for (const records::Repo& p : mine->destaques) picked = picked || same_name(p.nome, r.nome);
        auto box = gui::div().size(gui::px(18)).rounded(5).flex_none().flex().items_center().justify_center();
        if (picked) box.bg(kLime).child(ui::icon("check", gui::rgb(0x0b1400), 12));
        else box.border_1().border_color(gui::white().alpha(0.10f));
        auto item = gui::div().id("rp-" + r.nome).flex_row().items_center().gap(gui::px(10)).py(gui::px(8))
                        .px(gui::px(10)).rounded(10).cursor_pointer()
                        .hover([](gui::StyleEdit& s) { s.bg(gui::rgb(0x20201e)); })
                        .child(std::move(box))
                        .child(gui::div().flex_1().min_w(gui::px(0)).text_size(13).text_color(kText).truncate().child(r.nome));
        if (r.estrelas > 0) item.child(stars(r.estrelas));
        // The name is copied into the handler, because the repository list may be replaced before
        // the click. The same call adds and removes a pick.
        item.on_click(on_store(owner, [name = r.nome](Store& s) { ranking::toggle_highlighted_repo(s, name); }));
        list.child(std::move(item));
      }
      col.child(std::move(list));
    }
    return gui::AnyElement(std::move(col));
  }

  // Counts the cards actually drawn, not the size of the list, so the "none picked" text also
  // appears when every entry was skipped.
  size_t kept = 0;
  for (const records::Repo& r : block->repos) {
    if (!is_github_page(r.url)) continue;  // a card never opens another site
    ++kept;
    auto head = gui::div().flex_row().items_center().gap(gui::px(6)).child(ui::icon("git-branch", kGrey, 13))
                    .child(gui::div().flex_1().min_w(gui::px(0)).text_size(13).font_weight(600).text_color(kText)
                               .truncate().child(r.nome));
    if (r.estrelas > 0) head.child(stars(r.estrelas));
    auto card = gui::div().id("repo-" + r.nome).mt(gui::px(6)).py(gui::px(10)).px(gui::px(12)).rounded(12).bg(kCard)
                    .border_1().border_color(gui::white().alpha(0.06f)).cursor_pointer().flex_col().gap(gui::px(4))
                    .hover([](gui::StyleEdit& s) { s.border_color(gui::rgb(0xdbff5a).alpha(0.4f)); })
                    .child(std::move(head));
    // Description and language are optional lines; leaving them out avoids an empty row and its
    // gap in the card.
    if (!r.descricao.empty())
      card.child(gui::div().text_size(12).line_height(17).text_color(kDim).child(r.descricao));
    if (r.linguagem) card.child(gui::div().text_size(11.5f).text_color(kGrey).child(*r.linguagem));
    col.child(std::move(card).on_click(ui::open_link(r.url)));
  }
  if (kept == 0)
    col.child(gui::div().id("p-gh-none").text_size(12.5f).text_color(kDim)
                  .child(std::string(en ? "No repositories picked." : "Nenhum repositório escolhido.")));
  return gui::AnyElement(std::move(col));
}

}  // namespace zuna::social
