// The wall feed, its composer and the wall inputs' placeholders.
#include <bit>
#include <filesystem>
#include <unordered_map>

#include "gui/src/window.hpp"
#include "zuna-app/src/anuncios/sponsored.hpp"
#include "zuna-app/src/mural/detail.hpp"
#include "zuna-app/src/mural/mural.hpp"
#include "zuna-app/src/images/cache.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/app_state.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/digest_memo.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/keyed_list.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/store_follow.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-app/src/ui/wake_once.hpp"
#include "zuna-base/src/local_day.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/index_revs.hpp"
#include "zuna-core/src/texts/lang.hpp"
#include "zuna-core/src/texts/numbers.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna::mural {

// The signature has to match the definition exactly; a differing parameter type would declare
// another overload and show up as a link error.
records::LiveUser author_card(const Store& s, const std::string& author, const std::string& name,
                              const std::optional<std::string>& photo);

namespace {

constexpr gui::Hsla kCard{0.667f, 0.05f, 0.085f, 1};

// Peeked: the feed's digest follows what it shows of its inputs (the Shell hears their changes).
std::string trimmed(const Input& in) {
  return std::string(texts::trim_white_space(in.peek().text()));
}

// Empties `in` only while it still holds `sent`.
void clear_if_holding(const Input& in, const std::string& sent, gui::App& app) {
  // The match is exact, blanks included, so a draft that was changed while the send was under way
  // stays in the field.
  if (in.peek().text() == sent) detail::set_input_text(in, "", app);
}

// The pointers lead into the community's own channel lists. They hold for the current build and
// must not be stored or captured by a handler, since a change to the store's categories can leave
// them dangling.
std::vector<const store::Channel*> text_channels(const store::Community& c) {
  std::vector<const store::Channel*> out;
  for (const auto& cat : c.categories)
    for (const auto& ch : cat.channels)
      if (!ch.voice) out.push_back(&ch);
  return out;
}

gui::AnyElement notice(std::string id, std::string text) {
  return gui::div().id(std::move(id)).flex_row().items_center().gap(gui::px(8)).px(gui::px(16)).py(gui::px(12))
      .rounded(14).bg(ui::white_a(0.04f)).border_1().border_color(ui::white_a(0.08f))
      .child(ui::icon("lock", ui::text_muted, 14)).child(ui::hint_text(std::move(text)));
}

}  // namespace

// Returns a reference to one function shared by the whole process, so assigning to it replaces the
// chooser for every later Attach click. Until then it opens the platform's file chooser through
// gui::choose_files.
std::function<void(const gui::FileChooserOptions&, gui::FileChooserCallback)>& attach_chooser() {
  static std::function<void(const gui::FileChooserOptions&, gui::FileChooserCallback)> f =
      [](const gui::FileChooserOptions& o, gui::FileChooserCallback done) { gui::choose_files(o, std::move(done)); };
  return f;
}

void refresh_placeholders(Shell& shell, Cx& cx) {
  const bool en = shell.core().peek().store->english;
  WallForms& f = shell.wall_forms;
  const uint8_t lang = en ? 1 : 0;
  // MuralFeed calls this on each build, so the remembered language keeps the usual case down to
  // one comparison. The inputs are written again when the language differs from the last one
  // applied.
  if (f.placeholder_lang == lang) return;
  f.placeholder_lang = lang;
  gui::App& app = cx.app();
  detail::set_placeholder(f.composer_input, en ? "Share something with the community" : "Compartilhe algo com a comunidade", app);
  detail::set_placeholder(f.composer_extra_input, en ? "Title" : "Título", app);
  detail::set_placeholder(f.post_edit_extra_input, en ? "Title" : "Título", app);
  detail::set_placeholder(f.banner_title_input, en ? "Highlight title" : "Título do destaque", app);
  detail::set_placeholder(f.banner_text_input, en ? "One line about it" : "Uma frase sobre o destaque", app);
  detail::set_placeholder(f.banner_target_input, "https://", app);
  // Comment fields get their placeholder when they are created, so those that already exist have
  // to be rewritten here. Fields made later pick up the current language by themselves.
  for (const auto& [post, in] : f.mural_comment_inputs) {
    detail::set_placeholder(in, en ? "Write a comment" : "Escreva um comentário", app);
  }
}

// Adds the chosen files to the composer's list in the order given. A failed or empty answer leaves
// the list alone and asks for no new render.
void attach_picked_files(Shell& shell, const gui::FileChooserResult& picked, Cx& cx) {
  if (!picked || picked->empty()) return;
  auto& list = shell.wall_forms.mural_attachments;
  for (const auto& p : *picked) {
    // Tested before each file, so the list stops exactly at the limit: with room for two more, a
    // pick of five adds the first two new files and drops the rest.
    if (list.size() >= store::kMaxPostFiles) break;
    const std::filesystem::path path(p);
    bool seen = false;
    // Paths are compared element by element without touching the disk: "a//b" equals "a/b", while
    // "a/./b" counts as another file. As the list grows inside the loop, a repeat within one pick
    // is caught too.
    for (const auto& have : list) seen = seen || std::filesystem::path(have) == path;
    if (!seen) list.push_back(p);
  }
  cx.notify();
}

// Draws the composer from the wall's forms and the store. At rest it is just the text field; once
// expanded it adds the topic, Material, Attach and Publish controls. Publishing leaves the fields
// filled: MuralFeed empties them after the store confirms, so a failed post loses no text.
gui::AnyElement MuralComposer(Shell& shell, const store::Community& c, std::optional<uint64_t> focused, Cx& cx) {
  const Store& s = *shell.core().peek().store;
  const bool en = s.english;
  WallForms& f = shell.wall_forms;
  const auto weak = cx.weak_entity();
  const std::string text = trimmed(f.composer_input);
  const std::string title = trimmed(f.composer_extra_input);
  // Kept apart from is_focused because the brighter border belongs to the body field, while focus
  // in either field keeps the composer expanded.
  const bool text_focused = focused && *focused == f.composer_input.peek().focus_handle().id();
  const bool is_focused =
      text_focused || (focused && *focused == f.composer_extra_input.peek().focus_handle().id());
  // Chosen files or the Material switch hold the composer open without focus or text; otherwise a
  // click elsewhere would hide the controls for choices still in force.
  const bool expanded = !text.empty() || is_focused || !f.mural_attachments.empty() || f.mural_material;
  const bool posting = s.mural.posting;
  // A post needs text, a file, or a title with Material on. For example, the title "Notes" alone
  // can be published with Material on, but not with it off, when the title isn't sent. A post in
  // progress disables the button whatever the fields hold.
  const bool disabled =
      posting || (text.empty() && f.mural_attachments.empty() && !(f.mural_material && !title.empty()));
  const auto channels = text_channels(c);
  // The default stands for the empty topic id, and also for an id that matches none of this
  // community's text channels.
  std::string topic_label = en ? "General" : "Geral";
  for (const auto* ch : channels)
    if (ch->id == f.mural_topic) topic_label = "#" + detail::channel_label(*ch, en);

  auto col = gui::div().flex_col().gap(gui::px(10)).flex_1().min_w(gui::px(0));
  if (f.mural_material) {
    col.child(gui::div().id("mu-title-in").w_full().h(gui::px(36)).flex_row().items_center().text_size(14)
                  .font_weight(600).child(gui::view(f.composer_extra_input)));
  }
  col.child(gui::div().id("mu-text-in").flex_col().w_full().rounded(12).text_color(ui::text_primary).bg(ui::field_fill).border_1()
                .border_color(ui::white_a(text_focused ? 0.24f : 0.10f)).px(gui::px(12)).py(gui::px(10))
                .text_size(14.5f).child(gui::view(f.composer_input)));
  if (!f.mural_attachments.empty()) {
    auto chips = gui::div().flex_row().flex_wrap().gap(gui::px(6));
    for (size_t i = 0; i < f.mural_attachments.size(); ++i) {
      const std::string name = std::filesystem::path(f.mural_attachments[i]).filename().string();
      // The icon follows the file's name alone; the file isn't opened.
      const bool picture = store::mime_for_name(name).starts_with("image/");
      chips.child(gui::div().id("mu-at-" + std::to_string(i)).flex_row().items_center().gap(gui::px(6)).h(gui::px(28))
                      .pl(gui::px(10)).pr(gui::px(4)).rounded(8).bg(ui::white_a(0.06f)).text_size(12.5f)
                      .text_color(ui::text_primary)
                      .child(ui::icon(picture ? "image" : "file-text", ui::text_muted, 13))
                      .child(gui::div().max_w(gui::px(180)).truncate().child(name))
                      .child(ui::icon_button("mu-rm-" + std::to_string(i), "x", ui::text_muted, 12).size(gui::px(20))
                                 .on_click(detail::on_shell(weak, [i](Shell& sh, gui::Window&, Cx& c2) {
                                   auto& l = sh.wall_forms.mural_attachments;
                                   // The handler holds a position, not a path. The bound check
                                   // covers a click that arrives after the list has become shorter
                                   // than it was when this chip was drawn.
                                   if (i < l.size()) l.erase(l.begin() + static_cast<std::ptrdiff_t>(i));
                                   c2.notify();
                                 }))));
    }
    col.child(std::move(chips));
  }
  if (expanded) {
    auto chip = [](std::string id, bool tinted) {
      auto d = gui::div().id(std::move(id)).flex_row().items_center().gap(gui::px(6)).h(gui::px(30)).px(gui::px(10))
                   .rounded(9).text_size(12.5f).cursor_pointer();
      if (tinted) d.bg(gui::Hsla{ui::lime.h, ui::lime.s, ui::lime.l, 0.12f}).text_color(ui::lime);
      else d.bg(ui::white_a(0.05f)).text_color(ui::text_muted).hover([](gui::StyleEdit& e) { e.bg(ui::white_a(0.09f)); });
      return d;
    };
    auto topic = chip("mu-topic", false).child(ui::icon("hash", ui::text_muted, 13)).child(topic_label)
                     .child(ui::icon("chevron-down", ui::text_muted, 13))
                     .on_click(detail::on_shell(weak, [](Shell& sh, gui::Window&, Cx& c2) {
                       sh.wall_forms.mural_topic_menu = !sh.wall_forms.mural_topic_menu;
                       c2.notify();
                     }));
    auto material = chip("mu-mat", f.mural_material)
                        .child(ui::icon("file-text", f.mural_material ? ui::lime : ui::text_muted, 13))
                        .child("Material")
                        .on_click(detail::on_shell(weak, [](Shell& sh, gui::Window&, Cx& c2) {
                          sh.wall_forms.mural_material = !sh.wall_forms.mural_material;
                          c2.notify();
                        }));
    auto attach = ui::tooltip_owned(
        ui::icon_button("mu-attach", "paperclip", ui::text_muted, 18)
            .on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& app) {
              gui::FileChooserOptions o;
              o.multiple = true;
              // The answer comes back on the UI thread; a Shell gone by then takes nothing.
              attach_chooser()(o, [weak, a = &app](gui::FileChooserResult r) {
                if (!weak.upgrade()) return;
                // A cancelled or failed choice comes through here as well; attach_picked_files is
                // what drops it.
                weak.update(*a, [&](Shell& sh, Cx& c2) { attach_picked_files(sh, r, c2); });
              });
            }),
        en ? "Attach" : "Anexar");
    auto publish = ui::button("mu-publish", ui::ButtonKind::Primary,
                              posting ? (en ? "Posting…" : "Publicando…") : (en ? "Post" : "Publicar"));
    // The click handler is attached only when publishing is possible, so the disabled look and the
    // missing action go together.
    if (!disabled) {
      publish.on_click(detail::on_shell(weak, [wall = c.id](Shell& sh, gui::Window&, Cx& c2) {
        auto& wf = sh.wall_forms;
        // A title goes out only with a material. With the switch off an empty one is sent, even
        // though the hidden field may still hold text.
        const std::string t = wf.mural_material ? wf.composer_extra_input.read(c2.app()).text() : std::string();
        const std::string body = wf.composer_input.read(c2.app()).text();
        std::vector<std::filesystem::path> files(wf.mural_attachments.begin(), wf.mural_attachments.end());
        bool started = false;
        shell::with_store(sh, c2.app(), [&](Store& st) {
          st.create_post(wall, t, body, wf.mural_topic, wf.mural_material, files);
          // Read straight after create_post to learn whether the store took the post. If it did
          // not, nothing is remembered and no later confirmation can empty these fields.
          started = st.mural.posting;
        });
        // Remembered so that the confirmation empties the fields only while they hold this.
        if (started) wf.mural_published = std::pair{wf.composer_extra_input.read(c2.app()).text(), body};
        c2.notify();
      }));
    }
    col.child(gui::div().id("mu-actions").flex_row().items_center().w_full()
                  .child(gui::div().flex_row().items_center().gap(gui::px(6)).flex_1()
                             .child(std::move(topic)).child(std::move(material)).child(std::move(attach)))
                  .child(ui::disabled_if(std::move(publish), disabled)));
    if (f.mural_topic_menu) {
      auto menu = gui::div().id("mu-topic-menu").flex_row().flex_wrap().gap(gui::px(6));
      auto option = [&](const std::string& value, std::string label) {
        // A choice here sets the topic of the next post and closes the menu; the listing being
        // read stays as it is. The topics row changes both.
        menu.child(MuralChip("mu-tp-" + value, std::move(label), value == f.mural_topic)
                       .on_click(detail::on_shell(weak, [value](Shell& sh, gui::Window&, Cx& c2) {
                         sh.wall_forms.mural_topic = value;
                         sh.wall_forms.mural_topic_menu = false;
                         c2.notify();
                       })));
      };
      option("", en ? "General" : "Geral");
      for (const auto* ch : channels) option(ch->id, "#" + detail::channel_label(*ch, en));
      col.child(std::move(menu));
    }
  }
  auto row = gui::div().flex_row().gap(gui::px(12)).w_full();
  // With no id of one's own there is no card to draw, so the text column takes the whole row.
  if (const std::string me = s.my_id(); !me.empty()) {
    row.child(gui::div().flex_none().child(ui::avatar(ui::avatar_sized(author_card(s, me, "", std::nullopt), 36))));
  }
  row.child(std::move(col));
  return gui::div().id("mu-composer").w_full().p(gui::px(16)).rounded(18).bg(kCard).border_1()
      .border_color(ui::white_a(0.14f)).child(std::move(row));
}

namespace {

// The feed's rows, top to bottom. Only the rows in view are built, so a long wall costs a
// frame what its visible part costs.
enum class Row : uint8_t { heading, filters, topics, banner, room, composer, pinned, sponsored, post, thread, empty, more, end };

// Rows hold positions instead of pointers, because the list keeps them after the build that made
// them, while the store's vectors may change underneath. feed_row checks each position again
// before using it.
struct FeedRow {
  Row kind;
  size_t index = 0;     // into `pinned` or `posts`
  bool pinned = false;  // a thread's post is pinned
  ThreadPiece piece{};
};

const store::WallFeed& listing_of(const Store& s, const std::string& community) {
  // One shared empty listing answers for communities without a wall, so callers can hold a
  // reference without a null check.
  static const store::WallFeed none;
  auto it = s.mural.walls.find(community);
  return it == s.mural.walls.end() ? none : it->second;
}

bool with_ad(const Store& s, const std::string& community, const store::WallFeed& listing) {
  // The sponsored card belongs to the plain feed: picking a topic or the materials filter removes
  // it.
  return s.sponsored_by_key.contains(community) && listing.topic.empty() && !listing.material;
}

// The column's width around one row, `above` px below the row above.
gui::AnyElement framed(gui::AnyElement content, float above) {
  return gui::div().w_full().pt(gui::px(above))
      .child(gui::div().flex_col().w_full().max_w(gui::px(680)).mx_auto().px(gui::px(24)).child(std::move(content)));
}

gui::AnyElement filters_row(const std::string& community, const store::WallFeed& listing, bool en,
                            gui::WeakEntity<Shell> weak) {
  auto filters = gui::div().flex_row().flex_wrap().gap(gui::px(6));
  // Each entry gives the key, the Portuguese label, the English label and the material flag. A
  // click keeps the current topic and changes the flag alone, and the store lists the posts again.
  for (auto [key, pt, e, mat] : {std::tuple{"all", "Tudo", "All", false}, {"mat", "Materiais", "Materials", true}}) {
    filters.child(MuralChip(std::string("mu-f-") + key, en ? e : pt, listing.material == mat)
                      .on_click(detail::on_shell(weak, [community, topic = listing.topic, mat = mat](
                                                           Shell& sh, gui::Window&, Cx& c2) {
                        shell::with_store(sh, c2.app(), [&](Store& st) {
                          st.play_sfx(3);
                          st.list_posts(community, topic, mat);
                        });
                      })));
  }
  return filters;
}

// Choosing a topic does two things: it filters the listing and sets the composer's topic, so a
// post written while reading a topic goes to that topic. "All topics" resets both. The material
// filter is carried through either way.
gui::AnyElement topics_row(const store::Community& c, const store::WallFeed& listing, bool en,
                           gui::WeakEntity<Shell> weak) {
  const std::string& community = c.id;
  auto topics = gui::div().id("mu-topics").flex_row().flex_wrap().items_center().gap(gui::px(6));
  topics.child(MuralChip("mu-t-all", en ? "All topics" : "Todos os tópicos", listing.topic.empty())
                   .on_click(detail::on_shell(weak, [community, mat = listing.material](Shell& sh, gui::Window&,
                                                                                         Cx& c2) {
                     sh.wall_forms.mural_topic.clear();
                     shell::with_store(sh, c2.app(), [&](Store& st) { st.list_posts(community, "", mat); });
                   })));
  for (const auto& cat : c.categories) {
    bool any = false;
    for (const auto& ch : cat.channels) any = any || !ch.voice;
    // A category made up of voice channels alone adds nothing, not even its heading.
    if (!any) continue;
    // A heading is drawn only for categories found in category_labels. Channels of other
    // categories still get their chips, which then follow on from the previous ones without a
    // break.
    bool declared = false;
    for (const auto& [id, name] : c.category_labels) declared = declared || id == cat.id;
    if (declared) {
      topics.child(gui::div().id("mu-cat-" + cat.id).w_full().text_size(11).font_weight(600)
                       .text_color(ui::text_faint).child(ui::to_upper(en ? cat.name_en : cat.name_pt)));
    }
    for (const auto& ch : cat.channels) {
      if (ch.voice) continue;
      topics.child(MuralChip("mu-t-" + ch.id, "#" + detail::channel_label(ch, en), ch.id == listing.topic)
                       .on_click(detail::on_shell(weak, [community, id = ch.id, mat = listing.material](
                                                            Shell& sh, gui::Window&, Cx& c2) {
                         sh.wall_forms.mural_topic = id;
                         shell::with_store(sh, c2.app(), [&](Store& st) {
                           st.play_sfx(3);
                           st.list_posts(community, id, mat);
                         });
                       })));
    }
  }
  return topics;
}

gui::AnyElement room_row(const Store& s, const store::Community& c, const store::Channel& room, bool en,
                         gui::WeakEntity<Shell> weak) {
  const std::string& community = c.id;
  const std::string room_id = room.id;
  const auto people = s.room_participants(room_id);
  // The count is separate from the faces: at most four are drawn, so with seven people present the
  // card shows four faces while the text counts them all. Each face after the first is pulled 6 px
  // over its neighbour.
  const size_t count = detail::room_people_count(s, room_id);
  auto faces = gui::div().flex_row().items_center();
  for (size_t i = 0; i < people.size() && i < 4; ++i) {
    auto face = gui::div().rounded_full().border(2).border_color(kCard)
                    .child(ui::avatar(ui::avatar_sized(author_card(s, people[i].first, "", std::nullopt), 22)));
    if (i > 0) face.ml(gui::px(-6));
    faces.child(std::move(face));
  }
  const gui::Hsla green{0.39f, 0.93f, 0.48f, 1};
  auto card = gui::div().id("mu-main-room").flex_row().items_center().gap(gui::px(12)).w_full().p(gui::px(14))
                  .rounded(16).bg(kCard).border_1().border_color(ui::white_a(0.14f))
                  .child(gui::div().flex_none().size(gui::px(32)).rounded_full()
                             .bg(gui::Hsla{green.h, green.s, green.l, 0.14f}).flex().items_center().justify_center()
                             .child(ui::icon("volume-2", green, 16)))
                  .child(gui::div().flex_col().flex_1().min_w(gui::px(0))
                             .child(gui::div().text_size(11).font_weight(600).text_color(ui::text_faint)
                                        .child(en ? "MAIN ROOM" : "SALA PRINCIPAL"))
                             .child(gui::div().text_size(14.5f).font_weight(600).text_color(ui::text_primary)
                                        .child(detail::channel_label(room, en)))
                             .child(gui::div().text_size(12.5f).text_color(ui::text_muted)
                                        .child(texts::people_now(count, texts::lang_of(en)))))
                  .child(std::move(faces));
  // Join is left out when this is the room one is already in. Being in no room compares as
  // different, so the button shows then too.
  if (s.voice_room() != room_id) {
    card.child(ui::button("mu-call-" + community, ui::ButtonKind::Primary, std::string(texts::MainTexts::for_language(en).join_2)).h(gui::px(34))
                   .on_click(detail::on_shell(weak, [community, room_id](Shell& sh, gui::Window&, Cx& c2) {
                     detail::join_room(sh, c2, community, room_id);
                   })));
  }
  return card;
}

// The composer, or the notice that takes its place; nothing when neither applies.
std::optional<gui::AnyElement> composer_row(Shell& shell, const Store& s, const store::Community& c,
                                            const store::WallFeed& listing, gui::Window& w, Cx& cx) {
  // The cases are tried in order: no row while the wall is unloaded or a preview, the composer if
  // posting is allowed, then the reason it isn't. Someone who is both timed out and below the role
  // an admins-only wall asks for sees the timeout.
  if (!listing.loaded || listing.preview) return std::nullopt;
  const bool en = s.english;
  if (listing.can_post) {
    // A focused id of 0 means that nothing has focus, and the composer takes that as an absent
    // value.
    return MuralComposer(shell, c, w.focused_id() ? std::optional<uint64_t>(w.focused_id()) : std::nullopt, cx);
  }
  if (s.timeout_until(c.id).first) {
    return notice("mu-timeout", en ? "You're timed out in this community and can't post right now."
                                    : "Você está de castigo nesta comunidade e não pode publicar agora.");
  }
  // Role 1 on an admins-only wall gets the notice. Role 2 without can_post and without a timeout
  // falls through to the end and gets no row content.
  if (s.feed_settings_of(c.id).admins_only && static_cast<uint8_t>(c.role_of(s.my_id())) < 2) {
    return notice("mu-admins", en ? "Only admins post here. You can still comment on posts."
                                   : "Aqui só admins publicam. Você pode comentar nos posts.");
  }
  return std::nullopt;
}

gui::AnyElement empty_row(const store::WallFeed& listing, bool en) {
  return gui::div().id("mu-empty").flex_col().items_center().gap(gui::px(8)).py(gui::px(36))
      .child(ui::icon("newspaper", ui::text_faint, 28))
      .child(gui::div().text_size(15).font_weight(600).text_color(ui::text_primary)
                 .child(listing.material ? (en ? "No materials yet." : "Nenhum material ainda.")
                                         : (en ? "Nothing here yet." : "Nada por aqui ainda.")))
      .child(ui::hint_text(en ? "Posts, materials and news from the community show up here."
                              : "Posts, materiais e avisos da comunidade aparecem aqui."));
}

// Builds one row when the list asks for it, which can be later than the moment the rows were laid
// out. Everything is therefore looked up anew from the community id and the row's position, and
// whatever has gone in the meantime becomes an empty element.
gui::AnyElement feed_row(Shell& shell, const std::string& community, FeedRow row, gui::Window& w, Cx& cx) {
  const Store& s = *shell.core().peek().store;
  const store::Community* found = s.community(community);
  if (!found) return gui::div();
  const store::Community& c = *found;
  const store::WallFeed& listing = listing_of(s, community);
  const bool en = s.english;
  const auto weak = cx.weak_entity();
  std::optional<gui::AnyElement> content;
  switch (row.kind) {
    case Row::heading: content = ui::title(en ? "Feed" : "Mural", 26).id("mu-heading"); break;
    case Row::filters: content = filters_row(community, listing, en, weak); break;
    case Row::topics: content = topics_row(c, listing, en, weak); break;
    case Row::banner:
      // The settings are held by a local copy until the branch ends, which keeps the highlight
      // passed to the banner valid during the call.
      if (const auto settings = s.feed_settings_of(community); settings.highlight) {
        content = MuralHighlightBanner(shell, c, *settings.highlight, false, false, cx);
      }
      break;
    case Row::room:
      if (const auto settings = s.feed_settings_of(community); settings.main_call) {
        if (const store::Channel* room = c.find_channel(*settings.main_call)) content = room_row(s, c, *room, en, weak);
      }
      break;
    case Row::composer: content = composer_row(shell, s, c, listing, w, cx); break;
    case Row::pinned:
      // The listing may have been replaced since the row was made, so the position is checked; a
      // miss leaves the content empty.
      if (row.index < listing.pinned.size()) content = MuralPostView(shell, c, listing.pinned[row.index], false, w, cx);
      break;
    case Row::sponsored:
      if (auto it = s.sponsored_by_key.find(community); it != s.sponsored_by_key.end()) {
        content = gui::div().id("mu-sponsored").w_full()
                      .child(anuncios::SponsoredCard(it->second, en, false, shell.core().downgrade()));
      }
      break;
    case Row::post:
      if (row.index < listing.posts.size()) content = MuralPostView(shell, c, listing.posts[row.index], false, w, cx);
      break;
    // pinned says which list index refers to, and piece says which part of that post's thread to
    // draw.
    case Row::thread:
      // The thread continues its post's card: no gap above it.
      if (const auto& list = row.pinned ? listing.pinned : listing.posts; row.index < list.size()) {
        return framed(thread_row(shell, c, list[row.index], row.piece, w, cx), 0);
      }
      break;
    case Row::empty: content = empty_row(listing, en); break;
    case Row::more:
      content = gui::div().flex_row().justify_center().child(
          ui::button("mu-more", ui::ButtonKind::Outline, en ? "Show more" : "Ver mais")
              .on_click(detail::on_shell(weak, [community](Shell& sh, gui::Window&, Cx& c2) {
                shell::with_store(sh, c2.app(), [&](Store& st) { st.load_older_posts(community); });
              })));
      break;
    case Row::end: return gui::div().h(gui::px(28));
  }
  // Reached without content when, for example, the highlight was switched off or composer_row had
  // nothing to say. The row keeps its place in the list but takes no frame and no gap.
  if (!content) return gui::div();
  // The first row sits 28 px below the top, the others 14 px below the row above.
  return framed(std::move(*content), row.kind == Row::heading ? 28 : 14);
}

}  // namespace

// Works in two steps. It first settles what the store has confirmed since the last build, emptying
// the forms that were sent; then it lays out the rows and their keys and leaves the building of
// each row to feed_row. Settling comes first so that the composer and boxes are drawn from forms
// already up to date.
gui::AnyElement MuralFeed(Shell& shell, const std::string& community, gui::Window&, Cx& cx) {
  refresh_placeholders(shell, cx);
  gui::App& app = cx.app();
  WallForms& f = shell.wall_forms;
  {
    const Store& s = *shell.core().peek().store;
    // Time labels such as "today" go stale at midnight with no change in the store, so a wake-up
    // is set for that moment.
    ui::wake_at_local_midnight(cx, "wall-feed-day", s.clock().wall_ms(), s.clock_handle());
    // posts_sent is a counter, and a difference from the value last seen means that a post was
    // confirmed. Storing the new value at once makes this run a single time per change. The chosen
    // topic is kept for the next post.
    if (s.mural.posts_sent != f.mural_posts_seen) {
      f.mural_posts_seen = s.mural.posts_sent;
      f.mural_attachments.clear();
      f.mural_material = false;
      // If "Hello" was published and the field now reads "Hello again", the field is left as it
      // is, and the memory of the post is dropped either way.
      if (f.mural_published) {
        clear_if_holding(f.composer_extra_input, f.mural_published->first, app);
        clear_if_holding(f.composer_input, f.mural_published->second, app);
        f.mural_published.reset();
      }
    }
    if (s.mural.comments_sent != f.mural_comments_seen) {
      f.mural_comments_seen = s.mural.comments_sent;
      // The counter doesn't say which post was commented on, so every remembered text is tried
      // against the box of its own post, and the memory is then cleared as a whole.
      for (const auto& [post, sent] : f.mural_comment_sent) {
        if (auto it = f.mural_comment_inputs.find(post); it != f.mural_comment_inputs.end()) {
          clear_if_holding(it->second, sent, app);
        }
      }
      f.mural_comment_sent.clear();
    }
  }
  // Looked up again because emptying the fields above ran updates on the app after the earlier
  // reference was taken.
  const Store& s = *shell.core().peek().store;
  const store::Community* found = s.community(community);
  if (!found) return gui::div().id("mural");
  const store::Community& c = *found;
  const store::WallFeed& listing = listing_of(s, community);
  const store::FeedSettings settings = s.feed_settings_of(community);

  // The rows and their keys; a key changes whenever its row stands for something else.
  std::vector<FeedRow> rows;
  std::vector<std::string> keys;
  // Rows and keys are parallel: key i names row i. Anything that adds to one has to add to the
  // other in the same step, as piece does below.
  auto add = [&](Row kind, std::string key, size_t index = 0) {
    rows.push_back({kind, index});
    keys.push_back(std::move(key));
  };
  // A post and, when its comments are open, one row per piece of its thread.
  auto add_post = [&](const store::WallPost& p, bool pinned, size_t index) {
    // The prefix differs between the two lists, so pinning a post gives its row a new key.
    add(pinned ? Row::pinned : Row::post, (pinned ? "pin:" : "post:") + p.id, index);
    if (!s.mural.open_comments.contains(p.id)) return;
    auto piece = [&](ThreadPiece t, std::string key) {
      rows.push_back({Row::thread, index, pinned, t});
      keys.push_back(std::move(key));
    };
    piece({ThreadPiece::head}, "cmh:" + p.id);
    if (auto it = s.mural.comments.find(p.id); it != s.mural.comments.end()) {
      // The key uses the comment's id, not k, so a comment that moves to another position keeps
      // its key while its row carries the new index.
      for (size_t k = 0; k < it->second.size(); ++k) piece({ThreadPiece::comment, k}, "cm:" + p.id + ":" + it->second[k].id);
    }
    piece({ThreadPiece::box}, "cmb:" + p.id);
  };
  add(Row::heading, "heading");
  add(Row::filters, "filters");
  // With a single text channel there is nothing to choose between, so the row is left out.
  if (text_channels(c).size() >= 2) add(Row::topics, "topics");
  if (settings.highlight) add(Row::banner, "banner");
  // The setting can name a channel that no longer exists, hence the lookup before the row is
  // added.
  if (settings.main_call && c.find_channel(*settings.main_call)) add(Row::room, "room");
  // A wall where posting isn't allowed gets the "notice" row even when composer_row finds no
  // reason to show; that row is then empty.
  if (listing.loaded && !listing.preview) add(Row::composer, listing.can_post ? "composer" : "notice");
  for (size_t i = 0; i < listing.pinned.size(); ++i) add_post(listing.pinned[i], true, i);
  const bool ad = with_ad(s, community, listing);
  // at() can't throw here, since with_ad has already found the entry.
  const size_t ad_slot = ad ? s.sponsored_by_key.at(community).slot : 0;
  for (size_t i = 0; i < listing.posts.size(); ++i) {
    // The slot is the number of posts above the card. With five posts and slot 2, it goes before
    // posts[2]; with one post and slot 2, the test after the loop puts it last. The two conditions
    // exclude each other, so it appears once.
    if (ad && ad_slot == i) add(Row::sponsored, "ad");
    add_post(listing.posts[i], false, i);
  }
  if (ad && ad_slot >= listing.posts.size()) add(Row::sponsored, "ad");
  // Asked only of a loaded wall, so that one still on its way isn't announced as empty.
  if (listing.loaded && listing.posts.empty() && listing.pinned.empty()) add(Row::empty, "empty");
  if (listing.cursor) add(Row::more, "more");
  add(Row::end, "end");

  // The closure owns the rows and a copy of the community id, because the list calls it after this
  // function has returned. When the Shell is gone, the weak update yields nothing and the row is
  // drawn empty.
  auto render = [weak = cx.weak_entity(), community, rows = std::move(rows)](size_t ix, gui::Window& win,
                                                                             gui::App& a) -> gui::AnyElement {
    if (ix >= rows.size()) return gui::div();
    auto el = weak.update(a, [&](Shell& sh, Cx& c2) { return feed_row(sh, community, rows[ix], win, c2); });
    return el ? std::move(*el) : gui::AnyElement(gui::div());
  };
  return ui::KeyedList("mural", community, std::move(keys), std::move(render)).size_full();
}

namespace {

void add_text(ui::Digest& d, const std::optional<std::string>& v) {
  // The flag goes in ahead of the text so that an absent value and an empty one give different
  // input.
  d.add(v.has_value());
  if (v) d.add(*v);
}

// What `ui::avatar` draws of a card and what the rows print of it.
void add_card(ui::Digest& d, const records::LiveUser& u) {
  d.add(u.id).add(u.name).add(u.photo).add(u.tone);
  // The floats are added by their bit pattern, so any change of the stored value counts, however
  // small.
  d.add(std::bit_cast<uint32_t>(u.photoFrame.x)).add(std::bit_cast<uint32_t>(u.photoFrame.y));
  d.add(std::bit_cast<uint32_t>(u.photoFrame.z));
}

// Takes in what a post's rows depend on, its open thread included. Something newly drawn in those
// rows has to be added here too, or it could change while the digest stays the same.
void add_post(ui::Digest& d, const Store& s, const store::Community& c, const store::WallPost& p) {
  d.add(p.id).add(p.topic).add(p.author).add(p.name);
  add_text(d, p.photo);
  d.add(p.at).add(p.edited).add(p.material).add(p.title).add(p.text).add(p.pinned).add(p.comments);
  // Sizes are added ahead of the items so that the end of one list can't be mistaken for the start
  // of the next value.
  d.add(p.files.size());
  for (const auto& f : p.files) {
    add_text(d, f.id);
    d.add(f.name).add(f.size).add(f.type);
    add_text(d, f.url);
  }
  // The label, not the instant alone: "today" turns into a date at midnight.
  d.add(post_time_label(s, p.at)).add(uint8_t(c.role_of(p.author)));
  add_card(d, author_card(s, p.author, p.name, p.photo));
  // A closed thread adds only the mark 0, so changes to comments nobody sees leave the digest
  // alone. The comma with void() is what lets this void function return on the same line.
  if (!s.mural.open_comments.contains(p.id)) return d.add(0), void();
  d.add(1).add(s.mural.comment_cursors.contains(p.id));
  auto it = s.mural.comments.find(p.id);
  // Whether a list is held is recorded apart from its size, since only a held, empty list shows
  // the "No comments yet." hint.
  d.add(it != s.mural.comments.end());
  if (it != s.mural.comments.end()) {
    d.add(it->second.size());
    for (const auto& cm : it->second) {
      d.add(cm.id).add(cm.author).add(cm.name).add(cm.at).add(cm.edited).add(cm.text);
      add_text(d, cm.photo);
      // The author's role belongs here because it decides whether the viewer gets a delete button
      // on this comment.
      d.add(post_time_label(s, cm.at)).add(uint8_t(c.role_of(cm.author)));
      add_card(d, author_card(s, cm.author, cm.name, cm.photo));
    }
  }
}

// Everything the posts' walk below reads: the wall's and the people's revisions, my own card
// (no revision follows my identity), the community's roles, and the day the time labels name.
uint64_t posts_key(const Store& s, const store::Community& c) {
  // The key stands in for the full walk over the posts, so it has to change whenever anything
  // posts_digest reads changes. A new input to that walk which none of these revisions cover must
  // be added here, or the memo would go on giving the old digest.
  ui::Digest d;
  d.add(s.english).add(c.id).add(store::view_rev(s, store::ViewPart::wall));
  d.add(store::view_rev(s, store::ViewPart::people)).add(store::index_rev(s, store::IndexPart::presence));
  d.add(store::index_rev(s, store::IndexPart::cards));
  d.add(s.me.has_value());
  if (s.me) {
    d.add(s.me->id).add(s.me->name).add(s.me->tone);
    add_text(d, s.me->photo);
  }
  const json::Framing& frame = s.my_photo_frame;
  d.add(std::bit_cast<uint32_t>(frame.x)).add(std::bit_cast<uint32_t>(frame.y)).add(std::bit_cast<uint32_t>(frame.z));
  d.add(c.owner).add(c.roles.size());
  for (const auto& [user, role] : c.roles) d.add(user).add(role);
  // "today, 14:05" turns into a date at midnight.
  return d.add(local_day_start_ms(0, false, s.clock().wall_ms())).h;
}

// Visits every post of both lists and the comments of each open thread, so its cost grows with the
// wall. feed_digest reaches it through a memo for that reason.
uint64_t posts_digest(const Store& s, const store::Community& c, const store::WallFeed& listing) {
  ui::Digest d;
  d.add(listing.loaded).add(listing.preview).add(listing.can_post).add(listing.topic).add(listing.material);
  d.add(listing.cursor.has_value());
  d.add(listing.pinned.size()).add(listing.posts.size());
  for (const auto& p : listing.pinned) add_post(d, s, c, p);
  for (const auto& p : listing.posts) add_post(d, s, c, p);
  return d.h;
}

// One memo per community, so moving between two walls doesn't make them displace each other's
// digest.
struct PostsMemos {
  std::unordered_map<std::string, ui::DigestMemo> by_community;
};

}  // namespace

uint64_t preview_posts_digest(const Store& s, const store::Community& c, const store::WallFeed& listing) {
  ui::Digest d;
  // Covers just the posts that preview_posts picks, through the same add_post as the full feed,
  // and is computed anew on each call.
  const std::vector<const store::WallPost*> posts = preview_posts(listing);
  d.add(posts.size());
  for (const store::WallPost* p : posts) add_post(d, s, c, *p);
  return d.h;
}

uint64_t feed_posts_walks(const std::string& community) {
  const auto& memos = ui::app_state<PostsMemos>().by_community;
  // Uses find, not operator[], so that asking about a community whose digest was never taken
  // returns 0 without creating a memo.
  auto it = memos.find(community);
  return it == memos.end() ? 0 : it->second.walks;
}

// Folds everything the feed shows into one number, so that a change in the number tells of a
// change on screen. It draws on the store, the posts' memo and the Shell's forms. Whatever a row
// starts to draw has to be represented here or in add_post.
uint64_t feed_digest(const Shell& shell, const Store& s, const std::string& community) {
  ui::Digest d;
  d.add(s.english).add(community);
  const store::Community* found = s.community(community);
  d.add(found != nullptr);
  // An unknown community ends here, with the added false telling it apart from one that is found.
  if (!found) return d.h;
  const store::Community& c = *found;
  const std::string me = s.my_id();
  // One's own role decides which comments can be deleted and whether the admins-only notice
  // appears.
  d.add(me).add(uint8_t(c.role_of(me))).add(c.name).add(c.cover_art);
  add_card(d, author_card(s, me, "", std::nullopt));
  {
    const auto& a = s.account;
    // The report button on comments depends on being signed in with an account, so the account's
    // state counts as something shown.
    d.add(a.account.has_value()).add(uint8_t(a.session_state));
  }
  d.add(c.categories.size());
  for (const auto& cat : c.categories) {
    d.add(cat.id).add(cat.name_pt).add(cat.name_en).add(cat.channels.size());
    for (const auto& ch : cat.channels) d.add(ch.id).add(detail::channel_label(ch, s.english)).add(ch.voice);
  }
  d.add(c.category_labels.size());
  for (const auto& [id, name] : c.category_labels) d.add(id).add(name);

  const store::WallFeed& listing = listing_of(s, community);
  // The two counters matter even when nothing visible changes: MuralFeed compares them to empty
  // the sent fields, so a confirmation must alter the digest.
  d.add(s.mural.posting).add(s.mural.posts_sent).add(s.mural.comments_sent);
  // The key is computed on every call, while the walk over the posts is passed as a function for
  // the memo to run when the key calls for it.
  d.add(ui::app_state<PostsMemos>().by_community[community].get(posts_key(s, c),
                                                                 [&] { return posts_digest(s, c, listing); }));

  const store::FeedSettings settings = s.feed_settings_of(community);
  d.add(settings.admins_only).add(settings.highlight.has_value());
  if (const auto& h = settings.highlight) {
    d.add(h->kind).add(h->cover).add(h->title).add(h->text).add(h->cta).add(h->target).add(h->auto_);
    // The head count is taken for a live highlight alone, where target is used as a room id.
    if (h->kind == "live") d.add(detail::room_people_count(s, h->target));
  }
  add_text(d, settings.main_call);
  if (settings.main_call) {
    const auto people = s.room_participants(*settings.main_call);
    d.add(people.size()).add(detail::room_people_count(s, *settings.main_call));
    // The limit of four matches the faces room_row draws. A fifth person joining still alters the
    // digest through the counts added just before.
    for (size_t i = 0; i < people.size() && i < 4; ++i) add_card(d, author_card(s, people[i].first, "", std::nullopt));
    // Decides whether the room card offers its Join button.
    d.add(s.voice_room().value_or(""));
  }
  d.add(s.timeout_until(community).first);
  if (auto it = s.sponsored_by_key.find(community); it != s.sponsored_by_key.end()) {
    const store::SponsoredItem& ad = it->second;
    // The leading 1 or 0 separates having a sponsored item from having none. Its slot is included
    // because it sets the card's place among the posts.
    d.add(1).add(ad.token).add(ad.campaign).add(ad.title).add(ad.text).add(ad.cta).add(ad.image);
    d.add(ad.destKind).add(ad.destName).add(ad.slot);
  } else {
    d.add(0);
  }

  // The Shell's share: the wall's forms, the focus the fields show and the pictures landed.
  const WallForms& f = shell.wall_forms;
  // The long posts opened whole, and whether each thread's box holds text (its Send follows
  // that; the text itself is the box's own view).
  d.add(f.mural_expanded.size());
  for (const auto& id : f.mural_expanded) d.add(id);
  d.add(f.mural_comment_inputs.size());
  for (const auto& [post, box] : f.mural_comment_inputs)
    d.add(post).add(texts::trim_white_space(box.peek().text()).empty());
  d.add(f.mural_topic).add(f.mural_material).add(f.mural_topic_menu);
  d.add(f.mural_attachments.size());
  for (const auto& a : f.mural_attachments) d.add(a);
  add_text(d, f.mural_menu);
  add_text(d, f.mural_confirm_delete);
  add_text(d, f.mural_editing);
  // Whether the composer holds text expands it and enables Publish; the text is its input's own.
  d.add(trimmed(f.composer_input).empty()).add(trimmed(f.composer_extra_input).empty());
  // Focus expands the composer and brightens a field's border. Without a window the value is 0,
  // the same as when nothing is focused.
  d.add(shell.window() ? shell.window()->focused_id() : uint64_t(0));
  d.add(ui::UploadedImages::current().picture_changes());
  // A picture that finishes loading changes what is drawn with no change in the store, so the
  // change counters are added. The Shell's cache may not exist, hence the null check.
  if (const images::Cache* cache = shell.root.avatar_cache.cache.get()) d.add(cache->picture_changes());
  return d.h;
}

}  // namespace zuna::mural
