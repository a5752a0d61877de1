// The shell's chat view on the demo session: the page column draws the open conversation, an
// author opens the profile, and scrolling back pages in older history.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <algorithm>
#include <fstream>
#include <thread>

#include <QImage>
#include <QTextLayout>

#include "gui/src/text_input.hpp"
#include "zuna-app/src/chat/chat_view.hpp"
#include "zuna-app/src/chat/code_share_dialog.hpp"
#include "zuna-app/src/chat/drop.hpp"
#include "zuna-app/src/composer/composer.hpp"
#include "zuna-app/src/shell/chat_hosting.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/voice/panels.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;
using demo::Demo;

constexpr const char* kCommunity = "c-0000000001";
constexpr const char* kGeral = "c-0000000001/geral";

bool has(Demo& d, const std::string& id) {
  d.window->draw_if_needed();
  return d.window->bounds(id).has_value();
}

const chat::ChatView& chat_of(Demo& d) { return d.shell.read(d.app).chat.read(d.app); }

size_t loaded(Demo& d) {
  auto it = d.store().messages.find(kGeral);
  return it == d.store().messages.end() ? 0 : it->second.size();
}

TEST(ChatHosting, ThePageColumnDrawsTheOpenConversationAndAnAuthorOpensTheProfile) {
  Demo d;
  d.update([](Store& s) { s.place = place::Channel{kCommunity, kGeral}; });
  d.advance(1200ms);
  EXPECT_EQ(chat_of(d).key, kGeral);
  ASSERT_TRUE(has(d, "messages"));
  EXPECT_TRUE(has(d, "g-nm-m-geral-r") || has(d, "g-nm-m-geral-link"));
  const auto page = d.window->bounds_of("page-body");
  const auto chat = d.window->bounds_of("chat");
  EXPECT_GE(chat.left(), page.left());
  EXPECT_LE(chat.right(), page.right() + 0.5f);

  // The newest group's author name opens that person's profile.
  std::string head;
  for (const auto& m : d.store().messages.at(kGeral))
    if (has(d, "g-nm-" + m.id)) head = m.id;
  ASSERT_FALSE(head.empty());
  // The name is underlined only while the pointer is on it.
  const auto underlines = [&] {
    std::string name;
    for (const auto& m : d.store().messages.at(kGeral))
      if (m.id == head) name = d.store().user(m.author).name;
    size_t n = 0;
    d.window->draw_if_needed();
    for (const auto& p : d.window->window().scene().primitives())
      if (const auto* t = std::get_if<gui::TextPrim>(&p); t && t->text && t->text->layout &&
                                                          t->text->layout->text().toStdString() == name)
        for (const auto& line : t->text->lines) n += line.decorations.size();
    return n;
  };
  EXPECT_EQ(underlines(), 0u);
  d.window->move_to("g-nm-" + head);
  d.advance(50ms);
  EXPECT_EQ(underlines(), 1u);
  d.window->move_to(gui::Point{2, 2});
  d.advance(50ms);
  EXPECT_EQ(underlines(), 0u);
  d.window->click("g-nm-" + head);
  d.pump();
  const auto& modal = d.shell.read(d.app).modal;
  ASSERT_TRUE(modal);
  const auto* profile = modal->as<Modal::Profile>();
  ASSERT_TRUE(profile);
  std::string author;
  for (const auto& m : d.store().messages.at(kGeral))
    if (m.id == head) author = m.author;
  EXPECT_EQ(profile->user, author);

  // A direct conversation points the same view at its key; a voice room draws no chat.
  d.update_shell([](Shell& sh, gui::Context<Shell>& cx) { sh.close_modal(cx); });
  d.update([](Store& s) { s.place = place::Dm{"u-003"}; });
  d.advance(600ms);
  EXPECT_EQ(chat_of(d).key, d.store().dm_channel_id("u-003"));
  EXPECT_TRUE(has(d, "messages"));
  d.update([](Store& s) { s.place = place::Channel{kCommunity, std::string(kCommunity) + "/trabalho-focado"}; });
  d.advance(600ms);
  EXPECT_FALSE(has(d, "messages"));
}

// A left press anywhere in the chat gives the keyboard to the composer; a press outside it,
// or with another button, leaves the focus where it was.
TEST(ChatHosting, APressInTheChatFocusesTheComposer) {
  Demo d;
  d.update([](Store& s) { s.place = place::Channel{kCommunity, kGeral}; });
  d.advance(1200ms);
  gui::Window& win = d.window->window();
  const auto input = chat_of(d).composer.read(d.app).input;
  auto focused = [&] { return input.read(d.app).focus_handle().is_focused(win); };
  auto blur = [&] {
    d.shell_state().focus.focus(win);
    d.advance(50ms);
    ASSERT_FALSE(focused());
  };
  blur();
  d.window->click(d.window->center_of("messages"), gui::MouseButton::Right);
  d.advance(50ms);
  EXPECT_FALSE(focused());
  const gui::Point beside{1300, 450};  // the members column, right of the chat
  ASSERT_LT(d.window->bounds_of("chat").right(), beside.x);
  d.window->click(beside);
  d.advance(50ms);
  EXPECT_FALSE(focused());
  blur();
  d.window->click(d.window->center_of("messages"));
  d.advance(50ms);
  EXPECT_TRUE(focused());
}

// The input is a view inside the composer inside the chat pane: a caret blink renders the input
// alone, typed characters the input (and the composer when its send button changes), never the
// chat pane or its rows, and the frame shows what rendering every view shows.
TEST(ChatHosting, ACaretBlinkOrAKeystrokeRendersTheInputInPlaceAndShowsRight) {
  Demo d;
  d.update([](Store& s) { s.place = place::Channel{kCommunity, kGeral}; });
  d.advance(1200ms);
  d.window->click("composer-input");
  d.window->type("o");
  d.advance(100ms);
  const chat::ChatView& chat = chat_of(d);
  const composer::Composer& composer = chat.composer.read(d.app);
  auto blink = [&] {
    composer.input.update(d.app, [](gui::TextInput&, gui::Context<gui::TextInput>& cx) { cx.notify(); });
    d.window->draw_if_needed();
  };
  blink();
  const uint64_t renders = chat.renders, rows = chat.row_renders, composer_renders = composer.renders;
  for (int i = 0; i < 3; ++i) blink();
  EXPECT_EQ(chat.renders, renders);
  EXPECT_EQ(chat.row_renders, rows);
  EXPECT_EQ(composer.renders, composer_renders);
  EXPECT_GE(d.window->window().kept_around_count(), 2u) << "the chat pane around the composer, that around the input";
  for (const char* s : {"l", "a"}) d.window->type(s), d.window->draw_if_needed();
  EXPECT_EQ(composer.input.read(d.app).text(), "ola");
  EXPECT_EQ(chat.renders, renders);
  EXPECT_EQ(chat.row_renders, rows);
  EXPECT_EQ(composer.renders, composer_renders);
  const QImage kept = d.window->image();
  d.window->window().set_view_caching(false);
  d.window->draw();
  EXPECT_TRUE(kept == d.window->image()) << "the kept frame differs from one rendering every view";
  d.window->window().set_view_caching(true);
}

// In the whole shell a wheel step over the chat draws one frame, which renders the chat pane
// once and moves the list's old pixels; nothing asks for a second frame after it (a view that
// did would double the work of every step). The frames drawn so show what a full repaint does.
TEST(ChatHosting, AWheelStepOverTheChatDrawsOneFrame) {
  Demo d;
  d.update([](Store& s) { s.place = place::Channel{kCommunity, kGeral}; });
  d.advance(1200ms);
  d.window->draw();
  const chat::ChatView& chat = chat_of(d);
  const gui::Window& win = d.window->window();
  for (int step = 0; step < 6; ++step) {
    const uint64_t frames = win.frame_count(), renders = chat.renders;
    d.window->scroll("messages", {0, -120});
    const bool moved = !win.last_moved().isEmpty();
    for (int i = 0; i < 4 && d.window->draw_if_needed(); ++i) {
    }
    EXPECT_EQ(win.frame_count() - frames, 1u) << "step " << step;
    EXPECT_EQ(chat.renders - renders, 1u) << "step " << step;
    EXPECT_TRUE(moved) << "step " << step;
  }
  const QImage stepped = d.window->image();
  d.window->window().set_view_caching(false);
  d.window->draw();
  EXPECT_TRUE(stepped == d.window->image()) << "the stepped frame differs from one rendering every view";
  d.window->window().set_view_caching(true);
}

TEST(ChatHosting, ScrollingBackLoadsOlderPagesUntilTheStart) {
  Demo d;
  d.update([](Store& s) { s.place = place::Channel{kCommunity, kGeral}; });
  d.advance(1200ms);
  const size_t first = loaded(d);
  ASSERT_EQ(first, 308u);
  const std::string oldest = d.store().messages.at(kGeral).front().id;
  // At the top each page asks for the one before its oldest message; a page is 50.
  const size_t asked = d.sent_of("history");
  for (int i = 0; i < 100 && !d.store().frames.history_start_reached.contains(kGeral); ++i) {
    d.window->scroll("messages", {0, -100'000});
    d.advance(50ms);
  }
  EXPECT_TRUE(d.store().frames.history_start_reached.contains(kGeral));
  EXPECT_EQ(loaded(d), 3000u);
  // 2,692 older messages: 54 pages, and one empty page that tells the start was reached.
  EXPECT_EQ(d.sent_of("history") - asked, 55u);
  const auto& msgs = d.store().messages.at(kGeral);
  EXPECT_EQ(msgs.front().id, "m-geral-o-2691");
  EXPECT_EQ(msgs.back().id, "m-geral-link");
  EXPECT_TRUE(std::is_sorted(msgs.begin(), msgs.end(), [](const auto& a, const auto& b) { return a.at < b.at; }));
  // The view followed: one message index per loaded message, and the old top is still there.
  EXPECT_EQ(chat_of(d).message_index.size(), 3000u);
  EXPECT_TRUE(chat_of(d).message_index.contains(oldest));
}

TEST(ChatHosting, DropDecisionTable) {
  Demo d;
  const std::string room = std::string(kCommunity) + "/sala-de-estar";
  using K = chat::DropTarget::Kind;
  struct Case {
    const char* name;
    std::function<void(Store&, Shell&)> set;
    K kind;
    std::string text;  // the detail of a refusal, the title of an acceptance
  } cases[] = {
      {"text channel", [](Store& s, Shell&) { s.place = place::Channel{kCommunity, kGeral}; }, K::conversation,
       "Enviar para #geral"},
      {"switcher open", [](Store&, Shell& sh) { sh.switcher_open = true; }, K::refused,
       "Abra um canal ou uma conversa e solte de novo."},
      {"modal open", [](Store&, Shell& sh) {
         sh.switcher_open = false;
         sh.modal = Modal::Profile{"u-003"};
       }, K::refused, "Abra um canal ou uma conversa e solte de novo."},
      {"timed out", [](Store& s, Shell& sh) {
         sh.modal.reset();
         for (auto& c : s.communities)
           if (c.id == kCommunity) c.timeouts["u-demo"] = s.clock().wall_ms() + 60'000;
       }, K::refused, "Você não pode mandar mensagens aqui agora."},
      {"room not joined", [room](Store& s, Shell&) {
         for (auto& c : s.communities)
           if (c.id == kCommunity) c.timeouts.clear();
         s.place = place::Channel{kCommunity, room};
       }, K::refused, "Entre na sala para usar o chat dela."},
      {"room joined", [room](Store& s, Shell&) { s.voice_session = store::VoiceSession{.channel = room}; }, K::room_chat,
       "Enviar no chat da sala"},
      // The purchase state locks the community until a subscription or a ticket arrives.
      {"room locked", [](Store& s, Shell&) {
         s.handle_frame(boost::json::parse(std::string(R"({"t":"fanu:state","on":true,"locked":[")") + kCommunity + "\"]}"));
       }, K::refused, "Você não pode mandar mensagens aqui agora."},
      {"dm closed", [](Store& s, Shell&) {
         s.voice_session.reset();
         s.place = place::Dm{"u-003"};
         s.closed_dms["u-003"] = true;
       }, K::refused, "Você não pode mandar mensagens aqui agora."},
      {"dm open", [](Store& s, Shell&) { s.closed_dms.clear(); }, K::conversation, "Enviar para a conversa com "},
      {"home page", [](Store& s, Shell&) { s.place = place::Home{}; }, K::refused, "Abra um canal ou uma conversa e solte de novo."},
  };
  for (const auto& c : cases) {
    d.update_shell([&](Shell& sh, gui::Context<Shell>&) { c.set(d.store(), sh); });
    const auto t = chat::DropToChatPanel(d.shell.read(d.app), d.store());
    EXPECT_EQ(t.kind, c.kind) << c.name;
    if (c.kind == K::refused) {
      EXPECT_EQ(t.title, "Aqui não dá para enviar arquivos") << c.name;
      EXPECT_EQ(t.detail, c.text) << c.name;
    } else {
      EXPECT_TRUE(t.title.starts_with(c.text)) << c.name << ": " << t.title;
      EXPECT_TRUE(t.detail.empty()) << c.name;
    }
  }
  EXPECT_EQ(chat::drop_rejected_entry(true, "x").title, "You can't send files here");
}

// The same decisions reached the way a drag from the file manager arrives, through the window:
// the zone says what a drop will do, and the drop lands in that composer or nowhere.
TEST(ChatHosting, WindowDropsFollowTheDecisions) {
  Demo d;
  const auto dir = std::filesystem::temp_directory_path() / ("zuna-window-drop-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "ata.txt").string();
  std::ofstream(file) << "x";
  struct Case {
    const char* name;
    std::function<void(Store&, Shell&)> set;
    const char* shown;
    bool attached;
  } cases[] = {
      {"text channel", [](Store& s, Shell&) { s.place = place::Channel{kCommunity, kGeral}; }, "Enviar para #geral", true},
      {"modal open", [](Store&, Shell& sh) { sh.modal = Modal::Profile{"u-003"}; },
       "Abra um canal ou uma conversa e solte de novo.", false},
      {"switcher open", [](Store&, Shell& sh) {
         sh.modal.reset();
         sh.switcher_open = true;
       }, "Abra um canal ou uma conversa e solte de novo.", false},
      {"dm closed", [](Store& s, Shell& sh) {
         sh.switcher_open = false;
         s.place = place::Dm{"u-003"};
         s.closed_dms["u-003"] = true;
       }, "Você não pode mandar mensagens aqui agora.", false},
  };
  gui::Window& win = d.window->window();
  for (const auto& c : cases) {
    d.update_shell([&](Shell& sh, gui::Context<Shell>&) { c.set(d.store(), sh); });
    d.advance(300ms);
    const size_t before = chat_of(d).composer.read(d.app).attachments.size();
    win.dispatch_external_drag({gui::ExternalDragEvent::Enter, {700, 450}, 1, {file}});
    d.advance(200ms);
    ASSERT_TRUE(has(d, "drop-catch")) << c.name;
    EXPECT_TRUE(d.shows_text(c.shown)) << c.name;
    win.dispatch_external_drag({gui::ExternalDragEvent::Drop, {700, 450}, 1, {file}});
    d.advance(400ms);
    EXPECT_EQ(chat_of(d).composer.read(d.app).attachments.size(), before + (c.attached ? 1 : 0)) << c.name;
    EXPECT_FALSE(has(d, "drop-catch")) << c.name;
  }
  std::filesystem::remove_all(dir);
}

TEST(ChatHosting, DroppedFilesOpenTheConversationAndAttachTenAtMost) {
  Demo d;
  const auto dir = std::filesystem::temp_directory_path() / ("zuna-drop-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::vector<std::string> paths;
  for (int i = 0; i < 12; ++i) {
    paths.push_back((dir / ("f" + std::to_string(i) + ".txt")).string());
    std::ofstream(paths.back()) << "x";
  }
  d.update([](Store& s) { s.place = place::Channel{kCommunity, kGeral}; });
  d.advance(300ms);
  auto comp = chat_of(d).composer;
  d.update_shell([&](Shell& sh, gui::Context<Shell>& cx) { shell::drop_files_into_chat(sh, {}, d.window->window(), cx.app()); });
  EXPECT_TRUE(comp.read(d.app).attachments.empty());  // zero paths do nothing
  d.update_shell([&](Shell& sh, gui::Context<Shell>& cx) { shell::drop_files_into_chat(sh, paths, d.window->window(), cx.app()); });
  d.pump();
  EXPECT_EQ(comp.read(d.app).attachments.size(), 10u);
  EXPECT_EQ(comp.read(d.app).channel, kGeral);
  EXPECT_TRUE(d.shows_text("Até 10 arquivos por mensagem") || !d.store().notices.queue().empty());
  std::filesystem::remove_all(dir);
}

// The room chat panel draws the room's own compact chat view, made once and pointed at the
// room; files dropped on a joined room go to that chat's composer, not the page column's.
TEST(ChatHosting, TheRoomChatPanelHostsACompactChatAndTakesDrops) {
  Demo d;
  const std::string room = std::string(kCommunity) + "/sala-de-estar";
  d.update([&](Store& s) {
    s.place = place::Channel{kCommunity, room};
    s.voice_session = store::VoiceSession{.channel = room};
  });
  d.advance(600ms);
  EXPECT_FALSE(chat_of(d).room_chat);
  voice::set_room_chat_open(d.app, d.core, true);
  d.advance(1200ms);
  ASSERT_TRUE(has(d, "vr-chat-panel"));
  auto view = chat_of(d).room_chat;
  ASSERT_TRUE(view);
  EXPECT_EQ(view.read(d.app).key, room);
  EXPECT_TRUE(view.read(d.app).compact);
  EXPECT_NE(chat_of(d).key, room);  // the page column's chat is another view
  const auto panel = d.window->bounds_of("vr-chat-panel");
  const auto input = d.window->bounds_of("composer-input");
  EXPECT_GE(input.left(), panel.left());

  const auto dir = std::filesystem::temp_directory_path() / ("zuna-room-drop-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "sala.txt").string();
  std::ofstream(file) << "x";
  d.update_shell([&](Shell& sh, gui::Context<Shell>& cx) { shell::drop_files_into_chat(sh, {file}, d.window->window(), cx.app()); });
  d.pump();
  ASSERT_EQ(view.read(d.app).composer.read(d.app).attachments.size(), 1u);
  EXPECT_EQ(view.read(d.app).composer.read(d.app).attachments[0].path, file);
  EXPECT_TRUE(chat_of(d).composer.read(d.app).attachments.empty());
  // The same view serves the next room.
  const std::string other = std::string(kCommunity) + "/trabalho-focado";
  d.update([&](Store& s) {
    s.place = place::Channel{kCommunity, other};
    s.voice_session = store::VoiceSession{.channel = other};
  });
  d.advance(600ms);
  EXPECT_EQ(chat_of(d).room_chat, view);
  EXPECT_EQ(view.read(d.app).key, other);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zuna

namespace zuna {
namespace {

TEST(CodeShareDialog, FirstMessageTable) {
  struct Case {
    const char* title;
    const char* text;
    std::optional<std::string> url;
    const char* want;
  } cases[] = {
      {"Demo", "   ", std::nullopt, "Demo"},
      {"Demo", "  ", "https://x.dev/a", "Demo\nhttps://x.dev/a"},
      {"Demo", "veja https://x.dev/a", "https://x.dev/a", "veja https://x.dev/a"},
      {" ", " ", "https://x.dev/a", "https://x.dev/a"},
      {"T", "  feito \n", std::nullopt, "feito"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(chat::code_share_text(apps::CodeShare{c.title, c.text, c.url, std::nullopt, 1}), c.want) << c.text;
}

// The official channels are listed by the names the sidebar shows, and a shared text's line
// breaks reach the message as they were written.
TEST(CodeShareDialog, ChannelsReadInTheUsersLanguageAndLineBreaksAreSent) {
  Demo d;
  d.update([](Store& s) { s.place = place::Channel{kCommunity, kGeral}; });
  d.advance(300ms);
  d.update([](Store& s) {
    s.apps.code_share = apps::CodeShare{"Mapa", "Fiz um mapa\ncom trilhas\n\ne fotos", std::nullopt, std::nullopt,
                                        ++s.apps.code_share_counter};
  });
  d.advance(500ms);
  ASSERT_TRUE(has(d, "code-share-dialog-card"));
  const auto dests = chat::share_destinations(d.store());
  const auto avisos = std::find_if(dests.begin(), dests.end(), [](const auto& e) { return e.id == "tavro/announcements"; });
  ASSERT_NE(avisos, dests.end());
  EXPECT_TRUE(avisos->label.ends_with(" \u00B7 #avisos")) << avisos->label;
  for (const auto& e : dests) EXPECT_EQ(e.label.find("announcements"), std::string::npos) << e.label;

  EXPECT_EQ(d.shell_state().code_share_input.read(d.app).text(), "Fiz um mapa\ncom trilhas\n\ne fotos");
  // Every line shows: the box grows from its one-line 42 px by a line each, up to four.
  EXPECT_FLOAT_EQ(d.window->bounds_of("share-message").size.height, 42 + 3 * 20) << "only the last line shows";
  d.window->click("share-yes");
  d.advance(300ms);
  EXPECT_FALSE(d.store().apps.code_share);
  EXPECT_EQ(d.store().messages.at(kGeral).back().text, "Fiz um mapa\ncom trilhas\n\ne fotos");
}

// The message box keeps the dialog's 42 px for one line and stops growing at four lines, where
// the field scrolls.
TEST(CodeShareDialog, TheMessageBoxGrowsWithItsLinesUpToFour) {
  Demo d;
  d.update([](Store& s) { s.place = place::Channel{kCommunity, kGeral}; });
  d.advance(300ms);
  const struct Case {
    const char* text;
    float height;
  } cases[] = {{"Fiz um mapa", 42}, {"Fiz um mapa\nhttps://mapa.example", 62}, {"1\n2\n3\n4\n5\n6", 102}};
  for (const auto& c : cases) {
    d.update([&](Store& s) {
      s.apps.code_share = apps::CodeShare{"Mapa", c.text, std::nullopt, std::nullopt, ++s.apps.code_share_counter};
    });
    d.advance(500ms);
    ASSERT_TRUE(has(d, "code-share-dialog-card")) << c.text;
    EXPECT_FLOAT_EQ(d.window->bounds_of("share-message").size.height, c.height) << c.text;
  }
}

TEST(CodeShareDialog, PreselectsTheOpenChannelSendsAndAGoneDestinationSendsNothing) {
  Demo d;
  d.update([](Store& s) { s.place = place::Channel{kCommunity, kGeral}; });
  d.advance(300ms);
  auto share = [&] {
    d.update([](Store& s) {
      s.apps.code_share = apps::CodeShare{"Mapa", "Fiz um mapa", std::nullopt, std::nullopt, ++s.apps.code_share_counter};
    });
    d.advance(500ms);
  };
  share();
  ASSERT_TRUE(has(d, "code-share-dialog-card"));
  EXPECT_EQ(d.shell_state().code_share_target, kGeral);
  EXPECT_EQ(d.shell_state().code_share_input.read(d.app).text(), "Fiz um mapa");
  // The rows: the direct conversations first, then the text channels, numbered through.
  const auto dests = chat::share_destinations(d.store());
  ASSERT_FALSE(dests.empty());
  EXPECT_TRUE(has(d, "share-dest-0"));

  // A destination no longer listed: the send does nothing and the share stays.
  d.update_shell([](Shell& sh, gui::Context<Shell>&) { sh.code_share_target = "c-x/sumiu"; });
  d.advance(100ms);
  d.window->click("share-yes");
  d.pump();
  EXPECT_TRUE(d.store().apps.code_share);

  // A click on a row picks it; with #geral chosen again the send goes out and the dialog closes.
  d.window->click("share-dest-0");
  d.advance(100ms);
  EXPECT_EQ(d.shell_state().code_share_target, dests[0].id);
  d.update_shell([](Shell& sh, gui::Context<Shell>&) { sh.code_share_target = kGeral; });
  d.advance(100ms);
  const size_t before = d.store().messages.at(kGeral).size();
  d.window->click("share-yes");
  d.advance(300ms);
  EXPECT_FALSE(d.store().apps.code_share);
  EXPECT_EQ(d.store().messages.at(kGeral).size(), before + 1);
  EXPECT_EQ(d.store().messages.at(kGeral).back().text, "Fiz um mapa");
  EXPECT_FALSE(has(d, "code-share-dialog-card"));

  // Escape in the field discards the share and leaves the field's text.
  share();
  d.shell_state().code_share_input.read(d.app).focus_handle().focus(d.window->window());
  d.window->press("escape");
  d.pump();
  EXPECT_FALSE(d.store().apps.code_share);
  EXPECT_EQ(d.shell_state().code_share_input.read(d.app).text(), "Fiz um mapa");

  // A share's picture is read and decoded through the image module before it is drawn; a file
  // that is no picture draws none.
  const std::string real = ::testing::TempDir() + "code-share-real.png";
  {
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    ASSERT_TRUE(img.save(QString::fromStdString(real), "PNG"));
  }
  d.update([&](Store& s) {
    s.apps.code_share = apps::CodeShare{"Mapa", "", std::nullopt, real, ++s.apps.code_share_counter};
  });
  for (int i = 0; i < 300 && !has(d, "share-picture"); ++i) {
    std::this_thread::sleep_for(10ms);
    d.advance(10ms);
  }
  EXPECT_TRUE(has(d, "share-picture"));
  d.update_shell([&](Shell& sh, gui::Context<Shell>& cx) { chat::dismiss_code_share(sh, cx.app()); });
  d.pump();
  EXPECT_FALSE(chat_of(d).images.holds_ready("file:" + real));

  // Closing a share that carried a picture deletes the picture's file.
  const std::string picture = ::testing::TempDir() + "code-share-picture.png";
  std::ofstream(picture) << "png";
  d.update([&](Store& s) {
    s.apps.code_share = apps::CodeShare{"Mapa", "", std::nullopt, picture, ++s.apps.code_share_counter};
  });
  d.advance(500ms);
  for (int i = 0; i < 50; ++i) d.advance(10ms);
  EXPECT_FALSE(has(d, "share-picture"));
  d.update_shell([&](Shell& sh, gui::Context<Shell>& cx) { chat::dismiss_code_share(sh, cx.app()); });
  d.pump();
  EXPECT_FALSE(d.store().apps.code_share);
  EXPECT_FALSE(std::ifstream(picture).good());
}

}  // namespace
}  // namespace zuna
