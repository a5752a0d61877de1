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

// TAVRO_ZUNA_RELAY, else the built-in gateway WebSocket URL. Trailing slashes are kept. Tokens
// and the identity secret travel on it, so an override must be wss, or ws to a loopback host;
// any other is logged as a warning and the built-in URL is used.
std::string gateway_url();

// TAVRO_ZUNA_TAVRO_URL, else the built-in backend root; without trailing slashes. Callers
// append a path that starts with "/". Like the gateway: https, or http to a loopback host.
std::string base_url();

// ZUNA_MEDIA_BASE (for both roots), else the built-in media root, or its alternate;
// without trailing slashes.
std::string media_base(bool alternate);

// ZUNA_APPS_ORIGIN, else the built-in mini-app origin; without trailing slashes.
std::string apps_origin();

// Whether a host (without brackets or port) names this machine: "localhost" in any case, an
// address in 127.0.0.0/8, or ::1.
bool is_loopback_host(std::string_view host);

// Whether credentials may be sent to an absolute URL: with the `secure` scheme to any host, with
// the `plain` one only to a loopback host and without a userinfo part. Schemes match in any case.
bool transport_allowed(std::string_view url, std::string_view secure, std::string_view plain);

// Whether a path may be sent to the backend API: under "/api/zuna/", no "..", no "//", no
// backslash, white space or control character, no percent-encoded '.', '/' or '\'.
bool is_api_path(std::string_view path);

}  // namespace zuna::endpoints
