/*
 * Builds the messages page from the Store and computes the digests that decide when it must be
 * drawn again. ConversationsPage draws the left column first, then either the call stage and chat
 * of the open peer or the picker of online friends. The left column creates the search field,
 * whose text filters the list and may turn into an add-friend row. Rows and picker buttons all
 * lead to open_dm, which points the Shell at the chosen chat. The digests walk the same Store data
 * as the drawing code, so the two have to change together.
 */
#include "zuna-app/src/pages/conversations.hpp"

#include <cmath>
#include <numbers>

#include "gui/src/window.hpp"
#include "zuna-app/src/chat/chat_view.hpp"
#include "zuna-app/src/conta/friend_requests.hpp"
#include "zuna-app/src/pages/add_friend.hpp"
#include "zuna-app/src/pages/digest.hpp"
#include "zuna-app/src/pages/state.hpp"
#include "zuna-app/src/pages/widgets.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/art_paths.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/images.hpp"
#include "zuna-app/src/ui/lists.hpp"
#include "zuna-app/src/ui/motion.hpp"
#include "zuna-app/src/ui/paint_motions.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-app/src/voice/dock.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/calls.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-core/src/texts/times.hpp"

namespace zuna::pages {

// One instance for the whole process, made at the first call. call_stage_box takes the call's room
// drawing from its voice_room slot and leaves the room out while that slot is empty.
PageSlots& page_slots() {
  static PageSlots s;
  return s;
}

namespace {

constexpr uint32_t kOnline = 0x08EC63;
constexpr uint32_t kRaised = 0x20201E;
constexpr uint32_t kPage = 0x151514;

gui::Hsla white_at(float a) { return gui::white().alpha(a); }

// The result is a view into the given text, so it must not outlive that text. Text of nothing but
// whitespace gives an empty view.
std::string_view trim(std::string_view s) {
  const char* ws = " \t\n\r\f\v";
  const size_t a = s.find_first_not_of(ws);
  if (a == std::string_view::npos) return {};
  return s.substr(a, s.find_last_not_of(ws) - a + 1);
}

// Needs the user's own card, a signed-in session and an account all at once. Both the add-friend
// row and the digest's share of friend requests hang on it, so the two agree.
bool signed_in(const Store& s) {
  return s.me && s.account.session_state == account::SessionState::signed_in && s.account.account.has_value();
}

texts::Lang lang_of(const Store& s) { return texts::lang_of(s.english); }

// The search field, made on the first render; its placeholder follows the language.
const gui::Entity<gui::TextInput>& search_input(Shell& sh, const Store& s, gui::Context<Shell>& cx) {
  PageState& ps = sh.pages;
  const std::string placeholder = s.english ? "Search conversations and people" : "Buscar conversas e pessoas";
  if (!ps.conversations_search) {
    ps.conversations_search = cx.app().new_entity<gui::TextInput>();
    ps.conversations_search->update(cx.app(), [&](gui::TextInput& t, gui::Context<gui::TextInput>& tc) {
      t.set_placeholder(placeholder, tc);
    });
    // The page peeks the field's text, which tracks nothing, so this subscription is what brings a
    // redraw: each change notifies the Shell. It is made once with the field and stored beside it
    // in PageState.
    ps.search_listener = cx.subscribe(*ps.conversations_search,
                                      [](Shell&, const gui::TextInputChange&, gui::Context<Shell>& c) { c.notify(); });
    ps.search_lang = s.english;
  } else if (ps.search_lang != s.english) {
    // Runs only when the language differs from the one stored in search_lang. The field is a view
    // of its own, so it is notified itself to show the new placeholder.
    ps.conversations_search->update(cx.app(), [&](gui::TextInput& t, gui::Context<gui::TextInput>& tc) {
      t.set_placeholder(placeholder, tc);
      tc.notify();
    });
    ps.search_lang = s.english;
  }
  return *ps.conversations_search;
}

gui::Div search_box(const gui::Entity<gui::TextInput>& input) {
  return gui::div()
      .id("dm-search")
      .flex_row()
      .items_center()
      .h(40)
      .m(14)
      .rounded(12)
      .bg(ui::field_fill)
      .border_1()
      .border_color(white_at(0.06f))
      .px(12)
      .gap(8)
      .child(ui::icon("search", gui::rgb(0x74726C), 16))
      .child(gui::div().flex_1().min_w(0).child(gui::AnyView(input)));
}

// The minimum width equals the height of 18, so a single digit sits in a circle and longer numbers
// stretch it into a pill.
gui::Div unread_badge(uint32_t n) {
  return gui::div()
      .h(18)
      .min_w(18)
      .px(5)
      .rounded_full()
      .bg(ui::danger)
      .flex_row()
      .items_center()
      .justify_center()
      .text_size(10.5)
      .font_weight(700)
      .text_color(gui::white())
      .child(std::to_string(n));
}

gui::Div conversation_row(const Store& s, const social::ConversationEntry& e, bool current, bool in_call,
                          gui::WeakEntity<Shell> weak) {
  const bool en = s.english;
  ui::AvatarSpec spec = card_avatar(e.card, 46, e.card.online);
  // Follows the background behind the avatar: the raised colour on the open conversation's row,
  // the page colour on the others.
  spec.ring_color = current ? kRaised : kPage;
  auto head = gui::div().flex_row().items_center().justify_between().gap(8);
  head.child(gui::div().flex_1().min_w(0).text_size(14.5).font_weight(500).truncate().child(e.card.name));
  // The call label takes the place of the message's age, so a row in an answered call shows no
  // time even when it has a last message.
  if (in_call) {
    head.child(gui::div().text_size(11).font_weight(700).text_color(gui::rgb(kOnline)).child(
        ui::to_upper(texts::MainTexts::for_language(en).call_2)));
  } else if (e.last) {
    head.child(gui::div().text_size(12).text_color(ui::text_faint).whitespace_nowrap().child(
        texts::relative_time(e.last->at, s.server_now_ms(), lang_of(s))));
  }
  // Both stay unset when there is no last message, which is how conversation_preview knows to fall
  // back to the person's presence.
  std::optional<std::string> author, text;
  if (e.last) {
    author = e.last->author;
    text = e.last->text;
  }
  auto body = gui::div().flex_col().flex_1().min_w(0).child(std::move(head));
  body.child(gui::div().text_size(13).text_color(ui::text_faint).truncate().child(
      conversation_preview(s, e.card, author, text)));
  // The click handler runs long after the entry list of this render is gone, so it captures its
  // own copy of the id.
  const std::string peer = e.person;
  auto row = gui::div()
                 .id("dm-" + peer)
                 .flex_row()
                 .items_center()
                 .gap(12)
                 .p(10)
                 .rounded(14)
                 .w_full()
                 .cursor_pointer()
                 .child(ui::avatar_button(peer, "dm", spec, weak))
                 .child(std::move(body));
  if (current)
    row.bg(gui::rgb(kRaised));
  else
    row.hover([](gui::StyleEdit& st) { st.bg(white_at(0.035f)); });
  if (e.counter != 0) row.child(unread_badge(e.counter));
  row.on_click([weak, peer](const gui::ClickEvent&, gui::Window&, gui::App& app) {
    weak.update(app, [&](Shell& sh, gui::Context<Shell>& c) { open_dm(sh, peer, c); });
  });
  return row;
}

gui::Div suggestion_row(const std::string& handle, bool en, Shell& sh, gui::WeakEntity<Shell> weak) {
  auto add = ui::button("dm-add", ui::ButtonKind::Primary, std::string(texts::AccountTexts::for_language(en).add)).h(32).px(12).text_size(13);
  const gui::Entity<Core> core = sh.core();
  // Dereferencing is valid because left_column calls search_input, which fills the optional,
  // before it builds this row.
  const gui::Entity<gui::TextInput> input = *sh.pages.conversations_search;
  add.on_click([core, input, handle](const gui::ClickEvent&, gui::Window&, gui::App& app) {
    add_friend_from_search(app, core, handle, input);
  });
  (void)weak;
  return gui::div()
      .id("dm-suggest")
      .flex_row()
      .items_center()
      .gap(12)
      .p(10)
      .child(gui::div()
                 .size(46)
                 .rounded_full()
                 .bg(gui::rgb(kRaised))
                 .flex_row()
                 .items_center()
                 .justify_center()
                 .child(ui::icon("user-plus", ui::text_muted, 18)))
      .child(gui::div().flex_1().min_w(0).text_size(14.5).font_weight(500).truncate().child("@" + handle))
      .child(std::move(add));
}

// Stacks the search box, friend requests, list and voice dock. The search box must come from
// search_input before anything else here, since that call creates the field on the first render
// and both the query and the suggestion row read it.
gui::AnyElement left_column(Shell& sh, const Store& s, const std::optional<std::string>& peer, gui::Window& w,
                            gui::Context<Shell>& cx) {
  const bool en = s.english;
  auto weak = cx.weak_entity();
  const auto& input = search_input(sh, s, cx);
  const std::string typed = input.peek().text();
  const std::string query = social::search_key(typed);
  const auto items = social::conversation_entries(social::conversation_candidates(s), s, query);

  // Taking the remaining height with a minimum of zero lets the list shrink and scroll inside the
  // column, so the dock below it stays in view.
  auto list = gui::div().id("dm-items").flex_col().flex_1().min_h(0).overflow_y_scroll().py(4).px(8);
  for (const auto& e : items) {
    const bool current = peer && *peer == e.person;
    const bool in_call = s.call && s.call->answered && s.call->peer == e.person;
    list.child(conversation_row(s, e, current, in_call, weak));
  }
  // The add-friend row appears only when nothing matches the query and the user is signed in. The
  // text is trimmed first because add_friend_username refuses whitespace: " @ana " becomes "@ana"
  // and the row offers "ana". Text that can't be a username gets the empty notice instead.
  if (items.empty()) {
    std::optional<std::string> handle;
    if (signed_in(s) && !query.empty()) handle = add_friend_username(trim(typed));
    if (handle)
      list.child(suggestion_row(*handle, en, sh, weak));
    else
      list.child(gui::div()
                     .id("dm-empty")
                     .text_size(13)
                     .line_height(19)
                     .text_color(ui::text_muted)
                     .p(16)
                     .child(std::string(texts::MainTexts::for_language(en).no_conversations_yet)));
  }
  auto col = gui::div()
                 .id("dm-left")
                 .w(340)
                 .h_full()
                 .flex_col()
                 .flex_shrink_0()
                 .border_r(1)
                 .border_color(white_at(0.06f))
                 .child(search_box(input));
  if (auto req = conta::friend_requests_block(s, weak)) col.child(std::move(req));
  col.child(std::move(list));
  if (auto dock = voice::voice_dock(sh, w, cx)) col.child(std::move(dock));
  return col;
}

// The open conversation is the shell's one chat view, pointed at `channel`.
gui::AnyElement conversation_view(Shell& sh, const std::string& channel, gui::Window& w, gui::Context<Shell>& cx) {
  return sh.chat_view_for(channel, w, cx);
}

gui::Div kicker_label(const std::string& text) {
  return gui::div()
      .id("call-kicker")
      .absolute()
      .top(18)
      .left(22)
      .text_size(11)
      .font_weight(500)
      .letter_spacing(0.16f)
      .text_color(white_at(0.72f))
      .child(ui::to_upper(text));
}

// The ringing kicker's fade sits in a view of its own (ui::pulse_view): its steps repaint the
// label alone, and the page is kept around it and the call's room, which renders with every
// notify of Core.
gui::AnyElement ringing_kicker(const std::string& text) {
  // Captures the text by value, because the pulsing view may call this after the function has
  // returned. The text's hash goes along with it, so a new name or language comes with a new
  // value.
  auto label = [text] { return gui::AnyElement(kicker_label(text)); };
  return ui::pulse_view("call-kicker-pulse", std::hash<std::string>{}(text), label,
                        {std::chrono::milliseconds(1200), calling_pulse});
}

// Expects a stage other than none, as ConversationsPage checks first; the test for a missing call
// guards the dereferences below. While calling, the kicker gets an ellipsis that the room's title
// does without.
gui::AnyElement call_stage_box(Shell& sh, const Store& s, CallStage stage, gui::Window& w, gui::Context<Shell>& cx) {
  if (!s.call) return gui::div();
  const texts::Lang lang = lang_of(s);
  const std::string name = s.user(s.call->peer).name;
  const bool connected = stage == CallStage::connected;
  std::string kicker = connected ? texts::on_call_with(name, lang) : texts::calling_name(name, lang) + "…";
  CallStageRoom room;
  room.room = s.call->room;
  room.name = name;
  room.title = connected ? texts::on_call_with(name, lang) : texts::calling_name(name, lang);
  // Takes 58% of the pane's height but at least 360. In a pane 900 high that is 522; in one 500
  // high, 58% would be 290, so the minimum of 360 applies and the chat below gets the rest.
  auto box = gui::div().id("call-stage").relative().w_full().h(gui::pct(58)).min_h(360).flex_shrink_0();
  if (const auto& voice_room = page_slots().voice_room)
    if (auto v = voice_room(sh, room, w, cx)) box.child(gui::div().size_full().child(std::move(v)));
  // Added after the room so that the absolutely placed label is painted over it.
  if (connected) box.child(kicker_label(kicker));
  else box.child(ringing_kicker(kicker));
  return ui::slide_in("call-stage-in", 450, std::move(box), 18);
}

gui::Div friend_pick_row(const store::UserCard& card, bool en, gui::WeakEntity<Shell> weak) {
  const std::string id = card.id;
  auto go = ui::button("dme-go-" + id, ui::ButtonKind::Light, en ? "Message" : "Mensagem").h(32).px(14).text_size(13);
  go.on_click([weak, id](const gui::ClickEvent&, gui::Window&, gui::App& app) {
    weak.update(app, [&](Shell& sh, gui::Context<Shell>& c) { open_dm(sh, id, c); });
  });
  // The side margin of -8 cancels the padding of 8, so the row's content lines up with the heading
  // above while the hover fill reaches 8 further out on each side.
  return gui::div()
      .id("dme-" + id)
      .flex_row()
      .items_center()
      .gap(12)
      .p(8)
      .mx(-8)
      .rounded(14)
      .hover([](gui::StyleEdit& st) { st.bg(white_at(0.05f)); })
      .child(ui::avatar_button(id, "dme", card_avatar(card, 40, true), weak))
      .child(gui::div()
                 .flex_col()
                 .flex_1()
                 .min_w(0)
                 .child(gui::div().text_size(14.5).font_weight(500).text_color(white_at(0.96f)).truncate().child(card.name))
                 .child(gui::div().text_size(12.5).text_color(white_at(0.62f)).truncate().child(online_status_line(card, en))))
      .child(std::move(go));
}

gui::AnyElement new_message_picker(const Store& s, gui::WeakEntity<Shell> weak) {
  const bool en = s.english;
  auto friends = social::online_friends(s.frames.friends, s);
  // Compares lower-cased names, so "bruno" comes before "Carla" although a capital C sorts first
  // as a byte. The sort is stable: friends with equal names keep the order online_friends gave
  // them.
  std::stable_sort(friends.begin(), friends.end(), [](const store::UserCard& a, const store::UserCard& b) {
    return QString::fromStdString(a.name).toLower().toStdString() < QString::fromStdString(b.name).toLower().toStdString();
  });
  // Cut after sorting, so the picker shows the first six by name and not the first six that were
  // listed.
  if (friends.size() > 6) friends.resize(6);
  auto content = gui::div().flex_col().w(420).max_w(gui::pct(100)).child(
      ui::title(en ? "Who's it going to be?" : "Com quem vai ser?", 30).text_color(white_at(0.96f)));
  if (!friends.empty()) {
    auto rows = gui::div().id("dme-list").flex_col().mt(16).gap(2);
    for (const auto& f : friends) rows.child(friend_pick_row(f, en, weak));
    content.child(gui::div().mt(10).mb(6).text_color(white_at(0.58f)).child(
        ui::section_label(en ? "Friends online now" : "Amigos online agora")));
    content.child(std::move(rows));
  } else {
    content.child(gui::div().mt(10).text_size(15).line_height(22).text_color(white_at(0.86f)).child(
        en ? "Add someone by username." : "Adicione alguém pelo nome de usuário."));
    content.child(gui::div().mt(4).text_size(13.5).line_height(20).text_color(white_at(0.62f)).child(
        en ? "Type their name in the search on the left and send a request."
           : "Digite o nome na busca ao lado e mande o pedido."));
  }
  return gui::div()
      .id("dm-picker")
      .relative()
      .size_full()
      .overflow_hidden()
      .child(gui::div().absolute().inset(0).child(
          ui::cover_image(ui::portrait_path("earth-sp-night"), gui::Corners::all(0)).size_full()))
      .child(gui::div().absolute().inset(0).bg(
          gui::linear_gradient(180, gui::rgb(0x0C0C0D).alpha(0.62f), gui::rgb(0x0C0C0D).alpha(0.94f))))
      .child(gui::div()
                 .absolute()
                 .inset(0)
                 .flex_row()
                 .items_center()
                 .justify_center()
                 .px(32)
                 .child(std::move(content)));
}

}  // namespace

// An incoming call that isn't answered yet counts as none, so the page shows no stage for it; only
// an outgoing one reads as calling. Once answered, the direction no longer matters. A call with
// someone other than `peer` is none as well.
CallStage call_stage(const Store& store, std::string_view peer) {
  if (!store.call || store.call->peer != peer) return CallStage::none;
  if (store.call->answered) return CallStage::connected;
  return store.call->outgoing ? CallStage::calling : CallStage::none;
}

std::string conversation_preview(const Store& store, const store::UserCard& card,
                                 const std::optional<std::string>& last_author,
                                 const std::optional<std::string>& last_text) {
  const texts::Lang lang = lang_of(store);
  // Any last message wins over presence, even a blank one. An own message "oi\ntudo bem" reads
  // "Você: oi tudo bem" in Portuguese, and one of only spaces reads "Você: 📷".
  if (last_text) {
    std::string preview;
    if (trim(*last_text).empty()) {
      preview = "📷";
    } else {
      preview = *last_text;
      std::replace(preview.begin(), preview.end(), '\n', ' ');
    }
    // The test for an empty own id keeps a message with an empty author from passing as the user's
    // own when no id is known.
    if (last_author && !store.my_id().empty() && *last_author == store.my_id())
      preview = std::string(texts::MainTexts::for_language(lang).you) + ": " + preview;
    return preview;
  }
  if (card.building && !card.building->empty()) return *card.building;
  // The activity may have no wording, in which case the line stays empty. The label is a view into
  // the card, which outlives this call.
  if (card.activity) {
    const auto& a = *card.activity;
    std::optional<std::string_view> label;
    if (a.label) label = *a.label;
    if (auto t = texts::presence_activity(a.app, label, a.state, lang)) return *t;
  }
  return {};
}

std::string online_status_line(const store::UserCard& card, bool english) {
  const texts::Lang lang = texts::lang_of(english);
  const auto& t = texts::MainTexts::for_language(lang);
  // A building text of only whitespace is skipped here, so the line falls through to the activity
  // and then to the plain online text. Unlike conversation_preview, this function has a last
  // resort for a friend with nothing to show.
  if (card.building && !trim(*card.building).empty()) return std::string(t.building) + " " + *card.building;
  if (card.activity) {
    const auto& a = *card.activity;
    std::optional<std::string_view> label;
    if (a.label) label = *a.label;
    if (auto s = texts::presence_activity(a.app, label, a.state, lang)) return *s;
  }
  return std::string(t.online_now);
}

// Phase 0 gives 1, 0.25 gives 0.675, 0.5 gives 0.35 and 1 gives 1 again. Both ends meet at full
// opacity, so the repeating pulse has no jump.
float calling_pulse(float phase) {
  return 1.f - 0.65f * (0.5f - 0.5f * std::cos(2.f * std::numbers::pi_v<float> * phase));
}

// Feeds in what the page draws, in a fixed order. Anything newly drawn from the Store must be
// added here, or the page stays as it was when that value changes.
uint64_t conversations_digest(const Store& s, const audio::MediaSnapshot& media,
                                             const std::optional<std::string>& peer, std::string_view typed) {
  // The call's stage shows its kicker (the peer's name) around the room's own view; a ringing
  // kicker's pulse is its own paint-only motion, so the stage, ringing or connected, is the
  // stage, its room and the name.
  const CallStage stage = peer ? call_stage(s, *peer) : CallStage::none;
  const texts::Lang lang = lang_of(s);
  ui::Digest d;
  d.add(uint8_t(stage));
  // The call can be dereferenced because call_stage returns something other than none only when
  // there is one.
  if (stage != CallStage::none) d.add(s.call->room).add(s.user(s.call->peer).name);
  // Whether a peer is open goes in beside its id, so no open conversation differs from one with an
  // empty id.
  d.add(s.english).add(signed_in(s)).add(s.my_id()).add(peer.has_value()).add(peer.value_or(""));
  const std::string query = social::search_key(typed);
  const auto items = social::conversation_entries(social::conversation_candidates(s), s, query);
  const int64_t now = s.server_now_ms();
  // The count goes in ahead of the entries, which marks where this list ends and the next data
  // begins.
  d.add(items.size());
  for (const auto& e : items) {
    d.add(e.person).add(e.counter).add(s.call && s.call->answered && s.call->peer == e.person);
    fold(d, e.card);
    d.add(e.last.has_value());
    // The age is added as its shown wording and not as a timestamp, so passing time changes the
    // digest only when some row would read differently.
    if (e.last) d.add(e.last->author).add(e.last->text).add(texts::relative_time(e.last->at, now, lang));
  }
  if (items.empty()) {
    // Repeats left_column's condition for the suggestion row. No offer and an unusable name both
    // add an empty string, since both draw the same empty notice.
    const bool offer = signed_in(s) && !query.empty();
    d.add(offer ? add_friend_username(trim(typed)).value_or("") : std::string());
  }
  if (signed_in(s)) {
    for (const auto& list :
         {social::incoming_requests(s.frames.friends, s), social::outgoing_requests(s.frames.friends, s)}) {
      d.add(list.size());
      for (const auto& [id, name] : list) fold(d, s.user(id));
    }
  }
  d.add(voice::dock_digest(s, media));
  if (peer) {
    d.add(s.dm_channel_id(*peer));
  } else {
    // Folds in all online friends, before the picker's sort and cut to six. With eight online, a
    // change to one of the two left out still changes the digest.
    const auto friends = social::online_friends(s.frames.friends, s);
    d.add(friends.size());
    for (const auto& f : friends) fold(d, f);
  }
  return d.h;
}

// An empty result can mean an empty field or no field yet; conversations_shell_digest adds the
// field's existence to tell them apart.
std::string conversations_typed(const Shell& sh) {
  return sh.pages.conversations_search ? sh.pages.conversations_search->peek().text() : std::string();
}

uint64_t conversations_shell_digest(const Shell& sh) {
  ui::Digest d;
  d.add(conversations_typed(sh)).add(sh.pages.conversations_search.has_value()).add(sh.update_prompt_open);
  // Only whether the chat view exists counts here, not what it holds, so the conversation's own
  // changes leave the page alone. The picture count covers avatars that land after the row was
  // drawn.
  d.add(bool(sh.chat)).add(ui::UploadedImages::current().picture_changes());
  return d.h;
}

// Core is notified once the sound has been requested, then the Shell opens the chat and is
// notified in turn. The id is copied into the place, so `peer` need only live through the call.
void open_dm(Shell& shell, std::string_view peer, gui::Context<Shell>& cx) {
  shell.core().update(cx.app(), [](Core& k, gui::Context<Core>& kc) {
    k.store->play_sfx(3);
    kc.notify();
  });
  shell.open_chat(place::Dm{std::string(peer)}, cx);
  cx.notify();
}

// The left column reflects the same `peer` by raising its row. A call with another person leaves
// the right side without a stage, though that person's row still carries the call label once
// answered.
gui::AnyElement ConversationsPage(Shell& sh, const std::optional<std::string>& peer, gui::Window& w,
                                  gui::Context<Shell>& cx) {
  const Store& s = *sh.core().read(cx.app()).store;
  auto root = gui::div().id("dm-page").flex_row().size_full();
  root.child(left_column(sh, s, peer, w, cx));
  auto pane = gui::div().id("dm-pane").flex_1().min_w(0).h_full().flex_col();
  if (peer) {
    const CallStage stage = call_stage(s, *peer);
    if (stage != CallStage::none) pane.child(call_stage_box(sh, s, stage, w, cx));
    // The chat fills whatever height the stage leaves, or the whole pane when there is no call
    // with this peer.
    pane.child(gui::div().flex_1().min_h(0).w_full().child(conversation_view(sh, s.dm_channel_id(*peer), w, cx)));
  } else {
    pane.child(new_message_picker(s, cx.weak_entity()));
  }
  root.child(std::move(pane));
  return root;
}

}  // namespace zuna::pages
