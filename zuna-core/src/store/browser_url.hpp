// Which addresses a server reply may open in the system browser.
#pragma once

#include <string_view>

namespace zuna::store {

// https with a non-empty host, or http to exactly "localhost" or "127.0.0.1" (a port allowed),
// with nothing after the host but a path, query or fragment. Blanks and control characters
// anywhere refuse the address.
bool browser_url_ok(std::string_view url);

}  // namespace zuna::store
