// The voice, join and pick-limit texts in both languages.
#include "zuna-core/src/texts/voice.hpp"

#include "zuna-core/src/store/store.hpp"
#include "zuna-core/tests/texts_case.hpp"

namespace zuna::test {
namespace {

using texts::Lang;
using texts_test::Case;
using texts_test::check;

// A row holds a label, the Portuguese text, the English text and a function that builds the text
// for a given language. The lambdas wrap some results in std::string so that every row has the
// same return type.
TEST(VoiceTextsTest, Table) {
  using namespace texts;
  // Several rows pin the fallbacks. An empty app name reads as another app. A missing reason and
  // an unknown one both say that the code doesn't exist, and reasons match by exact case, so
  // "Banned" is unknown. Ambience keys are lower case too, and an unknown key gives an empty text.
  // Only a count of 1 takes the singular, 0 takes the plural, and 1200 is written without a
  // separator.
  check({
      {"mic, named", "O Zap também está usando o seu microfone. Saia da chamada lá para a sua voz sair limpa aqui.",
       "Zap is also using your microphone. Leave the call there so your voice sounds clean here.",
       [](Lang l) { return mic_in_use_elsewhere_text("Zap", l); }},
      {"mic, no name", "Outro app também está usando o seu microfone. Saia da chamada lá para a sua voz sair limpa aqui.",
       "Another app is also using your microphone. Leave the call there so your voice sounds clean here.",
       [](Lang l) { return mic_in_use_elsewhere_text("", l); }},
      {"banned", "Você não pode entrar nesta comunidade.", "You can't join this community.",
       [](Lang l) { return std::string(join_denied_text("banned", l)); }},
      {"expired", "Este convite não vale mais.", "This invite is no longer valid.",
       [](Lang l) { return std::string(join_denied_text("expired", l)); }},
      {"protected", "Essa comunidade é só para maiores de 18 com idade verificada.",
       "This community is only for verified adults 18+.",
       [](Lang l) { return std::string(join_denied_text("protected", l)); }},
      {"no reason", "Esse código não existe ou foi trocado.", "That code doesn't exist or was replaced.",
       [](Lang l) { return std::string(join_denied_text(std::nullopt, l)); }},
      {"other reason", "Esse código não existe ou foi trocado.", "That code doesn't exist or was replaced.",
       [](Lang l) { return std::string(join_denied_text("Banned", l)); }},
      {"rain", "Chuva", "Rain", [](Lang l) { return std::string(ambience_name("chuva", l)); }},
      {"campfire", "Fogueira", "Campfire", [](Lang l) { return std::string(ambience_name("fogueira", l)); }},
      {"ocean", "Mar", "Ocean", [](Lang l) { return std::string(ambience_name("mar", l)); }},
      {"capitalised key", "", "", [](Lang l) { return std::string(ambience_name("Chuva", l)); }},
      {"join named", "Entrar em Turma?", "Join Turma?", [](Lang l) { return join_community_prompt_text("Turma", l); }},
      {"join unnamed", "Entrar nesta comunidade?", "Join this community?",
       [](Lang l) { return join_community_prompt_text(std::nullopt, l); }},
      {"sharing", "Bia está mostrando a tela", "Bia is sharing their screen",
       [](Lang l) { return sharing_screen_text("Bia", l); }},
      {"watching 1", "1 pessoa assistindo", "1 person watching", [](Lang l) { return watching_count_text(1, l); }},
      {"watching 0", "0 pessoas assistindo", "0 people watching", [](Lang l) { return watching_count_text(0, l); }},
      {"watching 1200", "1200 pessoas assistindo", "1200 people watching",
       [](Lang l) { return watching_count_text(1200, l); }},
      {"pick 3", "Escolha até 3", "Pick up to 3", [](Lang l) { return count_text(3, l); }},
      {"pick 0", "Escolha até 0", "Pick up to 0", [](Lang l) { return count_text(0, l); }},
  });
}

TEST(VoiceTextsTest, ChannelNameOfficialThenOwn) {
  // The name "raw" is there to show that it is not used: for an id under tavro/ the name comes
  // from the id and the language.
  store::Channel official{.id = "tavro/lobby", .name = "raw"};
  // An id without that prefix belongs to a community's own channel, whose name is returned as it
  // was given.
  store::Channel own{.id = "c/x", .name = "geral"};
  // The second argument asks for English.
  EXPECT_EQ(Store::channel_name(official, true), "lobby");
  // This line proves the translation, since the English name equals the end of the id.
  EXPECT_EQ(Store::channel_name(official, false), "saguão");
  // English is asked for, yet the Portuguese name stays.
  EXPECT_EQ(Store::channel_name(own, true), "geral");
}

}  // namespace
}  // namespace zuna::test
