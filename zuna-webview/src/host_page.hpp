// The page a view shows: the mini-app in a sandboxed frame under a strict content policy, with
// the script that relays messages; and the navigation rule every load of the view passes.
#pragma once

#include <string>
#include <string_view>

#include "zuna-webview/src/ipc.hpp"

namespace zuna::webview {

// 32 lowercase hex characters from 16 bytes of the OS's random source: view keys and page
// nonces must not be guessable by a page.
std::string random_token();
// For an HTML attribute value: & " < > (in that order); everything else unchanged.
std::string html_escape(std::string_view text);
// The host page with a fresh nonce; the nonce form exists for the page's golden test.
std::string build_host_page(const Target& target, std::string_view key);
std::string build_host_page(const Target& target, std::string_view key, std::string_view nonce);

// What a view lets its page and frames load.
struct NavigationPolicy {
  Target target;
  // The first "about:blank", "about:srcdoc" or "data:text/html" load (the host page's own).
  bool allowance_used = false;
};

// The pure test; uses up the one-time allowance when it lets such a load pass.
bool navigation_allowed(NavigationPolicy& policy, std::string_view url);
// The test, with one line on stderr for a refusal (the address cut to 120 characters).
bool check_navigation(NavigationPolicy& policy, std::string_view url);
// The stderr line of a refusal, without its line feed.
std::string refusal_line(std::string_view url);

}  // namespace zuna::webview
