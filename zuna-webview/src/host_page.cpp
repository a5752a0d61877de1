/*
 * Builds the HTML a view loads and decides which addresses that view may go to. build_host_page
 * puts a key and a per-page nonce into a page whose script passes messages between the sandboxed
 * frame and window.ipc. check_navigation puts a URL to navigation_allowed and logs a refusal. The
 * Target's bound serves both halves, as the page's frame-src and as the limit for navigation,
 * while NavigationPolicy carries the one piece of lasting state, whether the one-time allowance is
 * spent.
 */
#include "zuna-webview/src/host_page.hpp"

#include <sys/random.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>

namespace zuna::webview {

std::string random_token() {
  std::array<unsigned char, 16> bytes{};
  size_t got = 0;
  while (got < bytes.size()) {
    // getrandom may deliver fewer bytes than asked or fail, so the loop counts what has arrived. A
    // result of 0 or below switches to /dev/urandom for just the missing rest: with got at 10, six
    // bytes are read.
    const ssize_t n = ::getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (n > 0) {
      got += static_cast<size_t>(n);
      continue;
    }
    std::ifstream dev("/dev/urandom", std::ios::binary);
    dev.read(reinterpret_cast<char*>(bytes.data() + got), static_cast<std::streamsize>(bytes.size() - got));
    if (!dev) std::abort();  // no random source at all: a guessable key is worse than no view
    got = bytes.size();
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // One pass over the input, so the "&" that a replacement brings in is not escaped again.
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string build_host_page(const Target& target, std::string_view key) {
  return build_host_page(target, key, random_token());
}

// The key and nonce go in unescaped, so they must hold no quotes or markup; the hex digits of
// random_token meet that.
std::string build_host_page(const Target& target, std::string_view key, std::string_view nonce) {
  const bool app = target.kind == Target::Kind::App;
  const std::string source = html_escape(target.bound);
  std::string p;
  p += "<!doctype html><html><head><meta charset=\"utf-8\">\n";
  p += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
       "script-src 'nonce-";
  p += nonce;
  p += "'; frame-src ";
  p += source;
  p += "; img-src 'none'; connect-src 'none'; form-action 'none'; base-uri 'none'\">\n";
  p += "<style>html,body{margin:0;height:100%;background:#0d0d0c;overflow:hidden}"
       "iframe{border:0;width:100%;height:100%;display:block;background:#0d0d0c}</style></head>\n";
  p += "<body><iframe id=\"f\" sandbox=\"";
  // Neither list has allow-same-origin, so the framed document gets an opaque origin and cannot
  // read the host page, where the key stands.
  p += app ? "allow-scripts allow-pointer-lock" : "allow-scripts";
  p += "\" allow=\"";
  p += app ? "autoplay; fullscreen" : "";
  p += "\" referrerpolicy=\"no-referrer\" src=\"";
  p += html_escape(target.url);
  p += "\"></iframe>\n";
  p += "<script nonce=\"";
  p += nonce;
  p += "\">(function(){\n";
  p += "var K=\"";
  p += key;
  p += "\",f=document.getElementById(\"f\"),loads=0,dead=false,ipc=window.ipc;\n";
  p += "function up(o){if(ipc){ipc.postMessage(JSON.stringify({k:K,m:o}));}}\n";
  // A second load means the frame's document was replaced: dead is set, gone is reported once, and
  // messages are then ignored in both directions.
  p += "f.addEventListener(\"load\",function(){loads+=1;if(loads===1){up({loaded:true});}"
       "else if(!dead){dead=true;up({gone:true});}});\n";
  p += "window.addEventListener(\"message\",function(e){if(dead||e.source!==f.contentWindow){return;}"
       "var d=e.data;if(!d||d.zuna!==1||typeof d.type!==\"string\"){return;}up({sdk:d});});\n";
  p += "window.__zunaHost=function(m){if(dead){return;}if(f.contentWindow){f.contentWindow.postMessage(m,\"*\");}};\n";
  p += "})();</script></body></html>";
  return p;
}

bool navigation_allowed(NavigationPolicy& policy, std::string_view url) {
  if (url == "about:srcdoc" || url == "about:blank" || url.starts_with("data:text/html")) {
    if (policy.allowance_used) return false;
    policy.allowance_used = true;
    return true;
  }
  if (url.find_first_of("@\\") != std::string_view::npos) return false;
  std::string path;
  if (const size_t scheme = url.find("://"); scheme != std::string_view::npos) {
    if (const size_t slash = url.find('/', scheme + 3); slash != std::string_view::npos) path = url.substr(slash);
  }
  path = path.substr(0, std::min(path.find_first_of("?#"), path.size()));
  for (char& c : path)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  // An encoded slash, backslash or dot could later be decoded into a path that leaves the bound.
  // Lowercasing comes first so that %2E is caught as well as %2e.
  for (std::string_view bad : {"%2f", "%5c", "%2e"})
    if (path.find(bad) != std::string::npos) return false;
  const std::string& bound = policy.target.bound;
  if (policy.target.kind == Target::Kind::App) return !bound.empty() && url.starts_with(bound);
  // The character after the bound must be "/", or s.p.xyz would pass for s.p.x. An empty bound
  // allows nothing.
  return !bound.empty() && (url == bound || (url.starts_with(bound) && url.size() > bound.size() && url[bound.size()] == '/'));
}

std::string refusal_line(std::string_view url) {
  size_t chars = 0, i = 0;
  // Bytes of the form 10xxxxxx continue a character and are not counted. Stopping at the 121st
  // lead byte keeps multi-byte characters whole.
  for (; i < url.size(); ++i)
    if ((static_cast<unsigned char>(url[i]) & 0xC0) != 0x80) {
      if (chars == 120) break;
      ++chars;
    }
  return "navegação do app recusada: " + std::string(url.substr(0, i));
}

bool check_navigation(NavigationPolicy& policy, std::string_view url) {
  if (navigation_allowed(policy, url)) return true;
  const std::string line = refusal_line(url) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  return false;
}

}  // namespace zuna::webview
