// One wall post as a card, and its attachments.
#include "zuna-app/src/images/cache.hpp"
#include "zuna-app/src/mural/detail.hpp"
#include "zuna-app/src/mural/mural.hpp"
#include "zuna-app/src/ui/actions.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/card_avatar.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/images.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/account/state.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/texts/lang.hpp"
#include "zuna-core/src/texts/numbers.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::mural {

namespace {

// The post card and the thread rows below it share this fill, so an open thread reads as one
// surface with its card; `kTile` backs picture tiles and file rows inside it.
constexpr gui::Hsla kCard{0.667f, 0.05f, 0.085f, 1};
constexpr gui::Hsla kTile{0.167f, 0.020f, 0.096f, 1};

}  // namespace

// The author card of a post or comment: the live card, or the stored name and photo when the
// author is not present right now.
records::LiveUser author_card(const Store& s, const std::string& author, const std::string& name,
                              const std::optional<std::string>& photo) {
  // Starts from the store's card for the author and overrides it only when the author is absent
  // and a stored name exists. With an empty stored name the card stays as it is, stored photo
  // included. A missing `photo` keeps the card's own, while one that is set replaces it even if it
  // is an empty string.
  records::LiveUser u = ui::live_user(s.user(author));
  if (!s.is_present(author) && !name.empty()) {
    u.name = name;
    if (photo) u.photo = *photo;
  }
  return u;
}

bool signed_in_with_account(const Store& s) {
  // Both halves are needed: an account record can be held while the session is in some other
  // state, and that does not count as signed in. The post menu offers Report on this condition.
  return s.account.account.has_value() && s.account.session_state == account::SessionState::signed_in;
}

// Splits the files into pictures, which share one row of equal-width tiles, and the rest, which
// follow as full-width rows. Each group keeps the order of `files`.
gui::AnyElement MuralAttachmentView(Shell& shell, const std::string& post, const std::vector<records::FileInfo>& files,
                                    Cx& cx) {
  const bool en = shell.core().peek().store->english;
  std::vector<const records::FileInfo*> pictures, others;
  // The conditional picks which of the two vectors receives the pointer. The pointers refer to
  // elements of `files`, so they hold only for this call; click handlers are given the url
  // instead.
  for (const auto& f : files) (is_picture(f) ? pictures : others).push_back(&f);
  auto col = gui::div().id("mu-att-" + post).flex_col().gap(gui::px(8)).w_full();
  if (!pictures.empty()) {
    auto* cache = shell.root.avatar_cache.cache.get();
    auto row = gui::div().flex_row().gap(gui::px(8)).w_full();
    for (size_t i = 0; i < pictures.size(); ++i) {
      // The url is read without a check, so `is_picture` must accept only files that have one.
      const std::string& url = *pictures[i]->url;
      std::shared_ptr<gui::ImageData> image;
      std::optional<std::pair<uint32_t, uint32_t>> size;
      if (cache) {
        image = images::fetch_and_show(cx.app(), *cache, url, cx.weak_entity(),
                                       [](Shell& sh) -> images::Cache& { return *sh.root.avatar_cache.cache; });
        if (image) {
          // The pixel size is known only once the cache entry is `Ready`. Until then `size` stays
          // empty and `tile_height` has to choose a height without it.
          if (auto e = cache->get(url); e && std::holds_alternative<images::Ready>(*e)) {
            const auto& r = std::get<images::Ready>(*e);
            size = std::pair{r.width, r.height};
          }
        }
      }
      // The zero minimum width lets tiles shrink below their content's width, so several pictures
      // split the row evenly instead of overflowing it.
      auto tile = gui::div().id("mu-img-" + post + "-" + std::to_string(i)).relative().flex_1().min_w(gui::px(0))
                      .h(gui::px(tile_height(pictures.size(), size))).rounded(14).bg(kTile).cursor_pointer()
                      .overflow_hidden().flex().items_center().justify_center();
      if (image) {
        tile.child(ui::cover_image(image, gui::Corners::all(14)));
      } else {
        // Shown while there is no image to draw, and also when the shell has no picture cache at
        // all.
        tile.child(ui::icon("image", ui::text_faint, 20));
      }
      // The outline is a separate layer added after the picture, so it is drawn over the image's
      // edges and not hidden beneath them.
      tile.child(gui::div().absolute().inset(gui::px(0)).rounded(14).border_1().border_color(ui::white_a(0.06f)));
      tile.on_click(ui::open_link(url));
      row.child(std::move(tile));
    }
    col.child(std::move(row));
  }
  for (size_t i = 0; i < others.size(); ++i) {
    const records::FileInfo& f = *others[i];
    // The index counts within `others`, not within `files`: for a picture followed by a document,
    // the document's row ends in "-0". The different id prefixes keep it apart from the first
    // picture tile.
    auto row = gui::div().id("mu-file-" + post + "-" + std::to_string(i)).flex_row().items_center().gap(gui::px(12))
                   .w_full().py(gui::px(10)).pr(gui::px(10)).pl(gui::px(14)).rounded(14).border_1()
                   .border_color(ui::white_a(0.06f)).bg(kTile).hover([](gui::StyleEdit& e) { e.bg(ui::icon_hover_fill); })
                   .cursor_pointer()
                   .child(ui::icon("file-text", ui::text_muted, 20))
                   .child(gui::div().flex_col().flex_1().min_w(gui::px(0))
                              .child(gui::div().truncate().text_size(14).font_weight(500).text_color(ui::text_primary)
                                         .child(f.name))
                              .child(gui::div().text_size(12).text_color(ui::text_faint).child(file_size_text(f.size))))
                   .child(ui::icon("download", ui::text_muted, 16));
    // A file without a url is still listed with its name and size, but its row gets no click
    // handler.
    if (f.url) row.on_click(ui::open_link(*f.url));
    col.child(ui::tooltip_owned(std::move(row), std::string(texts::MainTexts::for_language(en).download)));
  }
  return col;
}

// Builds the card from top to bottom: header, open menu, then either the editor or the title and
// text, then attachments and the comment count. `preview` turns off the profile link, menu, editor
// and comment button, while attachments and "Show more" keep working. The comments themselves are
// drawn by `thread_row`.
gui::AnyElement MuralPostView(Shell& shell, const store::Community& c, const store::WallPost& post, bool preview,
                              gui::Window& w, Cx& cx) {
  const Store& s = *shell.core().peek().store;
  const bool en = s.english;
  const WallForms& wf = shell.wall_forms;
  // Click handlers run after this render, when `c` and `post` may no longer exist. They therefore
  // hold this weak handle and their own copies of the ids, not references.
  const auto weak = cx.weak_entity();
  const std::string me = s.my_id();
  const bool is_author = !preview && post.author == me;
  uint8_t viewer_role = 0;
  if (!preview) {
    // The viewer's role comes from the store's own community, not from `c`. If the store does not
    // know the community the role stays 0, which leaves pinning unavailable.
    if (const auto* own = s.community(c.id)) viewer_role = static_cast<uint8_t>(own->role_of(me));
  }
  const auto author_role = static_cast<uint8_t>(c.role_of(post.author));
  const bool can_pin = !preview && viewer_role >= 2;
  // Authors may delete their own posts; anyone else must strictly outrank the author. A viewer of
  // role 2 can delete a post by a role 1 author, but not one by another role 2 member.
  const bool can_delete = !preview && (is_author || viewer_role > author_role);
  const bool can_report = !preview && !is_author && signed_in_with_account(s);
  const bool comments_open = !preview && s.mural.open_comments.contains(post.id);
  const bool menu_shown = is_author || can_pin || can_report || can_delete;
  // One optional id serves the whole wall, so at most one post's menu is open at a time, and an
  // empty value matches no post.
  const bool menu_open = wf.mural_menu == post.id;

  const records::LiveUser author = author_card(s, post.author, post.name, post.photo);
  auto avatar = gui::div().id("mu-av-" + post.id).flex_none().child(ui::avatar(ui::avatar_sized(author, 36)));
  if (!preview) {
    avatar.cursor_pointer().on_click(detail::on_shell(weak, [user = post.author](Shell& sh, gui::Window& win, Cx& c2) {
      sh.open_modal(Modal::Profile{user}, win, c2);
    }));
  }
  std::string time = post_time_label(s, post.at);
  if (post.edited > 0) time += std::string(" \u00b7 ") + (en ? "edited" : "editado");
  auto header = gui::div().flex_row().items_center().gap(gui::px(10)).w_full().child(std::move(avatar))
                    .child(gui::div().flex_col().flex_1().min_w(gui::px(0))
                               .child(gui::div().id("mu-name-" + post.id).truncate().text_size(14).font_weight(600)
                                          .text_color(ui::text_primary).child(author.name))
                               .child(gui::div().id("mu-time-" + post.id).text_size(12).text_color(ui::text_faint)
                                          .child(std::move(time))));
  if (post.pinned) header.child(ui::tag(en ? "Pinned" : "Fixado", "pin", false));
  if (post.material) header.child(ui::tag("Material", "file-text", true));
  // Looks up the post's topic among the channels of every category. The inner `break` leaves only
  // one category's loop, hence the second check after it. If nothing matches, for example because
  // the channel is gone, the header simply has no topic label.
  const store::Channel* topic = nullptr;
  for (const auto& cat : c.categories) {
    for (const auto& ch : cat.channels) {
      if (ch.id == post.topic) {
        topic = &ch;
        break;
      }
    }
    if (topic) break;
  }
  if (topic) {
    header.child(gui::div().id("mu-tc-" + post.id).flex_none().flex_row().items_center().h(gui::px(22)).px(gui::px(8))
                     .rounded_full().bg(ui::white_a(0.06f)).text_size(11.5f).font_weight(500).text_color(ui::text_muted)
                     .child("#" + detail::channel_label(*topic, en)));
  }
  if (menu_shown) {
    header.child(ui::icon_button("mu-menu-" + post.id, "ellipsis", ui::text_muted, 18)
                     .on_click(detail::on_shell(weak, [id = post.id](Shell& sh, gui::Window&, Cx& c2) {
                       auto& f = sh.wall_forms;
                       // Clicking the open post's button closes its menu; clicking another post's
                       // button moves the menu there. The pending delete is dropped either way, so
                       // a reopened menu never starts at "Yes, delete".
                       f.mural_menu = f.mural_menu == id ? std::nullopt : std::optional<std::string>(id);
                       f.mural_confirm_delete.reset();
                       c2.notify();
                     })));
  }
  // `thread_row` computes the same colour for its sides. Change both together, or the outline will
  // break where the card meets its thread.
  const gui::Hsla border = post.pinned ? gui::Hsla{ui::lime.h, ui::lime.s, ui::lime.l, 0.22f} : ui::white_a(0.14f);
  auto card = gui::div().id("mu-post-" + post.id).flex_col().gap(gui::px(10)).p(gui::px(18)).bg(kCard)
                  .border_color(border).w_full().child(std::move(header));
  // An open thread continues the card in the rows below it (`thread_row`).
  if (comments_open) card.pb(gui::px(10)).rounded_t(18).border_t(1).border_l(1).border_r(1);
  else card.rounded(18).border_1();

  // `menu_shown` is tested again because the stored id can outlive the viewer's rights, or match a
  // post shown in the preview; in both cases no menu is drawn.
  if (menu_open && menu_shown) {
    auto menu = gui::div().id("mu-menu-row-" + post.id).flex_row().flex_wrap().gap(gui::px(6));
    if (is_author) {
      menu.child(menu_item("mu-ed-" + post.id, "pencil", std::string(texts::MainTexts::for_language(en).edit), false)
                     .on_click(detail::on_shell(weak, [p = post](Shell& sh, gui::Window&, Cx& c2) {
                       // The two edit inputs are shared by all posts, so they are loaded here,
                       // replacing whatever an earlier edit left. The title is loaded even for
                       // posts whose editor hides that field, because Save sends both texts:
                       // without this, it would send another post's title.
                       auto& f = sh.wall_forms;
                       f.mural_menu.reset();
                       f.mural_editing = p.id;
                       detail::set_input_text(f.post_edit_input, p.text, c2.app());
                       detail::set_input_text(f.post_edit_extra_input, p.title, c2.app());
                       c2.notify();
                     })));
    }
    if (can_pin) {
      // The click handler captures the wanted state, not a toggle. Two quick clicks on "Pin to
      // top" before the next render both ask for pinned, so the second does not undo the first.
      const std::string label = post.pinned ? (en ? "Unpin" : "Desafixar") : (en ? "Pin to top" : "Fixar no topo");
      menu.child(menu_item("mu-pin-" + post.id, "pin", label, false)
                     .on_click(detail::on_shell(weak, [wall = c.id, id = post.id, on = !post.pinned](
                                                          Shell& sh, gui::Window&, Cx& c2) {
                       sh.wall_forms.mural_menu.reset();
                       shell::with_store(sh, c2.app(), [&](Store& st) { st.pin_post(wall, id, on); });
                       c2.notify();
                     })));
    }
    if (can_report) {
      // The report carries the title, or for an untitled post the first 60 characters of its text.
      // `first_chars` counts whole characters, so accented letters or emoji are not cut in half.
      const std::string context = post.title.empty() ? first_chars(post.text, 60) : post.title;
      menu.child(menu_item("mu-rep-" + post.id, "flag", std::string(texts::AccountTexts::for_language(en).report), true)
                     .on_click(detail::on_shell(weak, [id = post.id, context](Shell& sh, gui::Window&, Cx& c2) {
                       sh.wall_forms.mural_menu.reset();
                       shell::with_store(sh, c2.app(), [&](Store& st) {
                         store::with_account(st, [&](account::AccountState& as, account::AccountHost& h) {
                           account::begin_report(as, h, account::ReportTarget{"post", id, std::nullopt, context});
                         });
                       });
                       c2.notify();
                     })));
    }
    if (can_delete) {
      // Deleting takes two clicks on the same entry: the first stores this post's id and changes
      // the label, the second deletes.
      const bool confirming = wf.mural_confirm_delete == post.id;
      menu.child(menu_item("mu-del-" + post.id, "trash-2",
                           confirming ? (en ? "Yes, delete" : "Apagar mesmo") : (en ? "Delete" : "Apagar"), true)
                     .on_click(detail::on_shell(weak, [wall = c.id, id = post.id](Shell& sh, gui::Window&, Cx& c2) {
                       auto& f = sh.wall_forms;
                       // The state is checked at the moment of the click, not taken from the
                       // render. Both the menu and the confirmation are cleared before the store
                       // is asked to delete.
                       if (f.mural_confirm_delete == id) {
                         f.mural_menu.reset();
                         f.mural_confirm_delete.reset();
                         shell::with_store(sh, c2.app(), [&](Store& st) { st.delete_post(wall, id); });
                       } else {
                         f.mural_confirm_delete = id;
                       }
                       c2.notify();
                     })));
    }
    card.child(std::move(menu));
  }

  // The editor takes the place of title and text only; attachments and the comment button stay
  // below it. As with the menu, a single id means one post is edited at a time.
  if (!preview && wf.mural_editing == post.id) {
    const uint64_t focused = w.focused_id();
    auto field = [&](const Input& in, float radius, bool single) {
      const bool has_focus = in.peek().focus_handle().id() == focused;
      auto box = gui::div().w_full().rounded(radius).bg(ui::field_fill).border_1()
                     .border_color(ui::white_a(has_focus ? 0.24f : 0.10f)).px(gui::px(12)).text_size(14)
                     .text_color(ui::text_primary)
                     .child(gui::view(in));
      if (single) box.h(gui::px(36)).flex_row().items_center();
      else box.flex_col().py(gui::px(10));
      return box;
    };
    // Only material posts show the title field; for the others the title passes through Save
    // unseen and unchanged.
    if (post.material) card.child(field(wf.post_edit_extra_input, 10, true).id("mu-et-" + post.id));
    card.child(field(wf.post_edit_input, 12, false).id("mu-etx-" + post.id));
    card.child(gui::div().flex_row().gap(gui::px(8))
                   .child(ui::button("mu-ec-" + post.id, ui::ButtonKind::Outline, std::string(texts::MainTexts::for_language(en).cancel))
                              .on_click(detail::on_shell(weak, [](Shell& sh, gui::Window&, Cx& c2) {
                                // Cancel only leaves edit mode. The typed text stays in the shared
                                // inputs until the next Edit overwrites it.
                                sh.wall_forms.mural_editing.reset();
                                c2.notify();
                              })))
                   .child(ui::button("mu-es-" + post.id, ui::ButtonKind::Primary, std::string(texts::MainTexts::for_language(en).save))
                              .on_click(detail::on_shell(weak, [wall = c.id, id = post.id](Shell& sh, gui::Window&,
                                                                                           Cx& c2) {
                                auto& f = sh.wall_forms;
                                // Both texts are read at click time, so Save sends what the inputs
                                // hold then. The editor closes straight away, without waiting for
                                // an outcome of the update.
                                const std::string title = f.post_edit_extra_input.read(c2.app()).text();
                                const std::string text = f.post_edit_input.read(c2.app()).text();
                                f.mural_editing.reset();
                                shell::with_store(sh, c2.app(), [&](Store& st) {
                                  store::with_account(st, [&](account::AccountState&, account::AccountHost& h) {
                                    account::update_post(h, wall, id, title, text);
                                  });
                                });
                                c2.notify();
                              }))));
  } else {
    if (!post.title.empty()) {
      card.child(gui::div().id("mu-title-" + post.id).text_size(17).font_weight(600).line_height(23)
                     .text_color(ui::text_primary).child(post.title));
    }
    // A long text is cut to six lines until its id enters `mural_expanded`. A post of 500
    // characters is clamped at first, while one of 300 characters with two line breaks is shown
    // whole and gets no "Show more".
    const bool clamped = is_long_text(post.text) && !wf.mural_expanded.contains(post.id);
    auto body = gui::div().id("mu-text-" + post.id).text_size(14.5f).line_height(22).text_color(ui::text_primary)
                    .child(post.text);
    if (clamped) body.line_clamp(6);
    card.child(std::move(body));
    if (clamped) {
      card.child(gui::div().id("mu-x-" + post.id).text_size(13).text_color(ui::lime).cursor_pointer()
                     .child(en ? "Show more" : "Ver mais")
                     .on_click(detail::on_shell(weak, [id = post.id](Shell& sh, gui::Window&, Cx& c2) {
                       sh.wall_forms.mural_expanded.insert(id);
                       c2.notify();
                     })));
    }
  }
  if (!post.files.empty()) card.child(MuralAttachmentView(shell, post.id, post.files, cx));
  const std::string count = texts::comments_count(post.comments, texts::lang_of(en));
  // The preview shows a plain count and leaves out a zero. Members get the button even at zero,
  // since it is the way to open the thread and write the first comment.
  if (preview) {
    if (post.comments > 0) {
      card.child(gui::div().id("mu-cc-" + post.id).text_size(12.5f).text_color(ui::text_muted).child(count));
    }
  } else {
    auto button = gui::div().id("mu-cm-" + post.id).flex_none().flex_row().items_center().gap(gui::px(6)).h(gui::px(30))
                      .px(gui::px(10)).rounded(9).text_size(12.5f).cursor_pointer()
                      .child(ui::icon("message-circle", comments_open ? ui::text_primary : ui::text_muted, 14))
                      .child(count);
    if (comments_open) {
      button.bg(ui::white_a(0.08f)).text_color(ui::text_primary);
    } else {
      button.text_color(ui::text_muted).hover([](gui::StyleEdit& e) { e.bg(ui::white_a(0.05f)); });
    }
    // No open flag is set here: whether the thread shows is read from the store's `open_comments`
    // at the next render, so the click only calls the store and asks for that render.
    button.on_click(detail::on_shell(weak, [wall = c.id, id = post.id](Shell& sh, gui::Window&, Cx& c2) {
      shell::with_store(sh, c2.app(), [&](Store& st) { st.list_comments(wall, id); });
      c2.notify();
    }));
    card.child(gui::div().flex_row().child(std::move(button)));
  }
  return card;
}

// Draws one piece of an open thread as a continuation of the card above it. The viewer's role is
// looked up as in `MuralPostView`, again 0 when the store lacks the community, and handed to
// `MuralComments`.
gui::AnyElement thread_row(Shell& shell, const store::Community& c, const store::WallPost& post, ThreadPiece piece,
                           gui::Window& w, Cx& cx) {
  const Store& s = *shell.core().peek().store;
  uint8_t viewer_role = 0;
  if (const auto* own = s.community(c.id)) viewer_role = static_cast<uint8_t>(own->role_of(s.my_id()));
  const gui::Hsla border = post.pinned ? gui::Hsla{ui::lime.h, ui::lime.s, ui::lime.l, 0.22f} : ui::white_a(0.14f);
  // The side padding of 18 equals the card's, so comments line up with the post's text. There is
  // no top or bottom border, because neighbouring rows must join without a line between them.
  auto row = gui::div().flex_col().w_full().px(gui::px(18)).bg(kCard).border_l(1).border_r(1).border_color(border)
                 .child(MuralComments(shell, c, post.id, viewer_role, piece, w, cx));
  // The comment box closes the outline with the bottom border and corners, matching the radius of
  // 18 at the card's top. It must therefore be the last piece of the thread.
  if (piece.kind == ThreadPiece::box) row.pb(gui::px(18)).border_b(1).rounded_b(18);
  return row;
}

}  // namespace zuna::mural
