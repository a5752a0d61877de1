/*
 * Draws the settings Profile page and saves it without a button. Typing, loss of focus and cover
 * clicks all end in save_profile_edits, which compares the inputs with the store and sends just
 * the halves that differ: identity (name, photo, status) and profile (bio, cover). Typing is
 * debounced by a per-thread generation counter, so a timer holding an old number does nothing. The
 * marker "@upload" in the shell's picked picture holds saves back during an avatar upload, and the
 * first render after the upload ends puts a real photo reference in its place.
 */
#include "zuna-app/src/modals/profile_page.hpp"

#include <cctype>
#include <system_error>

#include "gui/src/window.hpp"
#include "zuna-app/src/enquadrar/editor.hpp"
#include "zuna-app/src/modals/avatar_picker.hpp"
#include "zuna-app/src/modals/layer.hpp"
#include "zuna-app/src/modals/settings.hpp"
#include "zuna-app/src/perfil/editor.hpp"
#include "zuna-app/src/perfil/showcase.hpp"
#include "zuna-app/src/shell/controls.hpp"
#include "zuna-app/src/ui/art_paths.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/conta_market.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/unicode.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::modals {

namespace {

using shell::with_store;

std::string pick(bool en, std::string_view pt, std::string_view e) { return std::string(en ? e : pt); }

// True while the open modal is Settings with page 0 stored. Saves test it again when they run, so
// a timer that fires after the user has closed the modal or moved to another page sends nothing.
bool on_profile_page(const Shell& s) {
  const auto* st = s.modal ? s.modal->as<Modal::Settings>() : nullptr;
  return st && st->page == 0;
}

std::string trimmed(std::string_view t) { return std::string(texts::trim_white_space(t)); }

// The label's end changes nothing in the Store: the Shell's notify renders the kept modal,
// whose digest of the Shell takes the label at that instant.
void saved_label_expiry(gui::App& app, gui::WeakEntity<Shell> weak) {
  // The timer runs 3100 ms after the save while the label lasts 3000 ms, so saved_label_shown
  // already answers false when this notify renders. If a newer save has happened meanwhile, this
  // is just one more render and the newer save's own timer ends the label.
  app.after(kSavedLabelExpiry, [weak](gui::App& a) {
    weak.update(a, [](Shell&, gui::Context<Shell>& cx) { cx.notify(); });
  }).detach();
}

void debounced_profile_save(gui::App& app, gui::WeakEntity<Shell> weak, uint64_t generation) {
  // A change at 0 ms takes generation 1 and another at 400 ms takes 2: the timer at 600 ms finds 2
  // instead of its 1 and returns, and the one at 1000 ms saves. All three inputs share the
  // counter, so typing in one also postpones a save pending for another; the later save covers
  // them all.
  app.after(kProfileSaveDelay, [weak, generation](gui::App& a) {
    if (profile_save_generation() != generation) return;
    weak.update(a, [](Shell& s, gui::Context<Shell>& cx) { save_profile_edits(s, cx); });
  }).detach();
}

gui::Div outlined(std::string id, std::string label, float height) {
  return ui::button(std::move(id), ui::ButtonKind::Outline, std::move(label)).h(gui::px(height)).px(gui::px(14))
      .text_size(13);
}

}  // namespace

const std::vector<std::string_view>& builtin_profile_covers() {
  // The views point at string literals and stay valid for the whole run. Each name also serves as
  // the tile's id, the thumbnail's name and the value saved as the cover.
  static const std::vector<std::string_view> covers{"cover-01", "cover-02", "cover-04",      "cover-05",
                                                    "cover-06", "cover-08", "cover-09",      "cover-12",
                                                    "earth-sp-night", "room-milkyway", "orbit", "lencois"};
  return covers;
}

bool valid_cover_value(std::string_view v) {
  if (store::is_builtin_art(v)) return true;
  // 37 is the 5 characters of "file:" plus 32 digits. The exact length also rules out a value with
  // the right prefix and too few or too many digits, which the loop below would not notice.
  if (v.size() != 37 || v.substr(0, 5) != "file:") return false;
  for (char c : v.substr(5)) {
    // isxdigit is defined only for values an unsigned char can hold (and EOF); without the cast a
    // negative char, such as a byte of UTF-8 text, would be undefined behaviour.
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// For any kind but "community_sub" the ref is looked up as an event id. A community without a
// known name does not try the events, since that lookup is the else branch; it ends at the generic
// title, as do an unknown event and one with an empty title.
std::string purchase_title(const Store& s, std::string_view kind, std::string_view ref) {
  const bool en = s.english;
  if (kind == "community_sub") {
    std::string name = s.community_name(ref, boost::json::value());
    if (!name.empty()) return en ? name + " subscription" : "Assinatura de " + name;
  } else if (auto it = s.known_events.find(std::string(ref)); it != s.known_events.end() && !it->second.title.empty()) {
    return (en ? "Ticket for " : "Ingresso para ") + it->second.title;
  }
  return pick(en, "Compra no Tavro Fanu", "Tavro Fanu purchase");
}

// The kind is part of the key, so a community and an event that share a ref do not disable each
// other's button. ProfileSettings compares the result with market.busy for each purchase row.
std::string refund_busy_key(std::string_view kind, std::string_view ref) {
  return "refund:" + std::string(kind) + ":" + std::string(ref);
}

bool saved_label_shown(const std::optional<Instant>& saved_at, Instant now) {
  // The comparison is strict: a save 2999 ms ago still shows the label and one exactly 3000 ms ago
  // does not. With no save yet there is no label.
  return saved_at && (*saved_at > now || now - *saved_at < kSavedLabelFor);
}

uint64_t& profile_save_generation() {
  thread_local uint64_t g = 0;
  return g;
}

// Compares first and touches the store only when something differs, so losing focus without an
// edit neither writes nor shows the label. The comparison is against the client's own state, which
// is why it can run after each pause, blur and click.
void save_profile_edits(Shell& shell, gui::Context<Shell>& cx) {
  gui::App& app = cx.app();
  // "@upload" is a marker and not a photo reference; going on here would pass it to setup_account
  // as the photo. Bio and cover edits are held back along with it.
  if (!on_profile_page(shell) || shell.picked_picture == "@upload") return;
  const std::string name = trimmed(shell.name_input.read(app).text());
  const std::string status = trimmed(shell.building_input.read(app).text());
  const std::string photo = shell.picked_picture;
  const std::string bio = shell.account_forms.profile_text_input.read(app).text();
  const std::optional<std::string>& cover = shell.profile_page.cover_choice;

  const Store& st = *shell.core().read(app).store;
  bool identity = false;
  // With the name field cleared, setup_account is not called at all, so status and photo changes
  // wait too. The profile half below does not depend on the name and can still go out.
  if (!name.empty()) {
    // A missing stored status compares as empty text, so an untouched empty input is no change. A
    // missing stored photo does count as a change, and the picked picture is then sent.
    identity = !st.me || st.me->name != name || st.me->building.value_or("") != status || !st.me->photo ||
               *st.me->photo != photo;
  }
  bool profile = false;
  if (st.account.account) {
    const records::Profile& p = st.account.account->profile;
    // Without a picked cover the stored banner stands in for it and compares equal, leaving the
    // bio to decide. Both bios are compared trimmed, so adding outer spaces alone sends nothing;
    // when a save does go out it passes the input's text untrimmed.
    const std::string value = cover.value_or(p.banner);
    profile = trimmed(bio) != trimmed(p.bio) || value != p.banner;
  }
  if (!identity && !profile) return;
  // Stamped as the changes are handed to the store, so the label does not wait for an answer from
  // a server.
  shell.saved_flash_at = app.now();
  with_store(app, shell.core(), [&](Store& s) {
    if (identity) s.setup_account(name, photo, status);
    if (profile) s.save_profile(bio, cover);
  });
  // Cleared only when the profile half was handed over; a save of name, status or photo alone
  // leaves the bio's mark as it was.
  if (profile) shell.profile_page.bio_edited = false;
  saved_label_expiry(app, cx.weak_entity());
}

void on_profile_input(Shell& shell, size_t input, InputEvent ev, gui::Context<Shell>& cx) {
  if (ev == InputEvent::change) {
    if (input == 2 && on_profile_page(shell)) shell.profile_page.bio_edited = true;
    // The counter is raised before its value is copied into the timer, so this change holds the
    // newest number and earlier timers no longer match.
    debounced_profile_save(cx.app(), cx.weak_entity(), ++profile_save_generation());
  } else if (ev == InputEvent::blur) {
    // Saves at once and leaves the counter alone, so a timer already pending still fires and makes
    // the comparison once more.
    save_profile_edits(shell, cx);
  }
}

images::Chooser& profile_chooser() {
  thread_local images::Chooser c = images::default_chooser();
  return c;
}

// Choosing and preparing the picture may end long after the click. What has to be true for the
// upload is therefore tested in the callback, and the marker is set there, not here.
void start_avatar_upload(Shell& shell, gui::Context<Shell>& cx) {
  const std::filesystem::path dir = shell.core().read(cx.app()).store->data_dir;
  images::PickKind kind{images::UploadUse::ProfilePhoto, "", 0};
  images::pick_and_prepare<Shell>(
      cx.app(), cx.weak_entity(), kind, images::prepared_path(dir, kind),
      [](Shell& s, gui::Context<Shell>& c, const std::filesystem::path& path) {
        bool started = false;
        with_store(c.app(), s.core(), [&](Store& st) {
          // Tested inside the same store update that starts the upload, because an upload may have
          // begun, or the user gone, while the dialog was open. Returning early leaves `started`
          // false, which makes the code below delete the prepared file.
          if (st.uploads.avatar_busy || !st.me) return;
          st.upload_avatar(path.string());
          started = true;
        });
        if (!started) {
          // Another upload holds the slot: this pick's file is nobody's.
          std::error_code ec;
          // The error_code overload reports a failed delete in `ec` instead of throwing; the
          // result is ignored.
          std::filesystem::remove(path, ec);
          return;
        }
        // Set only after upload_avatar was called. ProfileSettings replaces the marker at the
        // first render that finds avatar_busy false, and until then save_profile_edits sends
        // nothing.
        s.picked_picture = "@upload";
        c.notify();
      },
      profile_chooser());
}

// Builds the page anew from the store and the shell on each call. The click handlers capture
// copies, the core entity and a weak shell handle, and no reference to `st` or `photo`, since a
// click comes after this call has returned.
gui::AnyElement ProfileSettings(Shell& shell, gui::Window& w, gui::Context<Shell>& cx) {
  gui::App& app = cx.app();
  const Store& st = *shell.core().read(app).store;
  const bool en = st.english;
  const auto& t = texts::MainTexts::for_language(en);
  const auto& at = texts::AccountTexts::for_language(en);
  auto weak = cx.weak_entity();
  const auto& core = shell.core();

  // The upload marker gives way once the store's upload has ended.
  if (shell.picked_picture == "@upload" && !st.uploads.avatar_busy) {
    // The stored photo, or "char:01" when there is none, takes the marker's place, so saves are
    // possible again and never see the marker as a picture.
    shell.picked_picture = st.me && st.me->photo ? *st.me->photo : "char:01";
  }
  const std::string& photo = shell.picked_picture;

  auto page = gui::div().id("pg-profile").w_full().flex_col();

  // --- identity ---
  auto header = gui::div().flex_row().items_center().gap(gui::px(12)).mb(gui::px(18))
                    .child(ui::title(std::string(t.profile), 22));
  if (saved_label_shown(shell.saved_flash_at, app.now())) {
    header.child(gui::div().id("pg-saved").text_size(13).text_color(ui::text_muted).child(std::string(t.saved)));
  }
  page.child(std::move(header));
  const std::optional<uint64_t> focused = w.focused_id();
  page.child(ui::labeled_input(std::string(t.name_2), shell.name_input, focused, app));
  page.child(ui::labeled_input(std::string(t.what_are_up), shell.building_input, focused, app));

  const store::UserCard me_card = st.me ? st.user(st.me->id) : store::UserCard{};
  ui::AvatarSpec spec{.reference = photo == "@upload" ? std::string() : photo, .size = 40};
  // The stored framing belongs to the stored photo. It is applied only while the picked picture is
  // that same photo, so a newly picked one is drawn without another picture's framing.
  if (photo == std::string(st.me && st.me->photo ? *st.me->photo : "")) spec.framing = me_card.frame;
  auto controls = gui::div().id("av-row").flex_row().items_center().gap(gui::px(12)).child(ui::avatar(spec));
  const enquadrar::FramingTarget photo_target = enquadrar::MyPhoto{};
  const enquadrar::FramingTarget cover_target = enquadrar::MyCover{};
  // The framing button and editor wait until this thread's uploaded images hold the picture. The
  // first test also keeps substr(5), which throws on text shorter than five characters, from
  // running on other references.
  const bool photo_held = ui::is_upload_key(photo) && ui::UploadedImages::current().holds(photo.substr(5));
  if (photo_held) {
    const bool open = enquadrar::is_active_target(photo_target);
    controls.child(outlined("av-frame", open ? pick(en, "Pronto", "Done") : pick(en, "Enquadrar", "Adjust framing"), 34)
                       .on_click([weak, photo_target](const gui::ClickEvent&, gui::Window& win, gui::App& a) {
                         win.stop_propagation();
                         enquadrar::set_active_target(photo_target);
                         weak.update(a, [](Shell&, gui::Context<Shell>& c) { c.notify(); });
                       }));
  }
  controls.child(outlined("av-change", std::string(at.change), 34)
                     .on_click([weak, stock = store::parse_avatar_ref(photo).has_value()](const gui::ClickEvent&,
                                                                                          gui::Window& win, gui::App& a) {
                       win.stop_propagation();
                       // Chosen before the flag flips, so the picker opens on the set that fits
                       // the current photo: 1 when the reference parses as an avatar ref, 0 when
                       // it does not. The value was worked out when the row was drawn.
                       avatar_picker_set() = stock ? 1 : 0;
                       weak.update(a, [](Shell& s, gui::Context<Shell>& c) {
                         s.profile_page.avatar_picker_open = !s.profile_page.avatar_picker_open;
                         c.notify();
                       });
                     }));
  page.child(ui::setting_row(std::string(t.photo), std::nullopt, std::move(controls)).w_full());
  if (photo_held && enquadrar::is_active_target(photo_target)) {
    page.child(enquadrar::FramingEditor(
        app, enquadrar::profile_photo_editor(ui::art_image(photo, ui::ArtKind::Full), me_card.frame, en)));
  }
  if (shell.profile_page.avatar_picker_open) {
    page.child(gui::div().id("pg-avatar-picker").mt(gui::px(12))
                   .child(AvatarPicker(st, weak, photo, 36, avatar_upload_action())));
  }

  // --- about and cover ---
  if (st.account.account) {
    const records::Profile& prof = st.account.account->profile;
    // The stored bio goes back into the input once per opening: an edit left unsaved when the
    // page closed is dropped with it.
    if (std::exchange(shell.profile_page.bio_filled_for, shell.modal_openings) != shell.modal_openings) {
      // std::exchange stores the current opening and returns the previous one, so this body runs
      // once per opening. With 3 stored and opening 4 it fills the input; at the next render 4
      // meets 4 and the text being typed is left alone.
      shell.profile_page.bio_edited = false;
      shell.account_forms.profile_text_input.update(app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& tc) {
        if (t.text() != prof.bio) t.set_text(prof.bio, tc);
      });
    }
    const Input& bio_in = shell.account_forms.profile_text_input;
    const bool bio_focus = focused && *focused == bio_in.peek().focus_handle().id();  // a blink renders the input alone
    page.child(ui::field_label(std::string(at.about)).mt(gui::px(18)));
    page.child(gui::div().id("acc-bio").flex_row().items_center().h(gui::px(42)).px(gui::px(14)).rounded(12)
                   .bg(gui::rgb(0x191918)).border_1().border_color(ui::white_a(bio_focus ? 0.28f : 0.10f))
                   .child(gui::view(bio_in))
                   .child(gui::div().id("acc-bio-fill").size(gui::px(0))));

    // The page's own pick wins over the stored banner, so the ring and the framing editor follow a
    // click even when no save went out.
    const std::string cover = shell.profile_page.cover_choice.value_or(prof.banner);
    // Decides the ring, the framing button and the framing editor together: with an empty or
    // malformed banner the grid is still drawn, but without these three.
    const bool cover_ok = valid_cover_value(cover);
    page.child(ui::field_label(std::string(at.profile_cover)).mt(gui::px(18)));
    auto grid = gui::div().id("bn-grid").flex_row().flex_wrap().gap(gui::px(8)).w_full();
    for (std::string_view name : builtin_profile_covers()) {
      std::string n(name);
      auto tile = gui::div().id("bn-" + n).w(gui::px(92)).h(gui::px(46)).flex_none().rounded(10).overflow_hidden()
                      .cursor_pointer().child(gui::img(ui::art_thumb_path(n)).size_full().cover());
      // Neither shadow has blur, so they read as a ring: the dark one spreads 2 px and forms a
      // gap, and the lime one spreads 4 px and shows 2 px beyond it.
      if (cover_ok && cover == n) tile.shadow({gui::rgb(0xdbff5a), {}, 0, 4}).shadow({gui::rgb(0x151514), {}, 0, 2});
      grid.child(std::move(tile).on_click([weak, n, core](const gui::ClickEvent&, gui::Window& win, gui::App& a) {
        win.stop_propagation();
        weak.update(a, [&](Shell& s, gui::Context<Shell>& c) {
          // Must be set before save_profile_edits, which reads cover_choice to decide whether the
          // profile differs; in the other order the click would compare the previous cover.
          s.profile_page.cover_choice = n;
          c.notify();  // during an upload nothing is saved, and the ring still moves
          with_store(a, core, [](Store& st2) { ui::ask_sfx(st2, 3); });
          save_profile_edits(s, c);
        });
      }));
    }
    page.child(std::move(grid));
    auto cover_row = gui::div().flex_row().items_center().gap(gui::px(10)).child(perfil::photo_upload_button(shell, "banner", cx).mt(gui::px(10)));
    if (cover_ok) {
      const bool open = enquadrar::is_active_target(cover_target);
      cover_row.child(outlined("acc-banner-frame", open ? pick(en, "Pronto", "Done") : pick(en, "Enquadrar", "Adjust framing"), 34)
                          .mt(gui::px(10))
                          .on_click([weak, cover_target](const gui::ClickEvent&, gui::Window& win, gui::App& a) {
                            win.stop_propagation();
                            enquadrar::set_active_target(cover_target);
                            weak.update(a, [](Shell&, gui::Context<Shell>& c) { c.notify(); });
                          }));
    }
    page.child(std::move(cover_row));
    if (cover_ok && enquadrar::is_active_target(cover_target)) {
      // Stays at its defaults when there is no user or no profile card for them yet.
      json::Framing f;
      if (st.me) {
        if (auto it = st.profile_cards.find(st.me->id); it != st.profile_cards.end()) f = it->second.banner_frame;
      }
      page.child(enquadrar::FramingEditor(app, enquadrar::profile_cover_editor(ui::art_image(cover, ui::ArtKind::Full), f, en)));
    }
  }

  // --- showcase ---
  page.child(gui::div().mt(gui::px(18)).w_full().child(perfil::showcase_card(shell, w, cx)));

  // --- payments ---
  const store::Market& market = st.account_io.market;
  // The whole block depends on the market being on. Purchases are listed whether or not creator
  // mode is on; only the dashboard button needs it.
  if (market.on) {
    auto pay = gui::div().id("pg-pay").w_full().flex_col().mt(gui::px(18)).pt(gui::px(18)).border_t(1)
                   .border_color(ui::white_a(0.14f));
    const bool creator = market.creator.on;
    pay.child(ui::setting_row(pick(en, "Modo Criador", "Creator mode"),
                              pick(en, "Cobre assinatura das suas comunidades e ingresso dos seus eventos.",
                                   "Charge for your communities and tickets for your events."),
                              ui::toggle_switch("pg-creator", creator)
                                  .on_click([core, creator](const gui::ClickEvent&, gui::Window& win, gui::App& a) {
                                    win.stop_propagation();
                                    // Sends the opposite of the value the switch was drawn with,
                                    // so two clicks before the next render ask for the same state
                                    // twice instead of flipping it back.
                                    with_store(a, core, [&](Store& s) { store::set_creator_mode(s, !creator); });
                                  }))
                  .w_full());
    if (creator) {
      pay.child(gui::div().flex_row().mt(gui::px(10)).child(
          outlined("pg-dash", pick(en, "Abrir painel do criador", "Open creator dashboard"), 36)
              .child(ui::icon("layout-grid", ui::text_muted, 14))
              .on_click([weak](const gui::ClickEvent&, gui::Window& win, gui::App& a) {
                win.stop_propagation();
                weak.update(a, [&](Shell& s, gui::Context<Shell>& c) { s.open_modal(Modal::Creator{}, win, c); });
              })));
    }
    if (!market.entitlements.empty()) {
      auto part = gui::div().id("pg-purchases").w_full().flex_col().gap(gui::px(6)).mt(gui::px(18)).pt(gui::px(18))
                      .border_t(1).border_color(ui::white_a(0.14f));
      auto head = gui::div().w_full().flex_row().items_center()
                      .child(gui::div().flex_1().child(ui::field_label(pick(en, "Suas compras", "Your purchases"))));
      bool subs = false;
      // One community subscription is enough to show the manage button; a list of tickets alone
      // has none.
      for (const auto& e : market.entitlements) subs = subs || e.kind == "community_sub";
      if (subs) {
        head.child(ui::disabled_if(outlined("pg-manage", pick(en, "Gerenciar no navegador", "Manage in browser"), 32)
                                       .child(ui::icon("arrow-up-right", ui::text_muted, 13)),
                                   market.busy == "manage")
                       .on_click([core](const gui::ClickEvent&, gui::Window& win, gui::App& a) {
                         win.stop_propagation();
                         with_store(a, core, [](Store& s) { store::manage_purchases(s); });
                       }));
      }
      part.child(std::move(head));
      part.child(ui::hint_text(pick(en, "Até 7 dias depois da compra dá para pedir reembolso. Ingresso, só antes do evento começar.",
                                    "You can ask for a refund up to 7 days after buying. Tickets only before the event starts.")));
      for (const auto& e : market.entitlements) {
        // Copied for the click handler: `e` refers into the store's list, which can change before
        // the click.
        const std::string kind = e.kind, ref = e.ref;
        part.child(gui::div().w_full().flex_row().items_center().gap(gui::px(10)).p(gui::px(10)).rounded(12)
                       .bg(ui::white_a(0.03f)).border_1().border_color(ui::white_a(0.06f))
                       .child(ui::icon(kind == "community_sub" ? "key-round" : "calendar", ui::text_muted, 15))
                       .child(gui::div().flex_1().min_w(gui::px(0)).truncate().text_size(13.5f).text_color(ui::text_primary)
                                  .child(purchase_title(st, kind, ref)))
                       .child(ui::disabled_if(outlined("pg-refund-" + kind + "-" + ref,
                                                       pick(en, "Pedir reembolso", "Ask for a refund"), 32),
                                              market.busy == refund_busy_key(kind, ref))
                                  .on_click([core, kind, ref](const gui::ClickEvent&, gui::Window& win, gui::App& a) {
                                    win.stop_propagation();
                                    with_store(a, core, [&](Store& s) { store::request_refund(s, kind, ref); });
                                  })));
      }
      pay.child(std::move(part));
    }
    page.child(std::move(pay));
  }
  return page;
}

// on_profile_input() without arguments gives access to the hook, while the overload with four
// arguments is the reaction stored in it. Everything here is plain assignment, so calling it again
// just installs the same functions.
void install_profile_page() {
  settings_slots().profile = ProfileSettings;
  on_profile_input() = [](Shell& s, size_t i, InputEvent ev, gui::Context<Shell>& cx) { modals::on_profile_input(s, i, ev, cx); };
  avatar_upload_action() = [](Shell& s, gui::Context<Shell>& cx) { start_avatar_upload(s, cx); };
}

}  // namespace zuna::modals
