// The assistant and code activity: composer commands, the context window, answers and posting,
// seen times on disk, and the activity presence under the fake clock.
#include "zuna-core/tests/apps/apps_fixture.hpp"

namespace zuna::test {
namespace {

using namespace std::chrono_literals;
using fake::HttpReply;
using AssistantTest = AppsTest;

records::Msg msg(std::string author, std::string text, int64_t at) {
  records::Msg m;
  m.id = "m" + std::to_string(at);
  m.author = std::move(author);
  m.text = std::move(text);
  m.at = at;
  return m;
}

TEST_F(AssistantTest, ComposerCommands) {
  backend->route("POST", "/api/zuna/ia/responder", {HttpReply::json(200, {{"texto", "ok"}})});
  store->messages["c/geral"] = {msg("u-b", "oi", 1)};
  struct Case {
    std::string text;
    bool consumed;
    std::string asked;  // "" for no request
    std::string tipo;
    std::string visibility;
  };
  const std::vector<Case> cases = {
      {"/resumo", true, "What did I miss in this conversation?", "resumo", "so_eu"},
      {"/SUMMARY   word", true, "word", "resumo", "so_eu"},
      {"/tavro", true, "", "", ""},
      {"/tavrox", false, "", "", ""},
      {"/tavro qual é?", true, "qual é?", "resposta", "so_eu"},
      {"Oi @TAVRO: tudo   bem?", false, "Oi tudo bem?", "resposta", "canal"},
      {"x@tavro hi", false, "", "", ""},
      {"@tavrox hi", false, "", "", ""},
      {"@tavro", false, "", "", ""},
  };
  size_t requests = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(store->ai_summarize("c/geral", c.text), c.consumed) << c.text;
    if (c.asked.empty()) {
      EXPECT_EQ(backend->requests().size(), requests) << c.text;
      continue;
    }
    ASSERT_TRUE(backend->wait_requests(++requests, 5s));
    const auto body = j(backend->requests().back().body);
    EXPECT_EQ(body.at("pedido").as_string(), c.asked) << c.text;
    EXPECT_EQ(body.at("tipo").as_string(), c.tipo);
    EXPECT_EQ(body.at("visibilidade").as_string(), c.visibility);
    EXPECT_EQ(body.at("idioma").as_string(), "en");
  }
  // One card per chat.
  EXPECT_EQ(store->apps.ai_replies.size(), 1u);
}

TEST_F(AssistantTest, ContextWindowAndLocalRefusals) {
  auto& list = store->messages["c/geral"];
  for (int i = 1; i <= 45; ++i) list.push_back(msg(i == 45 ? "tavro" : "u-b", "t" + std::to_string(i), i));
  list.push_back(msg("u-b", "", 46));  // neither text nor file
  auto echo = msg("u-me", "mine", 47);
  echo.pending = true;
  list.push_back(echo);
  auto file = msg("u-b", "", 48);
  file.file = records::FileInfo{};
  file.file->name = "a.pdf";
  list.push_back(file);
  store->ai_reply("c/geral", "q", false, false);
  const auto& ctx = store->apps.ai_replies.back().context;
  ASSERT_EQ(ctx.size(), 40u);
  EXPECT_EQ(ctx.front().at("texto").as_string(), "t7");
  EXPECT_EQ(ctx[38].at("autor").as_string(), "Tavro");
  EXPECT_EQ(ctx.back().at("texto").as_string(), "[a.pdf]");

  // A single text over the budget leaves the context empty: a summary then sends nothing.
  store->messages["c/big"] = {msg("u-b", std::string(60'001, 'x'), 1)};
  const size_t before = backend->requests().size();
  store->ai_reply("c/big", "s", true, false);
  EXPECT_EQ(store->apps.ai_replies.back().text, "There are no new messages to summarize here.");
  EXPECT_EQ(backend->requests().size(), before);

  // Switched off for the community, and signed out: failed cards, no request.
  feed("{'t':'communities','communities':[{'id':'off','ai':false}]}");
  store->messages["off/x"] = {msg("u-b", "a", 1)};
  store->ai_reply("off/x", "q", false, false);
  EXPECT_EQ(store->apps.ai_replies.back().error_code, "ai_off");
  store->account_io.token->set(std::nullopt);
  store->ai_reply("c/geral", "q", false, false);
  EXPECT_EQ(store->apps.ai_replies.back().error_code, "login");
}

TEST_F(AssistantTest, RepliesPostingAndTrimming) {
  using K = apps::AppsRequest;
  store->messages["c/a"] = {msg("u-b", "a", 1)};
  store->ai_reply("c/a", "q", false, false);
  const std::string id = store->apps.ai_replies.back().request_id;
  store->on_apps_reply({{K::Assistant, 0, id},
                        j("{'texto':'hi','uso':{'limite_dia':20,'mensagens_hoje':3},'imagens':[{'url':'u'}]}"), 200});
  auto& card = store->apps.ai_replies.back();
  EXPECT_EQ(card.state, apps::AiState::Shown);
  EXPECT_EQ(card.usage, (std::pair<uint64_t, uint64_t>{3, 20}));
  ASSERT_EQ(card.images.size(), 1u);

  // Posting while the gateway is down keeps the card and says so.
  store->ai_reply_in_channel(id);
  EXPECT_EQ(card.state, apps::AiState::Posting);
  store->on_gateway_closed();
  store->on_apps_reply({{K::Assistant, 1, id}, j("{'post':'tok'}"), 200});
  EXPECT_EQ(card.state, apps::AiState::Shown);
  EXPECT_EQ(notice_titles().back(), "Post to channel");
  EXPECT_TRUE(sent_of("ia.post").empty());
  // Ready again: the token goes out and the card goes.
  store->gateway_state = GatewayState::ready;
  store->ai_reply_in_channel(id);
  store->on_apps_reply({{K::Assistant, 1, id}, j("{'post':'tok'}"), 200});
  EXPECT_EQ(sent_of("ia.post"), std::vector<std::string>{R"({"t":"ia.post","token":"tok"})"});
  EXPECT_TRUE(store->apps.ai_replies.empty());
  EXPECT_EQ(store->apps.ai_post_channel, "c/a");
  // The server refusing that post speaks.
  feed("{'t':'msg:denied','channel':'c/a','reason':'ai_off'}");
  EXPECT_EQ(notice_titles().back(), "Tavro");

  // 429 with the daily limit; a reply for a closed card is dropped.
  store->ai_reply("c/a", "q", false, false);
  const std::string id2 = store->apps.ai_replies.back().request_id;
  store->on_apps_reply({{K::Assistant, 0, id2}, j("{'error':'limite_do_dia'}"), 429});
  EXPECT_EQ(store->apps.ai_replies.back().error_code, "limit_day");
  store->close_ai_card(id2);
  store->on_apps_reply({{K::Assistant, 0, id2}, j("{'texto':'late'}"), 200});
  EXPECT_TRUE(store->apps.ai_replies.empty());

  // Nine cards of other chats: a tenth question drops the oldest so that 9 remain.
  for (int i = 0; i < 10; ++i) {
    const std::string chat = "c/" + std::to_string(i);
    store->messages[chat] = {msg("u-b", "a", 1)};
    store->ai_reply(chat, "q", false, false);
  }
  EXPECT_EQ(store->apps.ai_replies.size(), 9u);
  EXPECT_EQ(store->apps.ai_replies.front().channel, "c/1");
}

TEST_F(AssistantTest, SeenTimesBoundSummariesAndTheNewestMapWins) {
  store->messages["c/a"] = {msg("u-b", "old", 1'700'000'000'000 - 5)};
  store->mark_ai_seen("c/a", std::nullopt);
  EXPECT_FALSE(store->apps.ai_marks.contains("c/a"));
  clock->advance(1s);
  store->mark_ai_seen("c/b", "c/a");
  const int64_t left = store->apps.ai_seen.at("c/a");
  store->messages["c/a"].push_back(msg("u-b", "new", left + 1));
  store->mark_ai_seen("c/a", "c/b");
  EXPECT_EQ(store->apps.ai_marks.at("c/a"), left);
  store->ai_reply("c/a", "s", true, false);
  ASSERT_EQ(store->apps.ai_replies.back().context.size(), 1u);
  EXPECT_EQ(store->apps.ai_replies.back().context[0].at("texto").as_string(), "new");

  // Many quick writes: what lands on disk is the last map.
  for (int i = 0; i < 20; ++i) {
    clock->advance(1ms);
    store->mark_ai_seen("c/x" + std::to_string(i + 1), "c/x" + std::to_string(i));
  }
  const std::string expected = json::to_compact([&] {
    boost::json::object o;
    for (const auto& [k, v] : store->apps.ai_seen) o[k] = v;
    return o;
  }());
  ASSERT_TRUE(pump([&] { return dir.read("seen.json") == expected; }, 5s)) << dir.read("seen.json") << "\n" << expected;

  // A file with 301 entries is cut to the newest 300 at the next write; a text value reads as empty.
  boost::json::object many;
  for (int i = 0; i < 301; ++i) many["k" + std::to_string(i)] = i;
  dir.write("seen.json", json::to_compact(many));
  // As at the start of a run: the file is read on the first call.
  store->apps.ai_seen_loaded = false;
  store->mark_ai_seen("a", "k0");
  EXPECT_EQ(store->apps.ai_seen.size(), 300u);
  EXPECT_FALSE(store->apps.ai_seen.contains("k1"));
  // That map's write lands before the file is spoiled below.
  ASSERT_TRUE(pump(
      [&] {
        boost::system::error_code ec;
        const auto v = boost::json::parse(dir.read("seen.json"), ec);
        return !ec && v.is_object() && v.get_object().size() == 300;
      },
      5s));
  dir.write("seen.json", R"({"a":"x"})");
  store->apps.ai_seen_loaded = false;
  store->mark_ai_seen("a", std::nullopt);
  EXPECT_TRUE(store->apps.ai_seen.empty());
}

TEST_F(AssistantTest, CodeActivityIsRateLimitedAndExpires) {
  auto activity = [&] { return sent_of("activity"); };
  store->update_code_activity(std::string(60, 'a'), true, 5);
  ASSERT_EQ(activity().size(), 1u);
  EXPECT_EQ(activity()[0], R"({"t":"activity","app":"code","label":")" + std::string(48, 'a') + R"(","state":"building"})");
  clock->advance(2s);
  store->update_code_activity(std::string(" \x01 "), false, 3600);
  EXPECT_EQ(activity().size(), 1u);
  // Due 10.5 s after the first send.
  EXPECT_EQ(store->next_deadline(clock->now()), clock->now() + 8500ms);
  clock->advance(8500ms);
  store->tick();
  ASSERT_EQ(activity().size(), 2u);
  EXPECT_EQ(activity()[1], R"({"t":"activity","app":"code","label":null,"state":"idle"})");
  store->update_code_activity(std::string(" \x01 "), false, 3600);
  EXPECT_EQ(activity().size(), 2u);
  // It expires after 600 s and is withdrawn once.
  clock->advance(600s);
  store->tick();
  store->tick();
  ASSERT_EQ(activity().size(), 3u);
  EXPECT_EQ(activity()[2], R"({"t":"activity","clear":true})");
}

TEST_F(AssistantTest, SharesWaitForWelcomeAndNameTheirTarget) {
  store->code_share_seq("T", "x", std::nullopt, std::nullopt);
  EXPECT_FALSE(store->apps.code_share);
  ASSERT_TRUE(store->apps.code_share_waiting);
  EXPECT_EQ(store->apps.code_share_waiting->seq, 1u);
  feed("{'t':'welcome','you':{'id':'u-me','name':'Ana'}}");
  ASSERT_TRUE(store->apps.code_share);
  EXPECT_EQ(store->apps.code_share->seq, 1u);
  store->send_code_share("nowhere", "hello");
  EXPECT_EQ(notice_bodies().back(), "Sent to ");
  EXPECT_FALSE(store->apps.code_share);
  // A channel is named as the dialog lists it: the builders' community by its shown name.
  feed("{'t':'communities','communities':[{'id':'builders','name':'tavro-builders','joined':true,"
       "'channels':[{'id':'builders/geral','name':'geral','kind':'text'}]}]}");
  store->apps.code_share = apps::CodeShare{"T", "x", std::nullopt, std::nullopt, 2};
  store->send_code_share("builders/geral", "hello");
  EXPECT_EQ(notice_bodies().back(), "Sent to Builders #general");
  // Clearing a share with an image removes the copied file.
  dir.write("img.png", "x");
  store->apps.code_share = apps::CodeShare{"T", "x", std::nullopt, (dir.path() / "img.png").string(), 3};
  store->clear_code_share();
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "img.png"));
}

}  // namespace
}  // namespace zuna::test
