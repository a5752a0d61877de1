// The pet store: homes from "pet:state", the greeting, the seen mark, warnings and visits.
#include "zuna-core/tests/frames_fixture.hpp"

#include "zuna-core/src/texts/pets.hpp"

namespace zuna::test {
namespace {

using namespace std::chrono_literals;

// Drives the pet features with server frames and store calls, then checks the homes, the notices
// and the messages sent. SetUp leaves a signed-in account with a focused window, since both decide
// whether messages go out. Frames about my own home also move the prompt, the greeting and the
// notices, while those about other owners only update that owner's home. The 25 and 90 second
// limits are walked through with the test clock, so no test really waits.
class PetHomeTest : public FramesTest {
 protected:
  void SetUp() override {
    build_ready();
    store->account.session_state = account::SessionState::signed_in;
    store->account.account_value = boost::json::object{{"id", "u-me"}};
    store->window_focused = true;
  }
  // Wall time in milliseconds from the test clock, the base to which the store adds a frame's
  // countdowns.
  int64_t wall_ms() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock->wall().time_since_epoch()).count();
  }
  const store::PetHome& home(const std::string& owner) const { return store->pet_homes.at(owner); }
  static constexpr std::string_view kPet = "{'id':'p1','species':{'name':{'pt':'Gato','en':'Cat'}}}";
};

TEST_F(PetHomeTest, StateReadsTheHomeWithItsDefaultsAndCountdowns) {
  // Mixes good and bad values: a foodMax of 0 is raised to 1, a food of -1 becomes 0, and the
  // memorial and the visitor without an id are dropped.
  feed("{'t':'pet:state','owner':'o','foodMax':0,'food':-1,'today':{'visit':3,'cap':4294967297},"
       "'vacation':{'until':50,'untilIn':1000,'left':2},'egg':{'hatchIn':2.5,'hatchAt':70},"
       "'memorials':[" + std::string(kPet) + ",{'x':1}],'visitors':[{'id':'v','name':'Vi'},{'name':'?'}]}");
  const auto& h = home("o");
  EXPECT_EQ(h.foodMax, 1u);
  EXPECT_EQ(h.food, 0u);
  EXPECT_EQ(h.today.visit, 3u);
  EXPECT_EQ(h.today.cap, 1u);  // the low 32 bits
  // The countdown wins over the absolute time of 50, so the end does not depend on the server's
  // clock agreeing with this one.
  EXPECT_EQ(h.vacation_until, wall_ms() + 1000);
  EXPECT_EQ(h.vacation_left, 2u);
  EXPECT_EQ(h.egg_hatch_at, 70);  // a float countdown falls back to the absolute time
  EXPECT_EQ(h.memorials.size(), 1u);
  EXPECT_EQ(h.visitors, (std::vector<store::PetVisitor>{{"v", "Vi"}}));
  EXPECT_FALSE(h.pet);
  // A home without an owner has no key to be stored under, so the frame is ignored.
  feed("{'t':'pet:state','owner':'','food':9}");
  EXPECT_EQ(store->pet_homes.size(), 1u);
}

TEST_F(PetHomeTest, WelcomeBackShowsOncePerMissedValueAndOnlyAboveTwo) {
  const std::string pet(kPet);
  auto state = [&](int missed) {
    feed("{'t':'pet:state','owner':'u-me','self':true,'missed':" + std::to_string(missed) + ",'pet':" + pet + "}");
  };
  // Two missed days are still below the limit, so no notice appears.
  state(2);
  EXPECT_TRUE(store->notices.queue().empty());
  state(3);
  // The same value again must not greet twice.
  state(3);
  EXPECT_EQ(notice_titles(), std::vector<std::string>{"Cat missed you"});
  EXPECT_EQ(notice_bodies(), std::vector<std::string>{"It was 3 days. Glad you are back."});
}

TEST_F(PetHomeTest, OwnHomeReportsStampTimesAndRaiseThePromptOnce) {
  store->rescue_pet();
  EXPECT_TRUE(store->pet_rescue_pending);
  // The report settles the waiting rescue, stamps the hatching with the current time and, as the
  // egg is ready, raises the prompt in its hatch form.
  feed("{'t':'pet:state','owner':'u-me','self':true,'hatched':true,'fed':true,'egg':{'ready':true}}");
  EXPECT_FALSE(store->pet_rescue_pending);
  EXPECT_EQ(store->pet_hatched_at, clock->now());
  EXPECT_TRUE(store->pet_prompt_shown);
  EXPECT_TRUE(store->pet_prompt_hatch);
  // A rescue would otherwise call for the other form of the prompt.
  feed("{'t':'pet:state','owner':'u-me','self':true,'rescue':true}");
  EXPECT_TRUE(store->pet_prompt_hatch);  // raised once per run
  // Another home's report is no hatch of mine.
  const auto hatched = *store->pet_hatched_at;
  // Moves the clock so that a wrong new stamp would differ from the old one.
  clock->advance(1s);
  feed("{'t':'pet:state','owner':'x','hatched':true,'caredNow':true}");
  EXPECT_EQ(store->pet_hatched_at, hatched);
}

TEST_F(PetHomeTest, GreetingIsPendingFor25SecondsAndAnsweredOnlyForMe) {
  store->greet_pet();
  // Sends nothing, because the first greeting is still waiting for its answer.
  store->greet_pet();
  EXPECT_EQ(sent_of("pet:hi"), std::vector<std::string>{R"({"t":"pet:hi","lang":"en"})"});
  // An answer for another owner leaves my greeting waiting.
  feed("{'t':'pet:hi','owner':'other','text':'oi','pending':false}");
  EXPECT_TRUE(store->pet_greeting->pending);
  // At exactly 25 seconds the wait is over, so the next call sends again and the sequence number
  // goes to 2.
  clock->advance(25s);
  store->greet_pet();
  EXPECT_EQ(sent_of("pet:hi").size(), 2u);
  EXPECT_EQ(store->pet_greeting->seq, 2u);
  // The mood is a number, not a text, so it falls back to "normal"; the answer keeps sequence
  // number 2 and ends the wait.
  feed("{'t':'pet:hi','owner':'u-me','text':'Miau','mood':7,'canned':true}");
  EXPECT_EQ(*store->pet_greeting, (store::PetGreeting{"normal", "Miau", clock->now(), 2, true, false}));
}

TEST_F(PetHomeTest, HiWaitCansAPendingGreetingWithoutText) {
  store->greet_pet();
  // This error ends the wait for a greeting and marks it as canned, so the caller is not left with
  // one that stays pending.
  feed("{'t':'pet:error','code':'hi_wait'}");
  EXPECT_TRUE(store->pet_greeting->canned);
  EXPECT_FALSE(store->pet_greeting->pending);
  EXPECT_EQ(store->pet_error->first, "hi_wait");
  // A missing code is kept as an empty text, so the error still registers.
  feed("{'t':'pet:error'}");
  EXPECT_EQ(store->pet_error->first, "");
}

TEST_F(PetHomeTest, SeenIsSentAtMostOnceIn90SecondsAndOnlyWhileActive) {
  store->mark_pet_seen();
  clock->advance(89s);
  store->mark_pet_seen();
  EXPECT_EQ(sent_of("pet:seen").size(), 1u);
  // The full 90 seconds have now passed, so only the lost focus holds the next mark back.
  clock->advance(1s);
  store->window_focused = false;
  store->mark_pet_seen();
  EXPECT_EQ(sent_of("pet:seen").size(), 1u);
  // Getting the focus back sends the mark by itself, with no call to mark_pet_seen.
  store->set_window_focus(true);
  EXPECT_EQ(sent_of("pet:seen").size(), 2u);
  // The account's set-up starts the mark over and asks for the own home.
  link->sent.clear();
  feed("{'t':'account.setup:ok'}");
  EXPECT_EQ(sent_of("pet:get"), std::vector<std::string>{R"({"t":"pet:get"})"});
  EXPECT_EQ(sent_of("pet:seen").size(), 1u);
}

// A reconnect's snapshot starts the mark over: the new session hears it at once, inside the 90 s.
TEST_F(PetHomeTest, ASnapshotStartsTheSeenMarkOver) {
  store->mark_pet_seen();
  clock->advance(10s);
  // Held back, as only 10 of the 90 seconds have passed.
  store->mark_pet_seen();
  EXPECT_EQ(sent_of("pet:seen").size(), 1u);
  feed("{'t':'welcome'}");
  EXPECT_EQ(sent_of("pet:seen").size(), 2u);
  EXPECT_EQ(sent_of("pet:get").size(), 1u);
  clock->advance(10s);
  // A second snapshot starts over again, only 10 seconds after the last mark.
  feed("{'t':'welcome'}");
  EXPECT_EQ(sent_of("pet:seen").size(), 3u);
}

TEST_F(PetHomeTest, MessagesNeedASignedInAccount) {
  store->get_pet("someone");
  // My own id is left out of the message, which then asks for the home of the sender.
  store->get_pet("u-me");
  store->care_pet("h");
  store->feed_pet();
  store->pet_vacation(3);
  store->set_pet_badge(true);
  EXPECT_EQ(link->sent, (std::vector<std::string>{
                            R"({"t":"pet:get","id":"someone"})", R"({"t":"pet:get"})",
                            R"({"t":"pet:care","id":"h"})", R"({"t":"pet:feed"})",
                            R"({"t":"pet:vacation","days":3})", R"({"t":"pet:badge","on":true})"}));
  link->sent.clear();
  // An identity without a signed-in account may send none of these messages.
  store->account.session_state = account::SessionState::identity_only;
  store->get_pet(std::nullopt);
  store->mark_pet_seen();
  EXPECT_TRUE(link->sent.empty());
}

TEST_F(PetHomeTest, WarningsVisitsAndUnknownPetFrames) {
  store->window_focused = false;
  // The name comes only in Portuguese, so it is used although the language is English.
  feed("{'t':'pet:warn','days':5,'left':1,'name':{'pt':'Bolinha'}}");
  EXPECT_EQ(notice_titles(), std::vector<std::string>{"Bolinha misses you"});
  EXPECT_EQ(notice_bodies(), std::vector<std::string>{texts::pet_days_left(5, 1, texts::Lang::en)});
  ASSERT_EQ(store->frames.notifications.size(), 1u);
  EXPECT_EQ(store->frames.notifications[0].title, "Bolinha misses you");
  // A warning also asks for my home again, so that what is shown matches it.
  EXPECT_EQ(sent_of("pet:get"), std::vector<std::string>{R"({"t":"pet:get"})"});
  // Empties the queue, so the next checks see only the notices about care.
  store->notices = {};
  // Without a name there is nobody to credit, so no notice is made.
  feed("{'t':'pet:cared'}");
  EXPECT_TRUE(store->notices.queue().empty());
  feed("{'t':'pet:cared','name':'Rui'}");
  EXPECT_EQ(notice_bodies(), std::vector<std::string>{"Rui left a pat."});
  // The return value tells whether the frame was taken as a pet frame: a kind this test gives no
  // content is still taken, while "pet" without the colon is not.
  EXPECT_TRUE(store->on_pet_frame("pet:new", boost::json::object{}));
  EXPECT_FALSE(store->on_pet_frame("pet", boost::json::object{}));
}

}  // namespace
}  // namespace zuna::test
