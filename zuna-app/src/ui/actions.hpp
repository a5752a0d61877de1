// Shared click callbacks: open a link, the product site or the web app, quit, and stop a
// click from reaching the elements around the one clicked.
//
// Decisions:
// - Only web links (http and https, scheme in any case) are handed to the platform's opener;
//   anything else (file:, javascript:, custom schemes that start programs) is dropped, because
//   link texts come from other people's messages and profiles.
// - A link that downloads the program (the server's update notice) opens over https only.
// - The product site is the backend root (`endpoints::base_url`), its Portuguese home under
//   "/pt-br"; the web app is the same root with "/app/".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "gui/src/element.hpp"
#include "zuna-app/src/ui/links.hpp"

namespace zuna::ui {

std::string site_url(bool english);
std::string web_app_url();

gui::ClickHandler open_link(std::string link);
gui::ClickHandler open_optional_link(std::optional<std::string> link);
gui::ClickHandler open_download_link(std::optional<std::string> link);  // https only
gui::ClickHandler open_static_link(std::string_view link);
gui::ClickHandler stop_and_open_link(std::string link);
gui::ClickHandler open_site(bool english);
gui::ClickHandler open_web_app();
gui::ClickHandler quit_app();
gui::ClickHandler stop_click();

}  // namespace zuna::ui
