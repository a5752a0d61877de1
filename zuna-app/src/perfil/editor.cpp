/*
 * Draws the showcase section of a person's own profile and sends its edits to the server through
 * the Store. The inputs and the highlight draft live in one ProfileEditorState kept on the Shell;
 * each draw first merges newly changed server values into it, then builds the elements from it.
 * The intro and the links are sent when their input is left, while the highlight stays a local
 * draft until its Save button is pressed. Click handlers reach the Shell through a weak handle and
 * notify it afterwards, which brings the next draw.
 */
#include "zuna-app/src/perfil/editor.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "zuna-app/src/core.hpp"
#include "zuna-app/src/images/pick.hpp"
#include "zuna-app/src/modals/profile_page.hpp"
#include "zuna-app/src/shell/input_listener.hpp"
#include "zuna-app/src/store_update.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/account/state.hpp"
#include "zuna-core/src/endpoints.hpp"
#include "zuna-core/src/store/chatx.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/perfil_cards.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/projects.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna::perfil {

using shell::with_store;
namespace {

namespace json = boost::json;

const gui::Hsla kText = gui::rgb(0xf3f2ef);
const gui::Hsla kGrey = gui::rgb(0xa8a6a0);
const gui::Hsla kDim = gui::rgb(0x74726c);
const gui::Hsla kLime = gui::rgb(0xdbff5a);

std::string_view trim(std::string_view s) { return texts::trim_white_space(s); }

// Wraps an action on the Shell as a click handler. It holds a weak handle, so a button does not
// keep the Shell alive, and it notifies after `f` because many actions change just the draft,
// which would otherwise cause no redraw.
template <class F>
gui::ClickHandler on_shell(gui::WeakEntity<Shell> weak, F f) {
  return [weak, f = std::move(f)](const gui::ClickEvent&, gui::Window&, gui::App& app) mutable {
    weak.update(app, [&](Shell& s, gui::Context<Shell>& cx) {
      f(s, cx);
      cx.notify();
    });
  };
}

// One editor per UI thread, for the shell that made it; made on the first draw and kept for the
// run, so text typed and not yet committed survives closing the settings modal.
const store::ProfileCard* own_card(const Store& st) { return st.profile_of_cached(st.my_id()); }

std::string text_of(const Input& in, const gui::App& app) { return in.read(app).text(); }

void set_text(const Input& in, gui::App& app, std::string text) {
  in.update(app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& tc) { t.set_text(std::move(text), tc); });
}

// An absent link and a link with an empty address both read as "", so callers can compare the
// result with an empty input directly. With two links of one kind the first wins.
std::string link_value(const store::ProfileCard& card, std::string_view key) {
  for (const store::ProfileLink& l : card.links)
    if (l.kind == key) return l.url;
  return {};
}

// The empty kind is the "no highlight" choice. A kind that none of the tests match is labelled as
// a link.
std::string kind_label(std::string_view kind, bool en) {
  if (kind.empty()) return en ? "None" : "Nenhum";
  if (kind == "community") return en ? "Community" : "Comunidade";
  if (kind == "project") return en ? "Project" : "Projeto";
  return "Link";
}

// "learn" has no test of its own: it takes the last line, as does a value not known here.
std::string cta_label(std::string_view cta, bool en) {
  if (cta == "join") return en ? "Join" : "Participar";
  if (cta == "subscribe") return en ? "Subscribe" : "Assinar";
  if (cta == "buy") return en ? "Buy" : "Comprar";
  return en ? "Learn more" : "Conhecer";
}

gui::Div field_box(gui::AnyElement input, bool focused) {
  return gui::div().flex().items_center().min_h(gui::px(40)).px(gui::px(14)).py(gui::px(8)).rounded(12).text_size(13.5f)
      .bg(gui::white().alpha(0.04f)).border_1().border_color(gui::white().alpha(focused ? 0.30f : 0.10f))
      .child(std::move(input));
}

bool focused(const Input& in, gui::Window& w, const gui::App& app) { return in.read(app).focus_handle().is_focused(w); }

// A segmented control of `labels`, ids `prefix` + "-" + index, the `selected` one filled.
gui::Div segments(std::string_view prefix, const std::vector<std::string>& labels, std::optional<size_t> selected,
                  const std::function<gui::ClickHandler(size_t)>& click) {
  auto row = gui::div().flex_row().flex_wrap().gap(gui::px(2)).p(gui::px(2)).rounded(4).border_1()
                 .border_color(gui::white().alpha(0.10f)).self_start();
  for (size_t i = 0; i < labels.size(); ++i) {
    // `selected` may be empty, and an empty optional equals no index, so then no segment is
    // filled.
    const bool on = selected == i;
    // `click(i)` is called here, while the row is built, to make the segment's handler. The
    // `click` function itself is not kept, so it may refer to locals of the caller, but the
    // handler it returns must own what it uses.
    row.child(gui::div().id(fmt::format("{}-{}", prefix, i)).flex().items_center().h(gui::px(32)).px(gui::px(14))
                  .rounded(9).text_size(14).cursor_pointer().bg(on ? gui::rgb(0xf4f4f5) : gui::transparent())
                  .text_color(on ? gui::rgb(0x0d0d0c) : kGrey).child(labels[i]).on_click(click(i)));
  }
  return row;
}

// Null means the Store holds no list under "mine"; a list that is there but empty gives a non-null
// pointer. `find` is used because the Store is const and a lookup must not add an entry.
const std::vector<store::ProjectSummary>* mine_list(const Store& st) {
  auto it = st.project_lists.find("mine");
  return it == st.project_lists.end() ? nullptr : &it->second;
}

// The pointers lead into the Store's own list, so they are good for the current draw and must not
// be kept past a change of that list. A click handler copies the id instead. A missing list gives
// an empty result.
std::vector<const store::ProjectSummary*> owned_projects(const Store& st) {
  std::vector<const store::ProjectSummary*> out;
  if (const auto* list = mine_list(st))
    for (const store::ProjectSummary& p : *list)
      if (p.role == "owner") out.push_back(&p);
  return out;
}

// Copies server values into the editor when they differ from the last ones seen, not when they
// differ from the input. If the server's intro stays "a" while the user types "ab", `seen` still
// says "a" and the typed text survives each draw. On the first draw `seen` is empty, so every
// value is taken.
void sync_from_server(ProfileEditorState& ed, const store::ProfileCard& card, gui::Window& w, gui::App& app) {
  const std::map<std::string, std::string> values = server_values(card);
  for (const auto& [key, value] : values) {
    auto it = ed.seen.find(key);
    if (it != ed.seen.end() && it->second == value) continue;
    // The value is marked as seen before the focus test below, so a change that arrives while its
    // input has the focus is passed over and does not replace the text later, when the focus
    // leaves.
    ed.seen[key] = value;
    // Stays null for "hl_sig", which belongs to no input and is handled by the last branch.
    const Input* in = nullptr;
    if (key == "intro") in = &ed.intro;
    else if (key == "hl_title") in = &ed.hl_title;
    else if (key == "hl_text") in = &ed.hl_text;
    else if (key == "hl_url") in = &ed.hl_url;
    else
      for (const auto& [k, input] : ed.links)
        if (k == key) in = &input;
    if (in) {
      if (!focused(*in, w, app)) set_text(*in, app, value);
    } else if (key == "hl_sig") {
      // The draft starts from nothing, so a highlight removed on the server also clears the draft,
      // and no reference or cover of the former highlight stays behind.
      ed.highlight = {};
      if (const auto& h = card.highlight) {
        ed.highlight.kind = h->kind;
        // An id is taken for the two kinds that point at an item; for a link `ref` stays empty.
        if (h->kind == "project" || h->kind == "community") ed.highlight.ref = h->id;
        ed.highlight.cta = h->cta;
        ed.highlight.cover = h->cover;
      }
    }
  }
}

}  // namespace

// Flattens the card into one string per key so that sync_from_server can compare each part alone.
// Every key is present even when there is no highlight, with "" as its value; a removed highlight
// therefore shows up as a change to "" rather than as a missing key.
std::map<std::string, std::string> server_values(const store::ProfileCard& card) {
  std::map<std::string, std::string> v;
  v["intro"] = card.intro;
  for (std::string_view key : kLinkKeys) v[std::string(key)] = link_value(card, key);
  const auto& h = card.highlight;
  v["hl_title"] = h ? h->title : "";
  v["hl_text"] = h ? h->text : "";
  v["hl_url"] = h ? h->url.value_or("") : "";
  // Kind, id, button and cover are chosen together in the draft, so they share one signature and a
  // change to one of them reloads all four. The separator keeps neighbours apart: without it "ab"
  // + "c" and "a" + "bc" would look the same.
  v["hl_sig"] = h ? fmt::format("{}\x1f{}\x1f{}\x1f{}", h->kind, h->id, h->cta, h->cover) : "";
  return v;
}

// Accepts "file:" followed by exactly 32 hex digits: 5 + 32 = 37 characters. A stock cover's plain
// name fails the prefix test. The length is tested first, so `substr(5)` cannot run past the end.
bool is_uploaded_cover(std::string_view ref) {
  if (ref.size() != 37 || !ref.starts_with("file:")) return false;
  // The cast matters because `isxdigit` is undefined for a negative value, which a plain `char`
  // can hold for a non-ASCII byte.
  for (char c : ref.substr(5))
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// A draft that has no button chosen shows and sends "learn". HighlightEditor and highlight_message
// both go through here, so the filled segment matches what is sent.
std::string effective_cta(const HighlightEdit& h) { return h.cta.empty() ? "learn" : h.cta; }

// "project" is offered to someone who owns a project, and also while the draft is already of that
// kind. Without the second case a project highlight would have no filled segment once the owned
// list is empty or not loaded.
std::vector<std::string> kind_options(bool has_projects, const HighlightEdit& h) {
  std::vector<std::string> out{"", "community"};
  if (has_projects || h.kind == "project") out.push_back("project");
  out.push_back("link");
  return out;
}

// The two buying choices are left out for minors and for community highlights. Both lists contain
// "learn" and "join", the values pick_highlight_kind sets, so a freshly picked kind has its button
// in the list.
std::vector<std::string> cta_options(bool minor, const HighlightEdit& h) {
  if (minor || h.kind == "community") return {"learn", "join"};
  return {"learn", "join", "subscribe", "buy"};
}

// A link needs a title and an address that are more than white space: "  " with a valid address is
// refused. The other two kinds need a picked item, and the empty or an unknown kind can't be
// saved. The short text is never required.
bool can_save_highlight(const HighlightEdit& h, std::string_view title, std::string_view url) {
  if (h.kind == "link") return !trim(title).empty() && !trim(url).empty();
  if (h.kind == "project" || h.kind == "community") return !h.ref.empty();
  return false;
}

// Builds the message for save_highlight. A link carries its own title, address and cover, while a
// project or community is named by its id and those three are not sent, even if the draft still
// holds a cover.
json::object highlight_message(const HighlightEdit& h, const std::string& title, const std::string& url,
                               const std::string& text) {
  json::object hl;
  hl["kind"] = h.kind;
  if (h.kind == "link") {
    hl["title"] = title;
    hl["url"] = url;
    hl["text"] = text;
    hl["cta"] = effective_cta(h);
    hl["cover"] = h.cover;
  } else {
    hl["id"] = h.ref;
    hl["text"] = text;
    hl["cta"] = effective_cta(h);
  }
  json::object msg;
  msg["highlight"] = std::move(hl);
  return msg;
}

// Makes the editor on the first call and returns the same one afterwards, so its address is stable
// while the Shell keeps it. The placeholders are in the language of that first call.
ProfileEditorState& editor_state(Shell& shell, gui::Context<Shell>& cx) {
  if (shell.profile_editor) return *shell.profile_editor;
  gui::App& app = cx.app();
  const bool en = shell.core().read(app).store->english;
  auto ed = std::make_shared<ProfileEditorState>();
  ed->intro = ui::multiline_input(app, 3, 6);
  ed->intro.update(app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& tc) {
    t.set_placeholder(en ? "Tell people what you do in a few lines." : "Conte em poucas linhas o que você faz.", tc);
  });
  for (std::string_view key : kLinkKeys) {
    std::string placeholder = key == "website" ? (en ? "yoursite.com" : "seusite.com.br")
                                               : (en ? "@yourname or link" : "@seunome ou link");
    ed->links.emplace_back(std::string(key), ui::text_input(std::move(placeholder), app));
  }
  ed->hl_title = ui::text_input(en ? "Name of what you want to show" : "Nome do que você quer mostrar", app);
  ed->hl_text = ui::text_input(en ? "One line about it" : "Uma frase sobre isso", app);
  ed->hl_url = ui::text_input("https://", app);
  // The intro is sent when the input loses the focus. Enter does not send it, since the input
  // takes several lines.
  ed->listeners.push_back(shell::on_input(ed->intro, cx, [](Shell& s, InputEvent ev, gui::Context<Shell>& c) {
    if (ev == InputEvent::blur) save_intro(s, c);
    c.notify();
  }));
  // The listener copies the key and finds the input again when it runs, so it holds no reference
  // into `links`.
  for (const auto& [key, input] : ed->links)
    ed->listeners.push_back(shell::on_input(input, cx, [key](Shell& s, InputEvent ev, gui::Context<Shell>& c) {
      if (ev == InputEvent::enter || ev == InputEvent::blur) save_link(s, key, c);
      c.notify();
    }));
  // These three inputs are part of the draft, so typing sends nothing. The notify is still needed:
  // the draw reads their text to decide whether the Save button works.
  for (const Input* in : {&ed->hl_title, &ed->hl_text, &ed->hl_url})
    ed->listeners.push_back(shell::on_input(*in, cx, [](Shell&, InputEvent, gui::Context<Shell>& c) { c.notify(); }));
  shell.profile_editor = ed;
  return *ed;
}

// Called when the intro loses the focus, which also happens without an edit. The comparison
// ignores white space at both ends, so adding a trailing space sends nothing, but when something
// is sent it is the text as typed. A missing card counts as an empty intro.
void save_intro(Shell& shell, gui::Context<Shell>& cx) {
  ProfileEditorState* ed = shell.profile_editor.get();
  if (!ed) return;
  gui::App& app = cx.app();
  const std::string typed = text_of(ed->intro, app);
  const Store& st = *shell.core().read(app).store;
  const store::ProfileCard* card = own_card(st);
  const std::string stored = card ? card->intro : "";
  if (trim(typed) == trim(stored)) return;
  with_store(shell, app, [&](Store& s) { s.send_profile_showcase(json::object{{"intro", typed}}); });
}

// Sends one link, trimmed, if it differs from the card's. An emptied input differs from a stored
// address, so it is sent as "", while an empty input for a link the card lacks sends nothing. A
// key without an input is ignored.
void save_link(Shell& shell, std::string_view key, gui::Context<Shell>& cx) {
  ProfileEditorState* ed = shell.profile_editor.get();
  if (!ed) return;
  gui::App& app = cx.app();
  const Input* in = nullptr;
  for (const auto& [k, input] : ed->links)
    if (k == key) in = &input;
  if (!in) return;
  // The copy into a string is needed: `trim` returns a view of the temporary that `text_of` made,
  // and that temporary is gone after this statement.
  const std::string value(trim(text_of(*in, app)));
  const store::ProfileCard* card = own_card(*shell.core().read(app).store);
  if (value == (card ? link_value(*card, key) : std::string())) return;
  with_store(shell, app, [&](Store& s) {
    s.send_profile_showcase(json::object{{"links", json::object{{key, value}}}});
  });
}

// `google` is the state that was drawn, and its opposite is sent. The Store's card is not changed
// here.
void toggle_public_page(Shell& shell, bool google, gui::Context<Shell>& cx) {
  with_store(shell, cx.app(), [&](Store& s) {
    ui::ask_sfx(s, 18);
    s.send_profile_showcase(json::object{{"google", !google}});
  });
}

// The message holds the inverse flag, so the drawn state goes out as it is: when the communities
// are shown, `shown` is true and "off": true hides them.
void toggle_showcase_communities(Shell& shell, bool shown, gui::Context<Shell>& cx) {
  with_store(shell, cx.app(), [&](Store& s) {
    ui::ask_sfx(s, 18);
    s.send_profile_showcase(json::object{{"communities", json::object{{"off", shown}}}});
  });
}

// Unlike the other edits here, this one first checks the connection and, when the gateway is not
// ready, reports that through the account host and leaves the choice as it was.
void toggle_community_hidden(Shell& shell, const std::string& id, gui::Context<Shell>& cx) {
  with_store(shell, cx.app(), [&](Store& s) {
    if (s.gateway_state != GatewayState::ready) {
      store::with_account(s, [](account::AccountState&, account::AccountHost& h) { account::needs_connection(h); });
      return;
    }
    s.save_profile_communities(id);
  });
}

// Starts a new draft of another kind. Picking the current kind again returns early, so that a
// second click does not wipe the texts. Nothing is sent, and the next sync leaves the draft alone
// because the server's values have not changed.
void pick_highlight_kind(Shell& shell, const std::string& kind, gui::Context<Shell>& cx) {
  ProfileEditorState& ed = editor_state(shell, cx);
  if (ed.highlight.kind == kind) return;
  ed.highlight.kind = kind;
  // A community starts with "join" and the other kinds with "learn".
  ed.highlight.cta = kind == "community" ? "join" : "learn";
  // An id belongs to its kind: a community's id kept here would let can_save_highlight pass for a
  // project that was never picked.
  ed.highlight.ref.clear();
  for (const Input* in : {&ed.hl_title, &ed.hl_text, &ed.hl_url}) set_text(*in, cx.app(), "");
}

// Like the item and cover picks below, this changes the draft alone; save_highlight is what sends
// it.
void pick_highlight_cta(Shell& shell, const std::string& cta, gui::Context<Shell>& cx) {
  editor_state(shell, cx).highlight.cta = cta;
}

void pick_highlight_item(Shell& shell, const std::string& id, gui::Context<Shell>& cx) {
  editor_state(shell, cx).highlight.ref = id;
}

void pick_highlight_cover(Shell& shell, const std::string& cover, gui::Context<Shell>& cx) {
  editor_state(shell, cx).highlight.cover = cover;
}

// Reads the inputs once and tests them again, because the draft may have changed since the button
// was drawn.
void save_highlight(Shell& shell, gui::Context<Shell>& cx) {
  ProfileEditorState& ed = editor_state(shell, cx);
  gui::App& app = cx.app();
  const std::string title = text_of(ed.hl_title, app), url = text_of(ed.hl_url, app), text = text_of(ed.hl_text, app);
  if (!can_save_highlight(ed.highlight, title, url)) return;
  json::object msg = highlight_message(ed.highlight, title, url, text);
  with_store(shell, app, [&](Store& s) {
    // The finished upload is spent with this save. At the next draw HighlightEditor finds no
    // result and clears `taken_cover`, so a later upload counts as new.
    s.uploads.profile_result.reset();
    ui::ask_sfx(s, 3);
    s.send_profile_showcase(std::move(msg));
  });
}

// Clearing the draft's kind closes the fields at once, without waiting for the server. When the
// card comes back without a highlight, sync_from_server empties the texts and the rest of the
// draft, except an input that has the focus.
void remove_highlight(Shell& shell, gui::Context<Shell>& cx) {
  editor_state(shell, cx).highlight.kind.clear();
  with_store(shell, cx.app(), [](Store& s) {
    ui::ask_sfx(s, 3);
    s.send_profile_showcase(json::object{{"highlight", nullptr}});
  });
}

// There is one upload slot for all profile pictures, so a running upload for a different `key`
// also makes this button say "Uploading...". While busy it has no click handler at all.
gui::Div photo_upload_button(Shell& shell, std::string key, gui::Context<Shell>& cx) {
  const Store& st = *shell.core().read(cx.app()).store;
  const bool en = st.english;
  const bool busy = st.uploads.profile_kind.has_value();
  auto button = ui::button("pcu-" + key, ui::ButtonKind::Outline,
                           busy ? (en ? "Uploading..." : "Enviando...") : (en ? "Upload photo" : "Enviar foto"))
                    .h(gui::px(34)).px(gui::px(14)).gap(gui::px(8)).self_start()
                    .child(ui::icon("image", kGrey, 14));
  if (busy) return std::move(button).opacity(0.6f).cursor(gui::Cursor::Arrow);
  return std::move(button).on_click([weak = cx.weak_entity(), key](const gui::ClickEvent&, gui::Window& w,
                                                                    gui::App& app) {
    // Keeps the click from also reaching an element around the button.
    w.stop_propagation();
    pick_cover(app, weak, key);
  });
}

// Fills in the data folder's path and the usual file chooser, then leaves the work to cover_task.
// If the Shell is already gone, nothing opens.
void pick_cover(gui::App& app, gui::WeakEntity<Shell> shell, std::string key) {
  auto sh = shell.upgrade();
  if (!sh) return;
  const std::filesystem::path dir = sh->read(app).core().read(app).store->data_dir;
  const images::PickKind kind{images::UploadUse::ProfileCover, key, 0};
  cover_task(app, std::move(shell), std::move(key), images::prepared_path(dir, kind),
             modals::profile_chooser());
}

// Takes the target path and the chooser as arguments, so the flow does not depend on where they
// come from. The callback receives the prepared file and either hands it to the upload or deletes
// it.
void cover_task(gui::App& app, gui::WeakEntity<Shell> shell, std::string key, std::filesystem::path prepared,
                images::Chooser choose) {
  images::PickKind kind{images::UploadUse::ProfileCover, key, 0};
  images::pick_and_prepare<Shell>(
      app, std::move(shell), std::move(kind), std::move(prepared),
      [key](Shell& s, gui::Context<Shell>& c, const std::filesystem::path& path) {
        bool started = false;
        with_store(s, c.app(), [&](Store& st) {
          // The slot is tested again here, since another upload may have started after the button
          // was drawn and while the chooser was open.
          if (st.uploads.profile_kind) return;
          st.upload_profile_cover(key, path.string());
          started = true;
        });
        // The new banner replaces a stock cover picked on the Profile page.
        if (started && key == "banner") s.profile_page.cover_choice.reset();
        if (!started) {
          // Another cover upload holds the slot: this pick's file is nobody's.
          std::error_code ec;
          // The overload with an error code does not throw, and a file that can't be removed is
          // left without a message.
          std::filesystem::remove(path, ec);
        }
        c.notify();
      },
      std::move(choose));
}

gui::Div labeled_field(std::string label, const Input& input, bool is_focused) {
  return gui::div().flex_col().gap(gui::px(6))
      .child(gui::div().text_size(12.5f).text_color(kGrey).child(std::move(label)))
      .child(field_box(gui::view(input), is_focused));
}

// Draws the draft, not the card's highlight; the card supplies the "not showing" notice, the
// communities to pick from and whether there is something to remove. The kind decides which fields
// appear, and the empty kind shows none.
std::optional<gui::AnyElement> HighlightEditor(Shell& shell, const store::ProfileCard& card, bool minor,
                                               gui::Window& w, gui::Context<Shell>& cx) {
  gui::App& app = cx.app();
  const Store& st = *shell.core().read(app).store;
  const bool en = st.english;
  ProfileEditorState& ed = editor_state(shell, cx);
  auto weak = cx.weak_entity();

  // A newly finished cover upload becomes the draft's cover once.
  const auto& uploaded = st.uploads.profile_result;
  // Forgetting the taken cover when there is no result lets the same reference count as new if it
  // is uploaded again later.
  if (!uploaded) {
    ed.taken_cover.reset();
  } else if (ed.taken_cover != uploaded) {
    // Remembering the result stops the next draw from applying it again. Otherwise a stock cover
    // picked after an upload would be replaced by the uploaded one at each draw.
    ed.taken_cover = uploaded;
    ed.highlight.cover = *uploaded;
  }
  const HighlightEdit& h = ed.highlight;
  const std::vector<const store::ProjectSummary*> projects = owned_projects(st);
  const std::vector<std::string> kinds = kind_options(!projects.empty(), h);
  const std::vector<std::string> ctas = cta_options(minor, h);
  // False for the empty kind and for one not known here; the button choice and Save are then left
  // out.
  const bool editing = h.kind == "community" || h.kind == "project" || h.kind == "link";

  auto col = gui::div().id("hl-editor").flex_col().gap(gui::px(12));
  col.child(gui::div().flex_col().gap(gui::px(2))
                .child(gui::div().text_size(14.5f).text_color(kText).child(std::string(en ? "Highlight" : "Destaque")))
                .child(gui::div().text_size(13).text_color(kGrey)
                           .child(std::string(en ? "One thing, front and center on your profile."
                                                 : "Uma coisa só, em primeiro lugar no seu perfil."))));
  std::vector<std::string> kind_labels;
  // With no highlight in the draft, "" matches the first option and "None" is filled.
  std::optional<size_t> kind_sel;
  for (size_t i = 0; i < kinds.size(); ++i) {
    kind_labels.push_back(kind_label(kinds[i], en));
    if (kinds[i] == h.kind) kind_sel = i;
  }
  col.child(segments("hl-kind", kind_labels, kind_sel, [&](size_t i) {
    // The kind is copied into the handler because `kinds` is a local that ends with this draw,
    // long before a click.
    return on_shell(weak, [k = kinds[i]](Shell& s, gui::Context<Shell>& c) { pick_highlight_kind(s, k, c); });
  }));
  if (card.highlight && card.highlight->missing)
    col.child(gui::div().id("hl-missing").text_size(13).text_color(kGrey)
                  .child(std::string(en ? "This highlight is not showing to others right now."
                                        : "Este destaque não aparece para os outros agora.")));

  auto pill = [&](std::string id, bool on, float height) {
    return gui::div().id(std::move(id)).flex_row().items_center().gap(gui::px(8)).h(gui::px(height)).px(gui::px(12))
        .rounded_full().border_1().border_color(on ? kLime : gui::white().alpha(0.10f)).cursor_pointer()
        .text_size(13.5f).text_color(kText);
  };
  auto short_text = [&] {
    return labeled_field(en ? "Short text" : "Texto curto", ed.hl_text, focused(ed.hl_text, w, app));
  };
  if (h.kind == "community") {
    auto row = gui::div().flex_row().flex_wrap().gap(gui::px(8));
    // The list is not filtered, so a community marked as hidden can be picked here too.
    for (const store::CommunityCard& c : card.communities)
      row.child(pill("hlc-" + c.id, c.id == h.ref, 40)
                    .child(ui::community_framed_icon(c.id, c.icon, c.photo, c.icon_frame, 30, 15)).child(c.name)
                    .on_click(on_shell(weak, [id = c.id](Shell& s, gui::Context<Shell>& cc) { pick_highlight_item(s, id, cc); })));
    col.child(std::move(row));
    col.child(gui::div().text_size(13).text_color(kGrey)
                  .child(std::string(card.communities.empty()
                                         ? (en ? "When you join a public community, it can show up here."
                                               : "Quando você entrar numa comunidade pública, ela pode aparecer aqui.")
                                         : (en ? "Pick one of your public communities." : "Escolha uma das suas comunidades públicas."))));
    col.child(short_text());
  } else if (h.kind == "project") {
    auto row = gui::div().flex_row().flex_wrap().gap(gui::px(8));
    for (const store::ProjectSummary* p : projects) {
      auto el = pill("hlp-" + p->id, p->id == h.ref, 36).child(p->name);
      // The lock marks projects that the hint below says are shown to members alone.
      if (p->visibility == "private") el.child(ui::icon("lock", kDim, 12));
      row.child(std::move(el).on_click(
          on_shell(weak, [id = p->id](Shell& s, gui::Context<Shell>& cc) { pick_highlight_item(s, id, cc); })));
    }
    col.child(std::move(row));
    col.child(gui::div().id("hl-project-hint").text_size(13).text_color(kGrey)
                  .child(std::string(projects.empty()
                                         ? (en ? "You don't have projects yet. Create one under Projects on Fanu, in your profile."
                                               : "Você ainda não tem projetos. Crie um em Projetos na Fanu, no seu perfil.")
                                         : (en ? "Pick one of your projects. A private project only shows to its members."
                                               : "Escolha um dos seus projetos. Um projeto privado só aparece para quem é do projeto."))));
    col.child(short_text());
  } else if (h.kind == "link") {
    auto covers = gui::div().grid().grid_cols(6).gap(gui::px(6));
    for (std::string_view name : kHighlightCovers)
      covers.child(gui::div().id(fmt::format("hlv-{}", name)).w_full().aspect_ratio(1.6f).rounded(8).overflow_hidden()
                       .cursor_pointer().border(2).border_color(h.cover == name ? kLime : gui::transparent())
                       .child(ui::art_source(name, ui::ArtKind::Crop).size_full().cover())
                       .on_click(on_shell(weak, [n = std::string(name)](Shell& s, gui::Context<Shell>& cc) {
                         pick_highlight_cover(s, n, cc);
                       })));
    auto cover_block = gui::div().flex_col().gap(gui::px(8))
                           .child(gui::div().text_size(12.5f).text_color(kGrey).child(std::string(texts::MainTexts::for_language(en).cover)))
                           .child(std::move(covers));
    // An uploaded cover is not among the stock pictures above, so it gets its own preview; a stock
    // cover is marked by its lime border instead.
    if (is_uploaded_cover(h.cover))
      cover_block.child(gui::div().id("hl-cover-preview").w(gui::px(160)).h(gui::px(90)).rounded(10).overflow_hidden()
                            .child(ui::art_source(h.cover, ui::ArtKind::Full).size_full().cover()));
    cover_block.child(photo_upload_button(shell, "hlcover", cx));
    col.child(gui::div().flex_col().gap(gui::px(12))
                  .child(labeled_field(en ? "Title" : "Título", ed.hl_title, focused(ed.hl_title, w, app)))
                  .child(labeled_field(en ? "Address" : "Endereço", ed.hl_url, focused(ed.hl_url, w, app)))
                  .child(short_text())
                  .child(std::move(cover_block)));
  }
  if (editing) {
    std::vector<std::string> labels;
    std::optional<size_t> sel;
    // Comparing with the effective value fills "Learn more" for a draft whose button is still
    // empty.
    const std::string eff = effective_cta(h);
    for (size_t i = 0; i < ctas.size(); ++i) {
      labels.push_back(cta_label(ctas[i], en));
      if (ctas[i] == eff) sel = i;
    }
    col.child(gui::div().flex_col().gap(gui::px(6))
                  .child(gui::div().text_size(12.5f).text_color(kGrey).child(std::string(en ? "Button" : "Botão")))
                  .child(segments("hl-cta-pick", labels, sel, [&](size_t i) {
                    return on_shell(weak, [k = ctas[i]](Shell& s, gui::Context<Shell>& c) { pick_highlight_cta(s, k, c); });
                  })));
  }
  // The row also appears when the draft's kind is "None" but the card has a highlight, so that
  // Remove stays within reach.
  if (card.highlight || editing) {
    auto row = gui::div().flex_row().gap(gui::px(8));
    if (editing) {
      auto save = ui::button("hl-save", ui::ButtonKind::Primary, en ? "Save highlight" : "Salvar destaque").h(gui::px(38));
      // The same test as in save_highlight. When it fails the button is dimmed and gets no
      // handler, so a click does nothing.
      if (can_save_highlight(h, text_of(ed.hl_title, app), text_of(ed.hl_url, app)))
        save.on_click(on_shell(weak, [](Shell& s, gui::Context<Shell>& c) { save_highlight(s, c); }));
      else
        save = std::move(save).opacity(0.5f).cursor(gui::Cursor::Arrow);
      row.child(std::move(save));
    }
    if (card.highlight)
      row.child(ui::button("hl-remove", ui::ButtonKind::Outline, en ? "Remove highlight" : "Tirar destaque").h(gui::px(38))
                    .on_click(on_shell(weak, [](Shell& s, gui::Context<Shell>& c) { remove_highlight(s, c); })));
    col.child(std::move(row));
  }
  return col;
}

// Draws nothing unless the account is signed in and its own card is in the cache. Syncing comes
// before any element is built, so the inputs and the highlight part show the server's latest
// values in this same draw.
std::optional<gui::AnyElement> ProfileEditor(Shell& shell, gui::Window& w, gui::Context<Shell>& cx) {
  gui::App& app = cx.app();
  const Store& st = *shell.core().read(app).store;
  if (!st.account.account || st.account.session_state != account::SessionState::signed_in) return std::nullopt;
  const store::ProfileCard* card = own_card(st);
  ProfileEditorState& ed = editor_state(shell, cx);
  if (!card) return std::nullopt;
  sync_from_server(ed, *card, w, app);
  const bool en = st.english;
  const bool minor = st.account.account->minor;
  auto weak = cx.weak_entity();

  auto col = gui::div().id("vc-editor").flex_col().gap(gui::px(20));
  auto title = gui::div().flex_row().items_center().justify_between().child(ui::section_label(en ? "Showcase" : "Vitrine"));
  if (modals::saved_label_shown(st.profile_saved_at, app.now())) {
    title.child(gui::div().id("vc-saved").text_size(12.5f).text_color(kGrey).child(std::string(texts::MainTexts::for_language(en).saved)));
    // The settings modal is kept between notifies, so the label's end notifies the Shell (whose
    // digest takes the label at that instant; the Store does not change); the timers of several
    // renders fall on the same instant.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*st.profile_saved_at +
                                                                            modals::kSavedLabelFor - app.now());
    // The cast drops fractions, so 0.4 ms left becomes 0; the lower bound keeps the delay above
    // zero. If the timer fires slightly early, the draw it causes still finds the label shown and
    // sets another timer.
    app.after(std::max(left, std::chrono::milliseconds(1)), [weak](gui::App& a) {
      weak.update(a, [](Shell&, gui::Context<Shell>& c) { c.notify(); });
    }).detach();
  }
  col.child(std::move(title));
  col.child(gui::div().mt(gui::px(-12)).text_size(13).text_color(kGrey)
                .child(std::string(minor ? (en ? "For people under 18, your showcase only shows to friends."
                                               : "Para quem é menor de idade, a vitrine aparece só para amigos.")
                                         : (en ? "What people see when they open your profile."
                                               : "O que aparece para quem abre o seu perfil."))));
  col.child(gui::div().flex_col().gap(gui::px(8))
                .child(gui::div().text_size(14.5f).text_color(kText).child(std::string(en ? "About" : "Apresentação")))
                .child(field_box(gui::view(ed.intro), focused(ed.intro, w, app)).id("vc-intro")));
  auto grid = gui::div().grid().grid_cols(2).gap_x(gui::px(12)).gap_y(gui::px(10));
  for (const auto& [key, input] : ed.links)
    grid.child(labeled_field(std::string(texts::social_link_label(key, texts::lang_of(en))), input,
                             focused(input, w, app)).id("vc-link-" + key));
  col.child(gui::div().flex_col().gap(gui::px(10))
                .child(gui::div().text_size(14.5f).text_color(kText).child(std::string(en ? "Links" : "Redes")))
                .child(std::move(grid)));

  // Communities.
  const bool shown = !card->communities_off;
  auto block = gui::div().flex_col().gap(gui::px(10));
  block.child(ui::setting_row(en ? "Communities" : "Comunidades",
                              card->communities.empty()
                                  ? (en ? "When you join a public community, it can show up here."
                                        : "Quando você entrar numa comunidade pública, ela pode aparecer aqui.")
                                  : (en ? "Only public ones show. Tap one to hide or show it."
                                        : "Só as públicas aparecem. Toque numa para esconder ou mostrar."),
                              ui::toggle_switch("vc-show", shown)
                                  .on_click(on_shell(weak, [shown](Shell& s, gui::Context<Shell>& c) {
                                    toggle_showcase_communities(s, shown, c);
                                  }))));
  if (!card->communities.empty()) {
    auto chips = gui::div().flex_row().flex_wrap().gap(gui::px(8));
    for (const store::CommunityCard& c : card->communities) {
      // A chip is lit when its community is not hidden and the whole section is on. With the
      // section off all chips are dim, but the "Hidden" label follows the community's own flag, so
      // the single choices stay readable.
      const bool lit = !c.hidden && shown;
      auto chip = gui::div().id("vc-" + c.id).flex_row().items_center().gap(gui::px(8)).h(gui::px(40)).pl(gui::px(5))
                      .pr(gui::px(14)).rounded_full().border_1().cursor_pointer()
                      .border_color(lit ? kLime.alpha(0.55f) : gui::white().alpha(0.06f)).opacity(lit ? 1.f : 0.55f)
                      .child(ui::community_framed_icon(c.id, c.icon, c.photo, c.icon_frame, 30, 15))
                      .child(gui::div().text_size(13.5f).text_color(kText).child(c.name));
      if (c.hidden) chip.child(gui::div().text_size(11.5f).text_color(kDim).child(std::string(en ? "Hidden" : "Escondida")));
      chips.child(std::move(chip).on_click(
          on_shell(weak, [id = c.id](Shell& s, gui::Context<Shell>& cc) { toggle_community_hidden(s, id, cc); })));
    }
    block.child(std::move(chips));
  }
  col.child(std::move(block));

  // The row needs both the card's permission flag and an adult account; for a minor it is left out
  // whatever the card says.
  if (card->google_ok && !minor) {
    const bool google = card->google;
    // The name shown in the description follows the configured base address, so the text names the
    // host the app talks to.
    const std::string domain = store::host_of(endpoints::base_url());
    const std::string description =
        en ? fmt::format("Shows your name, photo, intro, links and public projects on a {} page that Google can find. "
                         "Turn it off and it goes away within minutes, though search copies may take longer.",
                         domain)
           : fmt::format("Mostra seu nome, foto, apresentação, redes e projetos públicos numa página em {} que o Google "
                         "pode achar. Desligando, ela sai do ar em alguns minutos, mas cópias de busca podem demorar mais.",
                         domain);
    col.child(ui::setting_row(en ? "Public profile page" : "Página pública do perfil", description,
                              ui::toggle_switch("vc-google", google)
                                  .on_click(on_shell(weak, [google](Shell& s, gui::Context<Shell>& c) {
                                    toggle_public_page(s, google, c);
                                  })))
                  .id("vc-google-row"));
  }
  if (auto hl = HighlightEditor(shell, *card, minor, w, cx)) col.child(std::move(*hl));
  return col;
}

}  // namespace zuna::perfil
