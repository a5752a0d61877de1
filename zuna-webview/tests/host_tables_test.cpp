// The program's pure parts: command lines, targets and rectangles, sorted event lines, the host
// page, the navigation rule and the page-message relay.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <set>

#include "zuna-webview/src/host_page.hpp"
#include "zuna-webview/src/ipc.hpp"
#include "zuna-webview/src/relay.hpp"

namespace zuna::webview {
namespace {

// parse and as_object throw on malformed text or a value that is not an object, so a broken table
// entry fails its test and is not taken for an empty object.
boost::json::object obj(std::string_view text) { return boost::json::parse(text).as_object(); }

// Covers both stages of reading a line. Trailing text, a second object and blank lines already
// fail in parse_line. The array, the missing id and the numeric op are good JSON and fail only in
// read_command. An empty id is accepted, since it is still a string.
TEST(WebviewIpc, LinesAndCommands) {
  struct Case {
    std::string line;
    bool command;
  };
  const std::vector<Case> cases = {
      {R"({"op":"close","id":"a"})", true},
      {R"(  {"op":"close","id":""}  )", true},
      {R"({"op":"close","id":"a"} x)", false},
      {"   ", false},
      {"", false},
      {"[1]", false},
      {R"({"op":"open"})", false},
      {R"({"op":5,"id":"a"})", false},
      {R"({"op":"close","id":"a"}{"op":"close","id":"b"})", false},
  };
  for (const auto& c : cases) {
    auto v = parse_line(c.line);
    EXPECT_EQ(v && read_command(*v).has_value(), c.command) << c.line;
  }
  // The last of a repeated key counts.
  auto v = parse_line(R"({"op":"post","id":"a","id":"b"})");
  // Ends the test on failure, because the next line dereferences v.
  ASSERT_TRUE(v);
  EXPECT_EQ(read_command(*v)->id, "b");
  // 0xFF can start no sequence, and C0 AF is an overlong "/". The accepted text has characters of
  // two, three and four bytes, so each length branch runs once.
  EXPECT_FALSE(valid_utf8("a\xff"));
  EXPECT_FALSE(valid_utf8("\xc0\xaf"));
  EXPECT_TRUE(valid_utf8("ação ✓ 😀"));
}

TEST(WebviewIpc, RectanglesTable) {
  struct Case {
    std::string json;
    Rect rect;
  };
  // Row by row: sizes of 0 and below rise to 1; 12.0, "3" and 2.5 are not integers to the parser
  // and count as 0, which for the width then becomes 1; an empty object gives the defaults; the
  // last row has x at 2^32 + 10 and w at 2^32 + 1, which wrap to 10 and 1, while h lies past the
  // signed range, counts as 0 and becomes 1.
  const std::vector<Case> cases = {
      {R"({"x":10,"y":20,"w":0,"h":-5})", {10, 20, 1, 1}},
      {R"({"x":12.0,"y":"3","w":2.5,"h":7})", {0, 0, 1, 7}},
      {R"({})", {0, 0, 1, 1}},
      {R"({"x":4294967306,"y":-1,"w":4294967297,"h":18446744073709551615})", {10, -1, 1, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(read_rect(obj(c.json)), c.rect) << c.json;
}

TEST(WebviewIpc, TargetsAndParents) {
  struct Case {
    std::string json;
    std::string error;  // "" when it decodes
  };
  // The rows also fix the order of the checks: "game" is reported as an unknown variant although
  // its bound is missing too, and the row without a kind never gets as far as the bound. The texts
  // are compared whole, so a change of wording in read_target shows up here.
  const std::vector<Case> cases = {
      {R"({"kind":"app","url":"u","prefix":"p"})", ""},
      {R"({"kind":"preview","url":"u","origin":"o"})", ""},
      {R"({"kind":"app","url":"u"})", "missing field `prefix`"},
      {R"({"kind":"preview","url":"u"})", "missing field `origin`"},
      {R"({"url":"u"})", "missing field `kind`"},
      {R"({"kind":"game","url":"u"})", "unknown variant `game`, expected `app` or `preview`"},
      {R"({"kind":"app","url":5,"prefix":"p"})", "invalid type: field `url`, expected a string"},
      {R"(null)", "invalid type: expected internally tagged enum Target"},
  };
  for (const auto& c : cases) {
    auto t = read_target(boost::json::parse(c.json));
    EXPECT_EQ(t ? std::string() : t.error(), c.error) << c.json;
  }
  // Zero and -3 fail the test for being above 0, 1.5 is a double, and "7" is text, which is not
  // converted.
  for (const auto& p : {R"({"parent":0})", R"({"parent":-3})", R"({"parent":1.5})", R"({})", R"({"parent":"7"})"})
    EXPECT_FALSE(read_parent(obj(p))) << p;
  EXPECT_EQ(read_parent(obj(R"({"parent":4194305})")), 4194305u);
}

TEST(WebviewIpc, EventsHaveSortedKeys) {
  EXPECT_EQ(ready_event(true), R"({"ready":true})");
  EXPECT_EQ(failed_event("v", "sem janela"), R"({"failed":"sem janela","id":"v"})");
  EXPECT_EQ(loaded_event("v"), R"({"id":"v","loaded":true})");
  EXPECT_EQ(gone_event("v"), R"({"gone":true,"id":"v"})");
  // Sorting has to reach objects inside arrays: {"d":1,"c":2} comes out with "c" first, though it
  // is two levels below the message. The message's own "id" stays inside "sdk" and does not mix
  // with the event's.
  EXPECT_EQ(sdk_event("v", obj(R"({"zuna":1,"type":"ready","id":"q","data":{"b":1,"a":[{"d":1,"c":2}]}})")),
            R"({"id":"v","sdk":{"data":{"a":[{"c":2,"d":1}],"b":1},"id":"q","type":"ready","zuna":1}})");
}

TEST(WebviewHostPage, GoldenTextForAppAndPreview) {
  // A fixed key and nonce make the page repeatable. The URL carries all four escaped characters
  // and an apostrophe, which must come through unchanged.
  const std::string app = build_host_page({Target::Kind::App, "http://h/a/x/v/?q=\"<&>'", "http://h/a/x/v/"},
                                          "0123456789abcdef0123456789abcdef", "NONCE");
  // Compared byte for byte, so a change to the markup, policy or script in build_host_page needs
  // the same change here.
  const std::string expected_app =
      "<!doctype html><html><head><meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
      "script-src 'nonce-NONCE'; frame-src http://h/a/x/v/; img-src 'none'; connect-src 'none'; form-action 'none'; "
      "base-uri 'none'\">\n"
      "<style>html,body{margin:0;height:100%;background:#0d0d0c;overflow:hidden}iframe{border:0;width:100%;height:100%;"
      "display:block;background:#0d0d0c}</style></head>\n"
      "<body><iframe id=\"f\" sandbox=\"allow-scripts allow-pointer-lock\" allow=\"autoplay; fullscreen\" "
      "referrerpolicy=\"no-referrer\" src=\"http://h/a/x/v/?q=&quot;&lt;&amp;&gt;'\"></iframe>\n"
      "<script nonce=\"NONCE\">(function(){\n"
      "var K=\"0123456789abcdef0123456789abcdef\",f=document.getElementById(\"f\"),loads=0,dead=false,ipc=window.ipc;\n"
      "function up(o){if(ipc){ipc.postMessage(JSON.stringify({k:K,m:o}));}}\n"
      "f.addEventListener(\"load\",function(){loads+=1;if(loads===1){up({loaded:true});}else if(!dead){dead=true;"
      "up({gone:true});}});\n"
      "window.addEventListener(\"message\",function(e){if(dead||e.source!==f.contentWindow){return;}var d=e.data;"
      "if(!d||d.zuna!==1||typeof d.type!==\"string\"){return;}up({sdk:d});});\n"
      "window.__zunaHost=function(m){if(dead){return;}if(f.contentWindow){f.contentWindow.postMessage(m,\"*\");}};\n"
      "})();</script></body></html>";
  EXPECT_EQ(app, expected_app);
  // The bound ends in a quote and "<" to show that it is escaped inside the policy attribute,
  // where a raw quote would end the attribute early.
  const std::string preview = build_host_page({Target::Kind::Preview, "https://s.p.x/", "https://s.p.x\"<"}, "K", "N");
  EXPECT_NE(preview.find("frame-src https://s.p.x&quot;&lt;; img-src"), std::string::npos);
  EXPECT_NE(preview.find("sandbox=\"allow-scripts\" allow=\"\" referrerpolicy"), std::string::npos);
  // Fresh nonces and keys every time.
  std::set<std::string> tokens;
  // With 16 random bytes for each token, a repeat among 100 by chance is practically impossible,
  // so a smaller set means the generator is broken.
  for (int i = 0; i < 100; ++i) {
    const auto t = random_token();
    EXPECT_EQ(t.size(), 32u);
    EXPECT_EQ(t.find_first_not_of("0123456789abcdef"), std::string::npos);
    tokens.insert(t);
  }
  EXPECT_EQ(tokens.size(), 100u);
  // The arguments are equal, so only the nonce can make the two pages differ.
  EXPECT_NE(build_host_page({Target::Kind::App, "u", "p"}, "K"), build_host_page({Target::Kind::App, "u", "p"}, "K"));
}

TEST(WebviewHostPage, NavigationTable) {
  const std::string prefix = "http://127.0.0.1:9/a/app/v1/";
  struct Case {
    Target::Kind kind;
    std::string bound;
    std::string url;
    bool allowed;
  };
  const auto A = Target::Kind::App;
  const auto P = Target::Kind::Preview;
  // The rows come in pairs around each rule. Encoded dots and slashes are refused in the path, in
  // either case, but allowed in a query or fragment. Another version folder fails the prefix, and
  // "@" and the backslash are refused even behind or within a matching address. For a preview, the
  // bare origin and paths below it pass, while a port or a longer host name does not, because the
  // next character is not "/".
  const std::vector<Case> cases = {
      {A, prefix, prefix + "index.html", true},
      {A, prefix, prefix + "x%2Ey", false},
      {A, prefix, prefix + "x%2fy", false},
      {A, prefix, prefix + "x?q=%2f#%2e", true},
      {A, prefix, "http://127.0.0.1:9/a/app/v2/", false},
      {A, prefix, "http://u@127.0.0.1:9/a/app/v1/", false},
      {A, prefix, prefix + "a\\b", false},
      {A, "http://h", "http://h?x=/%2e", false},  // the path starts at the first "/" in the query
      {P, "https://s.p.x", "https://s.p.x", true},
      {P, "https://s.p.x", "https://s.p.x/any/path", true},
      {P, "https://s.p.x", "https://s.p.x:8443/", false},
      {P, "https://s.p.x", "https://s.p.xyz/", false},
  };
  for (const auto& c : cases) {
    // The allowance starts as spent, so the bound alone decides each row.
    NavigationPolicy p{{c.kind, "u", c.bound}, true};
    EXPECT_EQ(navigation_allowed(p, c.url), c.allowed) << c.url;
  }
  // One load of the host page's own kind passes, then none.
  NavigationPolicy p{{A, "u", prefix}, false};
  // The three kinds of first load share a single allowance: about:blank uses it up, and the data
  // and srcdoc addresses are then refused as well.
  EXPECT_TRUE(navigation_allowed(p, "about:blank"));
  EXPECT_FALSE(navigation_allowed(p, "about:blank"));
  EXPECT_FALSE(navigation_allowed(p, "data:text/html,<p>x"));
  EXPECT_FALSE(navigation_allowed(p, "about:srcdoc"));
  // The refusal line keeps the first 120 characters.
  std::string long_url = "http://x/";
  // "é" takes two bytes, so a cut by bytes would give a different result. The start of the address
  // has 9 characters, which leaves 120 - 9 = 111 of them.
  for (int i = 0; i < 200; ++i) long_url += "é";
  const std::string line = refusal_line(long_url);
  EXPECT_EQ(line, "navegação do app recusada: http://x/" + [] {
    std::string s;
    for (int i = 0; i < 111; ++i) s += "é";
    return s;
  }());
}

TEST(WebviewRelay, PageMessagesTable) {
  const std::string key = "k1";
  struct Case {
    std::string text;
    std::optional<std::string> line;
  };
  // Gone is tested before loaded, so a message with both reports gone. Flags must be real
  // booleans, so the text "true" does not count, and sdk must be an object, not an array or a
  // string. The key is compared exactly: "K1" is not "k1".
  const std::vector<Case> cases = {
      {R"({"k":"k1","m":{"loaded":true}})", R"({"id":"v","loaded":true})"},
      {R"({"k":"k1","m":{"gone":true,"loaded":true}})", R"({"gone":true,"id":"v"})"},
      {R"({"k":"k1","m":{"loaded":"true"}})", std::nullopt},
      {R"({"k":"k1","m":{"sdk":[1]}})", std::nullopt},
      {R"({"k":"k1","m":{"sdk":"x"}})", std::nullopt},
      {R"({"k":"K1","m":{"loaded":true}})", std::nullopt},
      {R"({"m":{"loaded":true}})", std::nullopt},
      {R"(not json)", std::nullopt},
      {R"({"k":"k1","m":{"sdk":{"type":"t","zuna":1,"id":"i"}}})", R"({"id":"v","sdk":{"id":"i","type":"t","zuna":1}})"},
  };
  for (const auto& c : cases) EXPECT_EQ(on_page_ipc(c.text, key, "v"), c.line) << c.text;
  // Under the bound as posted, past it written out again (1.5 is written "1.5E0"): dropped.
  std::string grows = R"({"k":"k1","m":{"sdk":{"a":[1.5)";
  // 60000 numbers make about 240,000 bytes as posted, under the bound of 262,144. Written out as
  // "1.5E0" each grows from three bytes to five, about 360,000 with the commas, so only the second
  // size check can drop the message.
  for (int i = 1; i < 60000; ++i) grows += ",1.5";
  grows += "]}}}";
  // Makes sure the first size check is passed; otherwise the next line would succeed for the wrong
  // reason.
  ASSERT_LT(grows.size(), kMaxPageMessage);
  EXPECT_FALSE(on_page_ipc(grows, key, "v").has_value());
  EXPECT_EQ(delivery_script(boost::json::parse(R"({"z":1,"a":null})")),
            R"(window.__zunaHost&&window.__zunaHost({"a":null,"z":1}))");
}

}  // namespace
}  // namespace zuna::webview
