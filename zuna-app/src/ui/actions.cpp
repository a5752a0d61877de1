/*
 * Makes click handlers that carry their own data, since they run long after the function that made
 * them has returned. Links that come from elsewhere are tested at click time, by `open` or by the
 * stricter https test for downloads, and a refused one is dropped without a message. Addresses
 * built here from the backend root skip that test.
 */
#include "zuna-app/src/ui/actions.hpp"

#include "gui/src/window.hpp"
#include "zuna-core/src/endpoints.hpp"

namespace zuna::ui {

std::string site_url(bool english) { return english ? endpoints::base_url() : endpoints::base_url() + "/pt-br"; }
std::string web_app_url() { return endpoints::base_url() + "/app/"; }

namespace {
void open(gui::App& app, const std::string& link) {
  if (is_web_link(link)) app.open_url(link);
}
}  // namespace

gui::ClickHandler open_link(std::string link) {
  return [link = std::move(link)](const gui::ClickEvent&, gui::Window&, gui::App& app) { open(app, link); };
}

gui::ClickHandler open_optional_link(std::optional<std::string> link) {
  return [link = std::move(link)](const gui::ClickEvent&, gui::Window&, gui::App& app) {
    if (link) open(app, *link);
  };
}

// Does not go through `open`, which would let plain http pass.
gui::ClickHandler open_download_link(std::optional<std::string> link) {
  return [link = std::move(link)](const gui::ClickEvent&, gui::Window&, gui::App& app) {
    if (link && is_secure_link(*link)) app.open_url(*link);
  };
}

// Keeps the view, not a copy of the text, so the characters must outlive the handler, as a string
// literal does.
gui::ClickHandler open_static_link(std::string_view link) {
  return [link](const gui::ClickEvent&, gui::Window&, gui::App& app) { open(app, std::string(link)); };
}

// The click is stopped before the link is tested, so a refused link does not activate the element
// around it either.
gui::ClickHandler stop_and_open_link(std::string link) {
  return [link = std::move(link)](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
    w.stop_propagation();
    open(app, link);
  };
}

gui::ClickHandler open_site(bool english) {
  return [english](const gui::ClickEvent&, gui::Window&, gui::App& app) { app.open_url(site_url(english)); };
}

gui::ClickHandler open_web_app() {
  return [](const gui::ClickEvent&, gui::Window&, gui::App& app) { app.open_url(web_app_url()); };
}

gui::ClickHandler quit_app() {
  return [](const gui::ClickEvent&, gui::Window&, gui::App& app) { app.quit(); };
}

gui::ClickHandler stop_click() {
  return [](const gui::ClickEvent&, gui::Window& w, gui::App&) { w.stop_propagation(); };
}

}  // namespace zuna::ui
