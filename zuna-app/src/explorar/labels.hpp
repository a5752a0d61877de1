// The short texts the explore cards and the preview share: the category and country line, the
// stat labels of a directory entry, the members label of a community record and the owner's
// name.
//
// Thread contract: any thread (pure functions of their arguments).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "zuna-core/src/records/community.hpp"
#include "zuna-core/src/texts/lang.hpp"

namespace zuna {
class Store;
}

namespace zuna::explorar {

// "Tecnologia · Brasil": the topic's label and the country's name ("BR" when the entry has
// none), each left out when empty.
std::string category_and_country_line(const records::RelayCommunity& entry, texts::Lang lang);
// Up to three labels, each only when its count is known and not zero: members (the count, else
// the members list's length), people online, live calls.
std::vector<std::string> live_calls_label(const records::RelayCommunity& entry, texts::Lang lang);
// "1 membro" / "1200 members" (plain digits) for a known non-zero count; none otherwise.
std::optional<std::string> members_label(std::optional<int64_t> count, texts::Lang lang);
// The display name of the user, none when no id is given or the name is empty.
std::optional<std::string> owner_name(const Store& store, const std::optional<std::string>& user);

}  // namespace zuna::explorar
