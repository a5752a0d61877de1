// The chat view and its composer in the program as it runs: each is notified by the part of the
// Store it shows and by nothing else, and what it shows still follows the Store.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "gui/src/text_input.hpp"
#include "zuna-app/src/chat/chat_view.hpp"
#include "zuna-app/src/composer/composer.hpp"
#include "zuna-app/tests/program_fixture.hpp"
#include "zuna-core/src/apps/state.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;

class ChatFollow : public test::ProgramFixture {
 protected:
  // Another text channel of the open channel's community.
  std::string sibling_of(const std::string& key) {
    const std::string community = key.substr(0, key.find('/'));
    if (const auto* c = store().community(community))
      for (const auto& cat : c->categories)
        for (const auto& ch : cat.channels)
          if (!ch.voice && ch.id != key) return ch.id;
    return {};
  }
  const chat::ChatView& chat() { return shell().chat.read(app); }
  const composer::Composer& composer() { return chat().composer.read(app); }
  // Someone else who wrote in `key` (a known card: the message changes no name).
  std::string other_author(const std::string& key) {
    for (const auto& m : store().messages[key])
      if (!m.author.empty() && m.author != store().my_id() && !m.sys) return m.author;
    return "u-011";
  }
  // A "msg" frame from the gateway, without a name or user card.
  void incoming(const std::string& channel, const std::string& id, const std::string& author) {
    boost::json::object m{{"id", id}, {"author", author}, {"text", "chegou agora"}, {"at", store().clock().wall_ms()}};
    boost::json::object f{{"t", "msg"}, {"channel", channel}, {"msg", m}};
    update([&](Store& s) { s.handle_frame(f); });
    advance(100ms);
  }
};

TEST_F(ChatFollow, AMessageInTheOpenChannelShowsAndLeavesTheComposerAlone) {
  const std::string key = open_text_channel();
  ASSERT_FALSE(key.empty());
  const std::string other = sibling_of(key);
  ASSERT_FALSE(other.empty());
  const std::string author = other_author(key);

  // Elsewhere in the Store: neither view is notified.
  const uint64_t chat_before = chat().store_notifies, composer_before = composer().store_notifies;
  incoming(other, "follow-elsewhere", author);
  EXPECT_EQ(chat().store_notifies, chat_before);
  EXPECT_EQ(composer().store_notifies, composer_before);
  EXPECT_FALSE(chat().message_index.contains("follow-elsewhere"));

  // In the open channel: the chat view is notified and shows it; the composer is not.
  incoming(key, "follow-here", author);
  EXPECT_GT(chat().store_notifies, chat_before);
  EXPECT_EQ(composer().store_notifies, composer_before);
  EXPECT_TRUE(chat().message_index.contains("follow-here"));
  EXPECT_TRUE(win().bounds("bw-follow-here"));
}

TEST_F(ChatFollow, AKeystrokeRendersTheComposerAndLeavesTheChatViewUnnotified) {
  const std::string key = open_text_channel();
  ASSERT_FALSE(key.empty());
  win().click("composer-input");
  advance(100ms);
  const uint64_t chat_before = chat().store_notifies, composer_renders = composer().renders;
  win().type("o");
  advance(100ms);
  EXPECT_EQ(composer().input.read(app).text(), "o");
  EXPECT_GT(composer().renders, composer_renders);
  EXPECT_EQ(chat().store_notifies, chat_before);
}

TEST_F(ChatFollow, WhatTheComposerShowsOfTheStoreStillReachesIt) {
  const std::string key = open_text_channel();
  ASSERT_FALSE(key.empty());
  const uint64_t before = composer().store_notifies;
  // Offline: the placeholder changes, so the composer is notified.
  update([](Store& s) { s.gateway_state = GatewayState::connecting; });
  advance(100ms);
  EXPECT_GT(composer().store_notifies, before);
  const std::string& ph = composer().placeholder;
  EXPECT_TRUE(ph.starts_with("Sem conexão") || ph.starts_with("Offline")) << ph;
}

// "/tavro" in a channel with the assistant on asks the backend's assistant route: the card the
// set-up's cards slot draws waits, then shows the answer; posting it hands the backend's token
// to the gateway; the next answer is the daily limit and its card shows the error; no chat
// message goes out. Cards of other channels stay out of the open one.
class AssistantCardsProgram : public ChatFollow {
 protected:
  AssistantCardsProgram() {
    serve = [](fake::FakeBackend& b) {
      boost::json::object answer{{"texto", "Tem o Meetup de Rust no sábado."},
                                 {"uso", boost::json::object{{"mensagens_hoje", 3}, {"limite_dia", 20}}}};
      fake::HttpReply slow = fake::HttpReply::json(200, answer);
      slow.delay = 300ms;
      fake::HttpReply posted = fake::HttpReply::json(200, {{"post", "tok-1"}});
      posted.delay = 300ms;
      b.route("POST", "/api/zuna/ia/responder",
              {slow, posted, fake::HttpReply::json(429, {{"error", "limite_do_dia"}})});
    };
  }
  // The card of the open channel.
  const apps::AiReply* reply() {
    for (const auto& r : store().apps.ai_replies)
      if (r.channel == key) return &r;
    return nullptr;
  }
  size_t questions() const {
    size_t n = 0;
    for (const auto& r : server->requests()) n += r.target == "/api/zuna/ia/responder";
    return n;
  }
  void open_with_assistant() {
    key = open_text_channel();
    ASSERT_FALSE(key.empty());
    update([&](Store& s) {
      for (auto& c : s.communities)
        if (key.starts_with(c.id + "/")) c.ai = true;
    });
  }
  void ask(std::string_view text) {
    win().click("composer-input");
    advance(100ms);
    win().type(text);
    win().press("enter");
    advance(100ms);
  }
  std::string key;
};

TEST_F(AssistantCardsProgram, AQuestionShowsItsCardThenTheAnswerOrTheError) {
  ASSERT_TRUE(chat::hooks().assistant_cards);
  ASSERT_NO_FATAL_FAILURE(open_with_assistant());
  EXPECT_FALSE(shows("tavro-cards"));  // no card, no container

  // A card in another community's channel (its assistant is off: it fails at once, asking
  // nothing) is not drawn here.
  std::string elsewhere;
  for (const auto& c : store().communities)
    for (const auto& cat : c.categories)
      for (const auto& ch : cat.channels)
        if (elsewhere.empty() && !ch.voice && !key.starts_with(c.id + "/")) elsewhere = ch.id;
  ASSERT_FALSE(elsewhere.empty());
  update([&](Store& s) {
    for (auto& c : s.communities)
      if (elsewhere.starts_with(c.id + "/")) c.ai = false;
    s.ai_summarize(elsewhere, "/tavro tem vaga?");
  });
  advance(100ms);
  ASSERT_EQ(store().apps.ai_replies.size(), 1u);
  const std::string other = store().apps.ai_replies[0].request_id;
  EXPECT_FALSE(shows("tavro-cards"));
  EXPECT_FALSE(shows("tavro-card-" + other));

  const size_t msgs_before = received_of("msg");
  ask("/tavro o que tem essa semana?");
  ASSERT_TRUE(reply());
  EXPECT_EQ(reply()->state, apps::AiState::Waiting);
  EXPECT_TRUE(shows("tavro-cards"));
  EXPECT_TRUE(shows_text("Tavro está pensando"));
  ASSERT_TRUE(wait_until([&] { return reply() && reply()->state != apps::AiState::Waiting; }));
  ASSERT_EQ(reply()->state, apps::AiState::Shown) << reply()->error_code;
  advance(100ms);
  const std::string first = reply()->request_id;
  EXPECT_TRUE(shows("tavro-card-" + first));
  EXPECT_TRUE(shows_text("Tem o Meetup de Rust no sábado."));
  EXPECT_FALSE(shows("tavro-card-" + other));

  // Posting: the button turns to "Postando" and a second click asks nothing more; the token
  // the backend gives goes to the gateway and the card goes.
  ASSERT_TRUE(shows("iap-" + first));
  win().click("iap-" + first);
  advance(100ms);
  ASSERT_TRUE(reply());
  EXPECT_EQ(reply()->state, apps::AiState::Posting);
  EXPECT_TRUE(shows("iap-" + first));
  EXPECT_TRUE(shows_text("Postando"));
  win().click("iap-" + first);
  advance(100ms);
  EXPECT_EQ(questions(), 2u);
  ASSERT_TRUE(wait_until([&] { return !reply(); }));
  ASSERT_TRUE(wait_until([&] { return received_of("ia.post") == 1; }));
  EXPECT_EQ(questions(), 2u);

  ask("/tavro e amanhã?");
  ASSERT_TRUE(wait_until([&] { return reply() && reply()->state != apps::AiState::Waiting; }));
  EXPECT_EQ(reply()->state, apps::AiState::Failed);
  EXPECT_EQ(reply()->error_code, "limit_day");
  advance(100ms);
  const std::string failed = reply()->request_id;
  EXPECT_TRUE(shows("tavro-err-" + failed));
  EXPECT_FALSE(shows("iap-" + failed));  // an error is not posted
  EXPECT_EQ(received_of("msg"), msgs_before);

  // Dismiss takes that card away at once and leaves the other channel's.
  win().click("iad-" + failed);
  advance(100ms);
  EXPECT_FALSE(shows("tavro-card-" + failed));
  EXPECT_FALSE(reply());
  ASSERT_EQ(store().apps.ai_replies.size(), 1u);
  EXPECT_EQ(store().apps.ai_replies[0].request_id, other);
}

// "/resumo" sums up the channel: with nothing to read its card says so at once, asks nothing
// and offers no post; after a message arrives the card reads the messages, then can be posted.
class AssistantSummaryProgram : public AssistantCardsProgram {
 protected:
  AssistantSummaryProgram() {
    serve = [](fake::FakeBackend& b) {
      fake::HttpReply slow = fake::HttpReply::json(200, {{"texto", "Falaram do Meetup de Rust."}});
      slow.delay = 300ms;
      b.route("POST", "/api/zuna/ia/responder", {slow});
    };
  }
};

TEST_F(AssistantSummaryProgram, ASummaryWithNothingToReadIsNotPostedOneWithMessagesIs) {
  ASSERT_NO_FATAL_FAILURE(open_with_assistant());
  ASSERT_TRUE(store().messages[key].empty());
  ask("/resumo");
  ASSERT_TRUE(reply());
  EXPECT_EQ(reply()->state, apps::AiState::Shown);
  EXPECT_TRUE(shows("tavro-card-" + reply()->request_id));
  EXPECT_FALSE(shows("iap-" + reply()->request_id));
  EXPECT_EQ(questions(), 0u);

  boost::json::object m{{"id", "sum-1"}, {"author", "u-011"}, {"text", "quem vai no meetup?"},
                        {"at", store().clock().wall_ms()}};
  server->send(boost::json::serialize(boost::json::object{{"t", "msg"}, {"channel", key}, {"msg", m}}));
  ASSERT_TRUE(wait_until([&] { return chat().message_index.contains("sum-1"); }));
  ask("/resumo");
  ASSERT_TRUE(reply());
  EXPECT_EQ(reply()->state, apps::AiState::Waiting);
  EXPECT_TRUE(shows_text("Tavro está lendo as mensagens"));
  ASSERT_TRUE(wait_until([&] { return reply() && reply()->state != apps::AiState::Waiting; }));
  ASSERT_EQ(reply()->state, apps::AiState::Shown) << reply()->error_code;
  advance(100ms);
  EXPECT_TRUE(shows_text("Falaram do Meetup de Rust."));
  EXPECT_TRUE(shows("iap-" + reply()->request_id));
  EXPECT_EQ(questions(), 1u);
}

}  // namespace
}  // namespace zuna
