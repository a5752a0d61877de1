/*
 * Draws the owner's image section of an app, one column per entry in kImageSlots, and connects its
 * buttons to the store. Changing a picture runs from the chooser through pick_and_prepare to
 * upload_app_media. Framing takes another path: the buttons set the shared active target, the next
 * draw swaps that slot's picture for the editor, and the hook from install_app_images carries the
 * result to update_app_media. That hook has to be installed before framing changes can arrive
 * through it.
 */
#include "zuna-app/src/apps/images_section.hpp"

#include <system_error>

#include "zuna-app/src/apps/clicks.hpp"
#include "zuna-app/src/apps/elements.hpp"
#include "zuna-app/src/enquadrar/editor.hpp"
#include "zuna-app/src/enquadrar/enquadrar.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::apps {

using gui::px;
using Cx = gui::Context<Shell>;

namespace {

gui::Div slot_button(std::string id, std::string label) {
  return ui::button(std::move(id), ui::ButtonKind::Outline, std::move(label)).h(px(32)).px(px(12)).text_size(13).rounded(10);
}

// Returns a reference into the media record, so the record must outlive its use. A kind other than
// "icone" or "capa" falls through to the preview's URL.
const std::optional<std::string>& slot_url(const records::AppMedia& m, std::string_view kind) {
  if (kind == "icone") return m.icone_url;
  if (kind == "capa") return m.capa_url;
  return m.previa_url;
}

}  // namespace

// Returned by reference, so a caller can replace the chooser, and the replacement lasts for later
// picks on the same thread. Each thread has its own.
images::Chooser& app_image_chooser() {
  thread_local images::Chooser c = images::default_chooser();
  return c;
}

void upload_picked_image(gui::App& app, gui::WeakEntity<Shell> view, std::string app_id, std::string kind,
                         std::filesystem::path prepared) {
  images::PickKind pick{images::UploadUse::AppMedia, kind, 0};
  // The kind is copied into the callback while the app id is moved, since both must last until the
  // user has chosen a file and it has been prepared.
  images::pick_and_prepare<Shell>(
      app, std::move(view), pick, std::move(prepared),
      [app_id = std::move(app_id), kind](Shell& sh, Cx& cx, const std::filesystem::path& path) {
        // The store takes the bytes at once, so the file can go now.
        shell::with_store(cx.app(), sh.core(), [&](Store& s) { s.upload_app_media(app_id, kind, path); });
        // The error_code overload makes a failed delete go unreported instead of throwing inside
        // the callback.
        std::error_code ec;
        std::filesystem::remove(path, ec);
        cx.notify();
      },
      app_image_chooser());
}

gui::AnyElement app_images_section(Shell& sh, const records::MyApp& a, gui::Window& w, Cx& cx) {
  gui::App& app = cx.app();
  const Store& s = *sh.core().read(app).store;
  const bool en = s.english;
  const auto& pending = s.apps.pending_image;
  // The store holds a single pending image, so one upload disables the change and reset buttons in
  // all slots, including those of other apps.
  const bool busy = pending.has_value();
  const std::filesystem::path data_dir = s.data_dir;
  auto row = gui::div().flex_row().flex_wrap().gap(px(14));
  for (const ImageSlot& slot : kImageSlots) {
    const std::string kind(slot.kind);
    const std::string label =
        slot.shared ? std::string(texts::MainTexts::for_language(en).*slot.shared) : pick(en, slot.pt, slot.en);
    const std::optional<std::string>& url = slot_url(a.media, kind);
    const json::Framing framing = a.media.frame(kind);
    const enquadrar::FramingTarget target = enquadrar::AppImage{a.id, kind};
    // Loaded pictures only: no framing before the picture is there.
    std::shared_ptr<gui::ImageData> loaded = ready_picture(sh, url, cx);
    // Requires the decoded picture as well as the active target, so a slot whose picture is still
    // loading shows its placeholder instead of an empty editor.
    const bool editing = loaded && enquadrar::is_active_target(target);

    auto col = gui::div().id("mq-" + a.id + "-" + kind).flex_col().gap(px(8))
                   .child(gui::div().text_size(12.5f).font_weight(500).text_color(ui::text_muted).child(label));
    if (editing) {
      enquadrar::EditorParams p;
      p.target = target;
      p.picture = gui::ImageSource(loaded);
      p.framing = framing;
      // The editor is drawn larger than the slot and its preview smaller: a slot 200 px wide gives
      // a 260 px box and a 100 px preview. The corner radius is passed on unscaled.
      p.box_width = slot.width * 1.3f;
      p.box_height = slot.height * 1.3f;
      p.title = pick(en, "Enquadrar", "Frame");
      p.previews = {enquadrar::Preview{label, slot.width / 2, slot.height / 2, slot.radius}};
      col.child(enquadrar::FramingEditor(app, p));
    } else if (kind == "icone") {
      col.child(app_tile(sh, a.id, url, 96, framing, cx));
    } else {
      // cover_image's placeholder is absolutely positioned, so this box must supply the size, the
      // relative origin and the clipping.
      col.child(gui::div().relative().flex_none().w(px(slot.width)).h(px(slot.height)).rounded(12).overflow_hidden()
                    .border_1().border_color(ui::white_a(0.08f)).bg(gui::hsla(0.167f, 0.03f, 0.07f))
                    .child(gui::div().absolute().inset(px(0)).child(cover_image(sh, a.id, url, 12, framing, cx))));
    }

    auto buttons = gui::div().flex_row().flex_wrap().gap(px(6));
    // Matches both app and kind, so the uploading label appears on the slot being sent while the
    // other slots are merely disabled.
    const bool mine = pending && pending->first == a.id && pending->second == kind;
    auto change = slot_button("mu-" + a.id + "-" + kind, mine ? pick(en, "Enviando…", "Uploading…") : std::string(texts::AccountTexts::for_language(en).change))
                      .on_click([weak = cx.weak_entity(), id = a.id, kind, data_dir](const gui::ClickEvent&, gui::Window&,
                                                                                       gui::App& ap) {
                        // If the Shell is gone the click ends here, before a path is prepared or a
                        // chooser opened.
                        if (!weak.upgrade()) return;
                        images::PickKind pk{images::UploadUse::AppMedia, kind, 0};
                        upload_picked_image(ap, weak, id, kind, images::prepared_path(data_dir, pk));
                      });
    buttons.child(ui::disabled_if(std::move(change), busy));
    if (url && loaded)
      buttons.child(slot_button("mf-" + a.id + "-" + kind,
                                enquadrar::is_active_target(target) ? pick(en, "Pronto", "Done") : pick(en, "Enquadrar", "Frame"))
                        .on_click(on_shell(cx, [target](Shell& sh2, gui::Window&, Cx& c) {
                          // "Frame" and "Done" make this same call, which relies on
                          // set_active_target closing a target that is already active.
                          enquadrar::set_active_target(target);
                          shell::with_store(c.app(), sh2.core(), [](Store& st) { st.play_sfx(3); });
                          c.notify();
                        })));
    // Resetting is offered just for kinds listed in do_dono; the other slots have no such button.
    if (std::find(a.media.do_dono.begin(), a.media.do_dono.end(), kind) != a.media.do_dono.end())
      buttons.child(ui::disabled_if(slot_button("mr-" + a.id + "-" + kind, pick(en, "Voltar ao automático", "Use automatic"))
                                        .on_click(on_store(cx, [id = a.id, kind](Store& st) { st.delete_app_image(id, kind); })),
                                    busy));
    col.child(std::move(buttons));
    row.child(std::move(col));
  }
  (void)w;
  return gui::div().id("mimg-" + a.id).flex_col().gap(px(12)).mt(px(14)).pt(px(14)).border_t(1)
      .border_color(ui::white_a(0.08f))
      .child(ui::hint_text(pick(en, "Automático: o ícone do próprio app e o print da sua criação.",
                                "Automatic: the app's own icon and a screenshot of your creation.")))
      .child(std::move(row));
}

// Closes framing for any slot of this app by setting the active target a second time. The key
// built with an empty kind serves as the prefix, and what follows it is the kind: if the active
// key is that prefix plus "capa", substr yields "capa". This needs the kind to stay last in
// crop_key. Framing of an app whose key does not match is left open.
void close_app_framing(const std::string& app) {
  const std::optional<std::string> key = enquadrar::active_target_key();
  const std::string prefix = enquadrar::crop_key(enquadrar::AppImage{app, ""});
  if (key && key->starts_with(prefix)) enquadrar::set_active_target(enquadrar::AppImage{app, key->substr(prefix.size())});
}

void install_app_images() {
  enquadrar::app_media_apply() = [](Store& s, std::string_view app, std::string_view key, json::Framing f, bool send) {
    s.update_app_media(app, key, f, send);
  };
}

}  // namespace zuna::apps
