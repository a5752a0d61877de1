// The Roles tab and the Members tab's actions panel on the demo store: open, rename, colour,
// permissions kept until the next record, move, delete with its question, create; the panel's
// rows by role, role chips, ban and hand-over confirmations, time out, the offline gate; the
// join-requests card, the Banned view and its date text. By element ids and the frames sent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "gui/src/text_input.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/comunidade/editors.hpp"
#include "zuna-app/src/comunidade/emojis_tab.hpp"
#include "zuna-app/src/comunidade/members_tab.hpp"
#include "zuna-app/src/comunidade/settings.hpp"
#include "zuna-app/tests/demo_view.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;
using demo::Demo;
using namespace testing_support::community;
namespace cs = comunidade;

// The demo user sees the owner's tools in the first community and a moderator's in the second, so
// the choice of id decides which buttons can exist.
constexpr const char* kOwned = "c-0000000001";
constexpr const char* kModerated = "c-0000000003";

// The tab is set first because the modal opens on the one stored in settings_tab. Advancing the
// clock lets the page settle before anything is looked up by id.
void open(Demo& d, const std::string& id, uint8_t tab) {
  d.update_shell([&](Shell& sh, gui::Context<Shell>& cx) {
    sh.controls.settings_tab = tab;
    sh.open_modal(Modal::ManageCommunity{id}, d.window->window(), cx);
  });
  d.advance(500ms);
}

// Types without committing: the change event makes the tab react to the text, and the edit stays
// open until emit() ends it.
void set_text(Demo& d, const Input& in, const std::string& text) {
  in.update(d.app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& tc) {
    t.set_text(text, tc);
    tc.emit(gui::TextInputChange{});
  });
  d.pump();
}

// Commits whatever the field holds now, by Enter or by losing focus, without touching the text.
void emit(Demo& d, const Input& in, bool enter) {
  in.update(d.app, [&](gui::TextInput&, gui::Context<gui::TextInput>& tc) {
    if (enter) {
      tc.emit(gui::TextInputEnter{});
    } else {
      tc.emit(gui::TextInputBlur{});
    }
  });
  d.advance(50ms);
}

// The welcome's record of `id`, changed by `edit`, arrives as the server's next record.
void next_record(Demo& d, const std::string& id, const std::function<void(boost::json::object&)>& edit) {
  // The session keeps the welcome's communities in its state.
  for (const auto& [key, c] : demo::session().at("state").at("home").as_object()) {
    if (key != id) continue;
    // A copy, so the session's own record stays as it was. Each call starts from the welcome
    // again, and an edit made by an earlier call is not carried into the next one.
    boost::json::object rec = c.as_object();
    edit(rec);
    boost::json::object frame;
    frame["t"] = "community";
    frame["community"] = rec;
    d.update([&](Store& s) { s.handle_frame(frame); });
    d.advance(50ms);
    return;
  }
  // FAIL returns from this helper only; the calling test goes on, with the failure recorded.
  FAIL() << id;
}

// Counts the frames sent from index `from` on whose text begins with this type. The closing quote
// belongs to the needle, so a longer type with the same beginning does not count.
size_t sent_since(Demo& d, size_t from, std::string_view type) {
  size_t n = 0;
  const std::string needle = R"({"t":")" + std::string(type) + "\"";
  for (size_t i = from; i < d.sent().size(); ++i) n += d.sent()[i].rfind(needle, 0) == 0;
  return n;
}

// --- Roles ------------------------------------------------------------------------------------

TEST(CommunityRoles, OpenCloseMoveAndDeleteWithItsQuestion) {
  Demo d;
  open(d, kOwned, cs::kRoles);
  ASSERT_TRUE(has(d, "pr-veterano"));
  EXPECT_TRUE(d.shows_text("1 pessoa"));  // one member holds each demo role
  click(d, "pr-veterano");
  EXPECT_TRUE(has(d, "pr-panel-veterano"));
  EXPECT_FALSE(has(d, "pr-up-veterano"));  // the first role
  EXPECT_TRUE(has(d, "pr-dn-veterano"));
  // The question, then another role's header: the question goes with the first panel.
  click(d, "pr-del-veterano");
  EXPECT_TRUE(d.shows_text("Apagar de vez? Quem tem o cargo perde ele."));
  click(d, "pr-novato");
  EXPECT_FALSE(has(d, "pr-panel-veterano"));
  EXPECT_TRUE(has(d, "pr-up-novato"));
  EXPECT_FALSE(has(d, "pr-dn-novato"));  // the last role
  // A second click on an open role's header closes its panel.
  click(d, "pr-novato");
  EXPECT_FALSE(has(d, "pr-panel-novato"));
  EXPECT_FALSE(d.shell_state().community_ui.deleting_role);

  // Taken before the header click, so the exact count below also proves that opening a panel sends
  // nothing and that the arrow sends a single frame.
  const size_t from = d.sent().size();
  click(d, "pr-novato");
  click(d, "pr-up-novato");
  ASSERT_EQ(d.sent().size(), from + 1);
  EXPECT_EQ(d.sent().back(), R"({"t":"role:update","id":"c-0000000001","role":"novato","move":-1})");
  click(d, "pr-del-novato");
  click(d, "prd-no-novato");  // Cancel sends nothing and brings the action row back
  EXPECT_TRUE(has(d, "pr-del-novato"));
  click(d, "pr-del-novato");
  click(d, "prd-ok-novato");
  // The question was opened twice and cancelled once, yet one delete goes out.
  EXPECT_EQ(sent_since(d, from, "role:delete"), 1u);
  EXPECT_EQ(d.sent().back(), R"({"t":"role:delete","id":"c-0000000001","role":"novato"})");
  EXPECT_FALSE(has(d, "pr-panel-novato"));
  EXPECT_TRUE(d.shows_text("Salvo."));
}

// The permissions travel as the full list and not as a difference. Two quick clicks would
// overwrite each other if the second started from the server's older record, so the list last sent
// is the base until a new record arrives.
TEST(CommunityRoles, PermissionClicksBeforeTheEchoKeepEachOther) {
  Demo d;
  open(d, kOwned, cs::kRoles);
  click(d, "pr-veterano");
  click(d, "prp-veterano-kick");
  EXPECT_EQ(d.sent().back(), R"({"t":"role:update","id":"c-0000000001","role":"veterano","perms":["kick"]})");
  // Before the server's record: the second click toggles from the list just sent.
  click(d, "prp-veterano-events");
  EXPECT_EQ(d.sent().back(), R"({"t":"role:update","id":"c-0000000001","role":"veterano","perms":["kick","events"]})");
  click(d, "prp-veterano-kick");
  EXPECT_EQ(d.sent().back(), R"({"t":"role:update","id":"c-0000000001","role":"veterano","perms":["events"]})");
  // The server's record settles it: another list now, toggled from the record.
  next_record(d, kOwned, [](boost::json::object& rec) {
    // Chosen to differ from the pending list, which is now just "events". Toggling "events" from
    // that would send an empty list; toggling it from this record gives channels, kick, events, so
    // the result shows which base was used.
    rec["customRoles"].as_array()[0].as_object()["perms"] = boost::json::array{"channels", "kick"};
  });
  ASSERT_TRUE(has(d, "pr-panel-veterano"));  // the panel stays open across records
  click(d, "prp-veterano-events");
  EXPECT_EQ(d.sent().back(),
            R"({"t":"role:update","id":"c-0000000001","role":"veterano","perms":["channels","kick","events"]})");
}

TEST(CommunityRoles, ColoursSendOnlyAChange) {
  Demo d;
  // Gives the first role a colour before the tab opens, so there is a current colour to click
  // again.
  next_record(d, kOwned, [](boost::json::object& rec) {
    rec["customRoles"].as_array()[0].as_object()["color"] = "mint";
  });
  open(d, kOwned, cs::kRoles);
  click(d, "pr-veterano");
  const size_t from = d.sent().size();
  click(d, "prc-veterano-mint");  // the current colour
  EXPECT_EQ(d.sent().size(), from);
  EXPECT_FALSE(d.shows_text("Salvo."));
  // The swatch with nothing after the dash takes the colour away, which is a change from mint and
  // is sent as an empty text.
  click(d, "prc-veterano-");
  EXPECT_EQ(d.sent().back(), R"({"t":"role:update","id":"c-0000000001","role":"veterano","color":""})");
  click(d, "prc-veterano-sky");
  EXPECT_EQ(d.sent().back(), R"({"t":"role:update","id":"c-0000000001","role":"veterano","color":"sky"})");
}

TEST(CommunityRoles, CreateTrimsAndCutsTheNameAndTheLimitDimsTheButton) {
  Demo d;
  open(d, kOwned, cs::kRoles);
  Input in = d.shell_state().community_settings.new_role_input;
  size_t from = d.sent().size();
  set_text(d, in, "   ");
  click(d, "pr-add");  // blank: dimmed, no reaction
  emit(d, in, true);   // Enter with a blank name
  EXPECT_EQ(d.sent().size(), from);
  // A refused name stays in the field exactly as typed, spaces included.
  EXPECT_EQ(in.read(d.app).text(), "   ");
  set_text(d, in, "  Guardiões da Várzea do Sul  ");  // 25 characters once trimmed
  click(d, "pr-add");
  // The name sent is trimmed at both ends and cut without leaving a space at the end: "Guardiões
  // da Várzea" is 19 characters. The accented letters take two bytes each in UTF-8, and the cut
  // leaves them whole.
  EXPECT_EQ(d.sent().back(), R"({"t":"role:create","id":"c-0000000001","name":"Guardiões da Várzea","color":"","perms":[]})");
  // The field is emptied once the request has gone out.
  EXPECT_EQ(in.read(d.app).text(), "");

  // Ten roles: the button does not react; Enter still asks.
  next_record(d, kOwned, [](boost::json::object& rec) {
    boost::json::array roles;
    for (int i = 0; i < 10; ++i) roles.push_back(boost::json::object{{"id", "r" + std::to_string(i)}, {"name", "Cargo " + std::to_string(i)}, {"color", ""}});
    rec["customRoles"] = roles;
  });
  set_text(d, in, "Mais um");
  // Counted afresh, since the successful create above has already added a frame.
  from = d.sent().size();
  click(d, "pr-add");
  EXPECT_EQ(d.sent().size(), from);
  emit(d, in, true);
  EXPECT_EQ(sent_since(d, from, "role:create"), 1u);
}

// The role name is edited in an input shared by all rows, so which role is renamed comes from the
// pencil that opened it. Both blur and Enter commit.
TEST(CommunityRoles, RenameCommitsOnEnterAndLeavesThePanelAlone) {
  Demo d;
  open(d, kOwned, cs::kRoles);
  click(d, "pr-ren-veterano");
  EXPECT_FALSE(has(d, "pr-panel-veterano"));  // the pencil does not toggle the panel
  EXPECT_TRUE(has(d, "pr-rename-box"));
  Input in = d.shell_state().community_settings.role_name_input;
  EXPECT_EQ(in.read(d.app).text(), "Veterano");
  const size_t from = d.sent().size();
  emit(d, in, false);  // blur with the name unchanged: nothing
  EXPECT_EQ(d.sent().size(), from);
  EXPECT_FALSE(has(d, "pr-rename-box"));
  click(d, "pr-ren-veterano");
  set_text(d, in, "  Veterana ");
  emit(d, in, true);
  EXPECT_EQ(d.sent().back(), R"({"t":"role:update","id":"c-0000000001","role":"veterano","name":"Veterana"})");
  // A role gone meanwhile: the rename sends nothing.
  click(d, "pr-ren-novato");
  // Removes "novato", the last role on the list, while its rename is still open.
  next_record(d, kOwned, [](boost::json::object& rec) { rec["customRoles"].as_array().pop_back(); });
  set_text(d, in, "Outro");
  const size_t later = d.sent().size();
  emit(d, in, true);
  EXPECT_EQ(sent_since(d, later, "role:update"), 0u);
}

// The connection drops with the panel already open, so the controls are still there to click and
// it is the sending that has to be refused.
TEST(CommunityRoles, OfflineNothingIsSentAndTheNameStays) {
  Demo d;
  open(d, kOwned, cs::kRoles);
  click(d, "pr-veterano");
  d.update([](Store& s) { s.on_gateway_closed(); });
  const size_t from = d.sent().size();
  click(d, "prp-veterano-kick");
  Input in = d.shell_state().community_settings.new_role_input;
  set_text(d, in, "Novo");
  click(d, "pr-add");
  EXPECT_EQ(d.sent().size(), from);
  EXPECT_EQ(in.read(d.app).text(), "Novo");
  // No "saved" mark may appear for something that was not sent.
  EXPECT_FALSE(d.shell_state().saved_flash_at);
  // A list that never left must not be remembered as sent, or the next toggle would start from
  // permissions the server has not been asked for.
  EXPECT_TRUE(d.shell_state().community_ui.role_perms_sent.empty());
}

TEST(CommunityRoles, EnglishTexts) {
  Demo d({.english = true});
  open(d, kOwned, cs::kRoles);
  click(d, "pr-veterano");
  for (const char* t : {"Roles.", "Color", "Permissions", "Manage channels", "Kick and time out", "Delete role", "Create role",
                        "1 person"}) {
    EXPECT_TRUE(d.shows_text(t)) << t;
  }
}

// --- Members ------------------------------------------------------------------------------------

constexpr const char* kPlain = "u-020";  // a plain member of both communities' member lists

// The owner's full set of actions on a plain member. Role chips send the complete list of roles,
// so the second chip builds on the list just sent, as the permissions of a role do.
TEST(CommunityMemberMenu, OwnerOnAMemberRoleChipsKeepEachOther) {
  Demo d;
  open(d, kOwned, cs::kMembers);
  click(d, std::string("mm-") + kPlain);
  for (const char* id : {"cs-r-admin", "cs-r-mod", "cs-to-5", "cs-to-60", "cs-to-1440", "cs-to-10080", "cs-kick", "cs-ban",
                         "cs-transfer", "pmr-u-020-veterano"}) {
    EXPECT_TRUE(has(d, id)) << id;
  }
  // The rank the person already has is not offered.
  EXPECT_FALSE(has(d, "cs-r-member"));
  EXPECT_FALSE(has(d, "cs-to-0"));  // no time out running
  click(d, "pmr-u-020-veterano");
  EXPECT_EQ(d.sent().back(), R"({"t":"member:roles","id":"c-0000000001","user":"u-020","roles":["veterano"]})");
  EXPECT_TRUE(has(d, "cs-kick"));  // a chip leaves the panel open
  click(d, "pmr-u-020-novato");
  EXPECT_EQ(d.sent().back(), R"({"t":"member:roles","id":"c-0000000001","user":"u-020","roles":["veterano","novato"]})");
  click(d, "cs-to-60");
  // The time out is the last frame but one: choosing it makes the app send another frame right
  // after, which is not checked here.
  EXPECT_EQ(d.sent()[d.sent().size() - 2], R"({"t":"member:timeout","id":"c-0000000001","user":"u-020","minutes":60})");
  EXPECT_FALSE(has(d, "cs-kick"));  // closed
}

// Both confirmations replace a one-click action. Banning asks a question inside the panel; handing
// over needs the community's name typed.
TEST(CommunityMemberMenu, BanAndHandOverConfirmations) {
  Demo d;
  open(d, kOwned, cs::kMembers);
  const std::string toggle = std::string("mm-") + kPlain;
  click(d, toggle);
  click(d, "cs-ban");
  EXPECT_TRUE(d.shows_text("Banir Yasmin Almeida? Não volta nem com convite."));
  EXPECT_FALSE(has(d, "cs-kick"));
  click(d, toggle);  // closed from the row, opened again: the normal panel
  click(d, toggle);
  EXPECT_TRUE(has(d, "cs-kick"));
  // The baseline for the ban and for both hand-over attempts below; counting by type keeps them
  // apart.
  const size_t from = d.sent().size();
  click(d, "cs-ban");
  click(d, "cs-ban-ok");
  EXPECT_EQ(sent_since(d, from, "member:ban"), 1u);
  EXPECT_FALSE(d.shell_state().community_ui.member_menu_open);

  click(d, toggle);
  click(d, "cs-transfer");
  // Read after the hand-over click and dereferenced at once, so the field must exist by then. Here
  // it takes the typed name for the transfer.
  const Input field = *d.shell_state().controls.delete_confirmation;
  set_text(d, field, "devs do nordeste");  // the case counts
  click(d, "cs-tr-ok");
  EXPECT_EQ(sent_since(d, from, "community:transfer"), 0u);
  // Spaces around the name are forgiven, unlike a difference in case.
  set_text(d, field, "  Devs do Nordeste ");
  click(d, "cs-tr-ok");
  EXPECT_EQ(sent_since(d, from, "community:transfer"), 1u);
  EXPECT_EQ(field.read(d.app).text(), "");
}

// Absent buttons are the point here: a moderator gets no ranks, no role chips, no ban and no
// hand-over, even on a plain member.
TEST(CommunityMemberMenu, ModeratorSeesTimeOutAndRemovalOnly) {
  Demo d;
  open(d, kModerated, cs::kMembers);
  click(d, std::string("mm-") + kPlain);
  EXPECT_TRUE(has(d, "cs-to-5"));
  EXPECT_TRUE(has(d, "cs-kick"));
  for (const char* id : {"cs-r-admin", "cs-r-mod", "cs-r-member", "cs-ban", "cs-transfer", "cs-roles-row"}) {
    EXPECT_FALSE(has(d, id)) << id;
  }
}

TEST(CommunityMemberMenu, RunningTimeOutAndOfflineGate) {
  Demo d;
  open(d, kOwned, cs::kMembers);
  d.update([](Store& s) {
    // Puts a time out of 3,600,000 ms, one hour from the store's own clock, straight into the
    // member list. With it running, the panel gains the button that ends it.
    for (auto& m : s.community_members[kOwned])
      if (m.id == kPlain) m.timeoutUntil = s.clock().wall_ms() + 3'600'000;
  });
  click(d, std::string("mm-") + kPlain);
  EXPECT_TRUE(has(d, "cs-to-0"));
  EXPECT_TRUE(has(d, std::string("cs-mem-to-") + kPlain));  // the row's "até" chip
  // Going offline leaves the panel on screen. A refused action must neither close it nor show the
  // saved mark, or it would look done.
  d.update([](Store& s) { s.on_gateway_closed(); });
  const size_t from = d.sent().size();
  click(d, "cs-kick");
  EXPECT_EQ(d.sent().size(), from);
  EXPECT_TRUE(has(d, "cs-kick"));  // the panel stays
  EXPECT_FALSE(d.shell_state().saved_flash_at);
}

TEST(CommunityMembersTab, JoinRequestsCardAndTheBannedView) {
  Demo d({.english = true});
  open(d, kOwned, cs::kMembers);  // the demo answers with twelve requests
  ASSERT_TRUE(has(d, "cs-requests"));
  EXPECT_EQ(d.store().join_request_lists[kOwned].size(), 12u);
  EXPECT_FALSE(has(d, "rq-meta-u-057"));  // no username and no time: no meta line
  d.update([](Store& s) {
    records::CommunityListRow a;
    a.id = "u-040";
    a.name = "Ana";
    a.username = "ana40";
    // 90 seconds ago is shown as "2 min.", so the age is not cut down to whole minutes.
    a.at = s.clock().wall_ms() - 90'000;
    auto& list = s.join_request_lists[kOwned];
    list.insert(list.begin(), {a, a});  // one user twice
    // The total is kept apart from the list, which has 14 rows now. The badge shows this number
    // with the English thousands comma, not the number of rows.
    s.join_request_counts[kOwned] = 1234;
  });
  d.advance(50ms);
  EXPECT_TRUE(d.shows_text("1,234"));
  EXPECT_TRUE(d.shows_text("@ana40 · asked 2 min. ago")) << ::testing::PrintToString(d.texts());
  const size_t before = d.sent().size();
  click(d, "rq-ok-u-040");
  // The decision, once; the session's answer (the community with its new member) brings a
  // fresh member list after it.
  const auto sent = d.sent();
  // Guards the index just below: sent[before] exists only if the click sent something.
  ASSERT_GT(sent.size(), before);
  EXPECT_EQ(sent[before], R"({"t":"community:request-decide","id":"c-0000000001","user":"u-040","approve":true})");
  // Counts frames identical to the decision, so the two rows of one user cannot cause two
  // approvals.
  EXPECT_EQ(std::count(sent.begin() + static_cast<std::ptrdiff_t>(before), sent.end(), sent[before]), 1);
  EXPECT_FALSE(has(d, "rq-u-040"));  // both of its rows went
  EXPECT_TRUE(d.shows_text("1,234"));  // the server's total holds until it sends another
  // Offline a decision keeps the row.
  d.update([](Store& s) { s.on_gateway_closed(); });
  click(d, "rq-no-u-046");
  EXPECT_TRUE(has(d, "rq-u-046"));
}

// The Banned view takes the place of the member list: the requests card and the search box go, and
// switching asks the server for the bans once.
TEST(CommunityMembersTab, BannedViewHasNoCardAndNoEpochDate) {
  Demo d;
  open(d, kOwned, cs::kMembers);
  const size_t from = d.sent().size();
  click(d, "cs-mview-1");
  EXPECT_EQ(sent_since(d, from, "bans:list"), 1u);
  EXPECT_FALSE(has(d, "cs-requests"));
  EXPECT_FALSE(has(d, "cs-mem-search"));
  ASSERT_TRUE(has(d, "unban-u-045"));
  // A missing time is 0, which as a date would be 1 January 1970, or 31 December 1969 in zones
  // behind UTC. Both texts are checked because the zone of the machine is not set here.
  EXPECT_FALSE(d.shows_text("Banido por , 1 de janeiro")) << "a ban without a time has no date";
  EXPECT_FALSE(d.shows_text("Banido por , 31 de dezembro"));
  click(d, "unban-u-045");
  EXPECT_EQ(d.sent().back(), R"({"t":"member:unban","id":"c-0000000001","user":"u-045"})");
  EXPECT_TRUE(d.shows_text("Salvo."));
  // Emptied by hand to reach the text of the empty list.
  d.update([](Store& s) { s.community_bans[kOwned].clear(); });
  d.advance(50ms);
  EXPECT_TRUE(d.shows_text("Ninguém banido por aqui."));
  click(d, "cs-mview-0");
  EXPECT_TRUE(has(d, "cs-requests"));
}

TEST(CommunityMembersTab, BanDateTextInTwoZones) {
  const char* old = std::getenv("TZ");
  // Copied into a string because the pointer from getenv may no longer be valid after setenv
  // changes the variable.
  const std::string saved = old ? old : "";
  struct Case {
    const char* zone;
    int64_t at, now;
    const char* pt;
    const char* en;
  };
  // 2025-01-15 02:30 UTC is still the 14th in São Paulo (UTC-3).
  constexpr int64_t jan15 = 1'736'908'200'000;
  constexpr int64_t day = 86'400'000;
  // Days are calendar days in the local zone, not spans of 24 hours. In São Paulo the ban falls at
  // 23:30 on the 14th; 22 hours later it is 21:30 on the 15th, so the text is already "Ontem". A
  // time of 0 gives no text.
  const Case cases[] = {
      {"UTC", jan15, jan15 + 3 * day, "15 de janeiro", "January 15"},
      {"America/Sao_Paulo", jan15, jan15 + 3 * day, "14 de janeiro", "January 14"},
      {"UTC", jan15, jan15 + 60'000, "Hoje", "Today"},
      {"UTC", jan15, jan15 + day, "Ontem", "Yesterday"},
      {"America/Sao_Paulo", jan15, jan15 + 22 * 3'600'000, "Ontem", "Yesterday"},
      {"UTC", 0, jan15, "", ""},
  };
  for (const auto& k : cases) {
    setenv("TZ", k.zone, 1);
    // Makes the C library take up the zone just set before the dates are worked out.
    tzset();
    EXPECT_EQ(cs::ban_date_text(k.at, k.now, false), k.pt) << k.zone << " " << k.at;
    EXPECT_EQ(cs::ban_date_text(k.at, k.now, true), k.en) << k.zone << " " << k.at;
  }
  // The zone belongs to the whole process. It goes back to what it was, including not being set at
  // all, so that tests run later see their usual one.
  if (old) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

// --- Emojis ------------------------------------------------------------------------------------

TEST(CommunityEmojis, NameCheck) {
  // Spaces are trimmed and capitals lowered before the rule applies: 2 to 14 characters from a to
  // z, digits and underscore. 14 letters pass and 15 do not; "ação" has a fitting length but fails
  // on its accents.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"Gato", "gato"}, {" ab ", "ab"}, {"g", std::nullopt}, {"", std::nullopt}, {"abcdefghijklmn", "abcdefghijklmn"},
      {"abcdefghijklmno", std::nullopt}, {"ação", std::nullopt}, {"a-b", std::nullopt}, {"x_1", "x_1"}};
  for (const auto& [typed, want] : cases) EXPECT_EQ(cs::checked_emoji_name(typed), want) << typed;
}

// Gives the owned community a single emoji, "gato" with id e1. Both callers use it before opening
// the tab.
void with_emojis(Demo& d) {
  next_record(d, kOwned, [](boost::json::object& rec) {
    rec["emojis"] = boost::json::array{boost::json::object{{"id", "e1"}, {"name", "gato"}, {"file", "file:0123456789abcdef0123456789abcdef"}}};
  });
}

TEST(CommunityEmojis, RenameAndDelete) {
  Demo d;
  with_emojis(d);
  open(d, kOwned, cs::kEmojis);
  click(d, "pe-n-e1");
  ASSERT_TRUE(has(d, "pe-g-e1"));
  // The emoji rename borrows the input that the Roles tab uses for role names.
  Input in = d.shell_state().community_settings.role_name_input;
  EXPECT_EQ(in.read(d.app).text(), "gato");
  const size_t from = d.sent().size();
  set_text(d, in, "gato!");  // invalid: the rename ends, nothing is sent, the rule is said
  emit(d, in, true);
  EXPECT_EQ(d.sent().size(), from);
  EXPECT_FALSE(has(d, "pe-g-e1"));
  ASSERT_FALSE(d.store().notices.queue().empty());
  EXPECT_EQ(d.store().notices.queue().back().title, "Emoji da comunidade");
  EXPECT_EQ(d.store().notices.queue().back().body, "Dê um nome de 2 a 14 letras minúsculas, números ou _.");
  click(d, "pe-n-e1");
  // Valid once trimmed and lowered, and committed by blur this time: " Gatinho " is sent as
  // "gatinho".
  set_text(d, in, " Gatinho ");
  emit(d, in, false);
  EXPECT_EQ(d.sent().back(), R"({"t":"emoji:rename","id":"c-0000000001","emoji":"e1","name":"gatinho"})");
  // Deleting an emoji has no question; the click sends it.
  click(d, "pe-x-e1");
  EXPECT_EQ(d.sent().back(), R"({"t":"emoji:delete","id":"c-0000000001","emoji":"e1"})");
}

TEST(CommunityEmojis, UploadButtonFollowsTheNameAndTheSlot) {
  Demo d({.english = true});
  with_emojis(d);
  int asked = 0;
  // Stands in for the system's file dialog. It counts the requests and never calls back, so no
  // upload starts and the slot is set by hand further down.
  cs::emoji_chooser() = [&](const gui::FileChooserOptions& o, gui::FileChooserCallback) {
    EXPECT_FALSE(o.multiple);
    ++asked;
  };
  open(d, kOwned, cs::kEmojis);
  Input in = d.shell_state().community_settings.emoji_name_input;
  EXPECT_TRUE(d.shows_text("PNG, JPG, WebP or GIF. The image becomes a 128 px square."));
  click(d, "pe-up");  // no name
  set_text(d, in, "g");
  EXPECT_TRUE(d.shows_text("Pick a name with 2 to 14 lowercase letters, numbers or _."));
  // Lowered to "gato", which the community already has, so the comparison is made on the checked
  // name and not on the typed one.
  set_text(d, in, "Gato");
  EXPECT_TRUE(d.shows_text("There's already an emoji with that name here."));
  click(d, "pe-up");
  // Neither the click without a name nor the one with a taken name opened the chooser.
  EXPECT_EQ(asked, 0);
  set_text(d, in, "Novo");
  click(d, "pe-up");
  EXPECT_EQ(asked, 1);
  // The community upload slot taken by another community's cover: busy, still "Upload image".
  d.update([](Store& s) { s.uploads.community_upload = store::CommunityEdit{"c-0000000002", "cover"}; });
  d.advance(50ms);
  click(d, "pe-up");
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(d.shows_text("Upload image"));
  // Now the slot belongs to this community's emoji, and so the button's label changes too.
  d.update([](Store& s) { s.uploads.community_upload = store::CommunityEdit{kOwned, "emoji"}; });
  d.advance(50ms);
  EXPECT_TRUE(d.shows_text("Uploading"));
  cs::emoji_chooser() = images::default_chooser();
}

}  // namespace
}  // namespace zuna
