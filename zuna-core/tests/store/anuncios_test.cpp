// Ad frames, ad messages, sponsored items and the ad image upload (bounds, failures, and one
// image sent end to end over loopback).
#include "zuna-core/tests/frames_fixture.hpp"

#include "tools/fake-backend/src/fake_backend.hpp"
#include "zuna-core/src/gateway_timer.hpp"
#include "zuna-core/src/store/frames_util.hpp"

namespace zuna::test {
namespace {

using namespace std::chrono_literals;

// Tests start from a ready store. link->sent is cleared after build_ready, so a test can compare
// the whole list with just the messages its own calls produced.
class AdsTest : public FramesTest {
 protected:
  void SetUp() override {
    build_ready();
    link->sent.clear();
  }
  // Returns the ids in list order, which lets a test tell a campaign replaced in place from one
  // that was added or moved.
  std::vector<std::string> campaign_ids() const {
    std::vector<std::string> out;
    for (const auto& c : store->ad_campaigns) out.push_back(c.id);
    return out;
  }
};

// Campaigns are read leniently: the bare 7 is not dropped but becomes a campaign with an empty id.
// freqCap 4294967301 is 2^32 + 5, which leaves 5, and min -1 ends as 50. staff is the number 1 and
// not a boolean, so the flag stays false.
TEST_F(AdsTest, ListFlagsWeeklyAndPrices) {
  feed("{'t':'ad:list','list':[{'id':'a','freqCap':4294967301,'min':-1,'order':{'state':'paid','receipt':'http://r.example/x'}},"
       "{'id':'b','order':{'amount':3}},7],'serving':true,'staff':1,'weekly':120,"
       "'prices':{'feed':{'cents_per_day':500},'explore':{'cents_per_day':0},'x':{'cents_per_day':-3},'y':{}}}");
  EXPECT_EQ(campaign_ids(), (std::vector<std::string>{"a", "b", ""}));
  const auto& a = store->ad_campaigns[0];
  EXPECT_EQ(a.freqCap, 5u);  // the low 32 bits
  EXPECT_EQ(a.min, 50u);
  ASSERT_TRUE(a.order);
  EXPECT_EQ(a.order->receipt, std::nullopt);  // not https
  EXPECT_FALSE(store->ad_campaigns[1].order);  // no state
  EXPECT_TRUE(store->ads_serving);
  EXPECT_FALSE(store->ads_staff);
  EXPECT_FALSE(store->ads_weekly);  // weekly without a threshold
  // One of the four prices survives: explore is 0, x is negative and y names no amount. The
  // members that feed leaves out become 1 and 30.
  ASSERT_EQ(store->ad_prices.size(), 1u);
  EXPECT_EQ(store->ad_prices["feed"], (store::AdPrice{500, 1, 30}));
  // The two absent keys are handled differently: no list empties the campaigns, no prices keeps
  // the earlier ones. The weekly pair is stored now because its threshold came along.
  feed("{'t':'ad:list','weekly':10,'threshold':50}");  // no list, no prices
  EXPECT_TRUE(store->ad_campaigns.empty());
  EXPECT_EQ(store->ad_prices.size(), 1u);
  EXPECT_EQ(store->ads_weekly, (std::optional<std::pair<uint64_t, uint64_t>>{{10, 50}}));
  EXPECT_TRUE(store->ads_loaded);
}

// A report can bring a campaign that is not in the list yet; n is then put in front of a. The two
// frames that follow rely on that order, with a at index 1.
TEST_F(AdsTest, CampaignsReportsAndDeletions) {
  feed("{'t':'ad:list','list':[{'id':'a','name':'A'}]}");
  feed("{'t':'ad:report','id':'n','campaign':{'id':'n','name':'N'},'totals':{'impressions':90,'ctr':2},"
       "'days':[{'day':3,'clicks':1}],'estimate':{'daysLive':2},'money':{'charged':150,'billing':true}}");
  EXPECT_EQ(campaign_ids(), (std::vector<std::string>{"n", "a"}));
  const auto& r = store->ad_reports["n"];
  EXPECT_EQ(r.impressions, std::optional<uint64_t>(90));
  EXPECT_EQ(r.ctr, std::optional<double>(2.0));
  EXPECT_EQ(r.days.size(), 1u);
  EXPECT_EQ(r.charged, 150);
  EXPECT_TRUE(r.billing);
  feed("{'t':'ad:report','id':'ghost'}");  // stored without a campaign
  EXPECT_TRUE(store->ad_reports.contains("ghost"));
  feed("{'t':'ad:campaign','campaign':{'id':'a','name':'A2'}}");
  EXPECT_EQ(store->ad_campaigns[1].name, "A2");  // in place
  // Deleting takes away the report together with the campaign, so no figures remain for an id that
  // is gone.
  feed("{'t':'ad:deleted','id':'n'}");
  EXPECT_EQ(campaign_ids(), (std::vector<std::string>{"a"}));
  EXPECT_FALSE(store->ad_reports.contains("n"));
  feed("{'t':'ad:saved','id':'s1'}");
  EXPECT_EQ(store->ad_saved_id, std::optional<std::string>("s1"));
  feed("{'t':'ad:targets','kind':'event','list':[{'id':'e','name':'E','startAt':5}]}");
  EXPECT_EQ(store->ad_targets.size(), 1u);
}

// The notice body is the campaign's name, with the reason added after a colon. An empty reason
// counts as none, while a code with no text of its own falls back to a general sentence.
TEST_F(AdsTest, DecisionNotices) {
  struct Case {
    std::string campaign;
    std::string title, body;
  };
  const std::vector<Case> cases = {
      {"{'name':'Feira','state':'running'}", "Campaign approved", "Feira"},
      {"{'name':'Feira','state':'rejected'}", "Campaign rejected", "Feira"},
      {"{'name':'Feira','state':'rejected','reason':''}", "Campaign rejected", "Feira"},
      {"{'name':'Feira','state':'rejected','reason':'nope-unknown'}", "Campaign rejected",
       "Feira: Another reason, see the team's note."},
  };
  for (const auto& c : cases) {
    // Notices add up from one frame to the next, so they are cleared to let each row compare the
    // whole list.
    store->notices = {};
    feed("{'t':'ad:campaign','decided':true,'campaign':" + c.campaign + "}");
    EXPECT_EQ(notice_titles(), std::vector<std::string>{c.title}) << c.campaign;
    EXPECT_EQ(notice_bodies(), std::vector<std::string>{c.body}) << c.campaign;
  }
  // Without decided the same frame only updates the campaign and raises no notice.
  store->notices = {};
  feed("{'t':'ad:campaign','campaign':{'name':'Quiet'}}");
  EXPECT_TRUE(notice_titles().empty());
}

// In these rows https opens when something follows the scheme, and plain http opens just for the
// local machine. The host has to match as a whole: localhost.evil.example starts with an accepted
// name and must still be refused.
TEST_F(AdsTest, CheckoutPagesOpenOnlyOnTheBrowserRule) {
  struct Case {
    std::string url;
    bool opens;
  };
  const std::vector<Case> cases = {
      {"https://pay.example/c/1", true},     {"http://localhost:8080/pay", true},
      {"http://127.0.0.1:9/pay", true},      {"https://", false},
      {"http://localhost.evil.example/", false}, {"http://127.0.0.1.evil/", false},
      {"http://pay.example/", false},        {"ftp://x", false},
      {"short", false},
  };
  for (const auto& c : cases) {
    // The same store serves all rows, so the opened addresses, the error and the sounds of the
    // previous row are cleared first.
    store->account_io.open_urls.clear();
    store->ad_error.reset();
    played.clear();
    clock->advance(1s);  // past the sound trigger's spacing
    // pay_ad marks the campaign as being paid, and the ad:pay answer clears the mark whether or
    // not the page opens. A refused address therefore cannot leave the campaign stuck in that
    // state.
    store->pay_ad("a");
    EXPECT_EQ(store->ad_paying, std::optional<std::string>("a"));
    feed("{'t':'ad:pay','url':'" + c.url + "'}");
    EXPECT_FALSE(store->ad_paying) << c.url;
    EXPECT_EQ(store->account_io.open_urls.size(), c.opens ? 1u : 0u) << c.url;
    EXPECT_EQ(store->ad_error, c.opens ? std::nullopt : std::optional<std::string>("unavailable")) << c.url;
    EXPECT_EQ(played, c.opens ? std::vector<uint8_t>{} : std::vector<uint8_t>{17}) << c.url;
  }
  EXPECT_EQ(notice_titles().front(), "Payment opened in your browser");
}

// What a failure does depends on its op. For ad:click both the single sponsored item and the keyed
// ones go, with no sound and no error. For ad:pay the paying mark is cleared and a notice appears.
TEST_F(AdsTest, FailuresAndRefunds) {
  store->sponsored = store::SponsoredItem{.token = "t"};
  store->sponsored_by_key["feed"] = store::SponsoredItem{.token = "t"};
  feed("{'t':'ad:failed','op':'ad:click','reason':'gone'}");
  EXPECT_FALSE(store->sponsored);
  EXPECT_TRUE(store->sponsored_by_key.empty());
  EXPECT_TRUE(played.empty());
  EXPECT_FALSE(store->ad_error);

  store->ad_paying = "a";
  feed("{'t':'ad:failed','op':'ad:pay','reason':'card'}");
  EXPECT_FALSE(store->ad_paying);
  EXPECT_EQ(notice_titles(), std::vector<std::string>{"Boost payment"});
  // Without this step the second failure would fall within the sound trigger's spacing, and played
  // would not hold two entries.
  clock->advance(1s);
  feed("{'t':'ad:failed','reason':'other'}");  // no op: sound, error, no notice
  EXPECT_EQ(notice_titles().size(), 1u);
  EXPECT_EQ(store->ad_error, std::optional<std::string>("other"));
  EXPECT_EQ(played, (std::vector<uint8_t>{17, 17}));

  feed("{'t':'ad:refunded','result':'cancelado'}");
  feed("{'t':'ad:refunded','result':'ok'}");
  EXPECT_EQ(notice_titles().back(), "Refund requested");
  // Index 0 still holds the payment notice from above, so the canceled refund is second and the
  // accepted one last.
  EXPECT_EQ(notice_titles()[1], "Payment canceled");
}

// The community an ad leads to is put in the directory so that it can be looked up by id. Sending
// the same frame twice must leave one entry, and the list of joined communities must not grow.
TEST_F(AdsTest, AClickLeadsToACommunityThePreviewCanFind) {
  join_community();
  feed("{'t':'ad:go','kind':'community','dest':'z','community':{'id':'z','name':'Zona'}}");
  feed("{'t':'ad:go','kind':'community','dest':'z','community':{'id':'z','name':'Zona'}}");
  feed("{'t':'ad:go','kind':'community','dest':'c','community':{'id':'c','name':'C'}}");  // already mine
  EXPECT_EQ(store->ad_go, (store::AdGoTarget{"community", "c", std::string("c")}));
  size_t z = 0;
  // The comparison gives a bool, which adds as 0 or 1, so z ends as the number of matching
  // entries.
  for (const auto& d : store->frames.directory) z += d.id == "z";
  EXPECT_EQ(z, 1u);
  EXPECT_EQ(store->frames.communities.size(), 1u);  // not counted as joined
  feed("{'t':'ad:go','kind':'web','dest':'https://x.example'}");
  // The third member holds the community id and is unset for a web destination.
  EXPECT_EQ(store->ad_go, (store::AdGoTarget{"web", "https://x.example", std::nullopt}));
}

// The messages are compared as exact text, so key order counts: ad:save writes campaign before id,
// and leaves id out for a new campaign. The old error has to be gone once new requests are made.
TEST_F(AdsTest, Messages) {
  store->ad_error = "x";
  store->list_ads();
  // The second argument becomes part of the message type, so "delete" sends ad:delete.
  store->get_ad("a", "delete");
  EXPECT_FALSE(store->ad_error);
  store->save_ad_campaign(std::nullopt, boost::json::object{{"name", "N"}});
  store->save_ad_campaign(std::string_view("a"), boost::json::object{});
  store->refund_ad("a");
  store->report_ad("a");
  store->list_ad_targets("event", "fei");
  store->click_ad("tok");
  EXPECT_EQ(link->sent, (std::vector<std::string>{
                            R"({"t":"ad:list"})",
                            R"({"t":"ad:delete","id":"a"})",
                            R"({"t":"ad:save","campaign":{"name":"N"}})",
                            R"({"t":"ad:save","campaign":{},"id":"a"})",
                            R"({"t":"ad:refund","id":"a"})",
                            R"({"t":"ad:report","id":"a"})",
                            R"({"t":"ad:targets","kind":"event","q":"fei"})",
                            R"({"t":"ad:click","token":"tok"})"}));
  store->on_gateway_closed();
  EXPECT_FALSE(store->list_ads());  // never held for later
  // Being ready again sends nothing by itself: the count stays at the eight messages above, so the
  // caller has to ask again.
  store->gateway_state = GatewayState::ready;
  EXPECT_EQ(link->sent.size(), 8u);
}

// An item counts only with the label "sponsored"; the one labelled "ad" leaves nothing behind. An
// empty list clears the item from the frame before.
TEST_F(AdsTest, SponsoredItems) {
  const std::string item = "{'token':'t1','label':'sponsored','title':'Oi','slot':2}";
  feed("{'t':'directory','communities':[],'sponsored':[" + item + "]}");
  ASSERT_TRUE(store->sponsored);
  EXPECT_EQ(store->sponsored->slot, 2u);
  feed("{'t':'directory','communities':[],'sponsored':[]}");
  EXPECT_FALSE(store->sponsored);
  feed("{'t':'directory','communities':[],'sponsored':[{'token':'t1','label':'ad'}]}");
  EXPECT_FALSE(store->sponsored);

  // Here sponsored is a single object, where the directory frame carries a list. The item is filed
  // under the key passed in, and first decides whether a missing one clears it.
  store->read_sponsored("w", boost::json::parse(R"({"first":true,"sponsored":{"token":"a","label":"sponsored"}})"));
  EXPECT_TRUE(store->sponsored_by_key.contains("w"));
  store->read_sponsored("w", boost::json::parse(R"({"first":false})"));  // a later page: unchanged
  EXPECT_TRUE(store->sponsored_by_key.contains("w"));
  store->read_sponsored("w", boost::json::parse(R"({"first":true})"));  // a first page without one
  EXPECT_FALSE(store->sponsored_by_key.contains("w"));
}

// The wall's id serves as the key, so the item from c's posts is found under "c".
TEST_F(AdsTest, TheWallsFirstPageCarriesItsSponsoredItem) {
  feed("{'t':'posts','id':'c','first':true,'posts':[],'sponsored':{'token':'w1','label':'sponsored'}}");
  ASSERT_TRUE(store->sponsored_by_key.contains("c"));
  EXPECT_EQ(store->sponsored_by_key["c"].token, "w1");
}

// file writes a file of the given size into the fixture's directory and returns its full path, so
// tests can vary the size alone.
class AdImageTest : public AdsTest {
 protected:
  std::vector<boost::json::value> starts;
  std::string file(std::string name, size_t bytes) {
    dir.write(name, std::string(bytes, 'q'));
    return (dir.path() / name).string();
  }
};

// The accepted sizes run from 1 byte to 2'097'152, which is 2 MiB; an empty file and one byte more
// are refused with a notice. The replaced hook records the job and sends nothing.
TEST_F(AdImageTest, BoundsOneAtATimeAndOffline) {
  // Checked before the hook is replaced, because afterwards a store that came without one would go
  // unnoticed.
  ASSERT_TRUE(store->hooks.upload_hash_job);
  store->hooks.upload_hash_job = [this](Store&, const boost::json::value& job) {
    // The job is const, so a copy is made and its ref is removed from the copy.
    boost::json::value bare = job;
    bare.as_object().erase("ref");
    starts.push_back(std::move(bare));
  };
  struct Case {
    size_t bytes;
    bool starts;
  };
  for (const auto& c : std::vector<Case>{{2'097'152, true}, {2'097'153, false}, {0, false}, {1, true}}) {
    // The recording hook never finishes an upload, so the flag would stay set and the next row
    // would be ignored as a second upload.
    store->uploads.ad_image_uploading = false;
    starts.clear();
    store->notices = {};
    store->upload_ad_image(file("ad.bin", c.bytes));
    EXPECT_EQ(starts.size(), c.starts ? 1u : 0u) << c.bytes;
    EXPECT_EQ(store->uploads.ad_image_uploading, c.starts) << c.bytes;
    if (c.starts) {
      // Target, type and name are fixed and not taken from the file: ad.bin goes out as ad.jpg
      // with image/jpeg.
      EXPECT_EQ(store::fr::str_or(starts[0], "target", ""), "@adimg");
      EXPECT_EQ(store::fr::str_or(starts[0], "mime", ""), "image/jpeg");
      EXPECT_EQ(store::fr::str_or(starts[0], "name", ""), "ad.jpg");
    } else {
      EXPECT_EQ(notice_titles(), std::vector<std::string>{"Ad image"}) << c.bytes;
    }
  }
  // Relies on the table's last row, which leaves an upload running and one entry in starts.
  store->upload_ad_image(file("second.jpg", 10));  // one running: ignored
  EXPECT_EQ(starts.size(), 1u);
  store->uploads.ad_image_uploading = false;
  store->on_gateway_closed();
  store->upload_ad_image(file("x.jpg", 10));
  EXPECT_FALSE(store->uploads.ad_image_uploading);
  store->set_language(false);
  store->upload_ad_image((dir.path() / "missing.jpg").string());
  EXPECT_EQ(notice_titles().back(), "Imagem do anúncio");
}

// The hook stays in place here, so the image really travels: the store asks for an upload, the
// reply names the address to put it at, and the bytes go to the local backend. The stored
// reference is "file:" followed by the id from the reply.
TEST_F(AdImageTest, AnImageSentOverLoopbackEndsInItsReference) {
  std::unique_ptr<fake::FakeBackend> backend = *fake::FakeBackend::start();
  store->wait_clock = std::make_shared<gateway::FakeWaitClock>();
  backend->set_upload("ad.jpg", {.status = 200});
  store->upload_ad_image(file("ad.jpg", 3000));
  // ASSERT is needed because the next line takes the first sent message, and indexing an empty
  // list would be undefined.
  ASSERT_TRUE(pump([&] { return !sent_of("upload").empty(); }));
  // The store makes up the ref, so it is read from the sent message and handed back in the reply.
  const std::string ref = store::fr::str_or(boost::json::parse(sent_of("upload")[0]), "ref", "");
  feed("{'t':'upload:ok','ref':'" + ref + "','id':'media-ad','put':'" + backend->http_url() +
       "/upload/ad.jpg','url':'https://cdn/ad'}");
  ASSERT_TRUE(pump([&] { return store->uploads.ad_image_ref.has_value(); }));
  EXPECT_EQ(store->uploads.ad_image_ref, std::optional<std::string>("file:media-ad"));
  // The whole body is compared, so a cut or altered upload fails even though the reference was
  // set.
  EXPECT_EQ(backend->uploads().at("ad.jpg"), std::string(3000, 'q'));
  EXPECT_FALSE(store->uploads.ad_image_uploading);
}

}  // namespace
}  // namespace zuna::test
