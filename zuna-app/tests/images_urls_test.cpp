// Which pictures may be fetched, and the disk cache's file names.
#include <gtest/gtest.h>

#include "zuna-app/src/images/urls.hpp"

namespace zuna::images {
namespace {

// Both roots are needed because the root's scheme changes the verdict: an https root refuses plain
// http even for its own host, while an http root lets its own host and port through on http.
constexpr std::string_view kHttpsRoot = "https://tavrofanu.com.br";
constexpr std::string_view kHttpRoot = "http://127.0.0.1:8080";

// The host comes back in lower case with its port, and ends at the first slash, question mark or
// hash. A user part, or a scheme not spelled as lower-case http or https, gives no host.
TEST(ImageUrls, HostOfAUrl) {
  struct Case {
    const char* url;
    // No value and an empty string are different answers: a refused URL gives nullopt, while an
    // accepted scheme with nothing after it gives an empty host.
    std::optional<std::string> host;
  } cases[] = {
      {"https://Avatars.GitHubUserContent.com/u/1", "avatars.githubusercontent.com"},
      {"http://host:81?x", "host:81"},
      {"https://host#frag", "host"},
      {"https://user@host/x", std::nullopt},
      {"HTTPS://host/x", std::nullopt},
      {"ftp://host/x", std::nullopt},
      {"https://", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(url_host(c.url), c.host) << c.url;
}

// A host passes when it is listed, or when it is the maker domain or ends in a dot plus that
// domain. A bare suffix match would also accept a longer name that merely ends in the same
// letters.
TEST(ImageUrls, AllowListTable) {
  AllowList list;
  struct Case {
    std::string_view url, root;
    bool ok;
  } cases[] = {
      {"https://avatars.githubusercontent.com/u/1?v=4", kHttpsRoot, true},
      {"https://AVATARS.githubusercontent.com/u/1", kHttpsRoot, true},
      {"https://avatars.githubusercontent.com:8443/u/1", kHttpsRoot, true},  // the port is ignored
      {"http://avatars.githubusercontent.com/u/1", kHttpsRoot, false},
      {"https://repository-images.githubusercontent.com/1/2", kHttpsRoot, true},
      {"https://opengraph.githubassets.com/1/o/r", kHttpsRoot, true},
      {"https://releases.tavrofanu.com.br/x.png", kHttpsRoot, true},
      {"https://tavrofanu.com.br/f/u/avatar.jpg", kHttpsRoot, true},
      {"https://cdn.img.tavrofanu.com.br/a.png", kHttpsRoot, true},
      {"https://eviltavrofanu.com.br/a.png", kHttpsRoot, false},                 // "evil" + the domain
      {"https://tavrofanu.com.br.evil.example/a.png", kHttpsRoot, false},        // as a subdomain of another host
      {"https://user@avatars.githubusercontent.com/u/1", kHttpsRoot, false},
      {"HTTPS://avatars.githubusercontent.com/u/1", kHttpsRoot, false},          // upper-case scheme
      {"https://example.com/a.png", kHttpsRoot, false},
      {"http://tavrofanu.com.br/f/u/avatar.jpg", kHttpsRoot, false},             // root on https: no http
      {"http://127.0.0.1:8080/media/a.png", kHttpRoot, true},                    // root on http: its host on http
      {"https://127.0.0.1:8080/media/a.png", kHttpRoot, true},
      {"http://127.0.0.1:9999/media/a.png", kHttpRoot, false},                   // another port is another host
      {"javascript:alert(1)", kHttpsRoot, false},
  };
  for (const auto& c : cases) EXPECT_EQ(allowed_url(c.url, c.root, list), c.ok) << c.url << " root " << c.root;

  // Setting maker_domain replaces the default instead of adding to it: a subdomain of the new
  // domain passes and one of the old fails. The root is still on the old domain, so the root alone
  // lets in no subdomain of its host.
  AllowList other;
  other.maker_domain = "example.org";
  EXPECT_TRUE(allowed_url("https://a.example.org/x", kHttpsRoot, other));
  EXPECT_FALSE(allowed_url("https://cdn.tavrofanu.com.br/x", kHttpsRoot, other));
}

// No allow list takes part here, so the verdict rests on the scheme and on what the host is.
// Numeric hosts are judged by the IPv4 value they spell, not by their text: 2130706433 is 127 ×
// 2^24 + 1 and 0x7f is 127, so both land in loopback.
TEST(ImageUrls, PlainDownloadsNeedHttpsAndAPublicHost) {
  struct Case {
    std::string_view url, root;
    // The root's own host is exempt from both demands: loopback on plain http passes when host and
    // port equal the root's, so port 8080 passes and 8081 fails.
    bool ok;
  } cases[] = {
      {"https://files.example.com/a.png", kHttpsRoot, true},
      {"http://files.example.com/a.png", kHttpsRoot, false},
      {"ftp://files.example.com/a.png", kHttpsRoot, false},
      {"https://user:pw@files.example.com/a.png", kHttpsRoot, false},
      {"https://127.0.0.1/a.png", kHttpsRoot, false},
      {"https://127.1/a.png", kHttpsRoot, false},
      {"https://2130706433/a.png", kHttpsRoot, false},
      {"https://0x7f.1/a.png", kHttpsRoot, false},
      {"https://10.1.2.3:443/a.png", kHttpsRoot, false},
      {"https://172.16.0.1/a.png", kHttpsRoot, false},
      {"https://172.32.0.1/a.png", kHttpsRoot, true},
      {"https://192.168.1.1/a.png", kHttpsRoot, false},
      {"https://169.254.169.254/latest", kHttpsRoot, false},
      {"https://0.0.0.0/a.png", kHttpsRoot, false},
      {"https://[::1]/a.png", kHttpsRoot, false},
      {"https://[fe80::1]/a.png", kHttpsRoot, false},
      {"https://[fd00::1]/a.png", kHttpsRoot, false},
      {"https://[::ffff:127.0.0.1]/a.png", kHttpsRoot, false},
      {"https://100.64.0.1/a.png", kHttpsRoot, false},  // shared (CGNAT) space
      {"https://100.127.255.254/a.png", kHttpsRoot, false},
      {"https://100.128.0.1/a.png", kHttpsRoot, true},
      {"https://localhost:631/admin", kHttpsRoot, false},
      {"https://LocalHost./a.png", kHttpsRoot, false},
      {"https://printer.localhost/a.png", kHttpsRoot, false},
      {"https://localhost.example.com/a.png", kHttpsRoot, true},
      {"https://8.8.8.8/a.png", kHttpsRoot, true},
      {"https://[2001:db8::1]/a.png", kHttpsRoot, true},
      // Through the well-known NAT64 prefix, by the IPv4 host it reaches.
      {"https://[64:ff9b::808:808]/a.png", kHttpsRoot, true},
      {"https://[64:ff9b::c0a8:101]/a.png", kHttpsRoot, false},
      {"https://[64:ff9b::7f00:1]:8080/a.png", kHttpsRoot, false},
      {"https://[fec0::1]/a.png", kHttpsRoot, false},
      {"https://192.0.0.170/a.png", kHttpsRoot, false},
      {"https://240.0.0.1/a.png", kHttpsRoot, false},
      {"https://255.255.255.255/a.png", kHttpsRoot, false},
      {"http://127.0.0.1:8080/media/a.png", kHttpRoot, true},   // the root's own host
      {"http://127.0.0.1:8081/media/a.png", kHttpRoot, false},
      {"http://tavrofanu.com.br/a.png", kHttpsRoot, false},
      {"https://tavrofanu.com.br/a.png", kHttpsRoot, true},
  };
  for (const auto& c : cases) EXPECT_EQ(download_url_ok(c.url, c.root), c.ok) << c.url;
}

// What passes is one non-empty file name directly under the root's picture folder, with a query or
// fragment allowed after it. A backslash or an at sign refuses the URL even inside the query.
TEST(ImageUrls, AssistantPictures) {
  const std::string root(kHttpsRoot);
  struct Case {
    // Owned text, because the rows join root and path into temporaries; a string_view would dangle
    // once the table is built.
    std::string url;
    bool ok;
  } cases[] = {
      {root + "/api/zuna/ia/imagens/abc.png", true},
      {root + "/api/zuna/ia/imagens/ABC.png?x=1#y", true},
      {root + "/api/zuna/ia/imagens/", false},
      {root + "/api/zuna/ia/imagens/a/b.png", false},
      {root + "/api/zuna/ia/imagens/%2e%2e", false},
      {root + "/api/zuna/ia/imagens/..png", false},
      {root + "/api/zuna/ia/imagens/a.png?u=\\x", false},
      {root + "/api/zuna/ia/imagens/a.png?u=@x", false},
      {"https://evil.example/api/zuna/ia/imagens/a.png", false},
      {root + "/api/zuna/ia/imagenz/a.png", false},
  };
  for (const auto& c : cases) EXPECT_EQ(assistant_picture_url(c.url, root), c.ok) << c.url;
}

// The expected names are literal because files already on disk carry them: if the function gave
// another name for the same URL, pictures stored earlier would no longer be found.
TEST(ImageUrls, DiskCacheNamesArePinned) {
  EXPECT_EQ(disk_cache_name(""), "cbf29ce48422232584222325cbf29ce4");
  EXPECT_EQ(disk_cache_name("https://avatars.githubusercontent.com/u/1?v=4"), "92b95209c0091a50e4abca322639d13b");
  EXPECT_EQ(disk_cache_name("https://tavrofanu.com.br/f/abc/avatar.jpg"), "4e0ae1ef47b3ce74bd5f3ba655983a8f");
}

}  // namespace
}  // namespace zuna::images
