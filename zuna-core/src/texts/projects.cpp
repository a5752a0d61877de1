/*
 * Supplies the wording for projects, mini-apps, usage limits and profile links. Codes and keys go
 * through a lookup in a constant table whose rows hold the key, the Portuguese text and the
 * English text, in that order; a key that is not listed gets a general text, so callers need no
 * check of their own. Names and counts are put into a sentence template for the chosen language.
 * The functions are independent of each other and keep no state.
 */
#include "zuna-core/src/texts/projects.hpp"

#include "zuna-core/src/texts/detail.hpp"

namespace zuna::texts {

using detail::lookup;
using detail::Row;
using detail::say;

namespace {

// Keys must be spelled exactly as the codes arrive: "not-friend" has a hyphen, while "not_in_room"
// in the next table has underscores. A misspelled key shows up only as the general text.
constexpr Row kProjectErrors[] = {
    {"limit", "Chegou ao limite. Apague algo e tente de novo.", "You hit the limit. Remove something and try again."},
    {"invalid", "Confira os campos e tente de novo.", "Check the fields and try again."},
    {"account", "Entre com a sua conta Tavro para usar projetos.", "Sign in with your Tavro account to use projects."},
    {"forbidden", "Você não tem permissão para isso.", "You do not have permission for that."},
    {"not-friend", "Só amigos podem entrar no projeto.", "Only friends can join the project."},
    {"unavailable", "Os arquivos estão indisponíveis agora. Tente daqui a pouco.",
     "Files are unavailable right now. Try again soon."},
};

// "limit" is a key in kProjectErrors as well, with another meaning: there something must be
// removed, here the app sent too much at once. A code therefore has to go to the function for its
// own area.
constexpr Row kSessionErrors[] = {
    {"age", "Este app não está disponível para a sua idade.", "This app is not available for your age."},
    {"busy", "Já tem um app aberto nesta sala.", "There is already an app open in this room."},
    {"full", "O app está lotado.", "The app is full."},
    {"draft", "Este rascunho só abre para quem o criou.", "This draft only opens for the person who made it."},
    {"token", "A autorização venceu. Tente abrir de novo.", "The authorization expired. Try opening it again."},
    {"limit", "O app mandou coisas demais de uma vez. Algumas ações não chegaram.",
     "The app sent too much at once. Some actions did not go through."},
    {"removed", "Esta versão do app saiu do ar.", "This version of the app was taken down."},
    {"not_in_room", "Entre na sala de voz para abrir ou entrar no app.", "Join the voice room to open or join the app."},
};

// The keys are identifiers and not display text, even though they are Portuguese: "publicada" is
// shown as "No diretório" and "substituida" as "Versão antiga".
constexpr Row kVersionStates[] = {
    {"rascunho", "Rascunho", "Draft"},
    {"revisao_ia", "Em revisão automática", "In automatic review"},
    {"aguardando_equipe", "Com a equipe", "With the team"},
    {"publicada", "No diretório", "In the directory"},
    {"rejeitada", "Recusado", "Declined"},
    {"retirada", "Fora do diretório", "Out of the directory"},
    {"substituida", "Versão antiga", "Old version"},
};

// Keys are written without accents, as in "violencia", and the accents appear only in the labels.
constexpr Row kFlags[] = {
    {"rede", "Uso de rede", "Network use"},
    {"script_externo", "Script de fora", "Outside script"},
    {"coleta_de_dados", "Coleta de dados", "Data collection"},
    {"conteudo_sexual", "Conteúdo sexual", "Sexual content"},
    {"violencia", "Violência", "Violence"},
    {"idade", "Faixa de idade", "Age rating"},
    {"golpe", "Possível golpe", "Possible scam"},
    {"marca_de_terceiro", "Marca de terceiros", "Third party brand"},
    {"tamanho", "Arquivo grande", "Large file"},
    {"sem_sdk", "Não usa o SDK do Tavro Fanu", "Does not use the Tavro Fanu SDK"},
};

// Both language columns need the name, even though they are equal, because the lookup reads the
// column of the requested language.
constexpr Row kSocial[] = {
    {"x", "X", "X"},
    {"youtube", "YouTube", "YouTube"},
    {"github", "GitHub", "GitHub"},
    {"linkedin", "LinkedIn", "LinkedIn"},
    {"twitch", "Twitch", "Twitch"},
    {"tiktok", "TikTok", "TikTok"},
    {"instagram", "Instagram", "Instagram"},
};

}  // namespace

std::string_view project_error(std::string_view code, Lang lang) {
  return lookup(kProjectErrors, code, lang, "Tente de novo daqui a pouco.", "Try again in a moment.");
}

std::string projects_of(std::string_view name, Lang lang) {
  return say(lang, "Projetos de {}", "Projects in {}", name);
}

std::string_view app_session_error(std::string_view code, Lang lang) {
  // An unlisted code is worded as a connection problem, so a failure with another cause needs its
  // own row to avoid misleading the user.
  return lookup(kSessionErrors, code, lang, "Não deu certo agora. Confira a internet e tente de novo.",
                "That did not work. Check your connection and try again.");
}

std::string opened_app_in_room(std::string_view name, Lang lang) {
  return say(lang, "{} abriu um app na sala.", "{} opened an app in the room.", name);
}

std::string_view app_version_state(std::string_view key, Lang lang) {
  // An unknown state reads as still in progress, even if it is a final one; a new final state
  // therefore needs a row.
  return lookup(kVersionStates, key, lang, "Em andamento", "In progress");
}

std::string_view app_flag_label(std::string_view key, Lang lang) {
  return lookup(kFlags, key, lang, "Outro ponto", "Other point");
}

// Both counts have the same type, so swapping them compiles without complaint. The used amount
// comes first: 3 and 10 give "3 de 10 apps".
std::string apps_of_total(std::uint64_t used, std::uint64_t limit, Lang lang) {
  return say(lang, "{} de {} apps", "{} of {} apps", used, limit);
}

std::string requests_today(std::uint64_t used, std::uint64_t limit, Lang lang) {
  return say(lang, "{} de {} pedidos hoje", "{} of {} requests today", used, limit);
}

// Takes only the allowance, because the sentence is meant for the moment it is used up;
// requests_today covers the count before that.
std::string ai_daily_limit(std::uint64_t limit, Lang lang) {
  return say(lang, "Você usou os {} pedidos ao Tavro de hoje. Amanhã o contador zera.",
             "You used today's {} Tavro requests. The count resets tomorrow.", limit);
}

std::string asked_by(std::string_view name, Lang lang) { return say(lang, "pedido por {}", "asked by {}", name); }

// Any other kind is labelled as a plain website, so the link still has a name to show.
std::string_view social_link_label(std::string_view kind, Lang lang) {
  return lookup(kSocial, kind, lang, "Site", "Website");
}

}  // namespace zuna::texts
