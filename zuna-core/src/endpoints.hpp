// The backend endpoints with their environment overrides, and the check on API paths that
// come from callers we do not trust (mini-apps, links).
//
// An override counts when its variable is present, valid UTF-8 and not empty. The built-in
// hosts are the production deployment's.
//
// The path check also refuses every control character (C0, DEL and C1), invalid UTF-8, and
// percent-encoded dots, slashes and backslashes in either case: the backend decodes escapes
// before routing, so "%2e%2e%2f" would otherwise climb out of /api/zuna/ past the ".." test.
#pragma once

#include <string>
#include <string_view>

namespace zuna::endpoints {

// TAVRO_ZUNA_RELAY, else the built-in gateway WebSocket URL. Trailing slashes are kept.
std::string gateway_url();

// TAVRO_ZUNA_TAVRO_URL, else the built-in backend root; without trailing slashes. Callers
// append a path that starts with "/".
std::string base_url();

// ZUNA_MEDIA_BASE (for both roots), else the built-in media root, or its alternate;
// without trailing slashes.
std::string media_base(bool alternate);

// ZUNA_APPS_ORIGIN, else the built-in mini-app origin; without trailing slashes.
std::string apps_origin();

// Whether a path may be sent to the backend API: under "/api/zuna/", no "..", no "//", no
// backslash, white space or control character, no percent-encoded '.', '/' or '\'.
bool is_api_path(std::string_view path);

}  // namespace zuna::endpoints
