// The join token of a media session travels in the signalling URL's query: only the token
// character set (A-Z a-z 0-9 - . _ ~ + / =) is taken, so no token can add or change a query
// parameter or the URL's path.
#pragma once

#include <string_view>

namespace zuna::net {

// Not empty, and every byte in the token character set.
bool join_token_ok(std::string_view token);

}  // namespace zuna::net
