/*
 * Builds the short texts from a directory entry or a store user, leaving out any part that has
 * nothing to show. Wording and number formats come from the texts tables for the given language.
 * No function here keeps state or depends on another.
 */
#include "zuna-app/src/explorar/labels.hpp"

#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/labels.hpp"
#include "zuna-core/src/texts/numbers.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::explorar {

std::string category_and_country_line(const records::RelayCommunity& e, texts::Lang lang) {
  const std::string_view category = texts::community_category_label(e.topic, lang);
  const std::string_view country = texts::country_name(e.country.empty() ? "BR" : e.country, lang);
  std::string out(category);
  if (!country.empty()) {
    if (!out.empty()) out += " · ";
    out += country;
  }
  return out;
}

std::vector<std::string> live_calls_label(const records::RelayCommunity& e, texts::Lang lang) {
  std::vector<std::string> out;
  // The list's length counts only when memberCount is absent: a known 0 with five listed members
  // still gives no label.
  const uint64_t members = e.memberCount.value_or(e.members.size());
  if (members) out.push_back(texts::members_with_count(members, lang));
  if (e.online.value_or(0)) out.push_back(texts::group_digits(*e.online, lang) + " " + std::string(texts::MainTexts::for_language(lang).online));
  if (e.calls.value_or(0)) out.push_back(texts::live_calls_count(*e.calls, lang));
  return out;
}

std::optional<std::string> members_label(std::optional<int64_t> count, texts::Lang lang) {
  // Negative counts must stop here, since the cast below would turn -1 into 18446744073709551615.
  if (!count || *count <= 0) return std::nullopt;
  return texts::members_count_plain(uint64_t(*count), lang);
}

std::optional<std::string> owner_name(const Store& store, const std::optional<std::string>& user) {
  if (!user) return std::nullopt;
  std::string name = store.user(*user).name;
  if (name.empty()) return std::nullopt;
  return name;
}

}  // namespace zuna::explorar
