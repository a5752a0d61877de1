/*
 * Builds the profile modal's blocks as element trees straight from the store and the ranking
 * record, keeping no state of its own. A block with nothing to show mostly returns nullopt, which
 * lets the caller leave it out. Creations with a secure link are split in two: the first site
 * becomes the featured card and the rest fill the grid, and both sides ask featured_creation so
 * that they agree on the pick. Pictures of creations go through the shell's avatar cache. Click
 * handlers that open a modal hold a weak handle and their own copy of the id or key, because they
 * run after the render that made them.
 */
#include "zuna-app/src/social/sections.hpp"

#include <fmt/format.h>

#include "zuna-app/src/images/cache.hpp"
#include "zuna-app/src/images/framed.hpp"
#include "zuna-app/src/pages/widgets.hpp"
#include "zuna-app/src/pets/pets.hpp"
#include "zuna-app/src/projetos/cover.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/shell/shell_click.hpp"
#include "zuna-app/src/social/github_card.hpp"
#include "zuna-app/src/ui/actions.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/chatx.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/pets.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::social {
namespace {

using shell::on_shell_notified;

const gui::Hsla kGrey = gui::rgb(0xa8a6a0);
const gui::Hsla kText = gui::rgb(0xf3f2ef);

// A creation without a title goes by the host of its link, both in the featured pill and on the
// grid card.
std::string title_of(const records::Creation& c) { return c.titulo.empty() ? store::host_of(c.url) : c.titulo; }

// A remote picture through the shell's cache, the built-in art meanwhile.
gui::AnyElement cover_picture(Shell& shell, const std::optional<std::string>& url, std::string_view art,
                              gui::Corners radii, gui::Context<Shell>& cx) {
  images::Cache* cache = shell.root.avatar_cache.cache.get();
  // The call below dereferences the cache, so this check has to come first; with no cache,
  // framed_photo gets a null picture and only the art.
  if (!cache) return images::framed_photo(nullptr, art, 1.f, radii);
  // The lambda finds the cache again through the Shell it is handed, so it carries no raw cache
  // pointer beyond this render.
  return images::framed_photo(cx.app(), *cache, url, cx.weak_entity(),
                              [](Shell& s) -> images::Cache& { return *s.root.avatar_cache.cache; }, art, 1.f, radii);
}

// While nobody is signed in st.me is empty, and then no id counts as the viewer's own.
bool own_id(const Store& st, std::string_view user) { return st.me && st.me->id == user; }

// Presence is asked first and wins when both maps hold the user. The result points into the
// store's map, so use it within the render and don't keep it; it is null when neither map knows
// the id.
const records::LiveUser* cached_user(const Store& st, std::string_view user) {
  const std::string key(user);
  if (auto it = st.frames.presence.find(key); it != st.frames.presence.end()) return &it->second;
  if (auto it = st.frames.known_users.find(key); it != st.frames.known_users.end()) return &it->second;
  return nullptr;
}

}  // namespace

bool is_secure(std::string_view url) { return url.starts_with("https://"); }

std::string card_host(std::string_view url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return {};
  std::string_view rest = url.substr(scheme + 3);
  // Without a "/" find returns npos, and substr then takes the whole rest, so that case needs no
  // branch.
  return std::string(rest.substr(0, rest.find('/')));
}

// Apps are passed over even when they come first. The pointer leads into record.criacoes and holds
// only while the record lives and its list is unchanged.
const records::Creation* featured_creation(const ranking::Profile& record) {
  for (const records::Creation& c : record.criacoes)
    if (c.tipo == "site" && is_secure(c.url)) return &c;
  return nullptr;
}

// With site A, app B and site C, all secure, A is featured and the grid gets B and C. The pointers
// borrow from the record, as in featured_creation.
std::vector<const records::Creation*> site_items(const ranking::Profile& record) {
  const records::Creation* featured = featured_creation(record);
  std::vector<const records::Creation*> out;
  for (const records::Creation& c : record.criacoes) {
    // The cap counts accepted entries, so skipped ones don't use up any of the twelve places.
    if (out.size() == 12) break;
    if (!is_secure(c.url)) continue;
    // The match is by id, not by address, so any further entry with the featured one's id is left
    // out as well.
    if (featured && c.id == featured->id) continue;
    out.push_back(&c);
  }
  return out;
}

std::optional<gui::AnyElement> featured_card(Shell& shell, const ranking::Profile& record, bool own, bool wide,
                                             gui::Context<Shell>& cx) {
  // Privacy applies to the owner here too, unlike in sites_section, where the owner still sees a
  // private record's grid.
  if (record.privado) return std::nullopt;
  const records::Creation* c = featured_creation(record);
  if (!c) return std::nullopt;
  const bool en = shell.core().read(cx.app()).store->english;
  // At the top: the avatar overlaps the banner's lower edge.
  auto pills = gui::div().absolute().left(gui::px(16)).right(gui::px(16)).top(gui::px(16)).flex_row()
                   .items_center().gap(gui::px(8))
                   .child(pages::glass_pill_capped(fmt::format("{} · {}", en ? "Featured" : "Em destaque", title_of(*c))));
  // The owner gets no "open" pill, yet the card's click opens the link for everyone.
  if (!own) pills.child(pages::glass_pill_capped(std::string(texts::MainTexts::for_language(en).open)));
  // Child order matters: the gradient covers the picture and has to come before the pills, or it
  // would darken them too. Only the top corners are rounded, as the card fills the banner at the
  // top of the modal.
  return gui::div().id("p-featured").relative().w_full().h(gui::px(wide ? 160 : 120)).flex_none().overflow_hidden()
      .cursor_pointer()
      .child(cover_picture(shell, c->imagem, "cover-04", gui::Corners{23, 23, 0, 0}, cx))
      .child(gui::div().absolute().inset(gui::px(0))
                 .bg(gui::linear_gradient(180, gui::black().alpha(0.05f), gui::black().alpha(0.65f))))
      .child(std::move(pills))
      .on_click(ui::open_link(c->url));
}

std::optional<gui::AnyElement> sites_section(Shell& shell, const Store& st, const ranking::Profile& record, bool own,
                                             gui::Context<Shell>& cx) {
  if (record.privado && !own) return std::nullopt;
  const bool en = st.english;
  auto col = gui::div().id("p-sites").flex_col();
  const std::vector<const records::Creation*> items = site_items(record);
  const std::span<const std::string_view> covers = store::channel_covers();
  if (!items.empty()) {
    col.child(ui::section_label(en ? "Projects" : "Projetos").mt(gui::px(18)).mb(gui::px(8)));
    auto grid = gui::div().grid().grid_cols(2).gap(gui::px(10));
    for (size_t i = 0; i < items.size(); ++i) {
      const records::Creation& c = *items[i];
      // Fallback art goes by grid position, shifted by two and wrapping round. With five covers,
      // items 0 to 4 would take covers 2, 3, 4, 0 and 1. The modulo needs a cover list that is not
      // empty.
      const std::string art(covers[(i + 2) % covers.size()]);
      auto cover = gui::div().relative().w_full().h(gui::px(112)).flex_none().overflow_hidden()
                       .child(cover_picture(shell, c.imagem, art, gui::Corners{13, 13, 0, 0}, cx))
                       .child(gui::div().absolute().top(gui::px(8)).left(gui::px(8))
                                  .child(pages::glass_pill_capped(c.tipo == "app" ? "APP" : "SITE")));
      // The button sits inside a card that opens the same link on click, hence its stopping
      // handler: without it one press could open the link twice.
      auto body = gui::div().flex_col().p(gui::px(10)).gap(gui::px(8))
                      .child(gui::div().text_size(13).font_weight(600).text_color(kText).truncate().child(title_of(c)))
                      .child(gui::div().text_size(11.5f).text_color(kGrey).truncate().child(store::host_of(c.url)))
                      .child(gui::div().id(fmt::format("pj-open-{}", i)).flex().items_center().justify_center()
                                 .h(gui::px(28)).px(gui::px(10)).rounded(9).border_1()
                                 .border_color(gui::white().alpha(0.10f)).bg(gui::white().alpha(0.04f))
                                 .text_size(12).font_weight(600).text_color(kText).cursor_pointer()
                                 .child(std::string(texts::MainTexts::for_language(en).open)).on_click(ui::stop_and_open_link(c.url)));
      grid.child(gui::div().id(fmt::format("pj-{}", i)).flex_col().rounded(14).border_1()
                     .border_color(gui::white().alpha(0.08f)).bg(gui::white().alpha(0.02f)).overflow_hidden()
                     .cursor_pointer().hover([](gui::StyleEdit& s) { s.bg(gui::white().alpha(0.05f)); })
                     .child(std::move(cover)).child(std::move(body)).on_click(ui::open_link(c.url)));
    }
    col.child(std::move(grid));
  } else if (!featured_creation(record) && own) {
    // Reached only for the owner, with an empty grid and no featured site. A single featured site
    // is enough to suppress the hint, and the section then has no label either.
    col.child(ui::section_label(en ? "Projects" : "Projetos").mt(gui::px(18)).mb(gui::px(8)));
    col.child(ui::hint_text(en ? "Publish a site on Tavro and it shows up here, with a preview."
                               : "Publique um site na Tavro e ele aparece aqui, com a prévia.")
                  .id("p-sites-hint").text_size(12.5f).line_height(19));
  }
  images::Cache* cache = shell.root.avatar_cache.cache.get();
  gui::App& app = cx.app();
  auto weak = cx.weak_entity();
  // Captures the app by reference and the cache as a raw pointer, so it must not be called once
  // either is gone. Without a cache each lookup yields a null picture.
  ImageOf image_of = [&app, cache, weak](const std::string& url) -> std::shared_ptr<gui::ImageData> {
    if (!cache) return nullptr;
    return images::fetch_and_show(app, *cache, url, weak,
                                  [](Shell& sh) -> images::Cache& { return *sh.root.avatar_cache.cache; });
  };
  // Added after the grid or the hint, and independent of both: a profile without creations can
  // still show this card.
  if (auto gh = GithubCardSettings(image_of, record.github, own, st.ranking_state.github, own_link(st), github_picking(), en, weak))
    col.child(std::move(*gh));
  // Past the privacy check the column is returned even when nothing was added to it, so a value
  // here does not mean there is visible content.
  return col;
}

std::optional<gui::AnyElement> card_highlights(const Store& st, std::string_view user,
                                               const std::optional<std::pair<ranking::Profile, bool>>& summary) {
  // The sites replace the highlights only when a record is present, has creations and is public. A
  // missing, empty or private record falls through to what the user card holds.
  if (summary && !summary->first.criacoes.empty() && !summary->first.privado) return std::nullopt;
  const records::LiveUser* card = cached_user(st, user);
  if (!card || card->highlights.empty()) return std::nullopt;
  const bool en = st.english;
  auto col = gui::div().id("p-highlights").flex_col().mt(gui::px(14)).gap(gui::px(6))
                 .child(ui::section_label(en ? "Highlights" : "Destaques"));
  for (size_t i = 0; i < card->highlights.size(); ++i) {
    const records::Highlight& h = card->highlights[i];
    // The id uses the position in the full list, so skipping leaves gaps: if the second of three
    // links is not secure, the rows are "hl-0" and "hl-2".
    if (!is_secure(h.url)) continue;
    // The zero minimum width lets the text column shrink below its content, so a long title is
    // truncated instead of pushing the icon out of the row.
    col.child(gui::div().id(fmt::format("hl-{}", i)).flex_row().items_center().gap(gui::px(10)).px(gui::px(12))
                  .py(gui::px(9)).rounded(12).border_1().border_color(gui::white().alpha(0.08f))
                  .bg(gui::white().alpha(0.03f)).cursor_pointer()
                  .hover([](gui::StyleEdit& s) { s.bg(gui::white().alpha(0.06f)); })
                  .child(gui::div().px(gui::px(6)).py(gui::px(2)).rounded(6).bg(gui::white().alpha(0.08f))
                             .text_size(10.5f).font_weight(600).text_color(kText)
                             .child(std::string(h.tipo == "app" ? "APP" : "SITE")))
                  .child(gui::div().flex_col().flex_1().min_w(gui::px(0))
                             .child(gui::div().text_size(13.5f).text_color(kText).truncate().child(h.titulo))
                             .child(gui::div().text_size(11.5f).text_color(kGrey).truncate().child(card_host(h.url))))
                  .child(ui::icon("external-link", kGrey, 14))
                  .on_click(ui::open_link(h.url)));
  }
  return col;
}

// The shared frame for all the forms pet_block can take, which keeps label, spacing and border the
// same whichever one is shown.
gui::Div pet_section(bool english, gui::AnyElement content) {
  return gui::div().id("p-pet").flex_col().w_full()
      .child(ui::section_label(english ? "Pet" : "Bichinho").mt(gui::px(18)).mb(gui::px(8)))
      .child(gui::div().w_full().p(gui::px(12)).rounded(14).border_1().border_color(gui::white().alpha(0.10f))
                 .bg(gui::white().alpha(0.03f)).child(std::move(content)));
}

// The first match wins: a living pet, then the viewer's own egg, then memorials or a hatch time,
// else nothing. A hidden home shows nothing, even to its owner.
std::optional<gui::AnyElement> pet_block(Shell& shell, const Store& st, std::string_view user,
                                         gui::Context<Shell>& cx) {
  auto it = st.pet_homes.find(std::string(user));
  if (it == st.pet_homes.end() || it->second.hidden) return std::nullopt;
  const store::PetHome& home = it->second;
  const bool en = st.english;
  const texts::Lang lang = texts::lang_of(en);
  auto weak = cx.weak_entity();
  const size_t memorials = home.memorials.size();
  // Makes a new button per call, and at most one branch calls it in a render. Capturing by
  // reference is fine because it runs before pet_block returns, but the click handler outlives
  // that, so it takes the user id as its own string.
  auto open_home = [&] {
    return ui::button("pet-open", ui::ButtonKind::Outline,
                      home.self ? (en ? "Open pet home" : "Abrir a casinha") : (en ? "Visit" : "Visitar"))
        .flex_none()
        .on_click(on_shell_notified(weak, [u = std::string(user)](Shell& s, gui::Window& w, gui::Context<Shell>& c) {
          s.open_modal(Modal::Pets{u}, w, c);
        }));
  };
  if (home.pet) {
    const store::Pet& pet = *home.pet;
    // Hibernation overrides the stored mood: the label then says so, whatever pet.mood holds.
    const std::string mood = pets::hibernating(pet) ? std::string(texts::pet_mood_label("hibernating", lang))
                                                    : std::string(texts::pet_mood_label(pet.mood, lang));
    auto info = gui::div().flex_col().flex_1().min_w(gui::px(0)).gap(gui::px(2))
                    .child(gui::div().id("pet-name").text_size(16).font_weight(600).text_color(kText)
                               .child(pets::display_name(pet, en)))
                    .child(gui::div().text_size(12.5f).text_color(kGrey)
                               .child(fmt::format("{}{} · {}", en ? "Level " : "Nível ", pet.level, mood)));
    // Past pets get a line under the living one only when there are some; three of them read "In
    // memory · 3".
    if (memorials > 0)
      info.child(gui::div().text_size(12).text_color(kGrey)
                     .child(fmt::format("{} · {}", en ? "In memory" : "Memorial", memorials)));
    return pet_section(en, gui::div().w_full().flex_row().items_center().gap(gui::px(12))
                               .child(gui::div().relative().size(gui::px(72)).flex_none().rounded(10)
                                          .bg(gui::white().alpha(0.04f)).flex().items_center().justify_center()
                                          .child(pets::PetCard(shell, pet, 54, false, cx, "pet-card")))
                               .child(std::move(info)).child(open_home()));
  }
  if (home.self && (home.egg_ready || home.rescue)) {
    // When both flags are set, rescue decides the text and the button label. Either way the button
    // opens the same modal. Visitors never get here, as the branch requires home.self.
    const bool rescue = home.rescue;
    return pet_section(
        en, gui::div().id("pet-egg").flex_row().items_center().gap(gui::px(12))
                .child(gui::img(std::string("pets/egg.webp")).size(gui::px(56)).flex_none())
                .child(gui::div().flex_1().text_size(14).text_color(kText)
                           .child(std::string(rescue ? (en ? "An egg showed up for you" : "Um ovo apareceu para você")
                                                     : (en ? "Your egg is ready" : "Seu ovo está pronto"))))
                .child(ui::button("pet-rescue-open", ui::ButtonKind::Primary,
                                  rescue ? (en ? "Rescue" : "Resgatar") : (en ? "Hatch" : "Chocar"))
                           .flex_none()
                           .on_click(on_shell_notified(weak, [](Shell& s, gui::Window& w, gui::Context<Shell>& c) {
                             s.open_modal(Modal::PetRescue{}, w, c);
                           }))));
  }
  // Open to visitors as well, since home.self is not checked. A hatch time alone is enough, so a
  // home with neither pet nor memorials still offers its button.
  if (memorials > 0 || home.egg_hatch_at) {
    return pet_section(en, gui::div().flex_row().items_center().gap(gui::px(12))
                               .child(gui::div().id("pet-memorial").flex_1().text_size(13.5f).text_color(kGrey)
                                          .child(fmt::format("{} · {}", en ? "In memory" : "Memorial", memorials)))
                               .child(open_home()));
  }
  return std::nullopt;
}

std::optional<gui::AnyElement> pet_bubble(Shell& shell, const Store& st, std::string_view user,
                                          gui::Context<Shell>& cx) {
  auto it = st.pet_homes.find(std::string(user));
  // The tests run in a safe order: the iterator is checked before it is read, and the pet is known
  // to exist before the next line dereferences it.
  if (it == st.pet_homes.end() || it->second.hidden || !it->second.badge || !it->second.pet) return std::nullopt;
  const store::Pet& pet = *it->second.pet;
  auto idle = pet.art.find("idle");
  // A pet without an "idle" entry in its art gets no bubble at all, unlike one whose picture is
  // merely not available yet.
  if (idle == pet.art.end()) return std::nullopt;
  // The offsets of -6 px make the circle stick out past the lower left corner of the avatar, so
  // the bubble must be a child of the avatar's positioned box.
  auto bubble = gui::div().id("pet-bubble").absolute().left(gui::px(-6)).bottom(gui::px(-6)).size(gui::px(34))
                    .rounded_full().border(2).border_color(gui::rgb(0x151514)).bg(gui::rgb(0x232321)).flex()
                    .items_center().justify_center().overflow_hidden();
  // If PetImage has nothing to give, the circle is still returned, just empty. The picture's 29.24
  // px are 86 % of the 34 px circle.
  if (auto image = pets::PetImage(shell, idle->second, pet.genome, cx))
    bubble.child(gui::img(image).size(gui::px(29.24f)).contain());
  return bubble;
}

// The same key serves the lookup in project_lists and the modal opened from the header, so both
// show the same list. For someone else with id "u7" it is "owner:u7"; when signed out every id
// takes that form.
std::string project_list_key(const Store& st, std::string_view user) {
  return own_id(st, user) ? std::string("mine") : fmt::format("owner:{}", user);
}

std::optional<gui::AnyElement> projects_section(Shell& shell, const Store& st, std::string_view user,
                                                gui::Context<Shell>& cx) {
  const bool own = own_id(st, user);
  const std::string key = project_list_key(st, user);
  auto it = st.project_lists.find(key);
  // A list that is absent from the store counts as empty. The end test comes first so that the
  // iterator is not read, and the grid branch below relies on this when it uses it.
  const bool empty = it == st.project_lists.end() || it->second.empty();
  if (!own && empty) return std::nullopt;
  const bool en = st.english;
  auto weak = cx.weak_entity();
  // The link changes its words with the list, but both versions open the same modal for this key.
  // The handler copies the key because it outlives this function.
  auto header = gui::div().flex_row().items_center().mt(gui::px(18)).mb(gui::px(8))
                    .child(ui::section_label(en ? "Projects on Fanu" : "Projetos na Fanu").flex_1())
                    .child(gui::div().id("pf-pj-all").text_size(12.5f).text_color(kGrey).cursor_pointer()
                               .child(std::string(empty ? (en ? "New project" : "Novo projeto")
                                                        : (en ? "Projects" : "Projetos")))
                               .on_click(on_shell_notified(weak, [key](Shell& s, gui::Window& w, gui::Context<Shell>& c) {
                                 s.open_modal(Modal::Projects{key}, w, c);
                               })));
  auto col = gui::div().id("p-projects").flex_col().child(std::move(header));
  if (empty) {
    col.child(ui::hint_text(en ? "Start a project to work with friends or show what you made."
                               : "Comece um projeto para trabalhar com amigos ou mostrar o que você fez."));
  } else {
    auto grid = gui::div().grid().grid_cols(2).gap(gui::px(10));
    // Only the first four cards are shown, two rows of two; a fifth or later project is reached
    // through the header link.
    for (size_t i = 0; i < it->second.size() && i < 4; ++i) grid.child(projetos::ProjectCard(shell, it->second[i], own, cx));
    col.child(std::move(grid));
  }
  return col;
}

}  // namespace zuna::social
