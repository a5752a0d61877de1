// Fuzz target: one arbitrary text to every check on URLs from outside (overrides, upload
// addresses, the gateway address, API paths, mini-app and preview addresses, links in messages,
// picture addresses in messages),
// with the properties each must keep.
//
//   make fuzz && build/fuzz/zuna-app/url-fuzz -max_total_time=300 WORK_DIR zuna-app/fuzz/url_corpus
#include "zuna-app/src/images/urls.hpp"
#include "zuna-app/src/ui/links.hpp"
#include "zuna-base/src/net/address_scope.hpp"
#include "zuna-core/src/endpoints.hpp"
#include "zuna-core/src/gateway.hpp"
#include "zuna-core/src/store/apps_urls.hpp"
#include "zuna-core/src/tavro.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

using namespace zuna;

namespace {

bool starts_ci(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

void check(bool ok) {
  if (!ok) __builtin_trap();
}

void transport(std::string_view url) {
  const bool allowed = endpoints::transport_allowed(url, "https", "http");
  check(allowed == tavro::upload_url_allowed(url));
  if (!allowed || starts_ci(url, "https://")) return;
  // Cleartext: an http URL whose authority is a loopback host and at most a port.
  check(starts_ci(url, "http://"));
  std::string_view authority = url.substr(7);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  check(authority.find_first_of("@\\ \t\r\n") == std::string_view::npos);
  std::string_view host = authority;
  if (host.starts_with('[')) {
    host = host.substr(1, host.find(']') - 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  check(endpoints::is_loopback_host(host));
}

void gateway_address(std::string_view url) {
  auto u = gateway::parse_url(url);
  if (!u) return;
  check(u->tls || endpoints::is_loopback_host(u->host));
  check(!u->host.empty() && !u->port.empty() && u->target.starts_with('/'));
  check(u->host.find('@') == std::string::npos);
}

void api_path(std::string_view path) {
  if (!endpoints::is_api_path(path)) return;
  check(path.starts_with("/api/zuna/"));
  check(path.find("..") == std::string_view::npos && path.find("//") == std::string_view::npos);
  for (unsigned char c : path) check(c >= 0x20 && c != 0x7f && c != '\\' && c != ' ');
}

void links(std::string_view link) {
  const std::string shown = ui::display_url(link);
  // A host shown in its ACE form is plain ASCII; otherwise it is a piece of the link.
  const bool ascii = std::ranges::all_of(shown, [](unsigned char c) { return c < 0x80; });
  check(shown.size() <= link.size() || ascii);
  check(shown.find_first_of("@/?#\\") == std::string::npos);
  if (ui::is_secure_link(link)) check(ui::is_web_link(link));
}

// Pictures named in messages: never this machine or its network, by address or by name.
void picture_downloads(std::string_view url) {
  if (!images::download_url_ok(url, "https://tavrofanu.com.br")) return;
  check(starts_ci(url, "https://"));
  auto host = images::url_host(url);
  check(host.has_value());
  std::string_view h = *host;
  if (h.starts_with('[')) {
    h = h.substr(1, h.find(']') - 1);
  } else {
    h = h.substr(0, h.find(':'));
  }
  if (*host == "tavrofanu.com.br") return;
  check(!images::non_public_ip_literal(h));
  check(!net::localhost_name(h));
}

void app_addresses(std::string_view url) {
  if (auto origin = apps::preview_origin(url)) {
    check(origin->starts_with("https://") && origin->ends_with(apps::kPreviewSuffix));
    check(origin->find_first_of("@/?#\\", 8) == std::string::npos);
  }
  if (auto prefix = apps::app_url_prefix("app", "1", url)) {
    check(url.starts_with(*prefix));
    check(url.find_first_of("@\\") == std::string_view::npos);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  transport(text);
  gateway_address(text);
  api_path(text);
  links(text);
  picture_downloads(text);
  app_addresses(text);
  return 0;
}
