/*
 * Builds the texts of calls, screen sharing and community joins. Fixed codes and keys go through
 * two constant tables and come back as views, while texts with a name or a number in them are
 * formatted into new strings. Each pair of texts is given Portuguese first, then English, and
 * swapping the two would show the wrong language.
 */
#include "zuna-core/src/texts/voice.hpp"

#include "zuna-core/src/texts/detail.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::texts {

using detail::pick;
using detail::Row;
using detail::say;

namespace {

// The first column is the reason code compared with the input; the other two are shown.
constexpr Row kJoinDenied[] = {
    {"banned", "Você não pode entrar nesta comunidade.", "You can't join this community."},
    {"expired", "Este convite não vale mais.", "This invite is no longer valid."},
    {"protected", "Essa comunidade é só para maiores de 18 com idade verificada.",
     "This community is only for verified adults 18+."},
};

constexpr Row kAmbience[] = {
    {"chuva", "Chuva", "Rain"},         {"vento", "Vento", "Wind"}, {"floresta", "Floresta", "Forest"},
    {"fogueira", "Fogueira", "Campfire"}, {"mar", "Mar", "Ocean"},
};

}  // namespace

std::string mic_in_use_elsewhere_text(std::string_view app_name, Lang lang) {
  // Without a name the template would have a gap where the app belongs, so a separate sentence is
  // used.
  if (app_name.empty())
    return std::string(pick(lang,
                            "Outro app também está usando o seu microfone. Saia da chamada lá para a sua voz sair limpa aqui.",
                            "Another app is also using your microphone. Leave the call there so your voice sounds clean here."));
  return say(lang, "O {} também está usando o seu microfone. Saia da chamada lá para a sua voz sair limpa aqui.",
             "{} is also using your microphone. Leave the call there so your voice sounds clean here.", app_name);
}

std::string_view join_denied_text(std::optional<std::string_view> reason, Lang lang) {
  // A missing reason becomes an empty key, which matches no row, and so ends in the same fallback
  // as an unknown code. Both languages' fallbacks are passed because lookup does the choosing.
  return detail::lookup(kJoinDenied, reason.value_or(""), lang, MainTexts::for_language(false).code_doesnt_exist_was,
                        MainTexts::for_language(true).code_doesnt_exist_was);
}

std::string_view ambience_name(std::string_view key, Lang lang) {
  return detail::lookup(kAmbience, key, lang, "", "");
}

std::string join_community_prompt_text(std::optional<std::string_view> name, Lang lang) {
  if (!name) return std::string(pick(lang, "Entrar nesta comunidade?", "Join this community?"));
  return say(lang, "Entrar em {}?", "Join {}?", *name);
}

std::string sharing_screen_text(std::string_view name, Lang lang) {
  return say(lang, "{} está mostrando a tela", "{} is sharing their screen", name);
}

std::string watching_count_text(uint64_t n, Lang lang) {
  // Only 1 takes the singular; 0 goes on to the plural, "0 people watching".
  if (n == 1) return std::string(pick(lang, "1 pessoa assistindo", "1 person watching"));
  return say(lang, "{} pessoas assistindo", "{} people watching", n);
}

std::string count_text(uint64_t n, Lang lang) { return say(lang, "Escolha até {}", "Pick up to {}", n); }

}  // namespace zuna::texts
