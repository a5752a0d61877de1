/*
 * Checks the Portuguese and English wording of feed texts: version notices, call card lines,
 * activity sentences, stats, milestones and button labels. Most cases go to check as rows of a
 * name, the Portuguese text, the English text and a callable that takes the language, so the two
 * strings must stay in that order. Call card items start as JSON text, pass through line and are
 * compared directly, because an item may produce no text. Several items at once then go through
 * dot_join, which adds the separator and the limit. The tests share no mutable state, so their
 * order does not matter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>

#include "zuna-core/src/texts/feed.hpp"
#include "zuna-core/tests/texts_case.hpp"

using namespace zuna::texts;
using texts_test::check;
namespace json = boost::json;

namespace {

std::string line(const char* item, Lang lang) {
  return call_card_line(json::parse(item), lang).value_or("<none>");
}

}  // namespace

// The version goes in as bare text and the functions supply the words around it, including the
// brackets in latest_version. The short ready notice ends without a full stop, while the longer
// ones are whole sentences.
TEST(TextsFeed, UpdateTexts) {
  check({
      {"ready", "Versão 1.2 pronta", "Version 1.2 is ready", [](Lang l) { return version_ready("1.2", l); }},
      {"restart", "Versão 1.2 pronta. Reinicia em segundos e volta onde você estava.",
       "Version 1.2 is ready. Restarts in seconds and brings you back where you were.",
       [](Lang l) { return update_ready_restart("1.2", l); }},
      {"after call", "Versão 1.2 pronta. Atualiza sozinha quando você sair da call.",
       "Version 1.2 is ready. It updates on its own when you leave the call.",
       [](Lang l) { return update_ready_after_call("1.2", l); }},
      {"latest", "Você está na versão mais nova (1.2).", "You're on the latest version (1.2).",
       [](Lang l) { return latest_version("1.2", l); }},
      {"downloading", "Baixando a versão 1.2. Avisamos quando estiver pronta.",
       "Downloading version 1.2. We'll let you know when it's ready.",
       [](Lang l) { return downloading_version("1.2", l); }},
  });
}

// For "friends", n is the total and names holds only some of the people. When n equals the one or
// two names given, they stand alone; otherwise the rest is n minus the names shown, never below 0.
// Two names with n 5 give "3 more", and two names with n 1 give "0 more". Blank and non-string
// names are skipped before the first two are taken, so "Ana", "", 7, "Bia", "Caio" shows Ana and
// Bia.
TEST(TextsFeed, CallCardLines) {
  // Numbers of the wrong JSON type are not converted. For "busy", the string "4" and the negative
  // -3 both count as 0. For "together", the integer 5400 is 1 h 30, but 5400.0 parses as a double
  // and 18446744073709551615 does not fit a signed 64-bit integer, so both read as 1 min. A
  // missing name, an unknown or non-string kind, or an item that is not an object gives no line.
  struct Row {
    const char* item;
    const char* pt;
    const char* en;
  } rows[] = {
      {R"({"k":"focus"})", "Sessão de foco rolando", "Focus session running"},
      {R"({"k":"work"})", "Sala de estudo e trabalho", "Study and work room"},
      {R"({"k":"busy","n":4})", "4 pessoas conversando", "4 people talking"},
      {R"({"k":"busy","n":1})", "1 pessoa conversando", "1 person talking"},
      {R"({"k":"busy","n":"4"})", "0 pessoas conversando", "0 people talking"},
      {R"({"k":"busy","n":-3})", "0 pessoas conversando", "0 people talking"},
      {R"({"k":"friends","names":["Ana"],"n":1})", "Ana está aqui", "Ana is here"},
      {R"({"k":"friends","names":["Ana"],"n":3})", "Ana e mais 2 estão aqui", "Ana and 2 more are here"},
      {R"({"k":"friends","names":["Ana"]})", "Ana e mais 0 estão aqui", "Ana and 0 more are here"},
      {R"({"k":"friends","names":["Ana","Bia"],"n":2})", "Ana e Bia estão aqui", "Ana and Bia are here"},
      {R"({"k":"friends","names":["Ana","Bia"],"n":5})", "Ana, Bia e mais 3 estão aqui",
       "Ana, Bia and 3 more are here"},
      {R"({"k":"friends","names":["Ana","",7,"Bia","Caio"],"n":5})", "Ana, Bia e mais 3 estão aqui",
       "Ana, Bia and 3 more are here"},
      {R"({"k":"friends","names":["Ana","Bia"],"n":1})", "Ana, Bia e mais 0 estão aqui",
       "Ana, Bia and 0 more are here"},
      {R"({"k":"friends","names":[""],"n":5})", "<none>", "<none>"},
      {R"({"k":"together","name":"Ana","secs":5400})", "Você e Ana já passaram 1 h 30 juntos",
       "You and Ana have spent 1h 30m together"},
      {R"({"k":"together","name":"Ana","secs":5400.0})", "Você e Ana já passaram 1 min juntos",
       "You and Ana have spent 1m together"},
      {R"({"k":"together","name":"Ana","secs":18446744073709551615})", "Você e Ana já passaram 1 min juntos",
       "You and Ana have spent 1m together"},
      {R"({"k":"together","secs":5400})", "<none>", "<none>"},
      {R"({"k":"party"})", "<none>", "<none>"},
      {R"({"k":"abc"})", "<none>", "<none>"},
      {R"({"k":5})", "<none>", "<none>"},
      {R"(["focus"])", "<none>", "<none>"},
  };
  for (const Row& r : rows) {
    // The raw JSON is added to the failure message because the rows have no name of their own.
    EXPECT_EQ(line(r.item, Lang::pt), r.pt) << r.item;
    EXPECT_EQ(line(r.item, Lang::en), r.en) << r.item;
  }
  // The parsed value needs a name here: as_array returns a reference into it, which must stay
  // valid for both calls below.
  const json::value items = json::parse(R"([{"k":"focus"},{"k":"busy","n":4},{"k":"party"}])");
  // "party" has no line, so it leaves neither text nor a trailing separator behind.
  EXPECT_EQ(dot_join(items.as_array(), Lang::en), "Focus session running · 4 people talking");
  EXPECT_EQ(dot_join(items.as_array(), Lang::pt), "Sessão de foco rolando · 4 pessoas conversando");
  EXPECT_EQ(dot_join({}, Lang::en), "");
  const json::value lineless_first = json::parse(R"([{"k":"party"},{"k":"focus"},{"k":"busy","n":4}])");
  // With a limit of 1, "party" is passed over, "focus" uses up the limit and "busy" is dropped.
  // Counting items instead of lines would give an empty string here.
  EXPECT_EQ(dot_join(lineless_first.as_array(), Lang::en, 1), "Focus session running")
      << "an item without a line does not count towards the limit";
  // A limit of 0 means no lines at all, not an unlimited number.
  EXPECT_EQ(dot_join(lineless_first.as_array(), Lang::en, 0), "");
}

// The sentence comes back in three pieces, with the room name apart from the words around it. The
// spaces belong to the end of lead and the start of tail, so joining the pieces gives "spent 10m
// in Lounge with Ana and 2 others".
TEST(TextsFeed, NamesAndOthers) {
  const std::vector<std::string> three{"Ana", "Bia", "Caio"};
  // 600 seconds are 10 minutes. With three names only the first is shown and the other two are
  // counted.
  ActivityLine en = names_and_others(600, "Lounge", three, Lang::en);
  EXPECT_EQ(en.lead, "spent 10m in ");
  EXPECT_EQ(en.room, "Lounge");
  EXPECT_EQ(en.tail, " with Ana and 2 others");
  ActivityLine pt = names_and_others(600, "Lounge", three, Lang::pt);
  EXPECT_EQ(pt.lead, "ficou 10 min na sala ");
  EXPECT_EQ(pt.tail, " com Ana e mais 2");

  // Two names are both written out, since "and 1 other" would be no shorter. A blank name is
  // treated like an empty list: the tail is empty, without a dangling "with".
  const std::vector<std::string> two{"Ana", "Bia"}, one{"Ana"}, blank{""};
  EXPECT_EQ(names_and_others(60, "R", two, Lang::pt).tail, " com Ana e Bia");
  EXPECT_EQ(names_and_others(60, "R", two, Lang::en).tail, " with Ana and Bia");
  EXPECT_EQ(names_and_others(60, "R", one, Lang::en).tail, " with Ana");
  EXPECT_EQ(names_and_others(60, "R", blank, Lang::en).tail, "");
  EXPECT_EQ(names_and_others(60, "R", {}, Lang::pt).tail, "");
}

TEST(TextsFeed, ActiveDaysStatsAndMilestones) {
  // The weekday counts from Monday as 0 and the month from January as 0, and both wrap: 9 mod 7 is
  // 2, Wednesday, and 13 mod 12 is 1, February. Zero seconds read as "no voice", while 3900
  // seconds are 1 hour and 5 minutes, with the minutes padded to two digits. An unknown stat gives
  // an empty label. The congrats part appears for 3 and is left out for 0, and a milestone label
  // is inserted as given, so Portuguese text stays Portuguese in the English sentence.
  check({
      {"active days wraps", "qua, 3 fev · sem voz", "Wed, Feb 3 · no voice",
       [](Lang l) { return active_days_summary(9, 3, 13, 0, l); }},
      {"active days voice", "sáb, 7 dez · 1 h 05", "Sat, Dec 7 · 1h 05m",
       [](Lang l) { return active_days_summary(5, 7, 11, 3900, l); }},
      {"hours", "12 horas em voz", "12 voice hours", [](Lang l) { return stat_label("hours", 12, l); }},
      {"one hour", "1 hora em voz", "1 voice hour", [](Lang l) { return stat_label("hours", 1, l); }},
      {"members", "100 membros", "100 members", [](Lang l) { return stat_label("members", 100, l); }},
      {"one member", "1 membro", "1 member", [](Lang l) { return stat_label("members", 1, l); }},
      {"streak", "5 dias seguidos", "5 day streak", [](Lang l) { return stat_label("streak", 5, l); }},
      {"one day streak", "1 dia seguido", "1 day streak", [](Lang l) { return stat_label("streak", 1, l); }},
      {"unknown stat", "", "", [](Lang l) { return stat_label("followers", 10, l); }},
      {"milestone members", "viu X chegar a 100 membros", "saw X reach 100 members",
       [](Lang l) { return reached_milestone("members", 100, "X", l); }},
      {"milestone hours", "chegou a 10 horas em voz", "hit a 10 voice hours",
       [](Lang l) { return reached_milestone("hours", 10, "X", l); }},
      {"milestone unknown", "chegou a ", "hit a ", [](Lang l) { return reached_milestone("followers", 10, "X", l); }},
      {"latest with congrats", "Último marco: 5 dias seguidos · 3 parabéns",
       "Latest milestone: 5 dias seguidos · 3 congrats",
       [](Lang l) { return latest_milestone("5 dias seguidos", 3, l); }},
      {"latest without", "Último marco: M", "Latest milestone: M", [](Lang l) { return latest_milestone("M", 0, l); }},
      {"congrats", "Ana deu parabéns: marco", "Ana congratulated you on your marco",
       [](Lang l) { return congrats_notice("Ana", "marco", l); }},
  });
}

// Keys match by exact case. An unknown cheer gives an empty label, while an unknown or empty
// button key falls back to "Open", so a button still has text.
TEST(TextsFeed, Lookups) {
  check({
      {"cheer", "Explodiu a mente", "Mind blown", [](Lang l) { return std::string(cheer_label("mente", l)); }},
      {"cheer case", "", "", [](Lang l) { return std::string(cheer_label("Amei", l)); }},
      {"cta", "Inscrever-se", "Sign up", [](Lang l) { return std::string(feed_cta_label("signup", l)); }},
      {"cta open", "Abrir", "Open", [](Lang l) { return std::string(feed_cta_label("open", l)); }},
      {"cta unknown", "Abrir", "Open", [](Lang l) { return std::string(feed_cta_label("", l)); }},
  });
}
