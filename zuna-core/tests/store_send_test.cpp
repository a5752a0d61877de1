/*
 * Runs the store's sending against a fake clock and a link that records its frames. A message is
 * shown at once as a pending echo and sent if the gateway is ready; it stays on record until the
 * server's copy settles it, a refusal fails it, or its timed re-sends run out. A welcome sends the
 * unsettled ones again. Typing notices and history requests have their own throttles, tested here
 * too.
 */
#include <boost/json/parse.hpp>

#include "zuna-core/src/store/posting.hpp"
#include "zuna-core/tests/store_fixture.hpp"

namespace zuna::test {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kChan = "tavro/pt-chat";

// Adds ways to read what the store showed and sent, and to run its timer without real waiting.
class StoreSendTest : public StoreTest {
 protected:
  // Refers into the store's own list, so take a copy of the id before anything adds a message or
  // replaces the store. The chat must already hold a message.
  const records::Msg& last_echo() { return store->messages.at(std::string(kChan)).back(); }
  boost::json::value last_sent() { return boost::json::parse(link->sent.back()); }
  // A bare welcome as the gateway hands it over; the chat messages sent while applying it.
  std::vector<boost::json::value> welcome() {
    // Remembers how many frames were there before, so that earlier sends are not counted as
    // answers to the welcome.
    const size_t seen = link->sent.size();
    store->handle_frame(boost::json::parse(R"({"t":"welcome"})"));
    std::vector<boost::json::value> msgs;
    for (size_t i = seen; i < link->sent.size(); ++i)
      if (auto v = boost::json::parse(link->sent[i]); v.at("t") == "msg") msgs.push_back(std::move(v));
    return msgs;
  }

  // Runs the timer loop as Core does: sleep until the next deadline, tick, repeat; nothing
  // else happens in between. Returns the instants (relative to start) at which something was
  // sent or the tick asked for a redraw.
  struct Run {
    std::vector<std::chrono::milliseconds> sends;
    std::vector<std::chrono::milliseconds> redraws;
  };
  // Stops when there is no deadline or the next lies past the end, leaving the clock at the last
  // deadline handled and not at the end. Each tick must clear or move its deadline; one left in
  // the past would make the loop spin.
  Run run_timer_until(Instant start, Instant end) {
    Run r;
    size_t seen = link->sent.size();
    while (auto d = store->next_deadline(clock->now())) {
      if (*d > end) break;
      if (*d > clock->now()) clock->advance(*d - clock->now());
      bool redraw = store->tick();
      // Cutting to milliseconds hides the single clock tick by which a re-send comes after its
      // full wait.
      auto at = std::chrono::duration_cast<std::chrono::milliseconds>(clock->now() - start);
      for (; seen < link->sent.size(); ++seen) r.sends.push_back(at);
      if (redraw) r.redraws.push_back(at);
    }
    return r;
  }
};

TEST_F(StoreSendTest, ChatMessageEchoPendingAndWire) {
  build_ready();
  const int64_t wall = clock->wall_ms();
  store->send_message(kChan, "  olá mundo \n", std::string("m-0"));
  ASSERT_EQ(link->sent.size(), 1u);
  auto sent = last_sent();
  const auto& echo = last_echo();
  EXPECT_EQ(echo.text, "olá mundo");
  EXPECT_EQ(echo.author, "u-me");
  EXPECT_EQ(echo.name, "Ana");
  EXPECT_EQ(echo.photo, "avatar:3");
  EXPECT_EQ(echo.at, wall);
  EXPECT_EQ(echo.replyTo, "m-0");
  EXPECT_TRUE(echo.pending);
  EXPECT_FALSE(echo.failed);
  EXPECT_EQ(echo.id.size(), 36u);
  // The whole frame is compared, which ties the id on the wire to the echo's; the later server
  // copy is matched by that id.
  EXPECT_EQ(link->sent.back(), R"({"t":"msg","channel":"tavro/pt-chat","msg":{"id":")" + echo.id +
                                   R"(","text":"olá mundo","replyTo":"m-0","image":null,"mentions":[]}})");
  EXPECT_EQ(store->revs.at(std::string(kChan)), 1u);
  ASSERT_TRUE(store->pending.find(echo.id));
  EXPECT_EQ(store->pending.find(echo.id)->channel, kChan);
  EXPECT_EQ(sent.at("msg").at("id"), echo.id.c_str());
}

// One 2.5 s interval serves every chat; a call while offline still takes the interval, and a
// clock that went backwards sends nothing.
TEST_F(StoreSendTest, TypingIsThrottledAcrossChats) {
  build_ready();
  const auto typing = [&] {
    size_t n = 0;
    for (const auto& f : link->sent) n += f.find(R"("t":"typing")") != std::string::npos;
    return n;
  };
  // The caller owns the time of the last accepted notice, and passing the same variable for each
  // chat is what makes the interval shared.
  std::optional<Instant> last;
  const auto send = [&](std::string_view chat) { return store::send_typing(*store, chat, last); };
  EXPECT_TRUE(send(kChan));
  ASSERT_EQ(typing(), 1u);
  EXPECT_EQ(link->sent.back(), R"({"t":"typing","channel":"tavro/pt-chat"})");
  clock->advance(2499ms);
  EXPECT_FALSE(send("dm:u-me:u-2"));
  EXPECT_EQ(typing(), 1u);
  // The refused call did not restart the interval: 2499 ms + 1 ms reaches 2.5 s since the first
  // notice.
  clock->advance(1ms);
  EXPECT_TRUE(send("dm:u-me:u-2"));
  EXPECT_EQ(typing(), 2u);
  EXPECT_EQ(link->sent.back(), R"({"t":"typing","channel":"dm:u-me:u-2"})");

  store->gateway_state = GatewayState::connecting;
  clock->advance(3s);
  EXPECT_TRUE(send(kChan));  // accepted, nothing to send it on
  store->gateway_state = GatewayState::ready;
  // One second after the accepted offline call is too soon; two more make 3 s, and the next one
  // goes.
  clock->advance(1s);
  EXPECT_FALSE(send(kChan));
  EXPECT_EQ(typing(), 2u);
  clock->advance(2s);
  EXPECT_TRUE(send(kChan));
  EXPECT_EQ(typing(), 3u);

  last = clock->now() + 10s;  // as if the clock had gone back
  clock->advance(3s);
  // The last notice now lies 7 s in the future, which must not be taken for a long enough wait.
  EXPECT_FALSE(send(kChan));
  EXPECT_EQ(typing(), 3u);
}

TEST_F(StoreSendTest, NothingToSend) {
  struct Case {
    bool identity;
    const char* text;
  };
  const Case cases[] = {{true, "   \n\t "}, {true, ""}, {false, "oi"}};
  for (const auto& c : cases) {
    TempDir d;
    ScopedEnv env("ZUNA_DATA_DIR", d.path().c_str());
    if (c.identity) d.write("me.json", kMeJson);
    link->sent.clear();
    build();
    store->gateway_state = GatewayState::ready;
    store->send_message(kChan, c.text, std::nullopt);
    EXPECT_TRUE(link->sent.empty()) << c.text;
    EXPECT_FALSE(store->messages.contains(std::string(kChan))) << c.text;
    EXPECT_TRUE(store->pending.empty()) << c.text;
    // The fixture's store would outlive this round's directory and environment setting, so it is
    // destroyed first.
    store.reset();
  }
}

TEST_F(StoreSendTest, LongTextIsCutToFourThousandCharacters) {
  build_ready();
  std::string text;
  // Mixes one- and two-byte characters: the 4000 kept take 6000 bytes, so a cut by bytes would
  // show.
  for (int i = 0; i < 5000; ++i) text += (i % 2) ? "é" : "a";
  store->send_message(kChan, text, std::nullopt);
  std::string want;
  for (int i = 0; i < 4000; ++i) want += (i % 2) ? "é" : "a";
  EXPECT_EQ(last_echo().text, want);
  EXPECT_EQ(last_sent().at("msg").at("text"), want.c_str());
}

TEST_F(StoreSendTest, SizeLimitIsSixtyKilobytesSerialised) {
  build_ready();
  for (size_t size : {size_t{61'440}, size_t{61'441}}) {
    const std::string id = "img-" + std::to_string(size);
    records::Msg echo;
    echo.id = id;
    echo.pending = true;
    // The echo is added by hand because record_pending_send is called directly here, and a frame
    // that is too large must mark the shown message as failed.
    store->messages[std::string(kChan)].push_back(echo);
    boost::json::object o{{"t", "msg"}, {"channel", kChan}, {"msg", {{"id", id}, {"text", ""}}}};
    const size_t base = json::to_compact(o).size();
    // Each "x" adds exactly one byte once serialised, so the padding hits the wanted size: 61,440
    // fits and one more does not.
    o["msg"].as_object()["text"] = std::string(size - base, 'x');
    ASSERT_EQ(json::to_compact(o).size(), size);

    link->sent.clear();
    const uint64_t rev = store->revs[std::string(kChan)];
    store->record_pending_send(kChan, id, o);
    const bool fits = size == 61'440;
    EXPECT_EQ(link->sent.size(), fits ? 1u : 0u) << size;
    EXPECT_EQ(store->pending.find(id)->given_up, !fits) << size;
    EXPECT_EQ(last_echo().failed, !fits) << size;
    // The chat's revision rises only when the echo changes, here by failing.
    EXPECT_EQ(store->revs[std::string(kChan)], fits ? rev : rev + 1) << size;
  }
  // A given-up entry is never sent again, neither by a welcome nor by the timer.
  link->sent.clear();
  store->on_gateway_closed();
  store->on_gateway_opened();
  const auto resent = welcome();
  ASSERT_EQ(resent.size(), 1u);
  EXPECT_EQ(resent[0].at("msg").at("id"), "img-61440");
}

TEST_F(StoreSendTest, OfflineMessageGoesOutWithTheWelcome) {
  dir.write("me.json", kMeJson);
  build();
  store->send_message(kChan, "oi", std::nullopt);
  EXPECT_TRUE(link->sent.empty());
  EXPECT_TRUE(last_echo().pending);
  EXPECT_EQ(store->next_deadline(clock->now()), std::nullopt) << "no timed re-send while not ready";
  // Longer than the 80 s in which an unanswered message fails while connected; offline, neither
  // the re-sends nor the failure may run.
  clock->advance(90s);
  EXPECT_FALSE(store->tick());
  EXPECT_TRUE(link->sent.empty());
  EXPECT_FALSE(store->pending.find(last_echo().id)->given_up);

  store->on_gateway_opened();
  const auto resent = welcome();
  ASSERT_EQ(resent.size(), 1u);
  EXPECT_EQ(resent[0].at("msg").at("text"), "oi");
  // The send made by a welcome does not count as an attempt, so the full number of timed ones
  // remains.
  EXPECT_EQ(store->pending.find(last_echo().id)->attempts, 0u);
}

TEST_F(StoreSendTest, TimedResendsThenFailureWithNothingElseHappening) {
  build_ready();
  const Instant start = clock->now();
  store->send_message(kChan, "alô", std::nullopt);
  auto run = run_timer_until(start, start + 10min);
  using std::chrono::milliseconds;
  // Sent at once, then at the first instant more than 20 s after each send.
  ASSERT_EQ(run.sends.size(), 3u);
  EXPECT_EQ(run.sends[0], milliseconds(20'000));
  EXPECT_EQ(run.sends[1], milliseconds(40'000));
  EXPECT_EQ(run.sends[2], milliseconds(60'000));
  // Re-sending changes nothing on screen, so just the final failure asks for a redraw, 20 s after
  // the third re-send.
  ASSERT_EQ(run.redraws.size(), 1u);
  EXPECT_EQ(run.redraws[0], milliseconds(80'000));
  EXPECT_TRUE(last_echo().failed);
  EXPECT_TRUE(store->pending.find(last_echo().id)->given_up);
  // The first send plus three timed ones.
  EXPECT_EQ(link->sent.size(), 4u);
  EXPECT_EQ(store->next_deadline(clock->now()), std::nullopt);
}

TEST_F(StoreSendTest, WelcomeResendKeepsAttemptsAndRestartsTheSilence) {
  build_ready();
  const Instant start = clock->now();
  store->send_message(kChan, "alô", std::nullopt);
  const std::string id = last_echo().id;
  run_timer_until(start, start + 45s);  // two timed re-sends
  EXPECT_EQ(store->pending.find(id)->attempts, 2u);
  // The timer run stopped at about 40 s, since the next deadline of 60 s was past its end; this
  // brings the clock to 45 s.
  clock->advance(5s);
  store->on_gateway_closed();
  store->on_gateway_opened();
  EXPECT_EQ(welcome().size(), 1u);
  EXPECT_EQ(store->pending.find(id)->attempts, 2u);
  // Without the restart the deadline would be 15 s away, counted from the re-send at 40 s.
  EXPECT_EQ(store->next_deadline(clock->now()), clock->now() + 20s + Instant::duration(1));
}

TEST_F(StoreSendTest, RefusalWithoutRetryFailsAtOnce) {
  build_ready();
  store->send_message(kChan, "alô", std::nullopt);
  // Null means the refusal named no retry time; the echo fails without waiting for the timer.
  store->on_message_refused(last_echo().id, nullptr);
  EXPECT_TRUE(last_echo().failed);
  EXPECT_EQ(store->next_deadline(clock->now()), std::nullopt);
}

TEST_F(StoreSendTest, ServerCopySettlesOnlyMatchingEntry) {
  build_ready();
  store->send_message(kChan, "alô", std::nullopt);
  const std::string id = last_echo().id;
  EXPECT_FALSE(store->settle_pending(id, "other/chan", "u-me"));
  EXPECT_FALSE(store->settle_pending(id, kChan, "u-other"));
  // The deadline is still there, so the two mismatches left the entry waiting for its re-send.
  EXPECT_TRUE(store->next_deadline(clock->now()));
  EXPECT_TRUE(store->settle_pending(id, kChan, "u-me"));
  EXPECT_EQ(store->next_deadline(clock->now()), std::nullopt);
}

TEST_F(StoreSendTest, SendValueOnlyWhenReadyWithALink) {
  build();
  const boost::json::value v{{"t", "ping"}};
  store->send_value(v);  // connecting
  store->gateway_state = GatewayState::ready;
  store->set_link(nullptr);
  store->send_value(v);  // no link
  store->set_link(link);
  store->on_gateway_closed();
  store->send_value(v);  // offline
  EXPECT_TRUE(link->sent.empty());
  store->on_gateway_opened();
  store->gateway_state = GatewayState::ready;
  store->send_value(v);
  // Exactly one frame: the three earlier values were dropped, not held for the reconnection.
  EXPECT_EQ(link->sent, std::vector<std::string>{R"({"t":"ping"})"});
}

TEST_F(StoreSendTest, HistoryRequestsWaitForTheHistoryFrame) {
  build_ready();
  auto req = [](const char* ch) { return boost::json::value{{"t", "history"}, {"channel", ch}}; };
  store->queue_pending_send(req("a/1"));
  clock->advance(3s);
  store->queue_pending_send(req("a/2"));
  store->queue_pending_send(req("a/2"));
  store->queue_pending_send(req("a/3"));
  // a/1 went out at once. Three seconds later a/2 and a/3 had to wait, and the second a/2 was
  // recognised as a repeat.
  EXPECT_EQ(link->sent.size(), 1u);
  EXPECT_EQ(store->outbox.size(), 2u);
  // The timer never releases them.
  clock->advance(60s);
  store->tick();
  EXPECT_EQ(link->sent.size(), 1u);

  // Each page that arrives releases one waiting request, in the order asked, whatever the time
  // since the last send.
  store->on_history_page();
  ASSERT_EQ(link->sent.size(), 2u);
  EXPECT_EQ(last_sent().at("channel"), "a/2");
  store->on_history_page();
  EXPECT_EQ(last_sent().at("channel"), "a/3");
  store->on_history_page();  // nothing left; the throttle restarts
  EXPECT_EQ(link->sent.size(), 3u);

  // The clock has not moved since a/3, yet this goes out at once: a page that found nothing
  // waiting cleared the last send time. b/2 then waits behind it.
  store->queue_pending_send(req("b/1"));
  EXPECT_EQ(link->sent.size(), 4u);
  store->queue_pending_send(req("b/2"));
  EXPECT_EQ(store->outbox.size(), 1u);
  store->on_gateway_closed();
  // Closing drops the waiting requests and the throttle together, so nothing asked on the old
  // connection is sent on the next.
  EXPECT_EQ(store->outbox.size(), 0u);
  EXPECT_EQ(store->outbox.last_sent(), std::nullopt);
}

}  // namespace
}  // namespace zuna::test
