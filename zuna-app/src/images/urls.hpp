// Which remote pictures may be fetched: the host allow-list, the rule for plain downloads, the
// assistant-picture rule, and the disk cache's file names.
//
// Decisions:
// - The allow-list's hosts are configuration values (AllowList), with the production hosts as
//   defaults; tests swap the process value.
// - A plain download (chat attachments, pet sprites) may come from any public host, but only
//   over https (http only for the backend root's own host), never with user information in the
//   authority, and never from a loopback, private or link-local IP-literal host other than the
//   root's: a message must not make the client probe this machine or its network. IP literals
//   are read the way the resolver reads them (127.1 and 2130706433 are loopback too), and
//   "localhost" names are refused by name. Names that resolve to such an address are stopped
//   at the connection (`RawRequest::public_address_only`), since only the address actually
//   connected to tells.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zuna::images {

struct AllowList {
  std::string maker_domain = "tavrofanu.com.br";  // and every subdomain
  std::string github_avatars = "avatars.githubusercontent.com";
  std::string github_repository_images = "repository-images.githubusercontent.com";
  std::string github_opengraph = "opengraph.githubassets.com";
  std::string release_blob = "releases.tavrofanu.com.br";
};
const AllowList& allow_list();
void set_allow_list(AllowList list);  // tests

// The lower-cased authority (port kept) of an "https://" or "http://" URL; none for another
// scheme (compared case-sensitively) or an authority with "@".
std::optional<std::string> url_host(std::string_view url);
// The disk-cache and fetch_and_show rule, against `root` (the backend root URL).
bool allowed_url(std::string_view url, std::string_view root, const AllowList& list);
bool allowed_url(std::string_view url);  // endpoints::base_url() and allow_list()
// The rule for `Download` and `Pet` sources.
bool download_url_ok(std::string_view url, std::string_view root);
bool download_url_ok(std::string_view url);
// Whether a host (no port, no brackets) is an IP literal in a loopback, private, link-local,
// shared (CGNAT) or unspecified range.
bool non_public_ip_literal(std::string_view host);
// An assistant picture: root + "/api/zuna/ia/imagens/" + a plain name.
bool assistant_picture_url(std::string_view url, std::string_view root);

// 32 lower-case hex digits: FNV-1a 64 of the URL from the standard basis, then from the basis
// with its halves swapped.
std::string disk_cache_name(std::string_view url);

}  // namespace zuna::images
