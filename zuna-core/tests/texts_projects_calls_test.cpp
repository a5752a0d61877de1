/*
 * Checks texts for projects, apps, calls and presence in both languages. Plain sentences insert
 * names and counts into fixed wording, and lookups turn a key into a label or a general fallback.
 * Two functions, instrument_label and presence_activity, can also return no text at all; those
 * cases are compared with std::nullopt outside check, whose rows need a string.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "zuna-core/src/texts/calls.hpp"
#include "zuna-core/src/texts/projects.hpp"
#include "zuna-core/tests/texts_case.hpp"

using namespace zuna::texts;
using texts_test::check;

// Here unknown keys get a usable text instead of an empty one: a general error, "In progress" for
// a version state, "Other point" for a flag and "Website" for a link. Keys are case-sensitive, so
// the uppercase "X" ends up as a website.
TEST(TextsProjects, LookupsAndSentences) {
  // The lookups' results are turned into std::string here, while the sentence functions are
  // returned directly.
  auto s = [](std::string_view v) { return std::string(v); };
  check({
      {"project unknown", "Tente de novo daqui a pouco.", "Try again in a moment.",
       [=](Lang l) { return s(project_error("x", l)); }},
      {"project not-friend", "Só amigos podem entrar no projeto.", "Only friends can join the project.",
       [=](Lang l) { return s(project_error("not-friend", l)); }},
      {"session empty", "Não deu certo agora. Confira a internet e tente de novo.",
       "That did not work. Check your connection and try again.", [=](Lang l) { return s(app_session_error("", l)); }},
      {"version state", "Com a equipe", "With the team",
       [=](Lang l) { return s(app_version_state("aguardando_equipe", l)); }},
      {"version unknown", "Em andamento", "In progress", [=](Lang l) { return s(app_version_state("x", l)); }},
      {"flag", "Não usa o SDK do Tavro Fanu", "Does not use the Tavro Fanu SDK",
       [=](Lang l) { return s(app_flag_label("sem_sdk", l)); }},
      {"flag unknown", "Outro ponto", "Other point", [=](Lang l) { return s(app_flag_label("", l)); }},
      {"social", "GitHub", "GitHub", [=](Lang l) { return s(social_link_label("github", l)); }},
      {"social case", "Site", "Website", [=](Lang l) { return s(social_link_label("X", l)); }},
      {"projects of", "Projetos de Rua", "Projects in Rua", [](Lang l) { return projects_of("Rua", l); }},
      {"apps", "2 de 5 apps", "2 of 5 apps", [](Lang l) { return apps_of_total(2, 5, l); }},
      {"requests", "1 de 20 pedidos hoje", "1 of 20 requests today", [](Lang l) { return requests_today(1, 20, l); }},
      {"ai limit", "Você usou os 20 pedidos ao Tavro de hoje. Amanhã o contador zera.",
       "You used today's 20 Tavro requests. The count resets tomorrow.", [](Lang l) { return ai_daily_limit(20, l); }},
      {"asked by", "pedido por Ana", "asked by Ana", [](Lang l) { return asked_by("Ana", l); }},
      {"opened app", "Ana abriu um app na sala.", "Ana opened an app in the room.",
       [](Lang l) { return opened_app_in_room("Ana", l); }},
  });
}

// Channel functions take the bare name and add the # themselves, so passing "#geral" would double
// it. Word order differs by language: the volume label puts the name last in Portuguese and first,
// with a possessive, in English.
TEST(TextsCalls, Sentences) {
  check({
      {"incoming", "Ana está te ligando", "Ana is calling you", [](Lang l) { return incoming_call("Ana", l); }},
      {"busy", "Ana já está em outra chamada", "Ana is on another call",
       [](Lang l) { return busy_in_other_call("Ana", l); }},
      {"mention", "Ana mencionou você em #geral", "Ana mentioned you in #geral",
       [](Lang l) { return mention_notice("Ana", "geral", l); }},
      {"dm placeholder", "Mensagem para Ana", "Message Ana", [](Lang l) { return message_placeholder_dm("Ana", l); }},
      {"channel placeholder", "Mensagem em #geral", "Message #geral",
       [](Lang l) { return message_placeholder_channel("geral", l); }},
      {"welcome", "Boas-vindas ao #geral.", "Welcome to #geral.", [](Lang l) { return welcome_to_channel("geral", l); }},
      {"volume", "Volume de Ana", "Ana's volume", [](Lang l) { return user_volume_label("Ana", l); }},
      {"mic hint", "Fala alguma coisa, Ana. Se a barra acender verde, a galera vai te ouvir.",
       "Say something, Ana. If the bar lights up green, people will hear you.",
       [](Lang l) { return mic_test_hint("Ana", l); }},
      {"version", "Versão 2.0 disponível", "Version 2.0 is available", [](Lang l) { return version_available("2.0", l); }},
  });
}

TEST(TextsCalls, InstrumentsAndPresence) {
  EXPECT_EQ(instrument_label("agogo", Lang::pt), "Agogô");
  EXPECT_EQ(instrument_label("sino", Lang::en), "Bell");
  // Keys must match in case, and an unknown instrument has no label instead of a default one.
  EXPECT_EQ(instrument_label("Sino", Lang::pt), std::nullopt);

  // Two questions choose the wording: whether a label remains after trimming, and whether the
  // state is exactly "building". "Building" with a capital therefore gives the "open" form.
  // Trimming also removes U+3000, a space outside ASCII, so a label made only of such characters
  // counts as missing. value() throws if no text comes back, which fails the test.
  check({
      {"blank label building", "Construindo no Tavro Code", "Building in Tavro Code",
       [](Lang l) { return presence_activity("code", " \t\u3000", "building", l).value(); }},
      {"no label idle", "No Tavro Code", "In Tavro Code",
       [](Lang l) { return presence_activity("code", std::nullopt, "idle", l).value(); }},
      {"trimmed label building", "Construindo Loja no Tavro Code", "Building Loja in Tavro Code",
       [](Lang l) { return presence_activity("code", "  Loja\n", "building", l).value(); }},
      {"label open", "Loja aberto no Tavro Code", "Loja open in Tavro Code",
       [](Lang l) { return presence_activity("code", "Loja", "Building", l).value(); }},
  });
  // The app key decides first: "Code" and "editor" are not recognized, so there is no text even
  // with a valid label and state.
  EXPECT_EQ(presence_activity("Code", "Loja", "building", Lang::en), std::nullopt);
  EXPECT_EQ(presence_activity("editor", std::nullopt, "building", Lang::pt), std::nullopt);
}
