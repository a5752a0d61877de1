/*
 * Creates and drives one web view inside a window of another X11 client. create_webview_window
 * checks the command, builds the WebKit objects, connects the callbacks, reparents the window and
 * loads the host page last. The callbacks get the Impl as their data: navigation requests are
 * tested against its policy, and page messages go through on_page_ipc to its line writer. Scripts
 * posted before the first committed load wait in the Impl and run in order when it commits. The
 * destructor cuts the callbacks off before it destroys the widgets.
 */
#include "zuna-webview/src/view.hpp"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <X11/Xlib.h>

#include <cmath>
#include <vector>

#include "zuna-webview/src/host_page.hpp"
#include "zuna-webview/src/relay.hpp"

namespace zuna::webview {

// State shared by the View and the WebKit callbacks. The callbacks hold its raw address, so it
// must stay in one place on the heap until they are disconnected.
struct View::Impl {
  std::string id;
  std::string key;
  NavigationPolicy policy;
  LineWriter write;
  GtkWidget* window = nullptr;  // a popup window reparented into the app's window
  WebKitWebView* web = nullptr;
  bool committed = false;
  std::vector<std::string> held;  // delivery scripts waiting for the host page
  Rect rect;

  void run(const std::string& script) {
    webkit_web_view_evaluate_javascript(web, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  void place() {
    GdkWindow* gw = gtk_widget_get_window(window);
    const int scale = gw ? std::max(gdk_window_get_scale_factor(gw), 1) : 1;
    // The rectangle comes in device pixels while GTK and GDK calls take logical ones. At scale 2 a
    // width of 101 becomes 50.5 and rounds to 51; a size that rounds to 0 is raised to 1 below.
    auto logical = [&](double v) { return static_cast<int>(std::lround(v / scale)); };
    const int w = std::max(logical(rect.w), 1), h = std::max(logical(rect.h), 1);
    gtk_window_resize(GTK_WINDOW(window), w, h);
    if (gw) gdk_window_move_resize(gw, logical(rect.x), logical(rect.y), w, h);
  }
};

namespace {

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
  auto* v = static_cast<View::Impl*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      // A missing address is tested as the empty string, which navigation_allowed refuses.
      // Returning TRUE tells WebKit that the decision has been made here; FALSE leaves it to the
      // default handling.
      if (check_navigation(v->policy, uri ? uri : "")) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      // What the view cannot show would become a download: refused.
      if (!webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

// Returning null tells WebKit that no new view is opened for window.open and the like.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean on_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  webkit_permission_request_deny(request);
  return TRUE;
}

void on_download(WebKitWebContext*, WebKitDownload* download, gpointer) { webkit_download_cancel(download); }

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* v = static_cast<View::Impl*>(data);
  // Acts on the first commit only. A later one must not run the held scripts again.
  if (event != WEBKIT_LOAD_COMMITTED || v->committed) return;
  v->committed = true;
  // The host page is in: whether or not WebKit asked for it, the one-time allowance is spent.
  v->policy.allowance_used = true;
  // In the order they were posted. committed is already true, so later posts run at once and do
  // not join the list.
  for (const auto& s : v->held) v->run(s);
  v->held.clear();
}

void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* v = static_cast<View::Impl*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  // jsc_value_to_string returns memory that the caller must free, so the text is copied into a
  // string first.
  char* text = jsc_value_to_string(value);
  const std::string message = text ? text : "";
  g_free(text);
  // A message without this view's key, or with content that is not known, yields no line and is
  // dropped without notice.
  if (auto line = on_page_ipc(message, v->key, v->id)) v->write(*line);
}

// Injected at document start, so window.ipc exists before the host page's own script reads it.
// Frozen and neither writable nor configurable, it cannot be swapped afterwards. It goes into the
// top frame only, so the mini-app's frame does not get this object.
constexpr const char* kIpcScript =
    "Object.defineProperty(window,'ipc',{value:Object.freeze({postMessage:function(s){"
    "window.webkit.messageHandlers['ipc'].postMessage(s);}}),writable:false,configurable:false});";

}  // namespace

View::View(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

View::~View() {
  if (!impl_) return;
  if (impl_->web) {
    // Must come before the destroy calls: destroying a web view can still emit signals, and their
    // handlers would use an Impl that is about to go away. The content manager is a separate
    // object with its own handler and needs its own call.
    g_signal_handlers_disconnect_by_data(impl_->web, impl_.get());
    if (auto* ucm = webkit_web_view_get_user_content_manager(impl_->web))
      g_signal_handlers_disconnect_by_data(ucm, impl_.get());
    gtk_widget_destroy(GTK_WIDGET(impl_->web));
  }
  if (impl_->window) {
    gtk_widget_destroy(impl_->window);
  }
}

void View::set_bounds(bool visible, Rect r) {
  // Hiding ignores the rectangle and leaves the stored one as it was. A new view is realized but
  // not shown, so it stays out of sight until the first call with visible set.
  if (!visible) {
    gtk_widget_hide(impl_->window);
    return;
  }
  gtk_widget_show_all(impl_->window);
  impl_->rect = r;
  impl_->place();
}

void View::post(const boost::json::value& msg) {
  std::string script = delivery_script(msg);
  if (!impl_->committed) {
    impl_->held.push_back(std::move(script));
    return;
  }
  impl_->run(script);
}

std::expected<std::unique_ptr<View>, std::string> create_webview_window(const std::string& id,
                                                                        const boost::json::object& command,
                                                                        LineWriter write) {
  const auto* target_value = command.if_contains("target");
  // A missing target is passed on as JSON null, so it gives the same error text as a target that
  // is not an object. All checks down to the parent window come before any widget is made.
  auto target = read_target(target_value ? *target_value : boost::json::value(nullptr));
  if (!target) return std::unexpected(target.error());
  auto parent = read_parent(command);
  if (!parent) return std::unexpected("sem janela");

  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return std::unexpected("sem display X11");
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  XWindowAttributes attributes;
  // An id that names no window raises an X error, and the default handler would end the program.
  // The trap turns it into a result that can be tested.
  gdk_x11_display_error_trap_push(display);
  const Status known = XGetWindowAttributes(xdisplay, static_cast<Window>(*parent), &attributes);
  if (gdk_x11_display_error_trap_pop(display) != 0 || !known) return std::unexpected("janela do app não encontrada");

  auto impl = std::make_unique<View::Impl>();
  impl->id = id;
  impl->key = random_token();
  impl->policy.target = *target;
  impl->write = std::move(write);
  impl->rect = read_rect(command);

  // Ephemeral, so nothing is stored on disk, and created anew for this view, so cookies and
  // storage are not shared with other views.
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  // Mini-app pages are other people's code: their web processes run in WebKit's sandbox, which
  // the 4.1 API leaves off unless asked, and it must be asked before the first web process
  // starts. No extra paths are exposed to it.
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  g_signal_connect(context, "download-started", G_CALLBACK(on_download), nullptr);
  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  // The name "ipc" must match the one in kIpcScript and the detail of the script-message-received
  // signal below, or messages go nowhere.
  webkit_user_content_manager_register_script_message_handler(ucm, "ipc");
  WebKitUserScript* script = webkit_user_script_new(kIpcScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(ucm, script);
  webkit_user_script_unref(script);
  WebKitSettings* settings = webkit_settings_new();
  g_object_set(settings, "enable-developer-extras", FALSE, "enable-javascript", TRUE,
               "javascript-can-access-clipboard", FALSE, "enable-webgl", TRUE, "enable-page-cache", TRUE,
               "enable-back-forward-navigation-gestures", FALSE, nullptr);
  WebKitWebsitePolicies* policies = webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
  // The context, content manager and website policies can be given only at construction, so they
  // have to be ready by now.
  impl->web = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", ucm,
                                           "settings", settings, "website-policies", policies, nullptr));
  // The web view holds its own references, so the local ones are given up here.
  g_object_unref(policies);
  g_object_unref(settings);
  g_object_unref(ucm);
  g_object_unref(context);
  // The same colour as the host page's #0d0d0c, so no other colour shows before the page is
  // painted.
  const GdkRGBA background{13.0 / 255, 13.0 / 255, 12.0 / 255, 1.0};
  webkit_web_view_set_background_color(impl->web, &background);

  // Moving the unique_ptr leaves the Impl at the same address, so this pointer stays valid for the
  // callbacks below.
  auto* raw = impl.get();
  // From here the view owns the widgets, also when a later step fails.
  std::unique_ptr<View> view(new View(std::move(impl)));
  g_signal_connect(raw->web, "decide-policy", G_CALLBACK(on_decide_policy), raw);
  g_signal_connect(raw->web, "create", G_CALLBACK(on_create), raw);
  g_signal_connect(raw->web, "permission-request", G_CALLBACK(on_permission), raw);
  g_signal_connect(raw->web, "load-changed", G_CALLBACK(on_load_changed), raw);
  g_signal_connect(webkit_web_view_get_user_content_manager(raw->web), "script-message-received::ipc",
                   G_CALLBACK(on_script_message), raw);

  // A popup window is override-redirect: the window manager neither decorates nor places it, which
  // would get in the way of the reparenting.
  raw->window = gtk_window_new(GTK_WINDOW_POPUP);
  gtk_window_set_accept_focus(GTK_WINDOW(raw->window), FALSE);
  gtk_window_set_focus_on_map(GTK_WINDOW(raw->window), FALSE);
  gtk_container_add(GTK_CONTAINER(raw->window), GTK_WIDGET(raw->web));
  // Realizing creates the X window without showing it, so it can be moved into the parent before
  // it is ever seen.
  gtk_widget_realize(raw->window);
  GdkWindow* gw = gtk_widget_get_window(raw->window);
  if (!gw) return std::unexpected("a janela da vista não abriu");
  gdk_x11_display_error_trap_push(display);
  XReparentWindow(xdisplay, gdk_x11_window_get_xid(gw), static_cast<Window>(*parent), raw->rect.x, raw->rect.y);
  // Reparenting is only queued by Xlib. XSync makes the server handle it while the trap is still
  // set, so a parent that has vanished since the check is noticed here.
  XSync(xdisplay, False);
  if (gdk_x11_display_error_trap_pop(display) != 0) return std::unexpected("a janela da vista não abriu");
  raw->place();

  // Loaded last, when the handlers are connected and the key is in the Impl, so that the first
  // navigation and the first message already meet them.
  webkit_web_view_load_html(raw->web, build_host_page(*target, raw->key).c_str(), nullptr);
  return view;
}

}  // namespace zuna::webview
