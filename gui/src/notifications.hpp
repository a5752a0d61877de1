// Desktop notifications on the session bus's org.freedesktop.Notifications service, and the
// click callback that reports which of ours was activated.
//
// Thread contract: UI thread. Posting never blocks: the call is asynchronous and its answer
// (the server's number for the notice) is remembered when it arrives.
//
// Decisions:
// - Each notice carries our own identifier ("zuna-tray"); the server's numbers are mapped back
//   to it, so a click reports the identifier the caller chose.
// - A second notice with the same identifier replaces the first on the server.
// - The body is sent with "&", "<" and ">" escaped (servers may read it as markup); the title
//   goes as given.
#pragma once

#include <functional>
#include <string>

namespace gui {

class App;

struct DesktopNotification {
  std::string id;
  std::string title;
  std::string body;
  std::string app_name = "Tavro Fanu";
};

// Sends the notice; false when there is no session bus.
bool post_notification(App& app, const DesktopNotification& n);
// Posts on the bus at `address` instead of the session bus (tests with a private bus).
void use_notification_bus(App& app, const std::string& address);
// Called with our identifier when the user activates one of our notices.
void on_notification_clicked(App& app, std::function<void(App&, const std::string& id)> fn);

}  // namespace gui
