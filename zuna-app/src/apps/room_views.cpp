#include "zuna-app/src/apps/room_views.hpp"

#include "zuna-app/src/apps/directory.hpp"
#include "zuna-app/src/apps/elements.hpp"
#include "zuna-app/src/apps/webview_glue.hpp"
#include "zuna-app/src/apps/clicks.hpp"
#include "zuna-app/src/shell/controls.hpp"
#include "zuna-app/src/shell/routes.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/shell/view_states.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/paint.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-app/src/webview/slots.hpp"
#include "zuna-core/src/store/apps_urls.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/numbers.hpp"

namespace zuna::apps {

using gui::px;
using Cx = gui::Context<Shell>;

namespace {

gui::Div small_button(std::string id, ui::ButtonKind kind, std::string label) {
  return ui::button(std::move(id), kind, std::move(label)).h(px(32)).px(px(12)).text_size(13);
}

std::string subtitle(const Store& s, const AppSession& a, size_t participants, bool en) {
  const std::string who = s.user(a.by).name;
  const std::string opened = (en ? "opened by " : "aberto por ") + (who.empty() ? pick(en, "Alguém", "Someone") : who);
  const uint64_t people = std::max<size_t>(participants, 1);
  return opened + " · " + texts::people_count(people, en ? texts::Lang::en : texts::Lang::pt) + " " +
         pick(en, "no app", "in the app");
}

void toggle_expanded(Shell& sh, const std::string& channel, Cx& c) {
  auto& set = sh.apps_ui.expanded;
  if (!set.erase(channel)) set.insert(channel);
  shell::with_store(c.app(), sh.core(), [](Store& s) { s.play_sfx(3); });
  c.notify();
}

}  // namespace

std::string capacity_text(uint32_t max_people, bool en) {
  if (max_people <= 1) return pick(en, "só 1 pessoa", "1 person only");
  return en ? "up to " + std::to_string(max_people) + " people" : "até " + std::to_string(max_people) + " pessoas";
}

std::string ended_reason_text(std::string_view reason, bool en) {
  if (reason == "stopped") return pick(en, "Quem abriu encerrou o app.", "Whoever opened it closed the app.");
  if (reason == "empty") return pick(en, "A sala esvaziou.", "The room is empty.");
  if (reason == "staff") return pick(en, "A equipe da Tavro encerrou o app.", "The Tavro team closed the app.");
  if (reason == "removed") return pick(en, "O app saiu do diretório.", "The app left the directory.");
  return {};
}

bool room_has_app(const Shell& sh, const std::string& channel, const gui::App& app) {
  const Store& s = *sh.core().read(app).store;
  return s.apps.room_apps.contains(channel);
}

// --- the panel ---

gui::AnyElement AppsPanel(Shell& sh, const std::string& channel, gui::Window& w, Cx& cx) {
  gui::App& app = cx.app();
  // Loads on render: decided first, then made in one update.
  {
    const Store& s = *sh.core().read(app).store;
    const Instant now = s.clock().now();
    const bool dir = !s.apps.in_flight.contains("dir") && (!s.apps.directory || s.apps.is_stale("dir", now));
    const bool mine = signed_in(s) && !s.apps.in_flight.contains("mine") && (!s.apps.mine || s.apps.is_stale("mine", now));
    if (dir || mine) {
      shell::with_store(app, sh.core(), [&](Store& st) {
        if (dir) st.search_apps("", false);
        if (mine) st.fetch_my_apps();
      });
    }
  }
  const Store& s = *sh.core().read(app).store;
  const bool en = s.english;
  const RoomAppSession* running = nullptr;
  if (auto it = s.apps.room_apps.find(channel); it != s.apps.room_apps.end()) running = &it->second;
  const EndedApp* ended = !running && s.apps.ended_app && s.apps.ended_app->channel == channel ? &*s.apps.ended_app : nullptr;

  auto header = gui::div().flex_row().items_center().justify_between().px(px(18)).pt(px(16)).pb(px(10))
                    .child(gui::div().text_size(13).font_weight(600).text_color(ui::text_primary)
                               .child(pick(en, "Apps na sala", "Apps in the room")))
                    .child(ui::tooltip_owned(ui::icon_button("ap-close", "x", ui::text_muted, 18)
                                                 .on_click(on_shell(cx, [](Shell& sh, gui::Window&, Cx& c) {
                                                   sh.apps_ui.panel_open = false;
                                                   shell::with_store(c.app(), sh.core(), [](Store& st) { st.play_sfx(16); });
                                                   c.notify();
                                                 })),
                                             pick(en, "Fechar", "Dismiss")));

  auto body = gui::div().id("ap-body").flex_col().flex_1().min_h(px(0)).overflow_y_scroll().px(px(18)).pb(px(18));
  auto content = gui::div().flex_col().flex_none().w_full().gap(px(10));
  const json::Framing centred{};
  if (running) {
    const AppSession& a = running->session;
    const bool host = a.by == s.my_id();
    const bool expanded = sh.apps_ui.expanded.contains(channel);
    const bool allowed = age_allows(age_band(s), a.min_age);
    auto card = gui::div().id("ap-running").flex_col().gap(px(10)).p(px(12)).rounded(14).border_1()
                    .border_color(ui::white_a(0.08f)).bg(ui::white_a(0.03f));
    card.child(ui::section_label(running->joined ? pick(en, "Você está no app", "You're in the app")
                                                 : pick(en, "Rodando agora", "Running now")));
    auto row = gui::div().flex_row().items_center().gap(px(10))
                   .child(app_tile(sh, a.app, a.icon, 36, centred, cx))
                   .child(gui::div().flex_col().flex_1().min_w(px(0))
                              .child(gui::div().text_size(14).font_weight(600).text_color(ui::text_primary)
                                         .truncate().child(a.name))
                              .child(gui::div().text_size(11.5f).text_color(ui::text_muted).truncate()
                                         .child(subtitle(s, a, running->participants.size(), en))));
    if (a.draft) row.child(ui::status_chip(pick(en, "Rascunho", "Draft"), "revisao_ia"));
    card.child(std::move(row));
    auto actions = gui::div().flex_row().gap(px(6));
    if (running->joined) {
      actions.child(small_button("ap-expand", ui::ButtonKind::Outline,
                                 expanded ? pick(en, "Diminuir", "Shrink") : pick(en, "Expandir", "Expand"))
                        .on_click(on_shell(cx, [channel](Shell& sh, gui::Window&, Cx& c) { toggle_expanded(sh, channel, c); })));
      if (host)
        actions.child(small_button("ap-stop", ui::ButtonKind::Outline, pick(en, "Encerrar app", "Close app"))
                          .on_click(on_store(cx, [channel](Store& st) { st.stop_app(channel); })));
      else
        actions.child(small_button("ap-leave", ui::ButtonKind::Outline, pick(en, "Sair do app", "Leave app"))
                          .on_click(on_store(cx, [channel](Store& st) { st.leave_app_session(channel); })));
      card.child(std::move(actions));
    } else if (allowed) {
      actions.child(small_button("ap-join", ui::ButtonKind::Primary, pick(en, "Entrar no app", "Join app"))
                        .on_click(on_store(cx, [channel](Store& st) { st.join_app(channel); })));
      card.child(std::move(actions));
    } else {
      card.child(ui::hint_text(pick(en, "Este app não está disponível para a sua idade.",
                                    "This app is not available for your age.")));
    }
    content.child(std::move(card));
  } else if (ended) {
    auto card = gui::div().id("ap-ended").flex_col().gap(px(10)).p(px(12)).rounded(14).border_1()
                    .border_color(ui::white_a(0.08f)).bg(ui::white_a(0.015f));
    card.child(ui::section_label(pick(en, "Encerrado", "Ended")));
    auto col = gui::div().flex_col().flex_1().min_w(px(0))
                   .child(gui::div().text_size(14).font_weight(600).text_color(ui::text_primary).truncate()
                              .child(ended->name));
    if (std::string why = ended_reason_text(ended->reason, en); !why.empty())
      col.child(gui::div().id("ap-reason").text_size(11.5f).text_color(ui::text_muted).child(std::move(why)));
    card.child(gui::div().flex_row().items_center().gap(px(10))
                   .child(app_tile(sh, ended->app, ended->icon, 36, centred, cx))
                   .child(std::move(col)));
    if (ended->reason != "removed") {
      const bool blocked = !s.voice_room() || s.apps.in_flight.contains("start:" + ended->app);
      card.child(gui::div().flex_row().child(ui::disabled_if(
          small_button("ap-again", ui::ButtonKind::Outline, pick(en, "Abrir de novo", "Open again"))
              .on_click(on_store(cx, [app_id = ended->app, ver = ended->ver](Store& st) {
                st.start_app_in_room(app_id, ver);
              })),
          blocked)));
    }
    content.child(std::move(card));
  }
  content.child(ui::button("ap-bring", ui::ButtonKind::Primary, pick(en, "Trazer da Tavro", "Bring from Tavro"))
                    .w_full()
                    .on_click(on_shell(cx, [](Shell& sh, gui::Window& win, Cx& c) { open_apps_directory(sh, 2, win, c); })));
  if (signed_in(s)) {
    content.child(ui::subheading(pick(en, "Meus apps", "My apps")));
    content.child(MyAppsSection(sh, true, nullptr, cx));
  }
  content.child(ui::subheading(pick(en, "Diretório", "Directory")));
  content.child(gui::div().id("ap-search").mt(px(-2)).text_size(12.5f).text_color(ui::text_muted).cursor_pointer()
                    .hover([](gui::StyleEdit& e) { e.text_color(ui::text_primary); })
                    .child(pick(en, "Buscar apps", "Search apps"))
                    .on_click(on_shell(cx, [](Shell& sh, gui::Window& win, Cx& c) { open_apps_directory(sh, 0, win, c); })));
  content.child(AppsDirectory(sh, true, w, cx));
  body.child(std::move(content));
  return gui::div().id("ap-panel").flex_col().flex_none().w(px(340)).h_full().border_l(1)
      .border_color(ui::white_a(0.06f)).child(std::move(header)).child(std::move(body));
}

// --- the stage ---

namespace {

gui::Div message_block(std::string text, std::optional<gui::Div> retry = std::nullopt) {
  auto block = gui::div().id("ra-message").absolute().inset(px(0)).flex_col().items_center().justify_center()
                   .p(px(24)).gap(px(12))
                   .child(gui::div().max_w(px(420)).text_center().text_size(14).text_color(ui::white_a(0.8f))
                              .child(std::move(text)));
  if (retry) block.child(std::move(*retry));
  return block;
}

gui::Div retry_button(std::string label, const std::string& channel, Cx& cx) {
  return small_button("ah-retry", ui::ButtonKind::Primary, std::move(label))
      .on_click(on_store(cx, [channel](Store& st) { st.reopen_app(channel); }));
}

}  // namespace

gui::AnyElement RoomAppsStage(Shell& sh, const std::string& channel, float width, float height, gui::Window& w, Cx& cx) {
  gui::App& app = cx.app();
  const Store& s = *sh.core().read(app).store;
  auto it = s.apps.room_apps.find(channel);
  if (it == s.apps.room_apps.end()) return gui::AnyElement();
  const RoomAppSession& r = it->second;
  const AppSession& a = r.session;
  const bool en = s.english;
  const bool opener = a.by == s.my_id();
  const bool expanded = sh.apps_ui.expanded.contains(channel);
  const bool allowed = age_allows(age_band(s), a.min_age);
  const std::optional<std::string> prefix = app_url_prefix(a.app, a.ver, a.url);
  const json::Framing centred{};

  // Header.
  auto header = gui::div().id("ra-header").flex_row().flex_none().h(px(52)).px(px(12)).gap(px(10)).items_center()
                    .border_b(1).border_color(ui::white_a(0.08f));
  header.child(app_tile(sh, a.app, a.icon, 30, centred, cx));
  header.child(gui::div().flex_col().flex_1().min_w(px(0))
                   .child(gui::div().text_size(14).font_weight(600).text_color(ui::text_primary).truncate().child(a.name))
                   .child(gui::div().id("ra-subtitle").text_size(11.5f).text_color(ui::white_a(0.6f)).truncate()
                              .child(subtitle(s, a, r.participants.size(), en))));
  if (a.draft) header.child(ui::status_chip(pick(en, "Rascunho", "Draft"), "revisao_ia"));
  if (r.joined) {
    header.child(ui::tooltip_owned(
        ui::icon_button("ah-expand", expanded ? "shrink" : "expand", ui::text_muted, 18)
            .on_click(on_shell(cx, [channel](Shell& sh, gui::Window&, Cx& c) { toggle_expanded(sh, channel, c); })),
        expanded ? pick(en, "Diminuir", "Shrink") : pick(en, "Expandir", "Expand")));
    if (opener)
      header.child(small_button("ah-stop", ui::ButtonKind::Outline, pick(en, "Encerrar app", "Close app"))
                       .on_click(on_store(cx, [channel](Store& st) { st.stop_app(channel); })));
    else
      header.child(small_button("ah-leave", ui::ButtonKind::Outline, pick(en, "Sair do app", "Leave app"))
                       .on_click(on_store(cx, [channel](Store& st) { st.leave_app_session(channel); })));
  }
  header.child(ui::tooltip_owned(
      ui::icon_button("ah-menu", "flag", ui::text_muted, 18)
          .on_click(on_shell(cx, [app_id = a.app, name = a.name](Shell& sh, gui::Window&, Cx& c) {
            // The overlay layer's report dialog reads this record.
            auto& report = apps_view_state();
            report.report_target = std::pair(app_id, name);
            report.report_reason.reset();
            shell::with_store(c.app(), sh.core(), [](Store& st) { st.play_sfx(15); });
            c.notify();
          })),
      pick(en, "Denunciar app", "Report app")));

  // Body.
  auto body = gui::div().id("ra-body").relative().flex_1().min_h(px(0)).w_full();
  if (!prefix) {
    body.child(message_block(pick(en, "Este app não abre por aqui. O endereço não é do servidor de apps do Tavro Fanu.",
                                  "This app cannot open here. Its address is not Tavro Fanu's app server.")));
  } else if (!r.joined) {
    std::optional<std::string> preview;
    json::Framing framing{};
    if (s.apps.directory)
      for (const auto& d : *s.apps.directory)
        if (d.id == a.app) {
          preview = d.media.previa_url;
          framing = d.media.frame("previa");
        }
    body.child(gui::div().absolute().inset(px(0)).overflow_hidden().child(cover_image(sh, a.app, preview, 0, framing, cx)));
    body.child(gui::div().absolute().inset(px(0)).bg(gui::hsla(0, 0, 0, 0.55f)));
    auto join = gui::div().id("ra-join").absolute().inset(px(0)).flex_col().items_center().justify_center().p(px(24))
                    .gap(px(12))
                    .child(gui::div().text_size(14).text_color(ui::white_a(0.8f)).child(pick(en, "Rodando agora", "Running now")))
                    .child(app_tile(sh, a.app, a.icon, 64, centred, cx))
                    .child(gui::div().text_size(18).font_weight(600).text_color(ui::text_primary).child(a.name));
    if (allowed)
      join.child(ui::button("ah-join", ui::ButtonKind::Primary, pick(en, "Entrar no app", "Join app"))
                     .on_click(on_store(cx, [channel](Store& st) { st.join_app(channel); })));
    else
      join.child(gui::div().id("ra-age").max_w(px(360)).text_center().text_size(13).text_color(ui::white_a(0.8f))
                     .child(pick(en, "Este app não está disponível para a sua idade.",
                                 "This app is not available for your age.")));
    body.child(std::move(join));
  } else if (r.dismissed) {
    body.child(message_block(pick(en, "O app tentou abrir outra página e foi pausado por segurança.",
                                  "The app tried to open another page and was paused for safety."),
                             retry_button(pick(en, "Abrir de novo", "Open again"), channel, cx)));
  } else if (r.page == PageStatus::pending) {
    body.child(message_block(pick(en, "Abrindo o app…", "Opening the app…")).child(ui::spinner(18)));
  } else if (r.page == PageStatus::failed) {
    std::string text;
    bool retry = true;
    if (r.failure == "gone") {
      text = pick(en, "Este app não abre mais: saiu do ar ou o link venceu.",
                  "This app no longer opens: it was taken down or the link expired.");
      retry = a.draft && opener;
    } else if (r.failure == "offline") {
      text = pick(en, "O app não respondeu. Pode ser a sua internet ou o app fora do ar.",
                  "The app didn't respond. It may be your connection or the app may be down.");
    } else {
      text = pick(en, "O servidor dos apps falhou ao abrir este app.", "The apps server failed to open this app.");
    }
    std::optional<gui::Div> button;
    if (retry) button = retry_button(pick(en, "Tentar de novo", "Try again"), channel, cx);
    body.child(message_block(std::move(text), std::move(button)));
  } else {
    const webview::WebviewSupport support = webview::availability();
    const std::string slot = std::string(webview::kRoomSlotPrefix) + channel;
    const std::string key = a.id + ":" + std::to_string(r.open_count);
    if (support != webview::WebviewSupport::Available) {
      body.child(message_block(webview::unavailable_notice(support, en)));
    } else if ((void)webview_event_sender(app), webview::open_failed(slot, key)) {
      body.child(message_block(pick(en, "Não deu para abrir o app aqui. Feche e abra de novo.",
                                    "Could not open the app here. Close it and open it again."),
                               retry_button(pick(en, "Tentar de novo", "Try again"), channel, cx)));
    } else {
      auto area = gui::div().id("ra-slot").absolute().inset(px(0)).flex_col().items_center().justify_center().gap(px(10));
      if (webview::slot_loading(slot))
        area.child(ui::spinner(18)).child(gui::div().text_size(13).text_color(ui::white_a(0.6f))
                                              .child(pick(en, "Abrindo o app…", "Opening the app…")));
      area.child(gui::div().absolute().inset(px(0)).child(webview::slot_element(
          {webview::AppPageTarget{a.url, *prefix}, slot, key, 0})));
      body.child(std::move(area));
    }
  }

  auto root = gui::div().id("ra-host").flex_col().flex_none().w(px(width)).h(px(height)).rounded(16).border_1()
                  .border_color(ui::white_a(0.08f)).bg(gui::hsla(0.1667f, 0.03f, 0.07f))
                  .shadow({gui::hsla(0, 0, 0, 0.45f), {0, 24}, 50, 0}).overflow_hidden()
                  .child(std::move(header)).child(std::move(body));
  if (a.draft && r.joined)
    root.child(gui::div().id("ra-draft").px(px(12)).py(px(6)).bg(ui::lime.alpha(0.08f)).text_size(12)
                   .text_color(ui::text_primary).child(pick(en, "Rascunho: só você vê este app.", "Draft: only you can see this app.")));
  (void)w;
  return root;
}

}  // namespace zuna::apps
