/*
 * Checks the label lookups for community categories, countries, accent colors and cover art in
 * both languages. Each row calls one lookup with a known or unknown key, and check compares the
 * result with the Portuguese and English texts. Unknown keys give an empty label, except for
 * accent colors, which fall back to lime.
 */
#include <gtest/gtest.h>

#include <string>

#include "zuna-core/src/texts/labels.hpp"
#include "zuna-core/tests/texts_case.hpp"

using namespace zuna::texts;
using texts_test::check;

// Matching is exact: "Music", "br" and "BRA" find nothing, and "night" fails without its "art-"
// prefix. "purple" and "Sky" show the lime fallback, so a lime label alone does not prove that the
// key was known.
TEST(TextsLabels, KnownAndUnknownKeys) {
  // Copies the looked-up text into the std::string that a row's callable returns. The rows capture
  // this lambda by value.
  auto s = [](std::string_view v) { return std::string(v); };
  check({
      {"category", "Música", "Music", [=](Lang l) { return s(community_category_label("music", l)); }},
      {"category case", "", "", [=](Lang l) { return s(community_category_label("Music", l)); }},
      {"country", "Moçambique", "Mozambique", [=](Lang l) { return s(country_name("MZ", l)); }},
      {"country last", "Nigéria", "Nigeria", [=](Lang l) { return s(country_name("NG", l)); }},
      {"country lower", "", "", [=](Lang l) { return s(country_name("br", l)); }},
      {"country three", "", "", [=](Lang l) { return s(country_name("BRA", l)); }},
      {"country empty", "", "", [=](Lang l) { return s(country_name("", l)); }},
      {"accent", "Âmbar", "Amber", [=](Lang l) { return s(accent_color_name("amber", l)); }},
      {"accent lime", "Lima", "Lime", [=](Lang l) { return s(accent_color_name("lime", l)); }},
      {"accent purple", "Lima", "Lime", [=](Lang l) { return s(accent_color_name("purple", l)); }},
      {"accent case", "Lima", "Lime", [=](Lang l) { return s(accent_color_name("Sky", l)); }},
      {"art", "Acampamento", "Camping", [=](Lang l) { return s(community_art_label("art-night", l)); }},
      {"art same", "Festa junina", "Festa junina", [=](Lang l) { return s(community_art_label("art-junina", l)); }},
      {"art unknown", "", "", [=](Lang l) { return s(community_art_label("night", l)); }},
  });
}
