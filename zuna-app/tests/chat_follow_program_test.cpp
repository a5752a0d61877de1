// The chat view and its composer in the program as it runs: each is notified by the part of the
// Store it shows and by nothing else, and what it shows still follows the Store.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "gui/src/text_input.hpp"
#include "zuna-app/src/chat/chat_view.hpp"
#include "zuna-app/src/composer/composer.hpp"
#include "zuna-app/tests/program_fixture.hpp"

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

}  // namespace
}  // namespace zuna
