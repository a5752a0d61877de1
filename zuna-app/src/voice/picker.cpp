/*
 * Lets the user choose a screen or window to share. Opening the picker puts its state in the
 * per-thread voice UI record at once, while a background job lists the sources; the result is
 * turned into cards, or dropped if the picker has closed by then. Drawing works from a copy of
 * that state, and each click changes the record or the Store and then notifies Core so the change
 * is drawn. Thumbnails leaving the record go to the video tiles' retired list, after the voice UI
 * borrow has ended.
 */
#include "zuna-app/src/voice/picker.hpp"

#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-app/src/ui/webview_slots.hpp"
#include "zuna-app/src/video/tiles.hpp"
#include "zuna-base/src/log.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/src/ui/motion.hpp"
#include "zuna-app/src/ui/paint.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/voice/controls.hpp"
#include "zuna-core/src/store/voz.hpp"
#include "zuna-core/src/texts/tables.hpp"

#include <climits>
#include <map>

namespace zuna::voice {

namespace {

gui::Hsla hex(uint32_t c, float a = 1) { return gui::rgb(c).alpha(a); }

void notify_core(gui::App& app, const gui::WeakEntity<Core>& core, uint8_t sound = 0) {
  core.update(app, [&](Core& k, gui::Context<Core>& cx) {
    // Zero asks for no sound, so the default call is a plain redraw request.
    if (sound) ui::ask_sfx(*k.store, sound);
    cx.notify();
  });
}

// Only the look is made here; the caller adds the click handler. An unselected chip has no fill,
// so the strip behind it shows through.
gui::Div chip(std::string id, std::string label, bool selected, bool mono) {
  auto d = gui::div().id(std::move(id)).px(10).h(28).flex().items_center().rounded(8).text_size(12.5f)
      .font_weight(500).cursor_pointer().child(std::move(label));
  if (mono) d.font_family("Geist Mono");
  if (selected)
    d.bg(hex(0xF4F4F5)).text_color(hex(0x0D0D0C));
  else
    d.text_color(hex(0xA8A6A0));
  return d;
}

}  // namespace

// Splits the sources by kind, keeping their order within each section. Screens are numbered by how
// many came before them and their own title is ignored: screen, window, screen gives "Screen 1"
// and "Screen 2", with the window under its title.
PickerSections picker_sections(const std::vector<ShareSource>& sources, bool en) {
  PickerSections out;
  for (const auto& s : sources) {
    if (s.kind == 0)
      out.screens.emplace_back(s.id, (en ? "Screen " : "Tela ") + std::to_string(out.screens.size() + 1));
    else
      out.windows.emplace_back(s.id, s.title);
  }
  return out;
}

// The app name is put before the title unless it is empty or equal to it, so a window titled like
// its app isn't named twice. Kind 1 marks a window and 0 a screen, which picker_sections relies
// on.
ShareSource share_source_of(const ScreenSource& src) {
  ShareSource out{src.id, src.title, uint8_t(src.window ? 1 : 0), nullptr};
  if (!src.app_name.empty() && src.app_name != src.title) out.title = src.app_name + " · " + src.title;
  if (const auto& t = src.thumbnail) {
    // Bytes needed at four per pixel: 1920 x 1080 needs 8,294,400. Both products are checked
    // because a wrapped one would pass the size test: 2^31 x 2^31 fits as 2^62, but times 4 it
    // wraps to 0, which a buffer of any length satisfies.
    uint64_t need = 0;
    bool overflow = __builtin_mul_overflow(uint64_t(t->width), uint64_t(t->height), &need) ||
                    __builtin_mul_overflow(need, uint64_t(4), &need);
    // A buffer shorter than its stated size leaves the thumbnail null, and the card then shows
    // just its black box.
    if (!overflow && t->pixels.size() >= need) {
      // A zero width or height needs 0 bytes and so gets this far; it becomes an empty image
      // without calling from_bgra. Larger sides must fit an int, since they are cast to one below.
      if (t->width == 0 || t->height == 0)
        out.thumbnail = std::make_shared<gui::ImageData>();
      else if (t->width <= uint32_t(INT32_MAX) && t->height <= uint32_t(INT32_MAX))
        out.thumbnail = gui::ImageData::from_bgra(int(t->width), int(t->height), t->pixels);
    }
  }
  return out;
}

namespace {
// Moves the images out, leaving null thumbnails in `sources`. Call it outside with_voice_ui, as
// the callers here do, so the two per-thread records aren't borrowed one inside the other.
void retire_thumbnails(std::vector<ShareSource>& sources) {
  video::with_tile_state([&](video::TileVideoState& t) {
    for (auto& s : sources)
      if (s.thumbnail) t.retired.push_back(std::move(s.thumbnail));
  });
}
}  // namespace

// Takes the whole state out in one exchange, so a second call finds nothing and does nothing. It
// doesn't notify Core; the caller must, or the closed picker stays on screen until something else
// redraws.
void close_share_picker() {
  auto closed = with_voice_ui([](VoiceUiState& v) { return std::exchange(v.share_picker, std::nullopt); });
  if (closed) retire_thumbnails(closed->sources);
}

// Returns whether a picker was there to take the result. On success the new sources replace the
// old ones; on an error only the flags change and the failure is logged.
bool apply_screen_listing(std::expected<std::vector<ScreenSource>, std::string> result) {
  std::vector<ShareSource> fresh;
  if (result)
    for (const auto& src : *result) fresh.push_back(share_source_of(src));
  // Carries the replaced sources out of the borrow so that their images are retired after it ends.
  std::optional<std::vector<ShareSource>> old;
  bool taken = with_voice_ui([&](VoiceUiState& v) {
    if (!v.share_picker) return false;
    v.share_picker->loading = false;
    if (!result)
      v.share_picker->failed = true;
    else
      old = std::exchange(v.share_picker->sources, std::move(fresh));
    return true;
  });
  // With the picker closed, `fresh` was never moved from, so its images are all still here to
  // retire.
  if (!taken) {
    retire_thumbnails(fresh);
    return false;
  }
  if (!result) log::warn("tavro_zuna::voice", "telas: {}", result.error());
  if (old) retire_thumbnails(*old);
  return true;
}

void open_share_picker(gui::App& app, const gui::WeakEntity<Core>& core) {
  with_voice_ui([](VoiceUiState& v) { v.share_picker = SharePickerState{{}, true, true, false}; });
  // Core is notified before the listing starts, so the picker can be drawn while the search is
  // still running.
  notify_core(app, core, 15);
  // Shared by both closures: the job fills it, then the callback moves it out. The job touches
  // neither the Store nor the voice UI record; those are reached only from the callback.
  auto result = std::make_shared<std::expected<std::vector<ScreenSource>, std::string>>();
  app.background([result] { *result = list_screens(); },
                 [core, result](gui::App& a) {
                   apply_screen_listing(std::move(*result));
                   notify_core(a, core);
                 });
}

gui::AnyElement screen_share_picker(gui::App& app, const gui::Entity<Core>& core, bool over_app) {
  const Store& s = *core.read(app).store;
  bool en = s.english;
  // A copy, so the record isn't held while elements are built and click handlers can borrow it
  // later. With no picker open, a default state is drawn.
  auto state = with_voice_ui([](VoiceUiState& v) { return v.share_picker.value_or(SharePickerState{}); });
  auto weak = core.downgrade();
  auto panel = gui::div().id("pick-panel").w(640).max_w(gui::pct(100)).p(20).rounded(20).bg(hex(0x282826)).border_1()
      .border_color(ui::white_a(0.10f)).shadow({ui::black_a(0.55f), {0, 24}, 60, 0}).flex().flex_col().gap(14)
      .on_mouse_down(gui::MouseButton::Left, [](const gui::MouseDownEvent&, gui::Window& w, gui::App&) {
        // Keeps a press inside the panel from reaching the backdrop, whose handler closes the
        // picker.
        w.stop_propagation();
      })
      .child(gui::div().text_size(17).font_weight(600).text_color(hex(0xF3F2EF))
                 .child(en ? "Share screen" : "Compartilhar tela"));
  // Loading wins over failed. Only this middle part varies; the options and the footer are added
  // in every state, so the user can cancel or change quality during the search.
  if (state.loading) {
    panel.child(gui::div().id("pick-loading").h(200).flex().flex_col().gap(12).items_center().justify_center()
                    .child(ui::spinner_view("pick-spin", 22))
                    .child(gui::div().text_size(13).text_color(hex(0xA8A6A0))
                               .child(en ? "Looking for screens and windows" : "Procurando telas e janelas")));
  } else if (state.failed) {
    panel.child(gui::div().id("pick-failed").h(120).flex().items_center().justify_center().text_size(13)
                    .text_color(hex(0xFF8B85))
                    .child(en ? "Couldn't start sharing. Try again."
                              : "Não deu para começar o compartilhamento. Tente de novo."));
  } else {
    auto body = gui::div().id("pick-body").max_h(420).overflow_y_scroll().flex().flex_col().gap(16);
    auto sections = picker_sections(state.sources, en);
    std::map<std::string, std::shared_ptr<gui::ImageData>> thumbs;
    // The sections carry only ids and labels, so pictures are found again by id. If an id repeats,
    // emplace keeps the first picture. Null thumbnails are entered too, hence the second test at
    // the lookup.
    for (const auto& src : state.sources) thumbs.emplace(src.id, src.thumbnail);
    auto section = [&](std::string title, const std::vector<std::pair<std::string, std::string>>& cards) {
      // An empty section draws nothing, not even its heading.
      if (cards.empty()) return;
      auto row = gui::div().flex().flex_row().flex_wrap().gap(10);
      for (const auto& [id, label] : cards) {
        auto box = gui::div().w_full().h(98).rounded(10).overflow_hidden().bg(gui::black()).flex().items_center()
            .justify_center();
        if (auto it = thumbs.find(id); it != thumbs.end() && it->second)
          box.child(gui::img(it->second).id("pick-thumb-" + id).size_full().contain());
        auto card = gui::div().id("pick-" + id).w(186).flex().flex_col().gap(6).p(6).rounded(14).border_1()
            .border_color(ui::white_a(0.06f)).cursor_pointer()
            .hover([](gui::StyleEdit& st) { st.bg(hex(0x32322F)).border_color(hex(0xDBFF5A, 0.5f)); })
            .child(std::move(box))
            .child(gui::div().px(2).text_size(12.5f).text_color(hex(0xA8A6A0)).truncate().whitespace_nowrap()
                       .child(label))
            .on_click([weak, id](const gui::ClickEvent&, gui::Window&, gui::App& a) {
              // Must be read before close_share_picker, which empties the record; read afterwards,
              // it would be false whatever the switch showed.
              bool audio = with_voice_ui([](VoiceUiState& v) { return v.share_picker && v.share_picker->share_audio; });
              close_share_picker();
              weak.update(a, [&](Core& k, gui::Context<Core>& cx) {
                k.store->start_screen_share(id, audio);
                cx.notify();
              });
            });
        row.child(std::move(card));
      }
      body.child(gui::div().flex().flex_col().gap(8).child(ui::section_label(std::move(title))).child(std::move(row)));
    };
    section(en ? "Screens" : "Telas", sections.screens);
    section(en ? "Windows" : "Janelas", sections.windows);
    panel.child(std::move(body));
  }
  // The chips compare against the effective preset rather than the raw preference. If it matches
  // none of the four names, no chip is highlighted.
  std::string preset(store::effective_screen_preset(s.prefs.screen_preset));
  auto strip = [] {
    return gui::div().flex().flex_row().gap(2).p(3).rounded(10).bg(hex(0x191918)).border_1()
        .border_color(ui::white_a(0.06f));
  };
  auto group = [](std::string label, gui::Div chips) {
    return gui::div().flex().flex_row().items_center().gap(8)
        .child(gui::div().text_size(12.5f).text_color(hex(0x74726C)).child(std::move(label))).child(std::move(chips));
  };
  auto quality = strip();
  for (const char* q : {"720p30", "1080p30", "1080p60", "1440p60"})
    quality.child(chip(std::string("q-") + q, q, preset == q, true)
                      .on_click([weak, name = std::string(q)](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                        weak.update(a, [&](Core& k, gui::Context<Core>& cx) {
                          // The choice goes to the preferences, not to the picker's state, so
                          // closing the picker doesn't lose it.
                          k.store->prefs.screen_preset = name;
                          k.store->mark_prefs_changed();
                          ui::ask_sfx(*k.store, 3);
                          cx.notify();
                        });
                      }));
  auto content = strip();
  // 0 is sharp text and 1 is motion. The preference is a bool, so exactly one of the two chips is
  // selected.
  for (int m = 0; m < 2; ++m)
    content.child(chip("cm-" + std::to_string(m), m ? (en ? "Motion" : "Movimento") : (en ? "Sharp text" : "Texto nítido"),
                       s.prefs.screen_motion == bool(m), false)
                      .on_click([weak, m](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                        weak.update(a, [&](Core& k, gui::Context<Core>& cx) {
                          set_screen_motion(*k.store, m == 1);
                          cx.notify();
                        });
                      }));
  auto footer = gui::div().flex().flex_row().items_center().justify_between()
      .child(gui::div().flex().flex_row().items_center().gap(10).text_size(13).text_color(hex(0xA8A6A0))
                 .child(ui::toggle_switch("pick-audio", state.share_audio)
                            .on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                              with_voice_ui([](VoiceUiState& v) {
                                // The switch lives only in the picker's state, so opening the
                                // picker again resets it. Nothing is flipped if the picker has
                                // closed meanwhile.
                                if (v.share_picker) v.share_picker->share_audio = !v.share_picker->share_audio;
                              });
                              notify_core(a, weak);
                            }))
                 .child(en ? "Share computer audio" : "Compartilhar o som do computador"))
      .child(ui::button("pick-cancel", ui::ButtonKind::Outline, std::string(texts::MainTexts::for_language(en).cancel))
                 .on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                   close_share_picker();
                   notify_core(a, weak, 16);
                 }));
  auto options = gui::div().flex().flex_col().gap(6)
      .child(gui::div().flex().flex_row().flex_wrap().items_center().gap(14)
                 .child(group(en ? "Quality" : "Qualidade", std::move(quality)))
                 .child(group(en ? "Content" : "Conteúdo", std::move(content))))
      .child(gui::div().text_size(12).text_color(hex(0x74726C))
                 .child(en ? "Sharp text keeps resolution for code and documents. Motion keeps frame rate for games and video."
                           : "Texto nítido segura a resolução para código e documentos. Movimento segura a fluidez para jogo e vídeo."));
  panel.child(std::move(options)).child(std::move(footer));
  auto backdrop = gui::div().id("pick-backdrop").absolute().top(0).left(0).size_full().bg(ui::black_a(0.45f)).flex()
      .items_center().justify_center();
  // The cover hides a web view under it; painted, it asks for every frame, so only over one.
  if (over_app) backdrop.child(gui::div().absolute().top(0).left(0).size_full().child(webview::cover_element()));
  return std::move(backdrop)
      .on_mouse_down(gui::MouseButton::Left, [weak](const gui::MouseDownEvent&, gui::Window&, gui::App& a) {
        // Pressing outside the panel closes like Cancel but asks for no sound.
        close_share_picker();
        notify_core(a, weak);
      })
      .child(ui::slide_in("pick-in", 220, std::move(panel), 8));
}

}  // namespace zuna::voice
