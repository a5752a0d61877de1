/*
 * Decides by string checks alone, with no name lookup, whether a picture URL may be loaded. The
 * URL rules take the backend root as a parameter and share url_host(), which refuses foreign
 * schemes and user information before any host is compared. The short overloads fill in the
 * process's own root. The replaceable allow-list sits behind one mutex.
 */
#include "zuna-app/src/images/urls.hpp"

#include <arpa/inet.h>

#include <boost/asio/ip/address.hpp>

#include <algorithm>
#include <cctype>
#include <mutex>

#include <fmt/format.h>

#include "zuna-base/src/net/address_scope.hpp"
#include "zuna-core/src/endpoints.hpp"

namespace zuna::images {
namespace {

std::mutex& list_mu() {
  static std::mutex m;
  return m;
}
AllowList& list_slot() {
  static AllowList l;
  return l;
}

// The unsigned char parameter matters: std::tolower is undefined for negative values, which bytes
// above 0x7F become where char is signed.
std::string lower(std::string_view s) {
  std::string out(s);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return out;
}

// The host without its port; IPv6 literals lose their brackets.
std::string drop_port(std::string_view host) {
  // For "[::1]:8080" the bracket closes at index 4, so three characters from index 1 give "::1".
  // Cutting at the first colon would leave only "[".
  if (host.starts_with("[")) {
    auto close = host.find(']');
    return std::string(host.substr(1, close == std::string_view::npos ? host.npos : close - 1));
  }
  return std::string(host.substr(0, host.find(':')));
}

std::string_view scheme_of(std::string_view url) {
  auto p = url.find("://");
  return p == std::string_view::npos ? std::string_view{} : url.substr(0, p);
}

}  // namespace

const AllowList& allow_list() {
  std::lock_guard l(list_mu());
  return list_slot();
}
void set_allow_list(AllowList list) {
  std::lock_guard l(list_mu());
  list_slot() = std::move(list);
}

std::optional<std::string> url_host(std::string_view url) {
  std::string_view rest;
  if (url.starts_with("https://")) {
    rest = url.substr(8);
  } else if (url.starts_with("http://")) {
    rest = url.substr(7);
  } else {
    return std::nullopt;
  }
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.find('@') != std::string_view::npos) return std::nullopt;
  return lower(authority);
}

bool allowed_url(std::string_view url, std::string_view root, const AllowList& list) {
  auto host = url_host(url);
  if (!host) return false;
  // Both sides keep their port here, so a root on port 8443 does not match the same host without
  // one.
  if (auto root_host = url_host(root); root_host && *root_host == *host) {
    // A root on http also lets https URLs of its host through.
    const std::string_view scheme = scheme_of(root);
    if (!scheme.empty() && url.starts_with(scheme)) return true;
  }
  if (!url.starts_with("https://")) return false;
  // From here on the port is ignored: a listed host passes on whichever port the URL names.
  const std::string h = host->substr(0, host->find(':'));
  const std::string& d = list.maker_domain;
  // The character before the suffix must be a dot: with "b.com" as the domain, "a.b.com" passes
  // and "ab.com" does not. An empty domain matches nothing.
  if (!d.empty() && (h == d || (h.size() > d.size() + 1 && h.ends_with(d) && h[h.size() - d.size() - 1] == '.')))
    return true;
  return h == list.github_avatars || h == list.github_repository_images || h == list.github_opengraph ||
         h == list.release_blob;
}

bool allowed_url(std::string_view url) {
  AllowList list = allow_list();
  return allowed_url(url, endpoints::base_url(), list);
}

// False means either a public address or no IP literal at all, so a host name must be judged
// separately.
bool non_public_ip_literal(std::string_view host_in) {
  std::string host(host_in);
  boost::system::error_code ec;
  auto a = boost::asio::ip::make_address(host, ec);
  if (!ec) return net::non_public_address(a);
  // The resolver also takes the short and numeric forms (127.1, 0x7f.1, 2130706433).
  in_addr v4{};
  // inet_aton stores network byte order while address_v4 takes a host-order integer, hence ntohl.
  if (::inet_aton(host.c_str(), &v4) != 0) return net::non_public_address(boost::asio::ip::address_v4(ntohl(v4.s_addr)));
  return false;
}

bool download_url_ok(std::string_view url, std::string_view root) {
  auto host = url_host(url);
  if (!host) return false;
  const auto root_host = url_host(root);
  const bool roots = root_host && *root_host == *host;
  if (roots) {
    const std::string_view scheme = scheme_of(root);
    return url.starts_with("https://") || (!scheme.empty() && url.starts_with(scheme));
  }
  if (!url.starts_with("https://")) return false;
  const std::string h = drop_port(*host);
  if (h.empty()) return false;
  return !non_public_ip_literal(h) && !net::localhost_name(h);
}

bool download_url_ok(std::string_view url) { return download_url_ok(url, endpoints::base_url()); }

bool assistant_picture_url(std::string_view url, std::string_view root) {
  const std::string prefix = std::string(root) + "/api/zuna/ia/imagens/";
  if (!url.starts_with(prefix)) return false;
  std::string_view rest = url.substr(prefix.size());
  const std::string name = lower(rest.substr(0, rest.find_first_of("?#")));
  // Refusing "%" keeps an encoded slash or dot from slipping past the other two tests.
  if (name.empty() || name.find('/') != std::string::npos || name.find('%') != std::string::npos ||
      name.find("..") != std::string::npos)
    return false;
  // These two are searched in the whole URL, query included.
  return url.find('\\') == std::string_view::npos && url.find('@') == std::string_view::npos;
}

// Each half is zero-padded to 16 digits, so names keep one length. Changing a basis or the format
// would orphan the files already cached.
std::string disk_cache_name(std::string_view url) {
  auto fnv = [&](uint64_t h) {
    for (unsigned char c : url) h = (h ^ c) * 0x100000001b3ULL;
    return h;
  };
  return fmt::format("{:016x}{:016x}", fnv(0xcbf29ce484222325ULL), fnv(0x84222325cbf29ce4ULL));
}

}  // namespace zuna::images
