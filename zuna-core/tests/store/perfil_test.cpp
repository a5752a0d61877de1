// Profile framing, the bio and banner save, and adopting the earlier app's identity.
#include "zuna-core/tests/frames_fixture.hpp"

#include <boost/asio/io_context.hpp>

namespace zuna::test {
namespace {

using namespace std::chrono_literals;

// Covers how my photo and banner framing, my bio and the identity left by an earlier app are kept
// and sent. The identity tests work on real files in a temporary folder: ponte.json holds the old
// identity and me.json the current one. The old file may go only once me.json has been written,
// and a failed write is tried again from tick as the test clock moves on. The gateway link in
// those tests runs on an io_context that nobody runs, so it never connects.
class PerfilTest : public FramesTest {
 protected:
  boost::asio::io_context idle;  // the link's task never runs
  void bridge() { dir.write("ponte.json", R"({"v":1,"me":{"id":"old","name":"Velha","tone":"lime"}})"); }
};

TEST_F(PerfilTest, FramingIsClampedStoredAndSentOnRequest) {
  build_ready();
  feed("{'t':'presence','presence':[{'id':'u-me','name':'Ana'}]}");
  // The first flag picks the banner over the photo and the last one asks for a send. Here x goes
  // from -0.2 to 0 and the zoom from 0.5 to 1, its lowest value, and nothing leaves.
  store->apply_profile_frames(false, json::Framing{-0.2f, 0.5f, 0.5f}, false);
  EXPECT_EQ(store->my_photo_frame, (json::Framing{0.0f, 0.5f, 1.0f}));
  // My own presence entry changes at once, without waiting for the server.
  EXPECT_EQ(store->frames.presence.at("u-me").photoFrame, store->my_photo_frame);
  EXPECT_TRUE(link->sent.empty());
  store->apply_profile_frames(false, json::Framing{0.5f, 0.5f, 9.0f}, true);
  EXPECT_EQ(store->my_photo_frame.z, 4.0f);
  store->apply_profile_frames(true, json::Framing{0.25f, 0.5f, 1.0f}, true);  // no own profile: still sent
  // Each message carries only the frame just set, so saving a banner frame does not resend the
  // photo's.
  EXPECT_EQ(sent_of("profile"),
            (std::vector<std::string>{
                R"({"t":"profile","user":{"id":"u-me","name":"Ana","photo":"avatar:3","tone":"lime","building":"","photoFrame":{"x":0.5,"y":0.5,"z":4.0}}})",
                R"({"t":"profile","user":{"id":"u-me","name":"Ana","photo":"avatar:3","tone":"lime","building":"","bannerFrame":{"x":0.25,"y":0.5,"z":1.0}}})"}));
}

TEST_F(PerfilTest, SaveProfileTrimsEchoesAndSends) {
  build_ready();
  store->account.account_value = boost::json::object{{"state", "active"}};
  // Trimming comes before the cut: 204 characters become 200, and then 190.
  store->save_profile("  " + std::string(200, 'b') + "  ", std::string("file:x"));
  // The account held here shows the new values before any reply arrives.
  const auto& profile = store->account.account_value.at("profile");
  EXPECT_EQ(profile.at("bio").as_string().size(), 190u);
  EXPECT_EQ(profile.at("banner"), "file:x");
  ASSERT_EQ(sent_of("profile").size(), 1u);
  EXPECT_NE(sent_of("profile")[0].find(R"("banner":"file:x")"), std::string::npos);
}

TEST_F(PerfilTest, LoadIdentityKeepsAnExistingOne) {
  dir.write("me.json", kMeJson);
  bridge();
  build();
  // With me.json present the earlier identity is not adopted, and its file is left untouched.
  store->load_identity();
  EXPECT_EQ(store->me->id, "u-me");
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "ponte.json"));
}

TEST_F(PerfilTest, LoadIdentityAdoptsAndFinishesTheHandOver) {
  bridge();
  build();
  store->frames.gateway_link = GatewayLink::start(idle.get_executor(), "ws://127.0.0.1:9/gateway", {});
  // The old name is already offered after the build, before the identity itself is adopted.
  EXPECT_EQ(store->imported_name, "Velha");
  store->load_identity();
  ASSERT_TRUE(store->me);
  EXPECT_EQ(store->me->id, "old");
  EXPECT_FALSE(store->imported_name);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "me.json"));
  // Removed only now that me.json exists, so the identity is on disk in at least one place
  // throughout.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "ponte.json"));
}

TEST_F(PerfilTest, AFailedWriteKeepsTheEarlierAppsIdentityUntilTheRetrySucceeds) {
  bridge();
  build();
  store->frames.gateway_link = GatewayLink::start(idle.get_executor(), "ws://127.0.0.1:9/gateway", {});
  std::filesystem::create_directory(dir.path() / "me.json");  // every write of it fails
  store->load_identity();
  // The identity is in use even though it could not be saved.
  EXPECT_EQ(store->me->id, "old");
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "ponte.json"));
  clock->advance(5s);
  // This retry is due but still meets the directory, so the old file has to stay.
  store->tick();
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "ponte.json"));
  std::filesystem::remove(dir.path() / "me.json");
  // Another 5 seconds make the next retry due, and this time the path is free.
  clock->advance(5s);
  store->tick();
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "ponte.json"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / ".imported"));
}

TEST_F(PerfilTest, SetupAccountAfterAFailedWriteFinishesTheHandOverLater) {
  bridge();
  build();
  store->frames.gateway_link = GatewayLink::start(idle.get_executor(), "ws://127.0.0.1:9/gateway", {});
  std::filesystem::create_directory(dir.path() / "me.json");  // every write of it fails
  store->setup_account("Nova", std::nullopt, std::nullopt);
  // Choosing a new name ends the offer of the old one at once, but the old file waits for a
  // successful write.
  EXPECT_FALSE(store->imported_name);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "ponte.json"));
  std::filesystem::remove(dir.path() / "me.json");
  clock->advance(5s);
  store->tick();
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "ponte.json"));
}

}  // namespace
}  // namespace zuna::test
