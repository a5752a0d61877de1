// What links from other people and from the server may do: which ones reach the platform's
// opener, which may download the program, and the host shown for one. Pure text functions.
#pragma once

#include <string>
#include <string_view>

namespace zuna::ui {

// http or https, scheme in any case.
bool is_web_link(std::string_view link);
// https, scheme in any case: for links that download the program.
bool is_secure_link(std::string_view link);
// The host part of a link without "https://", "http://", "www." and any userinfo, for showing;
// a host whose letters mix scripts shows in its ACE ("xn--") form, and one whose bytes are not
// UTF-8 shows every byte past ASCII as %XX.
std::string display_url(std::string_view link);

}  // namespace zuna::ui
