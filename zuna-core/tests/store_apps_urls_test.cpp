/*
 * Checks which app page addresses are accepted, then the encodings that go with them: ids, links,
 * JSON sizes, token claims and image framing. The address tests set ZUNA_APPS_ORIGIN before
 * calling in, because the accepted origin depends on it. Refused addresses and tokens come back as
 * nullopt, whereas invite links and framings are repaired by dropping characters, clamping numbers
 * or using defaults.
 */
#include "zuna-core/src/store/apps_urls.hpp"
#include "zuna-core/src/tavro_api.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zuna-base/src/json/text.hpp"
#include "zuna-base/src/json/write.hpp"
#include "zuna-base/tests/env_var.hpp"

namespace zuna::apps {
namespace {

using test_support::EnvVar;

// Ends in a slash on purpose: it is both the start every accepted page must have and the exact
// value returned for it. The table's third case removes that slash and is refused.
const std::string kPrefix = "https://apps.tavrofanu.com.br/a/app_1/r2/";

TEST(AppUrlPrefixTest, PageUrlsUnderTheBuiltInOrigin) {
  EnvVar origin("ZUNA_APPS_ORIGIN", std::nullopt);
  struct Case {
    std::string page;
    bool accepted;
  };
  // Only whole "." and ".." segments of the path are refused, so "...b" passes and "a/.?x=1"
  // doesn't. Encoded dots, slashes and backslashes are refused as well, since decoding them later
  // could change which folder the path means. The final slash keeps r2x from matching r2.
  const Case cases[] = {
      {kPrefix + "index.html?x=1", true},
      {kPrefix, true},
      {kPrefix.substr(0, kPrefix.size() - 1), false},
      {kPrefix + "assets/app.js#top", true},
      {kPrefix + "a/...b/.c", true},           // dots inside names are fine
      {kPrefix + "index.html?next=../x", true},  // the query is not part of the path
      {kPrefix + "x#/../y", true},
      {kPrefix + "%2E%2E/x", false},
      {kPrefix + "a%2fb", false},
      {kPrefix + "a%5Cb", false},
      {kPrefix + "index.html?u=a@b", false},  // "@" anywhere
      {kPrefix + "a\\b", false},
      {kPrefix + "../app_2/r1/", false},
      {kPrefix + "..", false},
      {kPrefix + "./index.html", false},
      {kPrefix + "a/../../b", false},
      {kPrefix + "a/.?x=1", false},
      {"https://apps.tavrofanu.com.br/a/app_1/r2x/", false},
      {"https://apps.tavrofanu.com.br/a/APP_1/r2/", false},
      {"http://apps.tavrofanu.com.br/a/app_1/r2/", false},
  };
  for (const Case& c : cases) {
    const auto got = app_url_prefix("app_1", "r2", c.page);
    // The result is the folder prefix, not the page, so file name, query and fragment are all gone
    // from it.
    if (c.accepted) {
      EXPECT_EQ(got, kPrefix) << c.page;
    } else {
      EXPECT_EQ(got, std::nullopt) << c.page;
    }
  }
}

TEST(AppUrlPrefixTest, IdsMustBeShortAndPlain) {
  EnvVar origin("ZUNA_APPS_ORIGIN", std::nullopt);
  const std::string id80(80, 'a');
  const std::string base = "https://apps.tavrofanu.com.br/a/";
  // Each address here is built from the same ids that are passed in, so a refusal comes from the
  // id itself and not from a mismatch. Eighty characters pass and 81 fail.
  EXPECT_TRUE(app_url_prefix(id80, "v-1", base + id80 + "/v-1/"));
  const std::string id81(81, 'a');
  EXPECT_FALSE(app_url_prefix(id81, "v", base + id81 + "/v/"));
  EXPECT_FALSE(app_url_prefix("app", "", base + "app//"));
  // A dot isn't allowed in an id, though the hyphen in v-1 and the underscore in app_1 are.
  EXPECT_FALSE(app_url_prefix("a.b", "v", base + "a.b/v/"));
  EXPECT_FALSE(app_url_prefix("..", "v", base + "../v/"));
  EXPECT_FALSE(app_url_prefix("", "v", base + "/v/"));
}

TEST(AppUrlPrefixTest, PlainHttpOnlyForALoopbackOriginWhileDeveloping) {
  {
    EnvVar origin("ZUNA_APPS_ORIGIN", "http://localhost:5173");
    EXPECT_EQ(app_url_prefix("app", "v1", "http://localhost:5173/a/app/v1/index.html"),
              "http://localhost:5173/a/app/v1/");
  }
  {
    // Naming an origin in the variable isn't enough: over plain http the host must also be the
    // local machine.
    EnvVar origin("ZUNA_APPS_ORIGIN", "http://example.com:8080");
    EXPECT_FALSE(app_url_prefix("app", "v1", "http://example.com:8080/a/app/v1/"));
  }
  EnvVar unset("ZUNA_APPS_ORIGIN", std::nullopt);
  EXPECT_FALSE(dev_http_origin_ok("http://localhost:5173"));

  // From here the variable is set, so the same localhost origin that was just refused is accepted.
  EnvVar set("ZUNA_APPS_ORIGIN", "");
  struct Case {
    std::string_view origin;
    bool ok;
  };
  // The colon after the host is required, which is what separates localhost from localhostx. The
  // digits after it may be missing, and https or another private address doesn't qualify.
  for (const Case c : {Case{"http://localhost:5173", true}, Case{"http://127.0.0.1:9", true},
                       Case{"http://localhost:", true}, Case{"http://localhost", false},
                       Case{"http://localhostx:1", false}, Case{"https://localhost:1", false},
                       Case{"http://10.0.0.1:80", false}}) {
    EXPECT_EQ(dev_http_origin_ok(c.origin), c.ok) << c.origin;
  }
}

TEST(AppsEncodingTest, PreviewOrigin) {
  // The origin is cut at the first slash or fragment, or taken whole when neither follows the
  // host.
  EXPECT_EQ(preview_origin("https://my-site1.p.tavrofanu.com.br/x?y"),
            "https://my-site1.p.tavrofanu.com.br");
  EXPECT_EQ(preview_origin("https://a.p.tavrofanu.com.br"), "https://a.p.tavrofanu.com.br");
  EXPECT_EQ(preview_origin("https://a.p.tavrofanu.com.br#f"), "https://a.p.tavrofanu.com.br");
  // Exactly one label of lower-case letters, digits and hyphens may precede the fixed suffix, and
  // the host must end right after it. With ".evil.com" or "@evil.com" appended, the real host
  // would be a different one.
  for (std::string_view bad :
       {"https://My.p.tavrofanu.com.br/", "https://my_site.p.tavrofanu.com.br/",
        "https://.p.tavrofanu.com.br/", "http://site.p.tavrofanu.com.br/",
        "https://a.b.p.tavrofanu.com.br/", "https://site.p.tavrofanu.com.br.evil.com/",
        "https://site.p.tavrofanu.com.br@evil.com/", ""}) {
    EXPECT_EQ(preview_origin(bad), std::nullopt) << bad;
  }
}

TEST(AppsEncodingTest, HashedId) {
  // Base32 of SHA-256 prefixes worked out independently.
  EXPECT_EQ(hashed_id("app1", "store"), "pgsswuhpvv3ijelp");
  // Swapping the two arguments gives another id, so their order is part of the result.
  EXPECT_EQ(hashed_id("store", "app1"), "jgntrd6sfbtkzuiz");
  EXPECT_EQ(hashed_id("", ""), "46wapbtgryh7b4bl");
  const std::string id = hashed_id("ação", "usuário");
  // Sixteen base32 characters carry 5 bits each, so an id keeps 80 bits of the hash, in lower case
  // and without padding.
  EXPECT_EQ(id.size(), 16u);
  EXPECT_EQ(id.find_first_not_of("abcdefghijklmnopqrstuvwxyz234567"), std::string::npos);
}

TEST(AppsEncodingTest, PercentEncodingAndInviteLink) {
  // Encoding works on UTF-8 bytes, so é becomes %C3%A9. Letters, digits and "-._~" stay as they
  // are, but a slash is encoded too.
  EXPECT_EQ(percent_encode("a b/é~-._"), "a%20b%2F%C3%A9~-._");
  EXPECT_EQ(percent_encode("AZaz09?&=%"), "AZaz09%3F%26%3D%25");
  // A zero byte and 0xFF show that this variant takes raw bytes, which need not be valid text or
  // end at a zero.
  const std::vector<uint8_t> bytes = {0x00, 'k', 0xFF, '~'};
  EXPECT_EQ(store::percent_encode_bytes(bytes), "%00k%FF~");

  // Characters outside letters, digits, "-" and "_" are dropped rather than encoded: "ab c-1!"
  // becomes "abc-1", and a path such as "/../" can't get into the link.
  EXPECT_EQ(store::invite_link("ab c-1!"), std::string(store::kInviteRoot) + "abc-1");
  EXPECT_EQ(store::invite_link("A_b/../é"), std::string(store::kInviteRoot) + "A_b");
  EXPECT_EQ(store::kInviteRoot, "https://tavrofanu.com.br/c/");
}

TEST(AppsEncodingTest, JsonSizeAndNetworkError) {
  const auto v = json::parse(R"({"a": 1, "b": "é", "c": [true, null]})");
  ASSERT_TRUE(v);
  // The size counts bytes of the compact form. The spaces of the source don't count and é counts
  // twice, which makes 32 here.
  EXPECT_EQ(json_size(*v), std::string(R"({"a":1,"b":"é","c":[true,null]})").size());
  EXPECT_EQ(json_size(json::Value(nullptr)), 4u);
  EXPECT_EQ(json::to_compact(tavro_api::network_error().value), R"({"erro":"rede"})");
}

// The bounded measure agrees with the written text byte for byte up to its limit, and refuses
// one byte past it.
TEST(AppsEncodingTest, JsonSizeWithinAgreesWithTheWrittenText) {
  // Covers the places where a size count easily drifts from the writer: the integer limits, the
  // smallest double, escapes, empty containers and an empty key.
  const char* texts[] = {
      "null", "true", "false", "0", "-9223372036854775808", "18446744073709551615", "0.1", "1e300", "5e-324",
      R"("")", R"("a\"b\\c\n\t\u0001é")", "[]", "{}", "[[],{},[[]]]",
      R"({"a":1,"b":"é","c":[true,null,{"d":[1.5,-2]}],"":{}})",
  };
  for (const char* text : texts) {
    const auto v = json::parse(text);
    ASSERT_TRUE(v) << text;
    // The expected size comes from the value, not from the length of the source text, because
    // numbers and escapes may be written differently from how they were read.
    const size_t size = json_size(*v);
    // The limit is inclusive. For null, limits of 4 and 14 both give 4, and a limit of 3 gives
    // nothing.
    EXPECT_EQ(json_size_within(*v, size), size) << text;
    EXPECT_EQ(json_size_within(*v, size + 10), size) << text;
    EXPECT_FALSE(json_size_within(*v, size - 1)) << text;
  }
}

TEST(AppsEncodingTest, TokenClaims) {
  // Only the part between the dots is decoded, so a first part that isn't JSON, like "hdr", does
  // no harm.
  const auto claims = token_claims("hdr.eyJzdWIiOiJ1MSIsIm4iOjF9.sig");
  ASSERT_TRUE(claims);
  EXPECT_EQ(json::to_compact(*claims), R"({"sub":"u1","n":1})");
  // Without a second "." everything after the first one is the claims.
  EXPECT_TRUE(token_claims("hdr.eyJzdWIiOiJ1MSIsIm4iOjF9"));
  // Trailing padding is dropped before decoding.
  EXPECT_TRUE(token_claims("h.eyJ2Ijoiw7wifQ==.s"));
  // The url alphabet decodes; the standard one's "+" and "/" do not.
  EXPECT_TRUE(token_claims("h.eyJ2Ijoifn5-In0.s"));
  EXPECT_TRUE(token_claims("h.eyJ2IjoiPz8_In0.s"));
  // Splitting, decoding and JSON parsing can each fail, and every failure gives the same nullopt.
  for (std::string_view bad : {"h.eyJ2Ijoifn5+In0.s", "h.eyJ2IjoiPz8/In0.s", "nodots",
                               "h..s", "h.eyJ2Ijoiw7wifR.s" /* non-zero padding bits */,
                               "h.eyJ2Ijoiw7wifQAAA.s" /* one character over */,
                               "h.bm90IGpzb24.s" /* "not json" */}) {
    EXPECT_EQ(token_claims(bad), std::nullopt) << bad;
  }
}

TEST(AppsEncodingTest, MediaFraming) {
  records::AppMedia media;
  media.quadros = *json::parse(R"({"previa": {"x": 0.25, "y": 2, "z": 5}, "capa": 3})");
  // Each number is clamped separately: x stays 0.25, y falls from 2 to 1 and z from 5 to 4.
  EXPECT_EQ(media_framing(media, "previa"), (json::Framing{0.25f, 1.0f, 4.0f}));
  // An entry that isn't an object, a missing name and a null quadros all give the default framing,
  // so callers needn't handle an error.
  EXPECT_EQ(media_framing(media, "capa"), json::Framing{});
  EXPECT_EQ(media_framing(media, "icone"), json::Framing{});
  media.quadros = json::Value(nullptr);
  EXPECT_EQ(media_framing(media, "previa"), json::Framing{});
}

}  // namespace
}  // namespace zuna::apps
