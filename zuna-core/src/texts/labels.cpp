/*
 * Turns short keys into display names for community categories, countries, accent colours and
 * community art. Each function searches its own constant table for an exact key and returns the
 * text of the chosen language, without allocating. Accent colours fall back to a real name, while
 * the other three return an empty view, which lets a caller notice an unknown key. The views point
 * to static text and stay valid for the whole run.
 */
#include "zuna-core/src/texts/labels.hpp"

#include "zuna-core/src/texts/detail.hpp"

namespace zuna::texts {

using detail::Row;

namespace {

// A new category needs both names in its row, because nothing falls back from one language to the
// other.
constexpr Row kCategories[] = {
    {"art", "Arte", "Art"},
    {"work", "Trabalho", "Work"},
    {"tech", "Tecnologia", "Tech"},
    {"food", "Culinária", "Food"},
    {"games", "Jogos", "Games"},
    {"study", "Estudos", "Study"},
    {"music", "Música", "Music"},
    {"other", "Outros", "Other"},
    {"sports", "Esportes", "Sports"},
    {"friends", "Amigos", "Friends"},
    {"creators", "Criadores", "Creators"},
    {"languages", "Idiomas", "Languages"},
};

// Keys are two capital letters and are compared as bytes, so "br" does not find Brazil. A country
// without a row has an empty name, even if its code is a real one.
constexpr Row kCountries[] = {
    {"BR", "Brasil", "Brazil"},
    {"PT", "Portugal", "Portugal"},
    {"AO", "Angola", "Angola"},
    {"MZ", "Moçambique", "Mozambique"},
    {"CV", "Cabo Verde", "Cape Verde"},
    {"US", "Estados Unidos", "United States"},
    {"CA", "Canadá", "Canada"},
    {"MX", "México", "Mexico"},
    {"AR", "Argentina", "Argentina"},
    {"CL", "Chile", "Chile"},
    {"CO", "Colômbia", "Colombia"},
    {"PE", "Peru", "Peru"},
    {"UY", "Uruguai", "Uruguay"},
    {"PY", "Paraguai", "Paraguay"},
    {"BO", "Bolívia", "Bolivia"},
    {"VE", "Venezuela", "Venezuela"},
    {"EC", "Equador", "Ecuador"},
    {"ES", "Espanha", "Spain"},
    {"FR", "França", "France"},
    {"DE", "Alemanha", "Germany"},
    {"IT", "Itália", "Italy"},
    {"GB", "Reino Unido", "United Kingdom"},
    {"IE", "Irlanda", "Ireland"},
    {"NL", "Holanda", "Netherlands"},
    {"BE", "Bélgica", "Belgium"},
    {"CH", "Suíça", "Switzerland"},
    {"AT", "Áustria", "Austria"},
    {"SE", "Suécia", "Sweden"},
    {"NO", "Noruega", "Norway"},
    {"DK", "Dinamarca", "Denmark"},
    {"FI", "Finlândia", "Finland"},
    {"PL", "Polônia", "Poland"},
    {"JP", "Japão", "Japan"},
    {"KR", "Coreia do Sul", "South Korea"},
    {"CN", "China", "China"},
    {"IN", "Índia", "India"},
    {"AU", "Austrália", "Australia"},
    {"NZ", "Nova Zelândia", "New Zealand"},
    {"ZA", "África do Sul", "South Africa"},
    {"NG", "Nigéria", "Nigeria"},
};

constexpr Row kAccents[] = {
    {"sand", "Areia", "Sand"}, {"coral", "Coral", "Coral"}, {"amber", "Âmbar", "Amber"},
    {"sky", "Céu", "Sky"},     {"mint", "Menta", "Mint"},
};

// The "art-" prefix is part of the key. "art-games" is found here, while plain "games" is a key of
// the category table only.
constexpr Row kArt[] = {
    {"art-games", "Jogando junto", "Gaming together"},
    {"art-music", "Roda de samba", "Samba jam"},
    {"art-football", "Futebol de rua", "Street football"},
    {"art-study", "Grupo de estudo", "Study group"},
    {"art-code", "Código de madrugada", "Late night coding"},
    {"art-cooking", "Cozinha", "Cooking"},
    {"art-beach", "Praia", "Beach"},
    {"art-forest", "Amazônia", "Rainforest"},
    {"art-city", "Cidade", "City"},
    {"art-junina", "Festa junina", "Festa junina"},
    {"art-cerrado", "Cerrado", "Cerrado"},
    {"art-pantanal", "Pantanal", "Pantanal"},
    {"art-cafe", "Café", "Coffee"},
    {"art-night", "Acampamento", "Camping"},
    {"art-art", "Clube de arte", "Art club"},
    {"art-party", "Festa", "Party"},
};

}  // namespace

std::string_view community_category_label(std::string_view key, Lang lang) {
  return detail::lookup(kCategories, key, lang, "", "");
}

std::string_view country_name(std::string_view code, Lang lang) {
  // Every key in the table has two bytes, so a code of another length, including an empty one,
  // cannot match and skips the search.
  if (code.size() != 2) return {};
  return detail::lookup(kCountries, code, lang, "", "");
}

std::string_view accent_color_name(std::string_view key, Lang lang) {
  // Lime has no row of its own: it is the answer for every key missing from the table, the empty
  // key included. A misspelt key therefore also reads as "Lime".
  return detail::lookup(kAccents, key, lang, "Lima", "Lime");
}

std::string_view community_art_label(std::string_view key, Lang lang) {
  // An unknown key gives an empty label here, not a general one, so the caller has to handle a
  // picture without a name.
  return detail::lookup(kArt, key, lang, "", "");
}

}  // namespace zuna::texts
