#include "zuna-app/src/shell/shell.hpp"

#include "gui/src/window.hpp"
#include "zuna-app/src/perf.hpp"
#include "zuna-app/src/shell/overlays.hpp"
#include "zuna-app/src/shell/routes.hpp"
#include "zuna-app/src/ui/motion.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {

namespace {

std::string place_label(const Store& s) {
  struct Visit {
    const Store& s;
    std::string operator()(const place::Home&) const { return s.english ? "Home" : "Início"; }
    std::string operator()(const place::Channel& c) const {
      for (const auto& com : s.frames.communities) {
        if (com.id != c.community) continue;
        for (const auto& ch : com.channels) {
          if (ch.id == c.channel) return com.name + " · #" + ch.name;
        }
        return com.name;
      }
      return c.channel;
    }
    std::string operator()(const place::Dm& d) const { return d.peer ? "@" + *d.peer : "DM"; }
    std::string operator()(const place::Explore&) const { return s.english ? "Explore" : "Explorar"; }
    std::string operator()(const place::Rankings&) const { return "Rankings"; }
  };
  return std::visit(Visit{s}, s.place);
}

gui::Div line(std::string id, std::string text, gui::Hsla color, float size) {
  return gui::div().id(std::move(id)).text_color(color).text_size(size).child(std::move(text));
}

}  // namespace

std::string connection_label(const Store& s) {
  switch (s.gateway_state) {
    case GatewayState::ready: return s.english ? "Connected" : "Conectado";
    case GatewayState::connecting: return s.english ? "Connecting…" : "Conectando…";
    case GatewayState::offline: return s.english ? "Offline" : "Sem conexão";
  }
  return {};
}

gui::AnyElement Shell::render(gui::Window& w, gui::Context<Shell>& cx) {
  // The root's duties around its render: the frame mark, the animation frame, the probe.
  perf::mark_frame_start(cx.app());
  ui::begin_animation_frame();
  gui::Div body = render_placeholder(w, cx);
  sync_placeholders(cx.app());
  overlay_covered() = modal.has_value() || switcher_open;
  if (const auto& overlays = shell::routes().overlays) body.relative().children(overlays(*this, w, cx));
  ui::end_animation_frame(cx);
  return std::move(body.child(perf::frame_probe_canvas()));
}

gui::Div Shell::render_placeholder(gui::Window&, gui::Context<Shell>& cx) {
  const Core& k = core_.read(cx);
  const Store& s = *k.store;
  size_t messages = 0;
  for (const auto& [id, list] : s.messages) messages += list.size();
  std::string who = s.me ? s.me->name : std::string(s.english ? "No identity" : "Sem identidade");
  if (s.frames.identity_unavailable) {
    who = s.english ? "Identity unavailable: the system keyring did not answer"
                    : "Identidade indisponível: o chaveiro do sistema não respondeu";
  }
  auto communities = gui::div().id("shell-communities").flex_col().gap(gui::px(4));
  for (const auto& c : s.frames.communities) {
    communities.child(line("shell-community-" + c.id, c.name + "  (" + std::to_string(c.channels.size()) +
                                                         (s.english ? " channels)" : " canais)"),
                           ui::text_muted, 13));
  }
  return gui::div()
      .id("shell")
      .size_full()
      .bg(ui::on_paper)
      .flex_col()
      .p(gui::px(32))
      .gap(gui::px(12))
      .child(line("shell-title", "Tavro Fanu", ui::lime, 28))
      .child(line("shell-place", place_label(s), ui::text_primary, 18))
      .child(line("shell-connection", connection_label(s), ui::text_muted, 14))
      .child(line("shell-me", who, ui::text_primary, 14))
      .child(line("shell-counts",
                  std::to_string(s.frames.communities.size()) + (s.english ? " communities, " : " comunidades, ") +
                      std::to_string(messages) + (s.english ? " messages" : " mensagens"),
                  ui::text_faint, 13))
      .child(std::move(communities));
}

}  // namespace zuna
