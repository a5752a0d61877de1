/*
 * Draws the dialog that creates a community or joins one by invite code, and the cover picker that
 * the community settings share with it. The form's state (inputs, picked picture, prepared upload,
 * public switch) lives on the Shell, so it outlasts a frame and a change of tab. The buttons lead
 * to create_community_now and join_with_code_now, which check the conditions again and hand the
 * values to the store; a refusal comes back through `frames` and is drawn on a later frame. An
 * uploaded cover is a prepared local file until the community is created, decoded in the
 * background for the banner and deleted when the user drops it.
 */
#include "zuna-app/src/modals/create_dialog.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>

#include "gui/src/animation.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/comunidade/actions.hpp"
#include "zuna-app/src/modals/layer.hpp"
#include "zuna-app/src/modals/profile_page.hpp"
#include "zuna-app/src/shell/controls.hpp"
#include "zuna-app/src/ui/art_paths.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/src/ui/motion.hpp"
#include "zuna-app/src/ui/once.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/voice.hpp"
#include "zuna-core/src/texts/unicode.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::modals {

namespace {

using Cx = gui::Context<Shell>;
using shell::with_store;

std::string pick(bool en, std::string_view pt, std::string_view e) { return std::string(en ? e : pt); }

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx): "ação" is 6 bytes and gives
// 4. A byte count would let a short accented code pass the minimum of 4.
size_t char_count(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// The drawing code and the send functions both read inputs through this, so a field of spaces
// counts as empty in both places.
std::string trimmed(const Input& in, const gui::App& app) {
  return std::string(texts::trim_white_space(in.read(app).text()));
}

// A click handler over the Shell that stops the click there; nothing once the Shell is gone.
template <class F>
auto on_shell(gui::WeakEntity<Shell> weak, F f) {
  return [weak, f = std::move(f)](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
    w.stop_propagation();
    if (!weak.upgrade()) return;
    weak.update(app, [&](Shell& s, Cx& cx) { f(s, w, cx); });
  };
}

// Deletes a prepared cover file that nothing will upload any more.
void drop_prepared(const std::string& path, const Store& st) {
  // The store still needs this file for an upload that waits on the new community, so it is left
  // on disk.
  if (st.frames.cover_waiting && *st.frames.cover_waiting == path) return;
  // With the error code overload a file that is already gone or locked does not throw into the
  // click handler.
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

gui::Div segment(std::string id, std::string label, bool current) {
  auto s = gui::div().id(std::move(id)).h(gui::px(32)).px(gui::px(14)).rounded(9).flex().items_center()
               .text_size(14).font_weight(500).cursor_pointer().child(std::move(label));
  if (current) {
    s.bg(gui::rgb(0xF4F4F5)).text_color(gui::rgb(0x0D0D0C));
  } else {
    s.text_color(gui::rgb(0xA8A6A0));
  }
  return s;
}

gui::Div segment_bar() {
  return gui::div().flex_row().flex_none().p(gui::px(4)).rounded(12).bg(gui::rgb(0x191918)).border_1()
      .border_color(ui::white_a(0.06f));
}

// Decoded uploaded covers by path; a path missing here is being decoded or failed.
struct UploadPixels {
  std::map<std::string, std::shared_ptr<gui::ImageData>> ready;
  // Set when a decode begins and kept when it fails, so a broken file is not read again on each
  // frame. Picking an image to the same path clears the mark.
  std::map<std::string, bool> started;
};
UploadPixels& upload_pixels() {
  thread_local UploadPixels p;
  return p;
}

// Returns the decoded picture, or null after starting the decode at most once per path. Reading
// and decoding run in the background so a large image does not stall the frame; the caller draws
// without the picture until the redraw that follows.
std::shared_ptr<gui::ImageData> uploaded_cover_pixels(const std::string& path, gui::WeakEntity<Shell> weak,
                                                      gui::App& app) {
  UploadPixels& p = upload_pixels();
  if (auto it = p.ready.find(path); it != p.ready.end()) return it->second;
  if (p.started[path]) return nullptr;
  p.started[path] = true;
  // A shared slot for the result: the worker fills it and the completion reads it, each closure
  // holding its own reference. The thread-local maps are not touched by the worker, which would
  // see another thread's copy.
  auto out = std::make_shared<std::shared_ptr<gui::ImageData>>();
  app.background(
      [path, out] {
        std::ifstream f(path, std::ios::binary);
        // A file that cannot be opened gives no bytes, so the slot stays null and nothing enters
        // `ready`.
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        if (!bytes.empty()) *out = gui::ImageData::decode(bytes);
      },
      [path, out, weak](gui::App& a) {
        // Stored before the shell is checked, so the next call for this path finds the picture.
        // The redraw is asked for after a failed decode too.
        if (*out) upload_pixels().ready[path] = *out;
        if (weak.upgrade()) weak.update(a, [](Shell&, Cx& c) { c.notify(); });
      });
  return nullptr;
}

const gui::Hsla kError = gui::rgb(0xFF8B85);

}  // namespace

// These names are stored values as well as art keys: a click writes one to `picked_picture` or to
// the community's `photo`, so renaming an entry breaks the match with choices already made. The
// order is the grid's order.
const std::array<std::string_view, 16>& cover_illustrations() {
  static constexpr std::array<std::string_view, 16> a{
      "art-games", "art-music",  "art-football", "art-study",   "art-code",    "art-cooking",
      "art-beach", "art-forest", "art-city",     "art-junina",  "art-cerrado", "art-pantanal",
      "art-cafe",  "art-night",  "art-art",      "art-party"};
  return a;
}

const std::array<std::string_view, 12>& cover_photos() {
  static constexpr std::array<std::string_view, 12> a{"amazonia", "arara",       "chapada",      "copacabana",
                                                      "lencois",  "onca",        "harpia",       "paodeacucar",
                                                      "earth-sp-night", "room-milkyway", "orbit", "cristo"};
  return a;
}

// The viewport minus 64, kept between 520 and 980: 800 gives 736 and 1200 gives 980.
float create_frame_width(float viewport_w) { return std::clamp(viewport_w - 64, 520.f, 980.f); }
// The two-column form starts at a viewport of 824, where the frame reaches 760.
bool create_layout_wide(float viewport_w) { return create_frame_width(viewport_w) >= 760; }
// The join page has two fixed heights, split at a viewport height of 900. The create page takes 27
// percent within 160 to 290: 800 gives 216, 500 would give 135 and becomes 160, 1200 would give
// 324 and becomes 290.
float create_banner_height(bool join, float viewport_h) {
  if (join) return viewport_h < 900 ? 140.f : 180.f;
  return std::clamp(0.27f * viewport_h, 160.f, 290.f);
}

// A text here means the community can't be made public, and the dialog shows it in place of the
// switch's hint. Being a minor is tested first, so an account with both conditions gets that text.
// An account that is not loaded gives no notice.
std::optional<std::string> create_age_notice(const Store& st) {
  const auto& acc = st.account.account;
  if (!acc) return std::nullopt;
  const auto& at = texts::AccountTexts::for_language(st.english);
  if (acc->minor) return std::string(at.fixed_accounts_under_18);
  if (acc->verify.overdue) return std::string(at.public_communities_come_back);
  return std::nullopt;
}

// Has to test the same conditions as create_age_notice. The switch value on the Shell can still be
// true while the notice draws it as off, and this check at sending time is what turns the request
// private.
bool create_public_allowed(const Store& st, bool switch_on) {
  const auto& acc = st.account.account;
  if (acc && (acc->minor || acc->verify.overdue)) return false;
  return switch_on;
}

// A reason without a branch of its own falls through to the general limit text, so a new code
// still shows a message.
std::string create_error_text(std::string_view reason, bool en) {
  if (reason == "invalid") {
    return pick(en, "Não deu para criar: confira o nome e a descrição.", "Couldn't create: check the name and description.");
  }
  if (reason == "protected") {
    return pick(en, "Comunidade pública abre depois da verificação de idade. Crie como privada.",
                "Public communities open after age verification. Create it as private.");
  }
  if (reason == "quota") {
    return pick(en, "Não deu para criar agora (limite de hoje atingido). Tente amanhã.",
                "Couldn't create right now (today's limit reached). Try tomorrow.");
  }
  return pick(en, "Não deu para criar agora (limite atingido).", "Couldn't create right now (limit reached).");
}

std::string join_error_text(const std::optional<std::string>& reason, bool en) {
  // The view borrows from `reason`, which outlives the call below.
  const auto r = reason ? std::optional<std::string_view>(*reason) : std::nullopt;
  return std::string(texts::join_denied_text(r, texts::lang_of(en)));
}

// One full sine cycle of 5 px that starts to the left: t = 0.25 gives -5, 0.5 gives 0, 0.75 gives
// +5. It is zero at both ends, so the box neither jumps at the start nor stays displaced.
float code_shake_offset(float t) { return -5.f * std::sin(2.f * std::numbers::pi_v<float> * t); }

// False while decoding and also after a failed decode; `started` tells those two apart from a path
// not yet asked for.
bool uploaded_cover_ready(const std::string& path) { return upload_pixels().ready.contains(path); }

// Returned by reference, so assigning to it replaces the file chooser that later upload clicks
// use.
images::Chooser& create_chooser() {
  static images::Chooser c = images::default_chooser();
  return c;
}

// The settings keep their tab here, apart from the create dialog's `cover_picker_section`, so
// switching one leaves the other alone. It starts at 1, the illustrations.
uint8_t& settings_cover_tab() {
  thread_local uint8_t tab = 1;
  return tab;
}

// Works in two modes, set by `community`. Without an id it edits the Shell's draft and offers an
// own image; with an id a tile click sends the change to that community through the store and
// leaves the draft untouched.
gui::Div CoverPicker(Shell& shell, uint8_t tab, std::string_view current, const std::optional<std::string>& community,
                     bool has_upload, bool wide, Cx& cx) {
  gui::App& app = cx.app();
  const Store& st = *shell.core().read(app).store;
  const bool en = st.english;
  auto weak = cx.weak_entity();
  const bool creating = !community.has_value();
  const bool illustrations = tab == 1;

  auto bar = segment_bar();
  for (int i = 0; i < 2; ++i) {
    // The tabs are drawn in the opposite order of their values: the first is 1 (illustrations),
    // the second 0 (photos).
    const uint8_t value = i == 0 ? 1 : 0;
    bar.child(segment("cover-fam-" + std::to_string(i), i == 0 ? pick(en, "Ilustrações", "Illustrations") : pick(en, "Fotos", "Photos"),
                      tab == value)
                  .on_click(on_shell(weak, [value, creating](Shell& s, gui::Window&, Cx& c) {
                    if (creating) {
                      s.cover_picker_section = value;
                    } else {
                      settings_cover_tab() = value;
                    }
                    c.notify();
                  })));
  }
  auto header = gui::div().flex_row().items_center().gap(gui::px(10)).mb(gui::px(10)).w_full().child(std::move(bar));
  if (creating) {
    auto up = ui::button("create-up", ui::ButtonKind::Outline,
                         has_upload ? pick(en, "Trocar imagem", "Change image") : pick(en, "Enviar imagem", "Upload image"))
                  .h(gui::px(34)).flex_none();
    up.child(ui::icon("image", gui::rgb(0xA8A6A0), 14));
    up.on_click([weak](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
      w.stop_propagation();
      auto sh = weak.upgrade();
      if (!sh) return;
      const Store& s0 = *sh->read(a).core().read(a).store;
      // The wall time of the click goes into the kind, and the same kind names the target file and
      // is passed to pick_and_prepare, so both work from one stamp.
      const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(s0.clock().wall().time_since_epoch()).count();
      images::PickKind kind{images::UploadUse::CommunityCreateCover, "", ms};
      const std::filesystem::path target = s0.data_dir / images::prepared_name(kind);
      images::pick_and_prepare<Shell>(
          a, weak, kind, target,
          [](Shell& s, Cx& c, const std::filesystem::path& path) {
            // The earlier path is taken before `create_upload` is overwritten, because
            // replace_pending_cover needs both the old file and the new one.
            std::optional<std::filesystem::path> pending;
            if (s.create_upload) pending = std::filesystem::path(*s.create_upload);
            images::replace_pending_cover(pending, path);
            s.create_upload = path.string();
            // Both entries go, in case the path was used before: a leftover in `ready` would show
            // the old picture, and a leftover in `started` would block decoding the new one.
            upload_pixels().ready.erase(path.string());
            upload_pixels().started.erase(path.string());
            with_store(c.app(), s.core(), [](Store& st2) { ui::ask_sfx(st2, 3); });
            c.notify();
          },
          create_chooser());
    });
    header.child(gui::div().flex_1()).child(std::move(up));
  }
  auto col = gui::div().id("cover-picker").flex_col().w_full().child(std::move(header));

  if (creating && has_upload) {
    auto text = gui::div().flex_1().min_w(gui::px(0)).flex_col()
                    .child(gui::div().text_size(13.5f).font_weight(500).text_color(gui::rgb(0xF3F2EF)).child(pick(en, "Sua imagem", "Your image")))
                    .child(gui::div().text_size(12).text_color(gui::rgb(0x74726C))
                               .child(pick(en, "Ela sobe assim que a comunidade for criada. Depois dá para enquadrar nas Configurações.",
                                           "It uploads as soon as the community is created. You can frame it later in Settings.")));
    auto remove = ui::button("create-up-x", ui::ButtonKind::Outline, pick(en, "Tirar", "Remove")).h(gui::px(30)).flex_none()
                      .on_click(on_shell(weak, [](Shell& s, gui::Window&, Cx& c) {
                        // The file is dropped before the reset, since the reset loses its path.
                        // The built-in `picked_picture` was kept all along and becomes the cover
                        // again.
                        if (s.create_upload) drop_prepared(*s.create_upload, *s.core().read(c.app()).store);
                        s.create_upload.reset();
                        c.notify();
                      }));
    col.child(gui::div().id("create-own").flex_row().items_center().gap(gui::px(10)).py(gui::px(10)).px(gui::px(12)).mb(gui::px(10))
                  .rounded(12).bg(ui::lime.alpha(0.06f)).border_1().border_color(ui::lime.alpha(0.40f))
                  .child(ui::icon("check", ui::lime, 14)).child(std::move(text)).child(std::move(remove)));
  }

  // Three columns only in the narrow create dialog. There 16 illustrations make 6 rows, the last
  // with one tile; with four columns they make 4 full rows.
  const size_t columns = wide || !creating ? 4 : 3;
  std::vector<std::string_view> names;
  if (illustrations) {
    names.assign(cover_illustrations().begin(), cover_illustrations().end());
  } else {
    names.assign(cover_photos().begin(), cover_photos().end());
  }
  auto grid = gui::div().id("cover-grid").flex_col().gap(gui::px(8)).w_full();
  for (size_t row = 0; row * columns < names.size(); ++row) {
    auto line = gui::div().flex_row().gap(gui::px(8)).w_full();
    for (size_t c = 0; c < columns; ++c) {
      const size_t i = row * columns + c;
      if (i >= names.size()) {
        // An empty cell takes the same flexible share as a tile; without it a single tile in the
        // last row would stretch over the full width.
        line.child(gui::div().flex_1().min_w(gui::px(0)));
        continue;
      }
      const std::string name(names[i]);
      auto tile = gui::div().id("pick-" + name).flex_1().min_w(gui::px(0)).aspect_ratio(1.6f).rounded(14).overflow_hidden()
                      .cursor_pointer().hover([](gui::StyleEdit& e) { e.opacity(0.85f); })
                      .child(gui::img(ui::art_thumb_path(name)).size_full().cover());
      // An own image overrides the built-in choice, so no tile is ringed while one is set,
      // although `picked_picture` still holds a name.
      if (!(creating && has_upload) && name == current) {
        tile.shadow({ui::lime, {}, 0, 4}).shadow({gui::rgb(0x151514), {}, 0, 2});
      }
      tile.on_click(on_shell(weak, [name, community](Shell& s, gui::Window&, Cx& c) {
        gui::App& a = c.app();
        if (community) {
          // The settings' gate: offline the choice is not lost silently, the notice says why.
          boost::json::object patch;
          patch["photo"] = name;
          with_store(a, s.core(), [&](Store& st2) {
            comunidade::send_when_connected(st2, [&](Store& st3) {
              st3.update_community(*community, patch);
              st3.play_sfx(3);
            });
          });
          return;
        }
        // In the draft the cover is either a built-in or an own image, so picking a tile also
        // deletes the prepared file and clears its path. Leaving the path set would keep the
        // upload in the banner and in the create request.
        s.picked_picture = name;
        if (s.create_upload) drop_prepared(*s.create_upload, *s.core().read(a).store);
        s.create_upload.reset();
        with_store(a, s.core(), [](Store& st2) { st2.play_sfx(3); });
        c.notify();
        save_profile_edits(s, c);
      }));
      line.child(std::move(tile));
    }
    grid.child(std::move(line));
  }
  col.child(std::move(grid));
  return col;
}

// Sends the create request from the draft and leaves the dialog open. The conditions repeat those
// of the button, which were computed for an earlier frame: the connection may have dropped or a
// request may have started since. Each unmet condition ends the call without a message.
void create_community_now(Shell& s, Cx& cx) {
  gui::App& app = cx.app();
  const std::string name = trimmed(s.name_input, app);
  if (name.empty()) return;
  const std::string tagline = trimmed(s.community_about_input, app);
  const Store& st = *s.core().read(app).store;
  if (st.gateway_state != GatewayState::ready || st.frames.creating) return;
  // Decided again here instead of trusting the switch: with an overdue verification, a switch left
  // on still gives a private community.
  const bool is_public = create_public_allowed(st, s.create_public);
  std::optional<std::string> upload = s.create_upload;
  const std::string photo = s.picked_picture;
  with_store(app, s.core(), [&](Store& st2) { st2.create_community(name, tagline, photo, is_public, upload); });
}

// Applies the same two conditions as the join button. The length is counted after trimming, so "
// ab1 " has 3 characters and is not sent.
void join_with_code_now(Shell& s, gui::App& app) {
  const std::string code = trimmed(s.invite_code_input, app);
  if (char_count(code) < 4) return;
  if (s.core().read(app).store->gateway_state != GatewayState::ready) return;
  with_store(app, s.core(), [&](Store& st) { st.join_invite(code); });
}

// Lays out banner, body and footer for either mode. Both modes share the banner tabs and the
// footer; each branch fills the body and supplies its own main button in `go`. `budget` is the
// greatest height the whole dialog may take.
gui::AnyElement JoinOrCreateCommunity(Shell& shell, const Modal& modal, gui::Window& w, Cx& cx, float budget) {
  gui::App& app = cx.app();
  const Store& st = *shell.core().read(app).store;
  const bool en = st.english;
  const auto& t = texts::MainTexts::for_language(en);
  // A modal of another kind counts as create, so the null result of `as` is never dereferenced.
  const bool join = modal.as<Modal::JoinOrCreate>() && modal.as<Modal::JoinOrCreate>()->join;
  auto weak = cx.weak_entity();
  const gui::Size vp = w.viewport_size();
  const bool wide = create_layout_wide(vp.width);
  const bool ready = st.gateway_state == GatewayState::ready;
  const std::optional<uint64_t> focused = w.focused_id();

  // --- banner ---
  const float banner_h = create_banner_height(join, vp.height);
  auto banner = gui::div().id("create-banner").relative().w_full().h(gui::px(banner_h)).flex_none().overflow_hidden();
  std::optional<gui::ImageSource> picture;
  if (!join && shell.create_upload) {
    // Until the pixels are ready `picture` stays empty and the banner shows just the fade, not the
    // built-in cover the upload replaced.
    if (auto px = uploaded_cover_pixels(*shell.create_upload, weak, app)) picture = gui::ImageSource(px);
  } else {
    picture = gui::ImageSource(ui::art_full_path(shell.picked_picture));
  }
  if (picture) banner.child(gui::img(std::move(*picture)).id("create-banner-img").absolute().top(gui::px(0)).left(gui::px(0)).size_full().cover());
  const gui::Hsla fade = gui::rgb(0x151514);
  // Clear over the top 30 percent, then down to the solid dark tone at the bottom edge, so the
  // title stays readable on a bright cover.
  banner.child(gui::div().absolute().top(gui::px(0)).left(gui::px(0)).size_full()
                   .bg(gui::LinearGradient{180, {{fade.alpha(0.f), 0.f}, {fade.alpha(0.f), 0.3f}, {fade, 1.f}}}));
  auto tabs = segment_bar();
  for (int i = 0; i < 2; ++i) {
    const bool to_join = i == 1;
    tabs.child(segment("create-tab-" + std::to_string(i),
                       to_join ? std::string(t.join_invite) : std::string(t.create), join == to_join)
                   .on_click(on_shell(weak, [to_join](Shell& s, gui::Window&, Cx& c) {
                     // Switching mode replaces just the modal value. The typed name, description
                     // and code are in Shell inputs and are still there on the way back.
                     s.modal = Modal(Modal::JoinOrCreate{to_join});
                     c.notify();
                   })));
  }
  banner.child(gui::div().absolute().top(gui::px(14)).left(gui::px(14)).child(std::move(tabs)));
  const std::string name = trimmed(shell.name_input, app);
  // The title follows the name as it is typed and returns to the default text when the trimmed
  // name is empty.
  std::string title = join ? std::string(t.join_invite)
                           : (name.empty() ? std::string(t.create_community) : name);
  banner.child(gui::div().id("create-title").absolute().left(gui::px(28)).right(gui::px(28)).bottom(gui::px(10))
                   .child(ui::display_title(std::move(title), join ? 30.f : 34.f)));

  // --- body ---
  auto body = gui::div().id("create-body").flex_col().w_full().flex_auto().min_h(gui::px(0)).overflow_y_scroll()
                  .px(gui::px(28)).pt(gui::px(18)).pb(gui::px(8));
  gui::Div go = gui::div();
  if (!join) {
    const std::optional<std::string> notice = create_age_notice(st);
    auto form = gui::div().flex_col().w_full();
    // Focus is asked for through a once-per-key element; doing it on each frame would pull the
    // caret back out of the description field.
    form.child(ui::once_per_key("focus-create", [in = shell.name_input](gui::Window& win, gui::App& a) {
      in.read(a).focus_handle().focus(win);
    }));
    form.child(ui::labeled_input(std::string(t.community_name), shell.name_input, focused, app));
    form.child(ui::labeled_input(std::string(t.description), shell.community_about_input, focused, app));
    // With a notice the switch is drawn off and gets no click handler, while `create_public` keeps
    // its value.
    auto sw = ui::disabled_if(ui::toggle_switch("create-public", notice ? false : shell.create_public), notice.has_value());
    if (!notice) {
      sw.on_click(on_shell(weak, [](Shell& s, gui::Window&, Cx& c) {
        s.create_public = !s.create_public;
        c.notify();
      }));
    }
    form.child(ui::setting_row_hint(std::string(t.show_explore),
                                    notice ? *notice
                                           : std::string(t.anyone_browsing_explore_can),
                                    gui::AnyElement(std::move(sw))));
    if (st.frames.create_error) {
      form.child(ui::hint_text(create_error_text(*st.frames.create_error, en)).id("create-error").text_color(kError).mt(gui::px(8)));
    }
    auto cover = gui::div().flex_col().min_w(gui::px(0))
                     .child(ui::field_label(std::string(t.cover)))
                     .child(CoverPicker(shell, shell.cover_picker_section, shell.picked_picture, std::nullopt,
                                        shell.create_upload.has_value(), wide, cx));
    // Side by side the form keeps 300 px and the cover column takes the rest; in the narrow layout
    // the cover goes below at full width.
    if (wide) {
      body.child(gui::div().id("create-form").flex_row().gap(gui::px(28)).w_full()
                     .child(std::move(form).w(gui::px(300)).flex_none()).child(std::move(cover).flex_1()));
    } else {
      body.child(gui::div().id("create-form").flex_col().gap(gui::px(18)).w_full().child(std::move(form)).child(std::move(cover).w_full()));
    }
    // `creating` keeps a second click from sending the same community again while the first
    // request runs. A disabled button also gets no handler, so it does not depend on its look
    // alone.
    const bool disabled = name.empty() || !ready || st.frames.creating;
    go = ui::disabled_if(ui::button("create-go", ui::ButtonKind::Primary, std::string(t.create_2)), disabled);
    if (!disabled) go.on_click(on_shell(weak, [](Shell& s, gui::Window&, Cx& c) { create_community_now(s, c); }));
  } else {
    const bool failed = st.frames.join_failed;
    const bool has_focus = focused && *focused == shell.invite_code_input.read(app).focus_handle().id();
    auto group = gui::div().flex_col().w_full();
    group.child(ui::once_per_key("focus-code", [in = shell.invite_code_input](gui::Window& win, gui::App& a) {
      in.read(a).focus_handle().focus(win);
    }));
    group.child(ui::hint_text(std::string(t.paste_code_someone_sent)).mb(gui::px(14)));
    group.child(ui::field_label(std::string(t.invite_code)));
    // The refusal colour wins over focus, so the box stays red while the user corrects the code.
    const gui::Hsla border = failed ? gui::rgb(0xFC4F48) : ui::white_a(has_focus ? 0.28f : 0.10f);
    // Captures by value because the animation calls it again on later steps, after this function
    // has returned. The shaking and the still box come from the same builder and look alike.
    auto code_box = [border, in = shell.invite_code_input] {
      return gui::div().id("code-box").h(gui::px(56)).w_full().px(gui::px(16)).rounded(12).bg(gui::rgb(0x191918)).border_1()
          .flex().items_center().border_color(border).font_family("Geist Mono").text_size(22).child(gui::view(in));
    };
    if (failed) {
      // Keyed by its id and drawn only while the refusal stands, so each refusal shakes once.
      group.child(ui::animated("code-shake", gui::Animation{std::chrono::milliseconds(350), false, gui::linear},
                               [code_box](float t) {
                                 // The shift is a relative offset, so the box moves without
                                 // pushing the error text under it.
                                 return gui::AnyElement(gui::div().w_full().relative().left(gui::px(code_shake_offset(t))).child(code_box()));
                               }));
      group.child(ui::hint_text(join_error_text(st.frames.join_error, en)).id("join-error").text_color(kError).mt(gui::px(8)));
    } else {
      group.child(code_box());
    }
    body.child(std::move(group));
    const std::string code = trimmed(shell.invite_code_input, app);
    // The limit of 4 and the ready state must match join_with_code_now; otherwise an enabled
    // button could do nothing.
    const bool disabled = char_count(code) < 4 || !ready;
    go = ui::disabled_if(ui::button("join-go", ui::ButtonKind::Primary, std::string(t.join_3)), disabled);
    if (!disabled) go.on_click(on_shell(weak, [](Shell& s, gui::Window&, Cx& c) { join_with_code_now(s, c.app()); }));
  }

  auto footer = gui::div().flex_row().justify_end().items_center().gap(gui::px(8)).w_full().flex_none().px(gui::px(28)).py(gui::px(18))
                    .child(ui::button("modal-cancel", ui::ButtonKind::Outline, std::string(t.cancel))
                               .on_click(on_shell(weak, [](Shell& s, gui::Window&, Cx& c) { s.close_modal(c); })))
                    .child(std::move(go));
  // Banner and footer do not shrink, so when the content exceeds `budget` the body gives way and
  // scrolls, and the buttons stay in view.
  return gui::AnyElement(gui::div().id("create").flex_col().w_full().max_h(gui::px(budget))
                             .child(std::move(banner)).child(std::move(body)).child(std::move(footer)));
}

// Puts the renderer in the table slot for its kind, which is how the dialog is found from a modal
// value; it has to run before the first join_or_create modal is drawn.
void install_create_dialog() {
  kind_table()[static_cast<size_t>(ModalKind::join_or_create)] = JoinOrCreateCommunity;
}

}  // namespace zuna::modals
