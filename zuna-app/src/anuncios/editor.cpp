/*
 * Backs the form in which an ad campaign is created or changed. Opening fills a draft from a saved
 * campaign or from defaults; clicks then change the draft and ask for a redraw, while typed words
 * stay in the text inputs and are read when a save, a preview or a destination search needs them.
 * Saving turns both into one object and hands it to the store. A first save gets its id later, so
 * the sync step, which moves store answers into the editor, must run for a waiting review to go
 * out. The render functions rebuild the whole column from the draft and the store.
 */
#include "zuna-app/src/anuncios/editor.hpp"

#include <algorithm>
#include <array>
#include <filesystem>

#include "gui/src/window.hpp"
#include "zuna-app/src/anuncios/cards.hpp"
#include "zuna-app/src/anuncios/dates.hpp"
#include "zuna-app/src/anuncios/draft.hpp"
#include "zuna-app/src/anuncios/report.hpp"
#include "zuna-app/src/anuncios/sponsored.hpp"
#include "zuna-app/src/anuncios/steppers.hpp"
#include "zuna-app/src/comunidade/actions.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-app/src/ui/wake_once.hpp"
#include "zuna-core/src/account/state.hpp"
#include "zuna-core/src/store/anuncios.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/readers.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/store/uploads.hpp"
#include "zuna-core/src/texts/ads.hpp"
#include "zuna-core/src/texts/labels.hpp"
#include "zuna-core/src/texts/numbers.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna::anuncios {

namespace {

using gui::px;
using Ed = AdsCampaignEditor;

// These keys go into the draft as they stand; the shown word comes from community_category_label.
// The array order is the order of the chips.
constexpr std::array<std::string_view, 12> kTopics{"games", "study", "languages", "work", "tech", "creators",
                                                    "art",   "music", "food",      "sports", "friends", "other"};
// Seventeen countries are offered, but country_action stops the selection at ten.
constexpr std::array<std::string_view, 17> kCountries{"BR", "PT", "AO", "MZ", "CV", "US", "CA", "MX", "AR",
                                                       "CL", "CO", "PE", "UY", "PY", "BO", "VE", "EC"};
// `key` is what the draft stores and what the element ids are built from; `pt` and `en` are only
// shown. A changed key would no longer match the chip of a campaign saved with the old one.
struct Labelled {
  std::string_view key, pt, en;
};
constexpr Labelled kObjectives[] = {{"reach", "Alcance", "Reach"}, {"visits", "Visitas", "Visits"}, {"joins", "Entradas", "Joins"}};
// destination() leaves out "project" and "url" for a paid draft, matching on these keys.
constexpr Labelled kKinds[] = {{"community", "Comunidade", "Community"},
                               {"event", "Evento", "Event"},
                               {"project", "Projeto", "Project"},
                               {"url", "Site", "Website"}};
constexpr std::string_view kCtas[] = {"learn", "join", "open", "signup", "visit", "watch"};

// Takes Portuguese before English, the same order as in Labelled. Swapped arguments would still
// compile.
std::string pick(bool en, std::string_view pt, std::string_view eng) { return std::string(en ? eng : pt); }

std::string trimmed(const gui::Entity<gui::TextInput>& in, const gui::App& app) {
  return std::string(texts::trim_white_space(in.read(app).text()));
}

void set_text(const gui::Entity<gui::TextInput>& in, std::string text, gui::App& app) {
  in.update(app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& c) { t.set_text(std::move(text), c); });
}
void set_placeholder(const gui::Entity<gui::TextInput>& in, std::string text, gui::App& app) {
  in.update(app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& c) { t.set_placeholder(std::move(text), c); });
}

// Step A of every draft handler: the error cleared, sound 3, the views drawn again.
void after_change(Shell& s, Cx& cx) {
  cx.notify();
  // An error belongs to the last attempt, so the next change of the draft takes its message off
  // the screen.
  shell::with_store(cx.app(), s.core(), [](Store& st) { st.ad_error.reset(); });
  shell::with_store(cx.app(), s.core(), [](Store& st) { ui::ask_sfx(st, 3); });
}

// Captures a weak handle, so a drawn element does not keep the Shell alive. `f` runs at click
// time, long after the render that built it, and must own what it captures.
gui::ClickHandler on_shell(gui::WeakEntity<Shell> weak, std::function<void(Shell&, Cx&)> f) {
  return [weak, f = std::move(f)](const gui::ClickEvent&, gui::Window&, gui::App& app) {
    weak.update(app, [&](Shell& sh, Cx& cx) { f(sh, cx); });
  };
}

// The pointer leads into st.ad_campaigns and is good only until that list changes. Null covers two
// cases: no id at all, and an id that the list does not hold.
const store::AdCampaign* find_campaign(const Store& st, const std::optional<std::string>& id) {
  if (!id) return nullptr;
  for (const auto& c : st.ad_campaigns) {
    if (c.id == *id) return &c;
  }
  return nullptr;
}

// Null means the region has no price entry yet; schedule_and_budget then shows the loading text
// and render leaves the days alone.
const store::AdPrice* price_of(const Store& st, const std::string& region) {
  const auto it = st.ad_prices.find(region);
  return it == st.ad_prices.end() ? nullptr : &it->second;
}

// std::clamp needs a lower bound no greater than the upper one, so the upper bound is raised to
// min_days when needed. With bounds 3 and 10, 14 days become 10; with bounds 3 and 1, the result
// is 3.
int64_t clamp_days(int64_t days, const store::AdPrice& p) {
  return std::clamp(days, p.min_days, std::max(p.min_days, p.max_days));
}

// The key names a creative for the life of the draft, while its index shifts when an earlier one
// is removed. Uploads rely on this to find their creative again.
void add_key(AdsEditor& e, AdCreativeDraft& c) { c.key = e.next_key++; }

// Collects what the user typed for campaign_object. Input 2 is left out on purpose: it is the
// destination search box and not part of the campaign.
DraftTexts typed(const AdsEditor& e, const gui::App& app) {
  DraftTexts t;
  t.name = e.inputs[0].read(app).text();
  t.url = e.inputs[1].read(app).text();
  t.budget = e.inputs[3].read(app).text();
  for (size_t i = 0; i < 3; ++i) {
    t.titles[i] = e.first_list[i].read(app).text();
    t.texts[i] = e.second_list[i].read(app).text();
  }
  return t;
}

// Sends through `f` only while the gateway is ready; otherwise the notice, and nothing changes.
template <class F>
bool online_or_notice(Shell& sh, gui::App& app, F f) {
  bool ready = false;
  shell::with_store(app, sh.core(), [&](Store& s) {
    ready = comunidade::can_send(s);
    if (!ready) {
      store::with_account(s, [](auto&, auto& h) { account::needs_connection(h); });
      return;
    }
    // The return value says only that `f` ran. Whether the store accepted the request must be
    // captured by `f` itself, as save_ad_draft does with `sent`.
    f(s);
  });
  return ready;
}

// `selected` is the state before the click, so true means remove. A click that would break a limit
// does nothing: with keep_min 1 and one entry left, 1 > 1 is false and the entry stays; with max
// 10, an eleventh key is not added.
void toggle(std::vector<std::string>& list, const std::string& key, bool selected, size_t keep_min, size_t max) {
  if (selected) {
    if (list.size() > keep_min) std::erase(list, key);
  } else if (list.size() < max) {
    list.push_back(key);
  }
}

gui::Div chips_row() { return gui::div().flex_row().flex_wrap().gap(px(8)); }

gui::Div section(std::string label) {
  return gui::div().flex_col().gap(px(8)).w_full().child(ui::field_label(std::move(label)));
}

}  // namespace

// --- opening and saving ---

void open_ad_editor(Shell& shell, Cx& cx, std::optional<store::AdCampaign> campaign) {
  // The draft is built in a local variable and moved into the editor once complete. The inputs,
  // markers and pending keys are then reset along with it, so nothing left from the campaign open
  // before is applied to this one.
  gui::App& app = cx.app();
  const Store& st = *shell.core().read(app).store;
  const bool en = st.english;
  AdsEditor& e = shell.ads_editor;
  AdDraft d;
  if (!campaign) {
    // The region follows the app language at this moment and selects the price entry. It is kept
    // in the draft, so a later language switch does not change the price being shown.
    d.region = en ? "en" : "pt";
    // Seven days is the starting length, pulled into the price bounds: a minimum of 10 would make
    // it 10. Without a price entry the draft keeps its own default, and render clamps it once the
    // price is there.
    if (const auto* p = price_of(st, d.region)) d.days = clamp_days(7, *p);
    // Paid or not is decided here for a new campaign and shapes the rest of the form: destination
    // kinds, placements, end date or day count, budget or price.
    d.paid = !st.ads_staff;
  } else {
    const store::AdCampaign& c = *campaign;
    const int64_t now = st.clock().wall_ms();
    // The exact saved instant is kept next to startDay, which holds only a count of whole days
    // from today.
    d.savedStartAt = c.startAt;
    d.objective = c.objective;
    d.destKind = c.destKind;
    d.dest = c.dest;
    d.destName = c.destName.value_or("");
    d.placements = c.placements;
    d.topics = c.topics;
    d.countries = c.countries;
    d.freqCap = c.freqCap;
    // Any creatives a new AdDraft starts with must go first, or they would stand in front of the
    // saved ones and shift every index.
    d.creatives.clear();
    for (size_t i = 0; i < c.creatives.size(); ++i) {
      const auto& cr = c.creatives[i];
      AdCreativeDraft x{cr.id, cr.image, cr.cta, cr.w, cr.h};
      // There are three input slots. The texts of creatives 0 to 2 go into the inputs below; from
      // index 3 on they have no input and must travel in the draft to be shown and saved.
      if (i >= 3) {
        x.title = cr.title;
        x.text = cr.text;
      }
      d.creatives.push_back(std::move(x));
    }
    // Every region other than "en" is read as "pt", so price_of is asked for one of these two
    // keys.
    d.region = c.region == "en" ? "en" : "pt";
    // Dates become day offsets from today, the unit the steppers work in; `now` is read once so
    // that both offsets count from the same day.
    d.startDay = days_from_today(c.startAt, now);
    d.endDay = days_from_today(c.endAt, now);
    // A stored count of 0 becomes 1, so the day stepper starts from at least one day.
    d.days = std::max<int64_t>(c.days, 1);
    d.paid = c.paid;
  }
  set_text(e.inputs[0], campaign ? campaign->name : "", app);
  // `dest` holds an address only for the "url" kind. For the other kinds it is an id, which must
  // not show up in the address box.
  set_text(e.inputs[1], campaign && campaign->destKind == "url" ? campaign->dest : "", app);
  set_text(e.inputs[2], "", app);
  std::string budget;
  // A budget of zero leaves the box empty instead of showing a zero amount.
  if (campaign && campaign->budgetDaily > 0) {
    budget = texts::format_brl_signed(campaign->budgetDaily, texts::lang_of(en));
    // The row draws its own "R$" label, so the prefix is cut from the text: "R$ 12,50" becomes
    // "12,50". If the prefix is not found, the text stays whole.
    if (const size_t at = budget.find("R$ "); at != std::string::npos) budget = budget.substr(at + 3);
  }
  set_text(e.inputs[3], budget, app);
  for (size_t i = 0; i < 3; ++i) {
    const bool has = campaign && i < campaign->creatives.size();
    set_text(e.first_list[i], has ? campaign->creatives[i].title : "", app);
    set_text(e.second_list[i], has ? campaign->creatives[i].text : "", app);
  }
  // The form needs at least one creative card. This comes before the loop below so that the added
  // one gets a key too.
  if (d.creatives.empty()) d.creatives.emplace_back();
  // next_key is not set back on opening, so keys of this draft differ from those of the draft
  // before it.
  for (auto& c : d.creatives) add_key(e, c);
  e.draft = std::move(d);
  // Forgets which creative a running upload was meant for. If its picture arrives later, no
  // creative of this draft takes it.
  e.upload_key.reset();
  e.markers = {};
  // With no last query on record, sync_ads_modal asks for the destinations again even when kind
  // and search text are the same as before.
  e.last_targets_query.reset();
  shell::with_store(app, shell.core(), [](Store& s) { s.ad_error.reset(); });
  // View 1 is this editor; 0 is the list that back_action returns to.
  e.view = 1;
  e.campaign_id = campaign ? std::optional<std::string>(campaign->id) : std::nullopt;
  cx.notify();
}

// Without an id this creates a campaign and must wait for the answer, which sync_ads_modal picks
// up. With an id it updates that campaign, and a review can be asked for at once because the id is
// already known.
void save_ad_draft(Shell& shell, Cx& cx, std::optional<std::string> id, bool review) {
  gui::App& app = cx.app();
  AdsEditor& e = shell.ads_editor;
  const int64_t now = shell.core().read(app).store->clock().wall_ms();
  // The check comes before anything is sent, so an incomplete form is reported even while offline.
  const auto object = campaign_object(e.draft, typed(e, app), now);
  if (!object) {
    shell::with_store(app, shell.core(), [](Store& s) { s.ad_error = "invalid"; });
    cx.notify();
    return;
  }
  if (!id) {
    // A false result ends the call before anything is sent. This guards the path without an id,
    // where two requests would mean two campaigns.
    if (!begin_new_save(e.markers, review)) return;
    bool sent = false;
    // `sent` stays false both when the gateway is not ready and when the store does not send, so
    // the markers move on only for a request that really went out.
    online_or_notice(shell, app, [&](Store& s) { sent = s.save_ad_campaign(std::nullopt, *object); });
    if (sent) new_save_sent(e.markers, review);
    cx.notify();
    return;
  }
  const bool ready = online_or_notice(shell, app, [&](Store& s) {
    s.save_ad_campaign(*id, *object);
    // The order matters: the changes are sent first and the review request second, so that the
    // review is asked for the edited content.
    if (review) s.get_ad(*id, "submit");
  });
  // Only a review leaves the editor; a plain save keeps it open for more changes. When the gateway
  // was not ready, the editor stays too and the draft is kept.
  if (ready && review) {
    e.view = 0;
    e.campaign_id.reset();
  }
  cx.notify();
}

// Moves what the store has received since the last call into the editor: a new campaign's id, a
// refusal, an uploaded picture. Each one-time value is taken out with std::exchange, so it is
// applied once however often this runs.
void sync_ads_modal(Shell& shell, Cx& cx) {
  gui::App& app = cx.app();
  AdsEditor& e = shell.ads_editor;
  const Store& st = *shell.core().read(app).store;
  const uint8_t lang = st.english ? 1 : 0;
  // Placeholders are written only when the language differs from the last one written. The check
  // on inputs[0] delays this until the inputs exist, and the language is not recorded before then.
  if (e.placeholder_lang != lang && e.inputs[0]) {
    e.placeholder_lang = lang;
    const bool en = st.english;
    set_placeholder(e.inputs[0], pick(en, "Só você e a equipe veem", "Only you and the team see this"), app);
    set_placeholder(e.inputs[2], pick(en, "Buscar pelo nome", "Search by name"), app);
    for (auto& in : e.first_list) set_placeholder(in, pick(en, "Até 60 letras", "Up to 60 characters"), app);
    for (auto& in : e.second_list) {
      set_placeholder(in, pick(en, "Uma frase, até 140 letras", "One sentence, up to 140 characters"), app);
    }
  }
  // The saved id: later saves of the draft update that campaign; a waiting review goes out.
  if (st.ad_saved_id) {
    std::optional<std::string> saved;
    shell::with_store(app, shell.core(), [&](Store& s) { saved = std::exchange(s.ad_saved_id, std::nullopt); });
    // The result tells whether a review was waiting for this id; if so, it is sent below.
    const bool submit = save_answered(e.markers, true);
    // The id is adopted only by an open editor that has none yet. If a campaign with its own id is
    // open by now, that id stays.
    if (e.view == 1 && !e.campaign_id) e.campaign_id = *saved;
    if (submit) {
      // Uses the id just received and not e.campaign_id, which can belong to another campaign
      // opened in the meantime.
      shell::with_store(app, shell.core(), [&](Store& s) { s.get_ad(*saved, "submit"); });
      e.view = 0;
      e.campaign_id.reset();
    }
    cx.notify();
  } else if (e.markers.save_waiting && (st.ad_error || st.gateway_state != GatewayState::ready)) {
    // Refused, or the answer can no longer come: the buttons take clicks again.
    e.markers.save_waiting = false;
    // A refusal also drops the waiting review, because there is no saved campaign to submit. After
    // a lost connection alone, submit_pending is left as it was.
    if (st.ad_error) e.markers.submit_pending = false;
    cx.notify();
  }
  // The uploaded picture lands on the creative it was picked for.
  if (st.uploads.ad_image_ref) {
    std::optional<std::string> ref;
    shell::with_store(app, shell.core(), [&](Store& s) { ref = std::exchange(s.uploads.ad_image_ref, std::nullopt); });
    // The key is taken even when no creative matches it. If the creative was removed while the
    // upload ran, the loop changes nothing and the picture is not put on a neighbour.
    const auto key = std::exchange(e.upload_key, std::nullopt);
    for (auto& c : e.draft.creatives) {
      if (key && c.key == *key) {
        c.image = *ref;
        // The size is set here and not read from the upload; 1600 by 900 is the 16:9 shape the
        // form asks for.
        c.w = 1600;
        c.h = 900;
      }
    }
    cx.notify();
  }
  // The prepared file must outlive the upload, so it is deleted only once the store no longer
  // reports one running. The error_code form keeps a failed delete from throwing, and the path is
  // forgotten either way.
  if (e.upload_file && !shell.core().read(app).store->uploads.ad_image_uploading) {
    std::error_code ec;
    std::filesystem::remove(*e.upload_file, ec);
    e.upload_file.reset();
  }
  // The destinations for the kind and the search text, asked again whenever either changes.
  // Offline nothing is asked (touching the store would draw again at once, every frame).
  if (e.view == 1 && e.draft.destKind != "url" && e.inputs[2] && comunidade::can_send(st)) {
    // Trimming keeps a stray space from causing a request: "ana" and "ana " give the same pair.
    std::pair<std::string, std::string> q{e.draft.destKind, trimmed(e.inputs[2], app)};
    if (q != e.last_targets_query) {
      bool sent = false;
      shell::with_store(app, shell.core(), [&](Store& s) { sent = s.list_ad_targets(q.first, q.second); });
      // Remembered only after a successful send, so a request that did not go out is tried again
      // on the next call.
      if (sent) e.last_targets_query = std::move(q);
    }
  }
}

// --- small builders ---

gui::Div input_box(const gui::Entity<gui::TextInput>& input, bool focused) {
  return gui::div().flex_row().items_center().w_full().h(px(42)).px(px(12)).rounded(12).bg(ui::field_fill).border_1()
      .border_color(ui::white_a(focused ? 0.28f : 0.10f)).child(gui::view(input));
}

std::string preview_host(std::string_view url) {
  if (url.starts_with("https://")) url.remove_prefix(8);
  return std::string(url.substr(0, url.find('/')));
}

// One chooser per thread, created on first use. It is returned by reference, so a caller can put
// another one in its place and image_action will use that.
images::Chooser& ad_image_chooser() {
  thread_local images::Chooser c = images::default_chooser();
  return c;
}

// --- handlers ---

void Ed::objective_action(Shell& s, Cx& cx, const std::string& key) {
  s.ads_editor.draft.objective = key;
  after_change(s, cx);
}

void Ed::dest_kind_action(Shell& s, Cx& cx, const std::string& kind) {
  AdDraft& d = s.ads_editor.draft;
  // An id of one kind means nothing for another, so the destination is dropped, but only on a real
  // change: pressing the selected kind again keeps it. A typed address survives the switch because
  // it lives in its input.
  if (kind != d.destKind) {
    d.dest.clear();
    d.destName.clear();
  }
  d.destKind = kind;
  after_change(s, cx);
}

void Ed::target_action(Shell& s, Cx& cx, const std::string& id, const std::string& name) {
  // Id and name are stored together because the name is shown from the draft. The target list it
  // came from changes with the search text.
  s.ads_editor.draft.dest = id;
  s.ads_editor.draft.destName = name;
  after_change(s, cx);
}

void Ed::placement_action(Shell& s, Cx& cx, const std::string& key, bool selected) {
  // The last placement cannot be switched off, so a draft that has one keeps at least one.
  toggle(s.ads_editor.draft.placements, key, selected, 1, SIZE_MAX);
  after_change(s, cx);
}

void Ed::topic_action(Shell& s, Cx& cx, const std::string& key, bool selected) {
  // No minimum here: an empty list is a valid choice and means every topic, as the hint in
  // audience() says.
  toggle(s.ads_editor.draft.topics, key, selected, 0, SIZE_MAX);
  after_change(s, cx);
}

void Ed::country_action(Shell& s, Cx& cx, const std::string& code, bool selected) {
  // Also free to be empty, which means every country; the upper limit is ten.
  toggle(s.ads_editor.draft.countries, code, selected, 0, 10);
  after_change(s, cx);
}

void Ed::freq_cap_action(Shell& s, Cx& cx, uint32_t n) {
  s.ads_editor.draft.freqCap = n;
  after_change(s, cx);
}

void Ed::add_creative_action(Shell& s, Cx& cx) {
  AdCreativeDraft c;
  // The key is given before the creative joins the list, so an upload can name it from the start.
  // There is no limit here; the button that leads here is drawn only while there are fewer than
  // three.
  add_key(s.ads_editor, c);
  s.ads_editor.draft.creatives.push_back(std::move(c));
  after_change(s, cx);
}

// Removing a creative moves the later ones down, so their typed texts must move between the input
// slots as well. remove_creative works on copies of the three slots, which are then written back.
// Inside this function `texts` is the local array and hides the namespace.
void Ed::remove_creative_action(Shell& s, Cx& cx, size_t i) {
  AdsEditor& e = s.ads_editor;
  gui::App& app = cx.app();
  std::array<std::string, 3> titles, texts;
  for (size_t j = 0; j < 3; ++j) {
    titles[j] = e.first_list[j].read(app).text();
    texts[j] = e.second_list[j].read(app).text();
  }
  remove_creative(e.draft, i, titles, texts);
  for (size_t j = 0; j < 3; ++j) {
    // Only slots whose text really moved are written, so the other inputs are left untouched.
    if (titles[j] != e.first_list[j].read(app).text()) set_text(e.first_list[j], titles[j], app);
    if (texts[j] != e.second_list[j].read(app).text()) set_text(e.second_list[j], texts[j], app);
  }
  after_change(s, cx);
}

void Ed::cta_action(Shell& s, Cx& cx, size_t i, const std::string& key) {
  auto& list = s.ads_editor.draft.creatives;
  // The index was fixed when the chip was drawn, and the list can be shorter by the time of the
  // click.
  if (i < list.size()) list[i].cta = key;
  after_change(s, cx);
}

void Ed::image_action(Shell& s, Cx& cx, size_t i) {
  AdsEditor& e = s.ads_editor;
  if (i >= e.draft.creatives.size()) return;
  // Stored as a key and not an index: picking and uploading take time, and cards may be added or
  // removed meanwhile.
  e.upload_key = e.draft.creatives[i].key;
  const std::filesystem::path dir = s.core().read(cx.app()).store->data_dir;
  images::PickKind kind{images::UploadUse::AdCreative, "", 0};
  images::pick_and_prepare<Shell>(
      cx.app(), cx.weak_entity(), kind, images::prepared_path(dir, kind),
      [](Shell& sh, Cx& c, const std::filesystem::path& path) {
        bool started = false;
        shell::with_store(c.app(), sh.core(), [&](Store& st) {
          if (st.uploads.ad_image_uploading) return;  // another picture is on its way
          st.upload_ad_image(path.string());
          started = true;
        });
        // The prepared file has no further use when no upload started, and upload_file was never
        // set for it, so it is deleted here.
        if (!started) {
          std::error_code ec;
          std::filesystem::remove(path, ec);
          return;
        }
        // Recording the path hands the file over to sync_ads_modal, which deletes it after the
        // upload.
        sh.ads_editor.upload_file = path;
        c.notify();
      },
      ad_image_chooser());
}

void Ed::back_action(Shell& s, Cx& cx) {
  // The draft and the inputs keep their contents; open_ad_editor replaces them the next time. The
  // list is asked for again so that it shows what was saved here.
  s.ads_editor.view = 0;
  s.ads_editor.campaign_id.reset();
  cx.notify();
  shell::with_store(cx.app(), s.core(), [](Store& st) { st.list_ads(); });
}

void Ed::save_action(Shell& s, Cx& cx, const std::optional<std::string>& id) { save_ad_draft(s, cx, id, false); }
void Ed::submit_action(Shell& s, Cx& cx, const std::optional<std::string>& id) { save_ad_draft(s, cx, id, true); }

// --- the column ---

namespace {

// Bundles what the builders below share during one render. It holds references to the store and
// the window, so click handlers must not capture it; they take copies of keys and indexes, plus
// the weak handle.
struct Ctx {
  Shell& s;
  const Store& st;
  gui::Window& w;
  Cx& cx;
  bool en;
  gui::WeakEntity<Shell> weak;
  bool focused(const gui::Entity<gui::TextInput>& in) const { return in.read(cx.app()).focus_handle().is_focused(w); }
};

gui::Div chip(Ctx& c, std::string id, std::string label, bool selected, std::function<void(Shell&, Cx&)> f) {
  return ui::choice_chip(std::move(id), std::move(label), selected).on_click(on_shell(c.weak, std::move(f)));
}

// An empty reason reads as an unknown one: "another reason, see the note".
std::string rejection_text(std::string_view reason, bool en) {
  return std::string(texts::ad_rejection_reason(reason.empty() ? std::string_view("?") : reason, texts::lang_of(en)));
}

void header(Ctx& c, gui::Div& col, const store::AdCampaign* camp) {
  auto row = gui::div().flex_row().items_center().gap(px(10)).pr(px(36))
                 .child(ui::icon_button("ads-back", "arrow-left", ui::text_muted, 18)
                            .on_click(on_shell(c.weak, [](Shell& s, Cx& cx) { Ed::back_action(s, cx); })))
                 .child(ui::title(camp && !camp->name.empty() ? camp->name : pick(c.en, "Nova campanha", "New campaign"), 22));
  if (camp) row.child(ui::pill(std::string(texts::ad_status_label(camp->state, texts::lang_of(c.en))), camp->state == "running"));
  col.child(std::move(row));
  if (camp && camp->state == "rejected") {
    auto box = gui::div().id("ads-rejected").flex_col().gap(px(6)).p(px(14)).rounded(12).bg(ui::danger.alpha(0.08f))
                   .border_1().border_color(ui::danger.alpha(0.35f))
                   .child(ui::field_label(pick(c.en, "Motivo da recusa", "Why it was rejected")))
                   .child(gui::div().text_size(14).text_color(ui::text_primary)
                              .child(rejection_text(camp->reason, c.en)));
    if (!camp->note.empty()) box.child(gui::div().id("ads-note").text_size(13).text_color(ui::text_muted).child(camp->note));
    col.child(std::move(box));
  }
  // States in which a change costs the approval or the place in review. A draft, rejected or ended
  // campaign gets no such warning, and neither does a paid one.
  const bool settled = camp && (camp->state == "review" || camp->state == "paused" || camp->state == "running" ||
                                camp->state == "approved");
  if (settled && !c.s.ads_editor.draft.paid) {
    col.child(ui::hint_text(pick(c.en,
                                 "Mudar uma campanha aprovada ou em revisão a devolve para rascunho, e ela passa pela revisão de novo.",
                                 "Changing an approved or in-review campaign turns it back into a draft, and it goes through review again.")));
  }
}

void destination(Ctx& c, gui::Div& col, const store::AdCampaign* camp) {
  const AdDraft& d = c.s.ads_editor.draft;
  const AdsEditor& e = c.s.ads_editor;
  auto sec = section(pick(c.en, "Destino", "Destination"));
  if (d.paid) {
    sec.child(ui::hint_text(pick(c.en, "Escolha a sua comunidade pública ou um evento aberto dela.",
                                 "Pick your public community or one of its open events.")));
  }
  auto kinds = chips_row();
  for (const auto& k : kKinds) {
    if (d.paid && (k.key == "project" || k.key == "url")) continue;
    const std::string key(k.key);
    kinds.child(chip(c, "ads-dk-" + key, pick(c.en, k.pt, k.en), d.destKind == key,
                     [key](Shell& s, Cx& cx) { Ed::dest_kind_action(s, cx, key); }));
  }
  sec.child(std::move(kinds));
  // An address needs no lookup, so this branch ends before the picked destination, the search box
  // and the result list. sync_ads_modal likewise asks for no targets for this kind.
  if (d.destKind == "url") {
    sec.child(input_box(e.inputs[1], c.focused(e.inputs[1])).id("ads-url"));
    col.child(std::move(sec));
    return;
  }
  const bool picked = !d.dest.empty();
  sec.child(gui::div().id("ads-dest").flex_row().items_center().gap(px(8))
                .child(ui::icon(picked ? "check" : "circle-dashed", picked ? ui::lime : ui::text_muted, 14))
                .child(gui::div().text_size(13.5f).text_color(ui::text_primary)
                           .child(picked ? d.destName : pick(c.en, "Escolha o destino", "Choose the destination"))));
  // destOk speaks of the saved destination, so the message shows only while the draft still points
  // there and goes away when another is chosen.
  if (camp && camp->dest == d.dest && !camp->destOk) {
    sec.child(gui::div().id("ads-dest-bad").text_size(12.5f).text_color(ui::danger)
                  .child(pick(c.en, "Este destino não vale mais", "This destination is no longer valid")));
  }
  sec.child(input_box(e.inputs[2], c.focused(e.inputs[2])).id("ads-search"));
  auto list = gui::div().id("ads-targets").flex_col().gap(px(2)).w_full().max_h(px(170)).overflow_y_scroll();
  // Only the first 30 results become rows, so 45 matches show 30 and a narrower search is needed
  // to reach the rest.
  const size_t n = std::min<size_t>(c.st.ad_targets.size(), 30);
  for (size_t i = 0; i < n; ++i) {
    const auto& t = c.st.ad_targets[i];
    const bool on = t.id == d.dest;
    auto row = gui::div().id("ads-t-" + t.id).flex_row().items_center().gap(px(8)).h(px(36)).px(px(10)).rounded(8)
                   .flex_none().cursor_pointer()
                   .child(gui::div().flex_1().min_w(px(0)).truncate().text_size(13.5f).text_color(ui::text_primary).child(t.name));
    if (t.startAt > 0) row.child(gui::div().text_size(12).text_color(ui::text_muted).child(date_label(t.startAt, c.en)));
    if (on) {
      row.bg(ui::white_a(0.08f)).child(ui::icon("check", ui::text_primary, 14));
    } else {
      row.hover([](gui::StyleEdit& se) { se.bg(ui::white_a(0.05f)); });
    }
    // Id and name are copied because `t` refers to the store's list, which a new search can
    // replace before the click comes.
    row.on_click(on_shell(c.weak, [id = t.id, name = t.name](Shell& s, Cx& cx) { Ed::target_action(s, cx, id, name); }));
    list.child(std::move(row));
  }
  sec.child(std::move(list));
  col.child(std::move(sec));
}

void audience(Ctx& c, gui::Div& col) {
  const AdDraft& d = c.s.ads_editor.draft;
  const texts::Lang lang = texts::lang_of(c.en);
  // A paid campaign gets no choice of placement; its schedule speaks only of days in Explore.
  if (!d.paid) {
    auto sec = section(pick(c.en, "Onde aparece", "Where it shows"));
    auto row = chips_row();
    using Placement = std::pair<std::string_view, std::string>;
    for (const auto& [key, label] : {Placement{"explore", texts::MainTexts::for_language(c.en).explore},
                                     Placement{"feed", pick(c.en, "Mural de comunidade pública", "Public community feed")}}) {
      const std::string k(key);
      // The state at drawing time is passed on to the click handler, which tells toggle() to do
      // what the user saw the chip offer.
      const bool on = std::ranges::find(d.placements, k) != d.placements.end();
      row.child(chip(c, "ads-pl-" + k, label, on,
                     [k, on](Shell& s, Cx& cx) { Ed::placement_action(s, cx, k, on); }));
    }
    col.child(std::move(sec.child(std::move(row))));
  }
  auto topics = section(pick(c.en, "Temas", "Topics"));
  topics.child(ui::hint_text(pick(c.en, "Sem tema marcado, aparece em todos. O Tavro Fanu não usa histórico, amigos nem nada pessoal.",
                                  "With no topic picked it shows in all of them. Fanu never uses history, friends or anything personal.")));
  auto trow = chips_row();
  for (std::string_view key : kTopics) {
    const std::string k(key);
    const bool on = std::ranges::find(d.topics, k) != d.topics.end();
    trow.child(chip(c, "ads-tp-" + k, std::string(texts::community_category_label(key, lang)), on,
                    [k, on](Shell& s, Cx& cx) { Ed::topic_action(s, cx, k, on); }));
  }
  col.child(std::move(topics.child(std::move(trow))));
  auto countries = section(pick(c.en, "Países", "Countries"));
  countries.child(ui::hint_text(pick(c.en, "Sem país marcado, aparece em todos.", "With no country picked it shows in all of them.")));
  auto crow = chips_row();
  for (std::string_view code : kCountries) {
    const std::string k(code);
    const bool on = std::ranges::find(d.countries, k) != d.countries.end();
    crow.child(chip(c, "ads-co-" + k, std::string(texts::country_name(code, lang)), on,
                    [k, on](Shell& s, Cx& cx) { Ed::country_action(s, cx, k, on); }));
  }
  col.child(std::move(countries.child(std::move(crow))));
}

void schedule_and_budget(Ctx& c, gui::Div& col, const store::AdPrice* price) {
  const AdDraft& d = c.s.ads_editor.draft;
  const texts::Lang lang = texts::lang_of(c.en);
  // Read once, so that the start label, the end label and the midnight wake-up agree even if the
  // day turns during the render.
  const int64_t now = c.st.clock().wall_ms();
  // The day labels count from today and the modal is kept between the notifies it reads: a
  // notify at the next local midnight, where the digest's "today" moves (a few ms past it, so
  // the wall clock reads the new day).
  ui::wake_at_local_midnight(c.cx, "ads-schedule-day", now, c.st.clock_handle());
  auto sec = section(pick(c.en, "Agenda", "Schedule"));
  sec.child(ui::hint_text(pick(c.en, "Começa", "Starts")))
      .child(date_stepper("ads-start", date_label(day_start_ms(d.startDay, false, now), c.en), ScheduleRow::start, c.weak));
  // A paid campaign has a start and a number of days, since its price is per day. The other kind
  // has a start and an end date.
  if (d.paid) {
    sec.child(ui::hint_text(pick(c.en, "Dias no Explorar", "Days in Explore")))
        .child(date_stepper("ads-days", texts::days_count(d.days, lang), ScheduleRow::days, c.weak));
  } else {
    sec.child(ui::hint_text(pick(c.en, "Termina", "Ends")))
        .child(date_stepper("ads-end", date_label(day_start_ms(d.endDay, true, now), c.en), ScheduleRow::end, c.weak));
  }
  col.child(std::move(sec));
  const AdsEditor& e = c.s.ads_editor;
  if (!d.paid) {
    col.child(section(pick(c.en, "Orçamento por dia", "Daily budget"))
                  .child(gui::div().flex_row().items_center().gap(px(10))
                             .child(gui::div().text_size(14).text_color(ui::text_primary).child("R$"))
                             .child(input_box(e.inputs[3], c.focused(e.inputs[3])).id("ads-budget")))
                  .child(ui::hint_text(pick(c.en, "Só informado. Nada é cobrado enquanto a cobrança estiver desligada.",
                                            "For reference only. Nothing is charged while billing is off."))));
  } else {
    col.child(section(pick(c.en, "Preço", "Price"))
                  .child(gui::div().id("ads-price").text_size(15).font_weight(600).text_color(ui::text_primary)
                             .child(price ? texts::ad_budget_summary(price->cents_per_day, d.days, lang)
                                          : pick(c.en, "Carregando o preço", "Loading the price")))
                  .child(ui::hint_text(pick(
                      c.en,
                      "Agora o cartão só é autorizado. A cobrança acontece quando a equipe aprovar; se for recusado, a autorização é cancelada e nada é cobrado. Antes de começar, dá para pedir o reembolso em até 7 dias.",
                      "Your card is only authorized now. You're charged when the team approves it; if it's rejected, the authorization is canceled and nothing is charged. Before it starts, you can ask for a refund within 7 days."))));
  }
  auto freq = chips_row();
  // Caps of 1 to 3 are offered. A saved campaign with another cap shows no chip selected and keeps
  // its value until one is clicked.
  for (uint32_t n = 1; n <= 3; ++n) {
    freq.child(chip(c, "ads-fq-" + std::to_string(n), texts::times_count(static_cast<int32_t>(n), lang), d.freqCap == n,
                    [n](Shell& s, Cx& cx) { Ed::freq_cap_action(s, cx, n); }));
  }
  col.child(section(pick(c.en, "Vezes por pessoa por dia", "Times per person per day")).child(std::move(freq)));
}

gui::Div creative_card(Ctx& c, size_t i) {
  const AdsEditor& e = c.s.ads_editor;
  const AdCreativeDraft& cr = e.draft.creatives[i];
  // The index makes the element ids unique among the cards, as every card has the same parts.
  const std::string n = std::to_string(i);
  const bool busy = c.st.uploads.ad_image_uploading;
  auto thumb = gui::div().id("ads-thumb-" + n).w(px(192)).h(px(108)).rounded(10).overflow_hidden().bg(ui::field_fill)
                   .flex().items_center().justify_center();
  if (!cr.image.empty()) {
    auto pic = ui::art_source(cr.image, ui::ArtKind::Thumb);
    pic.size_full().cover();
    thumb.child(std::move(pic));
  } else {
    thumb.child(ui::icon("image", ui::text_faint, 20));
  }
  // The store runs one picture upload at a time, so `busy` holds for every card. The key picks out
  // the one card that reads "Enviando"; the others are only dimmed.
  const bool mine = busy && e.upload_key && *e.upload_key == cr.key;
  auto up = ui::button("ads-up-" + n, ui::ButtonKind::Outline,
                       mine            ? pick(c.en, "Enviando", "Uploading")
                       : cr.image.empty() ? pick(c.en, "Enviar imagem", "Upload image")
                                          : pick(c.en, "Trocar imagem", "Change image"))
                .h(px(32)).gap(px(6)).child(ui::icon("image", ui::text_primary, 14));
  // While an upload runs, no click handler is attached at all, so the dimmed button does nothing.
  if (busy) {
    up.opacity(0.6f);
  } else {
    up.on_click(on_shell(c.weak, [i](Shell& s, Cx& cx) { Ed::image_action(s, cx, i); }));
  }
  auto left = gui::div().flex_col().gap(px(8)).flex_none().child(std::move(thumb)).child(std::move(up));
  auto right = gui::div().flex_col().gap(px(8)).flex_1().min_w(px(0));
  if (i < 3) {
    right.child(ui::field_label(pick(c.en, "Título", "Title")))
        .child(input_box(e.first_list[i], c.focused(e.first_list[i])).id("ads-title-" + n))
        .child(ui::field_label(std::string(texts::MainTexts::for_language(c.en).text)))
        .child(input_box(e.second_list[i], c.focused(e.second_list[i])).id("ads-text-" + n));
  } else {
    // Past the three input slots the stored texts are shown as they will be saved.
    right.child(ui::field_label(pick(c.en, "Título", "Title")))
        .child(gui::div().text_size(14).text_color(ui::text_primary).child(cr.title.value_or("")))
        .child(ui::field_label(std::string(texts::MainTexts::for_language(c.en).text)))
        .child(gui::div().text_size(13).text_color(ui::text_muted).child(cr.text.value_or("")));
  }
  auto ctas = chips_row();
  for (std::string_view key : kCtas) {
    const std::string k(key);
    ctas.child(chip(c, "ads-cta-" + n + "-" + k, std::string(texts::ad_cta_label(key, texts::lang_of(c.en))), cr.cta == k,
                    [i, k](Shell& s, Cx& cx) { Ed::cta_action(s, cx, i, k); }));
  }
  right.child(ui::field_label(pick(c.en, "Botão", "Button"))).child(std::move(ctas));
  // Offered from two creatives up, so a click here cannot empty the list.
  if (e.draft.creatives.size() >= 2) {
    right.child(ui::button("ads-rm-" + n, ui::ButtonKind::Outline, pick(c.en, "Remover", "Remove")).h(px(30)).self_start()
                    .on_click(on_shell(c.weak, [i](Shell& s, Cx& cx) { Ed::remove_creative_action(s, cx, i); })));
  }
  return gui::div().id("ads-cr-" + n).flex_row().gap(px(14)).w_full().p(px(14)).rounded(16).border_1()
      .border_color(ui::white_a(0.14f)).child(std::move(left)).child(std::move(right));
}

void creatives(Ctx& c, gui::Div& col) {
  const AdsEditor& e = c.s.ads_editor;
  const AdDraft& d = e.draft;
  col.child(section_heading(pick(c.en, "Criativos", "Creatives")))
      .child(ui::hint_text(pick(c.en, "16:9, a partir de 1200 px de largura, até 2 MB. O Tavro Fanu recorta no centro.",
                                "16:9, at least 1200 px wide, up to 2 MB. Fanu crops it from the center.")));
  for (size_t i = 0; i < d.creatives.size(); ++i) col.child(creative_card(c, i));
  // Limits what can be added, not what is shown: a saved campaign with four creatives still gets
  // four cards, just no button for a fifth.
  if (d.creatives.size() < 3) {
    col.child(ui::button("ads-add-cr", ui::ButtonKind::Outline, pick(c.en, "Adicionar criativo", "Add creative"))
                  .h(px(34)).gap(px(6)).self_start().child(ui::icon("plus", ui::text_primary, 14))
                  .on_click(on_shell(c.weak, [](Shell& s, Cx& cx) { Ed::add_creative_action(s, cx); })));
  }
  // The preview shows the first creative with a picture that has input slots.
  for (size_t i = 0; i < d.creatives.size() && i < 3; ++i) {
    const AdCreativeDraft& cr = d.creatives[i];
    // With no picture on creative 0 and one on creative 1, the preview takes creative 1 together
    // with the texts of input slot 1.
    if (cr.image.empty()) continue;
    store::SponsoredItem item;
    item.campaign = "preview";
    // Title and text come from the inputs, so the preview shows what is typed now and not what was
    // last saved.
    item.title = e.first_list[i].read(c.cx.app()).text();
    item.text = e.second_list[i].read(c.cx.app()).text();
    item.cta = cr.cta;
    item.image = cr.image;
    item.destKind = d.destKind;
    // An address has no stored name, so its host part stands in for one.
    item.destName = d.destKind == "url" ? preview_host(e.inputs[1].read(c.cx.app()).text()) : d.destName;
    col.child(section_heading(pick(c.en, "Como aparece", "How it looks")))
        .child(gui::div().id("ads-preview").w(px(520)).max_w(gui::pct(100))
                   .child(SponsoredCard(item, c.en, true, c.s.core().downgrade())));
    break;
  }
}

// Builds the foot of the form: the error, the actions for a campaign found in the store's list,
// then save and submit. What is offered depends on the saved state and not on the draft.
void actions(Ctx& c, gui::Div& col, const std::optional<std::string>& id, const store::AdCampaign* camp) {
  const AdsEditor& e = c.s.ads_editor;
  const texts::Lang lang = texts::lang_of(c.en);
  auto area = gui::div().flex_col().gap(px(10)).w_full().pt(px(16)).border_t(1).border_color(ui::white_a(0.14f));
  if (c.st.ad_error) {
    area.child(gui::div().id("ads-error").text_size(13).text_color(ui::danger)
                   .child(std::string(texts::ad_error(*c.st.ad_error, lang))));
  }
  auto row = gui::div().flex_row().flex_wrap().items_center().gap(px(10));
  if (camp) {
    using K = ui::ButtonKind;
    auto add = [&](const char* action, std::string_view pt, std::string_view en, K kind) {
      row.child(campaign_action_button(camp->id, action, pick(c.en, pt, en), kind, c.weak));
    };
    const std::string& s = camp->state;
    // Deleting is offered only while there are no impressions; after that a campaign can only be
    // ended.
    const bool fresh = !camp->impressions;
    if (!camp->paid && s == "paused") {
      add("resume", "Retomar", "Resume", K::Outline);
      add("end", "Encerrar", "End", K::Danger);
    } else if (!camp->paid && (s == "approved" || s == "running")) {
      add("pause", "Pausar", "Pause", K::Outline);
      add("end", "Encerrar", "End", K::Danger);
    } else if (s == "ended") {
    } else if (fresh && (s == "draft" || s == "rejected" || (camp->paid && s == "payment"))) {
      add("delete", "Apagar", "Delete", K::Danger);
    } else {
      add("end", "Encerrar", "End", K::Danger);
    }
    // The stretching spacer pushes save and submit to the far side, away from the actions that end
    // or delete.
    row.child(gui::div().flex_1());
  }
  // Held while a save without id is unanswered: a second press would make a second campaign.
  const bool held = e.markers.save_waiting;
  auto save = ui::button("ads-save", ui::ButtonKind::Outline, pick(c.en, "Salvar rascunho", "Save draft")).h(px(38))
                  .on_click(on_shell(c.weak, [id](Shell& s, Cx& cx) { Ed::save_action(s, cx, id); }));
  auto submit = ui::button("ads-submit", ui::ButtonKind::Primary,
                           e.draft.paid ? pick(c.en, "Pagar e enviar para revisão", "Pay and send for review")
                                        : pick(c.en, "Enviar para revisão", "Send for review"))
                    .h(px(38))
                    .on_click(on_shell(c.weak, [id](Shell& s, Cx& cx) { Ed::submit_action(s, cx, id); }));
  row.child(ui::disabled_if(std::move(save), held)).child(ui::disabled_if(std::move(submit), held));
  col.child(std::move(area.child(std::move(row))));
}

}  // namespace

// Builds the column anew from the draft and the store on every call. `id` decides where a save
// goes, while `camp` supplies state, notes and actions; with an id that the list does not hold,
// the form looks new but still saves to that id.
gui::AnyElement Ed::render(Shell& s, const std::optional<std::string>& id, gui::Window& w, Cx& cx, float max_height) {
  const Store& st = *s.core().read(cx.app()).store;
  AdDraft& d = s.ads_editor.draft;
  // Null for an unpaid draft, whose length comes from its dates, so its day count is not clamped.
  const store::AdPrice* price = d.paid ? price_of(st, d.region) : nullptr;
  // The one change a render makes: a boost's days kept inside its price entry's bounds.
  if (price) d.days = clamp_days(d.days, *price);
  Ctx c{s, st, w, cx, st.english, cx.weak_entity()};
  const store::AdCampaign* camp = find_campaign(st, id);
  // The column does not shrink, so content taller than max_height scrolls in the outer box instead
  // of being squeezed.
  auto col = gui::div().flex_col().gap(px(18)).w_full().px(px(28)).py(gui::px(26)).flex_none();
  header(c, col, camp);
  col.child(section(pick(c.en, "Nome da campanha", "Campaign name"))
                .child(input_box(s.ads_editor.inputs[0], c.focused(s.ads_editor.inputs[0])).id("ads-name")));
  auto obj = chips_row();
  for (const auto& o : kObjectives) {
    const std::string key(o.key);
    obj.child(chip(c, "ads-obj-" + key, pick(c.en, o.pt, o.en), d.objective == key,
                   [key](Shell& sh, Cx& x) { Ed::objective_action(sh, x, key); }));
  }
  col.child(section(pick(c.en, "Objetivo", "Objective")).child(std::move(obj)));
  destination(c, col, camp);
  audience(c, col);
  schedule_and_budget(c, col, price);
  creatives(c, col);
  actions(c, col, id, camp);
  return gui::AnyElement(gui::div().id("ads-editor").flex_col().w_full().max_h(px(max_height)).overflow_y_scroll()
                             .child(std::move(col)));
}

}  // namespace zuna::anuncios
