// The projects store: records, lists, rankings and summaries from the project frames, the
// open rule of a file address, and the projects UI's messages.
#include "zuna-core/tests/frames_fixture.hpp"

namespace zuna::test {
namespace {

using namespace std::chrono_literals;

// Feeds project frames into the store and checks the records, the lists, the rankings and the
// messages that result. A full record is the main source: it also refreshes the summaries in
// loaded lists, supplies names for the people it mentions and clears a project's missing mark.
// Lists are kept by key, where "mine" is the one that new records may join. The later tests call
// what the UI and the upload hooks use and compare the exact messages sent, including their order.
class ProjectsTest : public FramesTest {
 protected:
  void SetUp() override { build_ready(); }
  std::vector<std::string> ids(const std::vector<store::ProjectSummary>& list) const {
    std::vector<std::string> out;
    for (const auto& s : list) out.push_back(s.id);
    return out;
  }
  // Throws if no list was loaded under the key, which fails the test instead of passing for an
  // empty list.
  std::vector<std::string> list_ids(const std::string& key) const { return ids(store->project_lists.at(key)); }
};

TEST_F(ProjectsTest, RecordDefaultsAndThePeopleItNames) {
  // Leaves out visibility and roles to show the defaults: private, no role for me, and viewer for
  // a member.
  feed("{'t':'project','project':{'id':'p1','owner':{'id':'o','name':'Olga'},"
       "'members':[{'user':{'id':'m','name':'Mia'}},{'user':{'id':'x','name':''}}]}}");
  const auto& p = store->projects.at("p1");
  EXPECT_EQ(p.visibility, "private");
  EXPECT_EQ(p.wanted, "private");
  EXPECT_EQ(p.role, "none");
  EXPECT_EQ(p.members.at(0).role, "viewer");
  EXPECT_EQ(store->user_fallbacks.at("o").name, "Olga");
  EXPECT_EQ(store->user_fallbacks.at("m").name, "Mia");
  EXPECT_FALSE(store->user_fallbacks.contains("x"));
  feed("{'t':'project','project':{'id':'p2','visibility':'public','created':true}}");
  EXPECT_EQ(store->projects.at("p2").wanted, "public");  // the visibility when not given
  EXPECT_EQ(store->created_project, std::nullopt);       // "created" belongs to the frame
  feed("{'t':'project','created':true,'project':{'id':'p3'}}");
  EXPECT_EQ(store->created_project, "p3");
  // An id that is not a text drops the whole frame, so the three earlier records remain the only
  // ones.
  feed("{'t':'project','project':{'id':7}}");
  EXPECT_EQ(store->projects.size(), 3u);
  feed("{'t':'project:list','key':'k','items':[{'id':'s'}]}");
  // A list item without a visibility counts as public, while a full record without one counts as
  // private.
  EXPECT_EQ(store->project_lists.at("k").at(0).visibility, "public");
}

TEST_F(ProjectsTest, ARecordRefreshesListsAndJoinsALoadedMineListAtItsEnd) {
  feed("{'t':'project','project':{'id':'p0','name':'Sem lista'}}");
  EXPECT_TRUE(store->project_lists.empty());  // no "mine" list is made up
  // Loads two lists that share project a, so one record has to refresh it in both.
  feed("{'t':'project:list','key':'mine','items':[{'id':'a','name':'A','score':5},{'id':'b'}]}");
  feed("{'t':'project:list','key':'u','items':[{'id':'a','name':'A'}]}");
  feed("{'t':'project','project':{'id':'a','name':'A2','description':'d','visibility':'public','reactions':3}}");
  // A refreshed project keeps its place in the list.
  EXPECT_EQ(list_ids("mine"), (std::vector<std::string>{"a", "b"}));
  const auto& a = store->project_lists.at("mine").at(0);
  EXPECT_EQ(a.name, "A2");
  EXPECT_EQ(a.reactions, 3u);
  EXPECT_EQ(a.score, 5u);  // not the record's
  EXPECT_EQ(store->project_lists.at("u").at(0).name, "A2");
  // This project is in no list yet. It joins "mine" at the end, together with its community, but
  // not the list under u.
  feed("{'t':'project','project':{'id':'c','name':'C','community':{'id':'k','name':'K'}}}");
  EXPECT_EQ(list_ids("mine"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(store->project_lists.at("mine").back().community, (std::pair<std::string, std::string>{"k", "K"}));
  EXPECT_EQ(list_ids("u"), std::vector<std::string>{"a"});
}

TEST_F(ProjectsTest, GoneRemovesEverywhereUntilTheProjectIsSentAgain) {
  feed("{'t':'project:list','key':'mine','items':[{'id':'a'},{'id':'b'},{'id':'c'}]}");
  // Puts b in a ranking as well, so its removal can be seen in lists, rankings and records alike.
  feed("{'t':'rank:projects','community':'k','items':[{'id':'b'},{'id':'a'}]}");
  feed("{'t':'project','project':{'id':'b'}}");
  feed("{'t':'project:gone','id':'b'}");
  EXPECT_EQ(list_ids("mine"), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(ids(store->project_rankings.at("k")), std::vector<std::string>{"a"});
  EXPECT_FALSE(store->projects.contains("b"));
  EXPECT_TRUE(store->missing_projects.contains("b"));
  // A project that was never held can be marked missing too.
  feed("{'t':'project:missing','id':'d'}");
  EXPECT_TRUE(store->missing_projects.contains("d"));
  // A new record shows that the project exists, so the mark has to go or it would still be treated
  // as missing.
  feed("{'t':'project','project':{'id':'b'}}");
  EXPECT_FALSE(store->missing_projects.contains("b"));
}

TEST_F(ProjectsTest, ReactedKeepsABadCountAndStillSetsMine) {
  feed("{'t':'project','project':{'id':'a','reactions':4}}");
  // Negative, text and fractional counts are all refused, and the count stays at 4, but the rest
  // of the frame still applies.
  for (auto bad : {"-1", "'x'", "1.5"}) {
    feed("{'t':'project:reacted','id':'a','reactions':" + std::string(bad) + ",'mine':true}");
    EXPECT_EQ(store->projects.at("a").reactions, 4u) << bad;
    EXPECT_TRUE(store->projects.at("a").mine) << bad;
    // Without "mine" in the frame the flag goes back to false, so the next round has to set it
    // again.
    feed("{'t':'project:reacted','id':'a'}");
    EXPECT_FALSE(store->projects.at("a").mine);
  }
  feed("{'t':'project:reacted','id':'a','reactions':9,'mine':true}");
  EXPECT_EQ(store->projects.at("a").reactions, 9u);
  // A reaction to a project that is not held must not create an empty record.
  feed("{'t':'project:reacted','id':'nope','reactions':9}");
  EXPECT_FALSE(store->projects.contains("nope"));
}

TEST_F(ProjectsTest, FileAddressesOpenOnlyWhenSecureOrOnThisMachineWithAPort) {
  struct Case {
    const char* url;
    bool opens;
  };
  // Secure addresses need a host, and plain ones must name this machine exactly, followed by a
  // port made only of digits. That is why a longer host that merely begins with localhost is
  // refused, and so is a port written as 80x.
  for (const Case c : {Case{"https://files.example/a.pdf", true}, Case{"http://127.0.0.1:8080/a", true},
                       Case{"http://localhost:3000", true}, Case{"http://localhost.evil.example/", false},
                       Case{"http://localhost/", false}, Case{"http://localhost:", false},
                       Case{"http://localhost:80x/", false}, Case{"https://", false}, Case{"https:///x", false},
                       Case{"http://files.example/a", false}, Case{"javascript:alert(1)", false}}) {
    EXPECT_EQ(store::project_url_opens(c.url), c.opens) << c.url;
  }
  // Two conditions must hold together: this frame does not ask to open, and the next one asks but
  // with an address that the rule refuses.
  feed("{'t':'project:file:url','open':false,'url':'https://f.example/a'}");
  feed("{'t':'project:file:url','open':true,'url':'http://f.example/a'}");
  EXPECT_TRUE(store->account_io.open_urls.empty());
  // Meets both conditions, so the address is queued for opening.
  feed("{'t':'project:file:url','open':true,'url':'https://f.example/a'}");
  EXPECT_EQ(store->account_io.open_urls, std::deque<std::string>{"https://f.example/a"});
}

TEST_F(ProjectsTest, FailedAndAddedNotices) {
  // A reason without a text of its own gets the general notice, while the reason itself is kept as
  // it came.
  feed("{'t':'project:failed','id':'a','reason':'weird'}");
  EXPECT_EQ(notice_titles(), std::vector<std::string>{"That did not work"});
  EXPECT_EQ(notice_bodies(), std::vector<std::string>{"Try again in a moment."});
  EXPECT_EQ(store->project_failure, (std::pair<std::string, std::string>{"a", "weird"}));
  EXPECT_EQ(played, std::vector<uint8_t>{17});
  store->english = false;
  link->sent.clear();
  // Being added changes which projects are mine, so the store asks for that list again.
  feed("{'t':'project:added','by':{'name':'Ana'},'name':'Horta'}");
  EXPECT_EQ(notice_titles().back(), "Você entrou num projeto");
  EXPECT_EQ(notice_bodies().back(), "Ana adicionou você em Horta.");
  EXPECT_EQ(link->sent, std::vector<std::string>{R"({"t":"project:list","mine":true})"});
}

TEST_F(ProjectsTest, MessagesAndTheOptimisticReaction) {
  // Left from an earlier attempt; starting a new one has to clear it.
  store->project_failure = std::pair<std::string, std::string>{"a", "limit"};
  // Name and description lose the space around them, and without a community the message carries
  // neither "community" nor "cta".
  store->create_project("  Horta \n", "\tverde ", "k1", std::nullopt, "public");
  EXPECT_FALSE(store->project_failure);
  store->create_project("H", "", "", "c", "private");
  // One call sends two messages, the community's list and then its ranking.
  store->list_community_projects("c");
  store->update_project("a", boost::json::parse(R"({"name":"N"})"));
  store->set_project_member("a", "u", "editor");
  store->open_project_file("a", "f", true);
  store->remove_project_file("a", "f");
  store->get_project("a");
  store->list_owner_projects("u");
  store->delete_project("a");
  store->leave_project("a");
  EXPECT_EQ(link->sent, (std::vector<std::string>{
                            R"({"t":"project:create","project":{"name":"Horta","description":"verde","cover":"k1","visibility":"public"}})",
                            R"({"t":"project:create","project":{"name":"H","description":"","cover":"","visibility":"private","community":"c","cta":true}})",
                            R"({"t":"project:list","community":"c"})",
                            R"({"t":"rank:projects","community":"c"})",
                            R"({"t":"project:update","id":"a","patch":{"name":"N"}})",
                            R"({"t":"project:member","id":"a","user":"u","role":"editor"})",
                            R"({"t":"project:file:url","id":"a","file":"f","open":true})",
                            R"({"t":"project:file:remove","id":"a","file":"f"})",
                            R"({"t":"project:get","id":"a"})",
                            R"({"t":"project:list","owner":"u"})",
                            R"({"t":"project:delete","id":"a"})",
                            R"({"t":"project:leave","id":"a"})",
                        }));

  feed("{'t':'project','project':{'id':'a','reactions':0}}");
  // Counts at once, from 0 to 1, without waiting for the server.
  store->react_project("a");
  EXPECT_EQ(store->projects.at("a").reactions, 1u);
  // Takes the clock past the sound's repeat window, so the second reaction is heard as well.
  clock->advance(1s);
  // A second reaction takes the first one back, both in the count and in my flag.
  store->react_project("a");
  EXPECT_EQ(store->projects.at("a").reactions, 0u);
  EXPECT_FALSE(store->projects.at("a").mine);
  // With no record there is nothing to change here, but the message is still sent, which makes
  // three.
  store->react_project("unknown");
  EXPECT_EQ(played, (std::vector<uint8_t>{14, 14}));  // the third within the repeat window
  EXPECT_EQ(sent_of("project:react").size(), 3u);
}

// The upload code reaches projects through these hooks, which must read and write the same records
// and messages as the store's own calls.
TEST_F(ProjectsTest, UploadHooksReadAndUpdateTheProject) {
  feed("{'t':'project','project':{'id':'a','images':[{'key':'i1'},{'key':'i2','url':'https://x/i2'}]}}");
  // Gives only the keys, in the record's order, whether or not an image has an address.
  EXPECT_EQ(store->hooks.project_images(*store, "a"), (std::vector<std::string>{"i1", "i2"}));
  // An unknown project gives an empty list rather than an error.
  EXPECT_TRUE(store->hooks.project_images(*store, "b").empty());
  link->sent.clear();
  store->hooks.update_project(*store, "a", boost::json::parse(R"({"cover":"c"})"));
  EXPECT_EQ(link->sent, std::vector<std::string>{R"({"t":"project:update","id":"a","patch":{"cover":"c"}})"});
}

}  // namespace
}  // namespace zuna::test
