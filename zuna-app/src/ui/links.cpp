#include "zuna-app/src/ui/links.hpp"

namespace zuna::ui {
namespace {

bool starts_ci(std::string_view link, std::string_view scheme) {
  if (link.size() < scheme.size()) return false;
  for (size_t i = 0; i < scheme.size(); ++i) {
    char c = link[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != scheme[i]) return false;
  }
  return true;
}

}  // namespace

bool is_web_link(std::string_view link) { return starts_ci(link, "https://") || starts_ci(link, "http://"); }

bool is_secure_link(std::string_view link) { return starts_ci(link, "https://"); }

std::string display_url(std::string_view link) {
  // Both schemes go: a link shown as "http:" helps nobody.
  for (bool again = true; again;) {
    again = false;
    for (std::string_view scheme : {"https://", "http://"})
      while (link.starts_with(scheme)) {
        link.remove_prefix(scheme.size());
        again = true;
      }
  }
  link = link.substr(0, link.find_first_of("/?#\\"));
  // A userinfo part ("bank.example@evil.example") would pass for the host: only the host shows.
  if (const size_t at = link.rfind('@'); at != std::string_view::npos) link.remove_prefix(at + 1);
  while (link.starts_with("www.")) link.remove_prefix(4);
  return std::string(link);
}

}  // namespace zuna::ui
