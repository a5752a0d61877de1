/*
 * Builds the panel and the stage that show a room's app, and wraps each in a retained view that
 * redraws when a digest of its state changes. `AppsPanel` and `RoomAppsStage` do the drawing,
 * while `apps_panel_digest` and `room_stage_digest` must cover what they show: the builders run
 * with read tracking off, so a value missing from the digest can change without a redraw. Clicks
 * go to the store or the Shell, and the changed state comes back through the digests. Both share
 * the Shell's set of expanded channels. The web view's slot is a nested view that renders apart
 * from the stage.
 */
#include "zuna-app/src/apps/room_views.hpp"

#include <bit>
#include <chrono>
#include <map>

#include "zuna-app/src/apps/directory.hpp"
#include "zuna-app/src/apps/elements.hpp"
#include "zuna-app/src/apps/webview_glue.hpp"
#include "zuna-app/src/apps/clicks.hpp"
#include "zuna-app/src/images/cache.hpp"
#include "zuna-app/src/shell/controls.hpp"
#include "zuna-app/src/shell/regions.hpp"
#include "zuna-app/src/shell/routes.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/shell/view_states.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/paint.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/store_follow.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-app/src/ui/wake_once.hpp"
#include "zuna-app/src/webview/slots.hpp"
#include "zuna-core/src/store/apps_urls.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/numbers.hpp"
#include "zuna-core/src/texts/projects.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::apps {

using gui::px;
using Cx = gui::Context<Shell>;

namespace {

gui::Div small_button(std::string id, ui::ButtonKind kind, std::string label) {
  return ui::button(std::move(id), kind, std::move(label)).h(px(32)).px(px(12)).text_size(13);
}

// The participant count is raised to at least 1, so a session whose list is still at 0 reads as
// one person in the app. An opener without a known name becomes "Someone": in English the text
// then starts "opened by Someone · ".
std::string subtitle(const Store& s, const AppSession& a, size_t participants, bool en) {
  const std::string who = s.user(a.by).name;
  const std::string opened = (en ? "opened by " : "aberto por ") + (who.empty() ? pick(en, "Alguém", "Someone") : who);
  const uint64_t people = std::max<size_t>(participants, 1);
  return opened + " · " + texts::people_count(people, en ? texts::Lang::en : texts::Lang::pt) + " " +
         pick(en, "no app", "in the app");
}

// `erase` returns how many entries it removed, so one call both tests and clears: a channel in the
// set is taken out, and one that is absent gives 0 and is inserted. The panel's and the stage's
// expand buttons both come here and so flip the same entry. The set lives in the Shell and not in
// the store, hence the explicit notify.
void toggle_expanded(Shell& sh, const std::string& channel, Cx& c) {
  auto& set = sh.apps_ui.expanded;
  if (!set.erase(channel)) set.insert(channel);
  shell::with_store(c.app(), sh.core(), [](Store& s) { s.play_sfx(3); });
  c.notify();
}

}  // namespace

// 0 and 1 both give the one-person text; 2 is the first value that gives "up to 2 people".
std::string capacity_text(uint32_t max_people, bool en) {
  if (max_people <= 1) return pick(en, "só 1 pessoa", "1 person only");
  return en ? "up to " + std::to_string(max_people) + " people" : "até " + std::to_string(max_people) + " pessoas";
}

// An unknown reason gives an empty string, and the panel then leaves out the reason line instead
// of showing a blank one.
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
    // A list is asked for when no request for it is in flight and it is either absent or stale;
    // the in-flight test keeps repeated renders from sending the same request again.
    // `apps_panel_digest` evaluates the same conditions, so a list falling due changes the digest
    // and brings this render about. Keep the two in step.
    const bool dir = !s.apps.in_flight.contains("dir") && (!s.apps.directory || s.apps.is_stale("dir", now));
    const bool mine = signed_in(s) && !s.apps.in_flight.contains("mine") && (!s.apps.mine || s.apps.is_stale("mine", now));
    if (dir || mine) {
      shell::with_store(app, sh.core(), [&](Store& st) {
        if (dir) st.search_apps("", false);
        if (mine) st.fetch_my_apps();
      });
    }
  }
  // Read again after the update above, since the requests may have changed the state that the
  // references and pointers below look into.
  const Store& s = *sh.core().read(app).store;
  const bool en = s.english;
  // Points into the store's map, so it serves this render alone. The click handlers below capture
  // copies of the strings they need, because the session may be gone by the time of the click.
  const RoomAppSession* running = nullptr;
  if (auto it = s.apps.room_apps.find(channel); it != s.apps.room_apps.end()) running = &it->second;
  // A running app takes precedence over an ended one. The store keeps a single ended record, so
  // its channel is compared: an app that ended in another room does not show here.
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

  // The zero minimum height lets this flex child shrink below its content, as in CSS flexbox, so
  // the body scrolls instead of pushing the panel taller. The content inside is `flex_none` for
  // the same reason: it keeps its natural height and overflows.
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
    if (a.draft) row.child(ui::status_chip(std::string(texts::app_version_state("rascunho", texts::lang_of(en))), "revisao_ia"));
    card.child(std::move(row));
    auto actions = gui::div().flex_row().gap(px(6));
    // Joined is tested before age, so someone already in the app keeps the expand and exit buttons
    // even when `allowed` is false. The age limit decides just between the join button and the
    // refusal text.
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
      card.child(ui::hint_text(std::string(texts::app_session_error("age", texts::lang_of(en)))));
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
    // An app that left the directory gets no button to open it again; the other reasons, unknown
    // ones included, do.
    if (ended->reason != "removed") {
      // Opening again needs a voice room to open into. The in-flight key carries the app's id, so
      // for app "a1" it is "start:a1", and a pending start of a different app does not disable
      // this button.
      const bool blocked = !s.voice_room() || s.apps.in_flight.contains("start:" + ended->app);
      // Starts the same version that ended. The id and version are copied into the handler, as the
      // ended record may have been replaced before the click.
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
  // The same sign-in test guards the request for this list above, and `add_common` puts it in the
  // digest, so signing in or out redraws the panel.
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

// Fills its nearest positioned ancestor, which is why the stage's body is marked `relative`.
// Without a `retry` the text stands alone. The block is returned as a Div so that a caller can
// append to it, as the pending page does with its spinner.
gui::Div message_block(std::string text, std::optional<gui::Div> retry = std::nullopt) {
  auto block = gui::div().id("ra-message").absolute().inset(px(0)).flex_col().items_center().justify_center()
                   .p(px(24)).gap(px(12))
                   .child(gui::div().max_w(px(420)).text_center().text_size(14).text_color(ui::white_a(0.8f))
                              .child(std::move(text)));
  if (retry) block.child(std::move(*retry));
  return block;
}

// The element id is fixed. It stays unique within the stage because the dismissed, failed and
// could-not-open cases that use this button are exclusive branches.
gui::Div retry_button(std::string label, const std::string& channel, Cx& cx) {
  return small_button("ah-retry", ui::ButtonKind::Primary, std::move(label))
      .on_click(on_store(cx, [channel](Store& st) { st.reopen_app(channel); }));
}

// The web view's slot and, while its page loads, the notice over it. A view of its own: the
// slot's marker must paint in every frame (the host hides a view no frame reported), so it
// renders with each frame, and the stage around it is kept.
struct SlotView {
  webview::SlotDesc desc;
  bool en = false;

  gui::AnyElement render(gui::Window&, gui::Context<SlotView>& cx) {
    auto area = gui::div().id("ra-slot").absolute().inset(px(0)).flex_col().items_center().justify_center().gap(px(10));
    if (webview::slot_loading(desc.slot)) {
      area.child(ui::spinner(18)).child(gui::div().text_size(13).text_color(ui::white_a(0.6f))
                                            .child(pick(en, "Abrindo o app…", "Opening the app…")));
      // The grace's end hides the notice; no notify comes then.
      if (auto left = webview::loading_left(desc.slot)) {
        // The lookup is dereferenced directly, so it relies on `loading_left` giving a value just
        // for slots that are in the registry. The opening time goes to the wake as its stamp,
        // which makes a slot that is opened again count as a new case. The extra millisecond puts
        // the wake past the end of the grace: with 400 ms left it is set for 401 ms.
        const auto opened = webview::slot_registry().slots.find(desc.slot)->second.opened_at;
        const int64_t at = std::chrono::duration_cast<std::chrono::milliseconds>(opened.time_since_epoch()).count();
        ui::wake_once(cx, "ra-slot-grace:" + desc.slot, at, *left + std::chrono::milliseconds(1));
      }
    }
    area.child(gui::div().absolute().inset(px(0)).child(webview::slot_element(desc)));
    return area;
  }
};

// One view per slot name, held in app state and not in the stage, so that a redraw of the stage
// finds the same entity again and does not restart it.
struct SlotViews {
  std::map<std::string, gui::Entity<SlotView>, std::less<>> views;
};

// Gives back the slot's existing view as long as language, target, key and number are unchanged,
// and otherwise puts a new one in its place. As the key ends in the open count, a step from "s1:0"
// to "s1:1" replaces the view. With no current App there is nowhere to keep a view, and the bare
// slot element is returned without the loading notice.
gui::AnyElement slot_area(webview::SlotDesc desc, bool en) {
  gui::App* app = gui::App::current();
  if (!app) return webview::slot_element(std::move(desc));
  auto& views = ui::app_state<SlotViews>().views;
  auto it = views.find(desc.slot);
  // The `||` matters: the comparison dereferences `it`, so it may run only after the end test has
  // failed.
  if (it == views.end() || [&] {
        const SlotView& v = it->second.peek();
        return v.en != en || !(v.desc.target == desc.target) || v.desc.key != desc.key || v.desc.number != desc.number;
      }()) {
    // Copied before `desc` is moved from. Arguments of one call have no fixed evaluation order, so
    // passing `desc.slot` beside `std::move(desc)` could hand over a string that was already
    // emptied.
    const std::string name = desc.slot;
    it = views.insert_or_assign(name, app->new_entity<SlotView>(SlotView{std::move(desc), en})).first;
  }
  return gui::AnyElement(gui::view(it->second));
}

}  // namespace

// Draws nothing when the channel has no app. Otherwise it stacks a header, one body chosen from
// the session's state and, for a joined draft, a strip below them. Whatever it reads to make those
// choices has to be in `room_stage_digest` too.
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
  // Without a prefix the session's address does not belong to the app server, and the body shows a
  // notice instead of creating a web view. With one, the prefix travels beside the address in the
  // page target.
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
  if (a.draft) header.child(ui::status_chip(std::string(texts::app_version_state("rascunho", texts::lang_of(en))), "revisao_ia"));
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
            // The id and name were captured by value, so the report still names this app if the
            // session ends while the dialog is open. Clearing the reason keeps a choice made in an
            // earlier report from carrying over.
            report.report_target = std::pair(app_id, name);
            report.report_reason.reset();
            shell::with_store(c.app(), sh.core(), [](Store& st) { st.play_sfx(15); });
            c.notify();
          })),
      pick(en, "Denunciar app", "Report app")));

  // Body.
  auto body = gui::div().id("ra-body").relative().flex_1().min_h(px(0)).w_full();
  // The order of these cases sets their precedence. A foreign address is refused before joining is
  // even offered; a dismissed app shows its pause notice whatever the page status says; and the
  // web view is reached just when the user has joined and the page is neither pending nor failed.
  if (!prefix) {
    body.child(message_block(pick(en, "Este app não abre por aqui. O endereço não é do servidor de apps do Tavro Fanu.",
                                  "This app cannot open here. Its address is not Tavro Fanu's app server.")));
  } else if (!r.joined) {
    // The session carries no preview, so it is looked up in the directory by app id. With the
    // directory not loaded, or the app not listed, as may be with a draft, the preview stays unset
    // and the framing keeps its default.
    std::optional<std::string> preview;
    json::Framing framing{};
    if (s.apps.directory)
      for (const auto& d : *s.apps.directory)
        if (d.id == a.app) {
          preview = d.media.previa_url;
          framing = apps::media_framing(d.media, "previa");
        }
    body.child(gui::div().absolute().inset(px(0)).overflow_hidden().child(cover_image(sh, a.app, preview, 0, framing, cx)));
    // Later children paint over earlier ones: the cover lies at the bottom, this 55% black veil
    // dims it, and the join controls are added last to stay readable and clickable.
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
                     .child(std::string(texts::app_session_error("age", texts::lang_of(en)))));
    body.child(std::move(join));
  } else if (r.dismissed) {
    body.child(message_block(pick(en, "O app tentou abrir outra página e foi pausado por segurança.",
                                  "The app tried to open another page and was paused for safety."),
                             retry_button(pick(en, "Abrir de novo", "Open again"), channel, cx)));
  } else if (r.page == PageStatus::pending) {
    body.child(message_block(pick(en, "Abrindo o app…", "Opening the app…")).child(ui::spinner_view("ra-open-spin", 18)));
  } else if (r.page == PageStatus::failed) {
    std::string text;
    bool retry = true;
    if (r.failure == "gone") {
      text = pick(en, "Este app não abre mais: saiu do ar ou o link venceu.",
                  "This app no longer opens: it was taken down or the link expired.");
      // A page that is gone can be retried just by the person who opened it, and just for a draft.
      // For a published app, or for another participant, `retry` turns false and the message has
      // no button.
      retry = a.draft && opener;
    } else if (r.failure == "offline") {
      text = pick(en, "O app não respondeu. Pode ser a sua internet ou o app fora do ar.",
                  "The app didn't respond. It may be your connection or the app may be down.");
    } else {
      // Any failure other than "gone" and "offline" ends up here, so a new failure name still
      // shows a message and a retry button.
      text = pick(en, "O servidor dos apps falhou ao abrir este app.", "The apps server failed to open this app.");
    }
    std::optional<gui::Div> button;
    if (retry) button = retry_button(std::string(texts::AccountTexts::for_language(en).try_again), channel, cx);
    body.child(message_block(std::move(text), std::move(button)));
  } else {
    const webview::WebviewSupport support = webview::availability();
    const std::string slot = std::string(webview::kRoomSlotPrefix) + channel;
    // Names one particular opening: session "s1" with an open count of 2 gives "s1:2". A failure
    // noted for an earlier opening therefore does not match after a reopen. `room_stage_digest`
    // builds the same slot and key by hand; if the two drift apart, the digest watches a failure
    // that this code does not ask about.
    const std::string key = a.id + ":" + std::to_string(r.open_count);
    // When web views are available, the next condition first calls `webview_event_sender` through
    // the comma operator, for its effect and not its result, and then asks whether this opening
    // failed. That puts the call ahead of both remaining branches, and so before a slot is made,
    // and skips it where web views are unavailable.
    if (support != webview::WebviewSupport::Available) {
      body.child(message_block(webview::unavailable_notice(support, en)));
    } else if ((void)webview_event_sender(app), webview::open_failed(slot, key)) {
      body.child(message_block(pick(en, "Não deu para abrir o app aqui. Feche e abra de novo.",
                                    "Could not open the app here. Close it and open it again."),
                               retry_button(std::string(texts::AccountTexts::for_language(en).try_again), channel, cx)));
    } else {
      body.child(slot_area({webview::AppPageTarget{a.url, *prefix}, slot, key, 0}, en));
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

// --- the views of their own ---

namespace {

// Floats enter by their bit patterns, so 1.0f goes in as 0x3F800000. Comparison is thus exact:
// 0.0f and -0.0f count as different, which costs a redraw at worst.
void add_framing(ui::Digest& d, const json::Framing& f) {
  d.add(std::bit_cast<uint32_t>(f.x)).add(std::bit_cast<uint32_t>(f.y)).add(std::bit_cast<uint32_t>(f.z));
}

// The presence flag goes in first, so an absent text and a present but blank one digest
// differently.
void add_text(ui::Digest& d, const std::optional<std::string>& t) { d.add(t.has_value()).add(t.value_or("")); }

// Covers the session's fields that the builders show or act on. Participants, join state and page
// status belong to the surrounding record and are added by the callers. A session field newly used
// by a builder belongs here.
void add_session(ui::Digest& d, const AppSession& a) {
  d.add(a.id).add(a.app).add(a.ver).add(a.url).add(a.name).add(a.by).add(a.draft).add(a.min_age);
  add_text(d, a.icon);
}

// What both show of the account and the pictures: the language, who I am, my age band, and
// a landed picture (app_tile and cover_image draw from the avatar cache).
void add_common(ui::Digest& d, const Shell& sh, const Store& s) {
  // The age band decides between the join button and the age notice, and the voice room decides
  // whether the ended app can be opened again.
  d.add(s.english).add(s.my_id()).add(age_band(s)).add(signed_in(s));
  d.add(s.voice_room().value_or(""));
  const images::Cache* cache = sh.root.avatar_cache.cache.get();
  // A change counter stands in for the pictures themselves: when one lands, the number differs and
  // the view redraws. With no cache yet, it counts as 0.
  d.add(cache ? cache->picture_changes() : uint64_t(0));
}

struct RenderCounts {
  RoomAppsRenders n;
};
// Creates the counters on first use and returns a reference into the app's global, so the draw
// callbacks can increment them in place.
RoomAppsRenders& render_counts(gui::App& app) {
  if (!app.has_global<RenderCounts>()) app.set_global(RenderCounts{});
  return app.global<RenderCounts>().n;
}

// The apps panel's loads fall due at a failure's tenth second: asked for by its render, the
// panel wakes then (a notify of the Shell, which takes its digest again).
void wake_at_stale(const Store& s, const char* key, Cx& cx) {
  auto it = s.apps.failed_at.find(key);
  if (it == s.apps.failed_at.end()) return;
  // The wait is rounded up and given one more millisecond because a wake just before the due
  // instant would find the list not yet stale and leave the digest unchanged. A failure at 100 s
  // is due at 110 s; drawn at 103.2 s, the wake is set for 6801 ms later. The due time is also the
  // stamp, so a later failure gets a wake of its own, and the key keeps the two lists apart.
  const auto due = it->second + std::chrono::seconds(10);
  const auto now = s.clock().now();
  if (due <= now) return;
  const int64_t at = std::chrono::duration_cast<std::chrono::milliseconds>(due.time_since_epoch()).count();
  ui::wake_once(cx, std::string("ap-stale:") + key, at,
                std::chrono::ceil<std::chrono::milliseconds>(due - now) + std::chrono::milliseconds(1));
}

}  // namespace

uint64_t room_stage_digest(const Shell& sh, const Store& s, const std::string& channel) {
  ui::Digest d;
  auto it = s.apps.room_apps.find(channel);
  d.add(it != s.apps.room_apps.end());
  // With no app the stage is empty, so nothing else can matter and the absence alone is the
  // digest.
  if (it == s.apps.room_apps.end()) return d.h;
  const RoomAppSession& r = it->second;
  const AppSession& a = r.session;
  add_common(d, sh, s);
  add_session(d, a);
  // The subtitle's inputs: a renamed opener or a changed head count redraws the stage though the
  // session itself is the same.
  d.add(s.user(a.by).name).add(r.participants.size());
  d.add(r.joined).add(r.dismissed).add(uint8_t(r.page)).add(r.failure).add(r.open_count);
  d.add(sh.apps_ui.expanded.contains(channel));
  // The join screen's preview comes from the app's directory entry.
  if (s.apps.directory)
    for (const auto& e : *s.apps.directory)
      if (e.id == a.app) {
        // Added whether or not the user has joined, though just the join screen draws it; after
        // joining, a changed preview costs one needless redraw.
        add_text(d, e.media.previa_url);
        add_framing(d, apps::media_framing(e.media, "previa"));
      }
  // The web view's failure (its loading notice and place are its slot's own view).
  const std::string slot = std::string(webview::kRoomSlotPrefix) + channel;
  d.add(webview::open_failed(slot, a.id + ":" + std::to_string(r.open_count)));
  return d.h;
}

uint64_t apps_panel_digest(const Shell& sh, const Store& s, const std::string& channel) {
  ui::Digest d;
  add_common(d, sh, s);
  const auto& st = s.apps;
  // Whether its render would ask for a list (a failure ten seconds old).
  const Instant now = s.clock().now();
  // The answer is digested and not the time. Adding `now` would give a new digest at each check,
  // whereas this flag flips once when the list falls due.
  d.add(!st.in_flight.contains("dir") && (!st.directory || st.is_stale("dir", now)));
  d.add(!st.in_flight.contains("mine") && (!st.mine || st.is_stale("mine", now)));
  d.add(sh.apps_ui.expanded.contains(channel));
  if (auto it = st.room_apps.find(channel); it != st.room_apps.end()) {
    const RoomAppSession& r = it->second;
    // The leading 1 here and 2 below mark which card is shown, so a running and an ended app with
    // similar fields cannot be taken for each other. The branches follow the panel's precedence:
    // running first, then an ended app of this channel.
    d.add(1).add(r.joined).add(r.participants.size()).add(s.user(r.session.by).name);
    add_session(d, r.session);
  } else if (st.ended_app && st.ended_app->channel == channel) {
    const EndedApp& e = *st.ended_app;
    d.add(2).add(e.app).add(e.ver).add(e.name).add(e.reason).add(st.in_flight.contains("start:" + e.app));
    add_text(d, e.icon);
  }
  // The room's session decides the lists' buttons (busy), each list's in-flight starts theirs.
  if (auto room = s.voice_room()) d.add(st.room_apps.contains(*room));
  d.add(st.mine.has_value());
  if (st.mine)
    for (const auto& m : *st.mine) {
      d.add(m.id).add(m.nome).add(m.versoes.size()).add(st.in_flight.contains("start:" + m.id));
      add_text(d, m.versao_publicada_id);
      // The first version and the number of versions stand for the whole list. An app may have no
      // versions, and `front()` on an empty list is undefined, hence the test.
      if (!m.versoes.empty()) d.add(m.versoes.front().id).add(m.versoes.front().estado);
      add_text(d, m.media.icone_url);
      add_framing(d, m.media.frame("icone"));
    }
  // Presence, failure and request in flight go in separately, so a directory that is loading, one
  // that failed and one that has arrived each give a different digest. The failure flag also
  // brings about the draw that arms the retry wake.
  d.add(st.directory.has_value()).add(st.failed_at.contains("dir")).add(st.in_flight.contains("dir"));
  if (st.directory)
    for (const auto& e : *st.directory) {
      d.add(e.id).add(e.nome).add(e.autor_nome).add(e.idade_minima).add(e.max_participantes).add(e.versao.id);
      // Keyed by app id, so starting one app changes the digest through its own entry.
      d.add(st.in_flight.contains("start:" + e.id));
      add_text(d, e.media.icone_url);
      add_framing(d, e.media.frame("icone"));
    }
  return d.h;
}

// Returns a copy, so the caller holds a snapshot that later draws do not alter.
RoomAppsRenders room_apps_renders(gui::App& app) { return render_counts(app); }

// The retained views together with the arguments each was built from. Stage and panel are created
// and replaced independently. Just the stage has a size to remember, as the panel's width is
// fixed.
struct RoomAppsViews::Held {
  std::optional<gui::Entity<shell::RegionView>> stage, panel;
  std::string stage_channel, panel_channel;
  float width = 0, height = 0;
};

namespace {

// Their draws run the shared builders, which read Core with `read`: left untracked here, as the
// digest is what the view follows (a tracked read would render it with every change of the
// Store).
template <class F>
gui::AnyElement untracked(gui::App& app, F draw) {
  // The previous tracker is saved and put back, not simply cleared afterwards, so reads made later
  // in the surrounding render are still tracked.
  auto* outer = app.swap_read_tracker(nullptr);
  gui::AnyElement out = draw();
  app.swap_read_tracker(outer);
  return out;
}

}  // namespace

gui::AnyElement room_apps_stage_view(RoomAppsViews& views, Shell& sh, const std::string& channel, float width,
                                     float height, Cx& cx) {
  if (!views.held) views.held = std::make_shared<RoomAppsViews::Held>();
  auto& h = *views.held;
  // The draw callback captures channel and size by value, and the size is not part of the digest.
  // A change in any of them therefore needs a new view; otherwise the stage would go on drawing
  // the old room or the old size. The comparison is exact, so going from a width of 800 to 801
  // rebuilds it.
  if (!h.stage || h.stage_channel != channel || h.width != width || h.height != height) {
    h.stage_channel = channel;
    h.width = width;
    h.height = height;
    h.stage = shell::RegionView::create(
        cx.entity(), sh.core(),
        [channel, width, height](Shell& shell, const Store&, gui::Window& w, Cx& scx) {
          // Counts actual draws, so `room_apps_renders` can tell whether an unrelated store change
          // left the view alone.
          ++render_counts(scx.app()).stage;
          return untracked(scx.app(), [&] { return RoomAppsStage(shell, channel, width, height, w, scx); });
        },
        [channel](const Shell& shell, const Store& s) { return room_stage_digest(shell, s, channel); }, cx.app());
  }
  return gui::AnyElement(gui::view(*h.stage));
}

gui::AnyElement apps_panel_view(RoomAppsViews& views, Shell& sh, const std::string& channel, Cx& cx) {
  if (!views.held) views.held = std::make_shared<RoomAppsViews::Held>();
  auto& h = *views.held;
  // The panel's callbacks capture just the channel, so a different channel is the one reason to
  // build a new view; other changes reach the existing one through its digest.
  if (!h.panel || h.panel_channel != channel) {
    h.panel_channel = channel;
    h.panel = shell::RegionView::create(
        cx.entity(), sh.core(),
        [channel](Shell& shell, const Store& s, gui::Window& w, Cx& scx) {
          ++render_counts(scx.app()).panel;
          // Set again with each draw, since time passing does not by itself cause the digest to be
          // taken. In a quiet app, a failed list would otherwise wait for some unrelated change
          // before being asked for again.
          wake_at_stale(s, "dir", scx);
          wake_at_stale(s, "mine", scx);
          return untracked(scx.app(), [&] { return AppsPanel(shell, channel, w, scx); });
        },
        [channel](const Shell& shell, const Store& s) { return apps_panel_digest(shell, s, channel); }, cx.app());
  }
  return gui::AnyElement(gui::view(*h.panel));
}

}  // namespace zuna::apps
