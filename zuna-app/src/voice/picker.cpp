#include "zuna-app/src/voice/picker.hpp"

#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/src/ui/motion.hpp"
#include "zuna-app/src/ui/paint.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/voice/controls.hpp"
#include "zuna-core/src/store/voz.hpp"

namespace zuna::voice {

namespace {

gui::Hsla hex(uint32_t c, float a = 1) { return gui::rgb(c).alpha(a); }

void notify_core(gui::App& app, const gui::WeakEntity<Core>& core, uint8_t sound = 0) {
  core.update(app, [&](Core& k, gui::Context<Core>& cx) {
    if (sound) ui::ask_sfx(*k.store, sound);
    cx.notify();
  });
}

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

void fill_share_picker(std::vector<ShareSource> sources) {
  with_voice_ui([&](VoiceUiState& v) {
    if (!v.share_picker) return;
    v.share_picker->sources = std::move(sources);
    v.share_picker->loading = false;
  });
}

void open_share_picker(gui::App& app, const gui::WeakEntity<Core>& core) {
  with_voice_ui([](VoiceUiState& v) { v.share_picker = SharePickerState{{}, true, true, false}; });
  notify_core(app, core, 15);
  app.post([core](gui::App& a) {
    std::vector<ShareSource> sources;
    for (const auto& s : list_screen_sources()) sources.push_back({s.id, s.name, uint8_t(s.window ? 1 : 0), {}});
    fill_share_picker(std::move(sources));
    notify_core(a, core);
  });
}

gui::AnyElement screen_share_picker(gui::App& app, const gui::Entity<Core>& core) {
  const Store& s = *core.read(app).store;
  bool en = s.english;
  auto state = with_voice_ui([](VoiceUiState& v) { return v.share_picker.value_or(SharePickerState{}); });
  auto weak = core.downgrade();
  auto panel = gui::div().id("pick-panel").w(640).max_w(gui::pct(100)).p(20).rounded(20).bg(hex(0x282826)).border_1()
      .border_color(ui::white_a(0.10f)).shadow({ui::black_a(0.55f), {0, 24}, 60, 0}).flex().flex_col().gap(14)
      .on_mouse_down(gui::MouseButton::Left, [](const gui::MouseDownEvent&, gui::Window& w, gui::App&) {
        w.stop_propagation();
      })
      .child(gui::div().text_size(17).font_weight(600).text_color(hex(0xF3F2EF))
                 .child(en ? "Share screen" : "Compartilhar tela"));
  if (state.loading) {
    panel.child(gui::div().id("pick-loading").h(120).flex().items_center().justify_center()
                    .child(ui::spinner(22)));
  } else if (state.failed) {
    panel.child(gui::div().id("pick-failed").text_size(13).text_color(hex(0xA8A6A0))
                    .child(en ? "Couldn't list the screens." : "Não deu para listar as telas."));
  } else {
    auto body = gui::div().id("pick-body").max_h(420).overflow_y_scroll().flex().flex_col().gap(16);
    auto sections = picker_sections(state.sources, en);
    auto section = [&](std::string title, const std::vector<std::pair<std::string, std::string>>& cards) {
      if (cards.empty()) return;
      auto row = gui::div().flex().flex_row().flex_wrap().gap(10);
      for (const auto& [id, label] : cards) {
        std::shared_ptr<gui::ImageData> thumb;
        auto card = gui::div().id("pick-" + id).w(186).flex().flex_col().gap(6).p(6).rounded(14).border_1()
            .border_color(ui::white_a(0.06f)).cursor_pointer()
            .hover([](gui::StyleEdit& st) { st.bg(hex(0x32322F)).border_color(hex(0xDBFF5A, 0.5f)); })
            .child(gui::div().w_full().h(98).rounded(10).overflow_hidden().bg(gui::black()))
            .child(gui::div().px(2).text_size(12.5f).text_color(hex(0xA8A6A0)).truncate().whitespace_nowrap()
                       .child(label))
            .on_click([weak, id](const gui::ClickEvent&, gui::Window&, gui::App& a) {
              bool audio = with_voice_ui([](VoiceUiState& v) {
                bool on = v.share_picker && v.share_picker->share_audio;
                v.share_picker.reset();
                return on;
              });
              weak.update(a, [&](Core& k, gui::Context<Core>& cx) {
                k.store->start_screen_share(id, audio);
                cx.notify();
              });
            });
        row.child(std::move(card));
      }
      body.child(gui::div().flex().flex_col().gap(8)
                     .child(gui::div().text_size(12).font_weight(600).text_color(hex(0x74726C)).child(std::move(title)))
                     .child(std::move(row)));
    };
    section(en ? "Screens" : "Telas", sections.screens);
    section(en ? "Windows" : "Janelas", sections.windows);
    panel.child(std::move(body));
  }
  std::string preset(store::effective_screen_preset(s.prefs.screen_preset));
  auto quality = gui::div().flex().flex_row().items_center().gap(4)
      .child(gui::div().w(80).text_size(13).text_color(hex(0xA8A6A0)).child(en ? "Quality" : "Qualidade"));
  for (const char* q : {"720p30", "1080p30", "1080p60", "1440p60"})
    quality.child(chip(std::string("q-") + q, q, preset == q, true)
                      .on_click([weak, name = std::string(q)](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                        weak.update(a, [&](Core& k, gui::Context<Core>& cx) {
                          k.store->prefs.screen_preset = name;
                          k.store->mark_prefs_changed();
                          ui::ask_sfx(*k.store, 3);
                          cx.notify();
                        });
                      }));
  auto content = gui::div().flex().flex_row().items_center().gap(4)
      .child(gui::div().w(80).text_size(13).text_color(hex(0xA8A6A0)).child(en ? "Content" : "Conteúdo"));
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
                                if (v.share_picker) v.share_picker->share_audio = !v.share_picker->share_audio;
                              });
                              notify_core(a, weak);
                            }))
                 .child(en ? "Share computer audio" : "Compartilhar o som do computador"))
      .child(ui::button("pick-cancel", ui::ButtonKind::Outline, en ? "Cancel" : "Cancelar")
                 .on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                   with_voice_ui([](VoiceUiState& v) { v.share_picker.reset(); });
                   notify_core(a, weak, 16);
                 }));
  panel.child(std::move(quality)).child(std::move(content)).child(std::move(footer));
  return gui::div().id("pick-backdrop").absolute().top(0).left(0).size_full().bg(ui::black_a(0.45f)).flex()
      .items_center().justify_center()
      .on_mouse_down(gui::MouseButton::Left, [weak](const gui::MouseDownEvent&, gui::Window&, gui::App& a) {
        with_voice_ui([](VoiceUiState& v) { v.share_picker.reset(); });
        notify_core(a, weak);
      })
      .child(ui::slide_in("pick-in", 220, std::move(panel), 8));
}

}  // namespace zuna::voice
