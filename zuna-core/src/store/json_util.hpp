// Small helpers the frame handlers use on JSON payloads and on text pairs.
#pragma once

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "zuna-core/src/store/community.hpp"

namespace zuna::store {

inline constexpr std::string_view kLogTarget = "zuna_core::store";

// Each member's value when it is a non-negative integer, else 0.
std::map<std::string, uint64_t> counts_of(const boost::json::object& entries);

// Copies every member of an object source except "t" into target (made an object first when it
// is not one); replaced members keep their place, new ones are appended.
void merge_fields(boost::json::value& target, const boost::json::value& source);

TextPair string_pair(std::string_view a, std::string_view b);

// The English text when english and it is not empty, else the Portuguese one.
std::string pick_text(bool english, const TextPair& pair);

// Debug event "gateway abriu" with the field me.
void trace_gateway_opened(bool has_identity);

}  // namespace zuna::store
