// Reading JSON text into a memory resource of the caller's choice (see text.hpp for the rules).
// A copy of a part of the result keeps its resource (Boost.JSON copies take the source's), so a
// resource that is not reference-counted must outlive every copy.
#pragma once

#include <boost/json/storage_ptr.hpp>

#include "zuna-base/src/json/text.hpp"

namespace zuna::json {

Result<Value> parse(std::string_view text, boost::json::storage_ptr storage);

// The same for text already known to be valid UTF-8 (a WebSocket text message, which the
// WebSocket layer refuses otherwise): the parser does not check the encoding a second time.
Result<Value> parse_utf8_checked(std::string_view text, boost::json::storage_ptr storage);

}  // namespace zuna::json
