// The one mechanism behind every apps and assistant HTTP call: a task on the runtime that
// answers with one AppsResult, and the dispatcher that applies it by kind.
#include <boost/json/object.hpp>

#include "zuna-core/src/apps/apps.hpp"
#include "zuna-core/src/apps/internal.hpp"
#include "zuna-core/src/endpoints.hpp"
#include "zuna-core/src/store/apps_urls.hpp"
#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::apps {

namespace fr = store::fr;

// A key with no stamp is not stale, and neither is one stamped later than `now`. The cast drops
// fractions: 9.9 s counts as 9 and fails, 10.0 s passes.
bool AppsState::is_stale(const std::string& key, Instant now) const {
  auto it = failed_at.find(key);
  if (it == failed_at.end() || now < it->second) return false;
  return std::chrono::duration_cast<std::chrono::seconds>(now - it->second).count() >= 10;
}

bool request_in_flight(const AppsState& s, std::string_view key) { return s.in_flight.contains(std::string(key)); }

bool is_stale(const AppsState& s, std::string_view key, Instant now) { return s.is_stale(std::string(key), now); }

// The parameters are taken by value because the coroutine runs after its caller has returned; a
// view or reference here could dangle across the `co_await`.
boost::asio::awaitable<void> run_request(AppsRequest request, tavro_api::ApiContext api,
                                         bool use_token, std::string method, std::string path,
                                         std::optional<boost::json::value> body,
                                         StoreEventSender events) {
  tavro_api::ReplyPair reply;
  if (use_token) {
    reply = co_await tavro_api::request(std::move(api), std::move(method), std::move(path), std::move(body));
  } else if (!endpoints::is_api_path(path)) {
    // A path that is not an API path is answered locally with 400 and no network call, so the
    // handler still receives a normal result.
    reply = {tavro_api::error_object("caminho_invalido"), 400};
  } else {
    reply = co_await tavro_api::send(std::move(api), std::move(method), std::move(path), std::nullopt,
                                     std::move(body));
  }
  // Each branch falls through to this one send. The request travels back with its answer, which is
  // how `on_apps_reply` knows which handler to run.
  events.send(AppsResult{std::move(request), std::move(reply.value), reply.status});
}

std::string network_error_text(bool english) {
  return fr::pick(english, "Não deu certo agora. Confira a internet e tente de novo.",
                  "That did not work. Check your connection and try again.");
}

// The order of the checks decides the text. 401 wins over a server message, and with `age` set so
// does 403; for 0, 404 and 503 the message comes first. Example: 403 with a message gives the age
// text if `age` is true, otherwise the message; 500 without a message gives the network text.
std::string reply_error_text(uint16_t status, const boost::json::value& reply, bool english,
                             bool server_message, bool age) {
  const auto message = server_message ? fr::str(reply, "mensagem") : std::nullopt;
  if (status == 401) return detail::sign_in_text(english);
  if (status == 0 || status == 404 || status == 503) {
    if (message) return std::string(*message);
    return detail::not_open_text(english);
  }
  if (age && status == 403) return detail::age_text(english);
  if (message) return std::string(*message);
  return network_error_text(english);
}

// Standard padded base64. "Hi" (0x48 0x69) has no full group, so the tail gives n = 0x486900,
// sextets 18, 6 and 36, and the result "SGk=".
std::string base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Four characters per started group of three bytes: 4 bytes give 6 / 3 * 4 = 8, so the string
  // never regrows.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  // Written as `i + 2 < size` because `size - 2` would wrap around for inputs shorter than two
  // bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts matter: where `char` is signed, a byte above 0x7F would sign-extend and overwrite
    // the neighbouring bits.
    const uint32_t n = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
    for (int k = 18; k >= 0; k -= 6) out += kAlphabet[(n >> k) & 63];
  }
  if (const size_t rest = bytes.size() - i; rest > 0) {
    uint32_t n = uint8_t(bytes[i]) << 16;
    if (rest == 2) n |= uint8_t(bytes[i + 1]) << 8;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

namespace detail {

std::string current_room(const Store& s) { return s.voice_session ? s.voice_session->channel : std::string(); }

// The apps client always holds the store's token source; signed in means it has a token.
bool signed_in(const Store& s) {
  return s.http_alt.token_source() && s.account_io.token && s.account_io.token->get().has_value();
}

// Outside the ready state the message is dropped, not queued for later.
void send_when_ready(Store& s, const boost::json::value& message) {
  if (s.gateway_state == GatewayState::ready && s.link()) s.link()->send(message);
}

// An empty id would leave an empty path segment, and "." or ".." would act as path steps, so none
// of them yields a segment. Callers must handle nullopt.
std::optional<std::string> segment(std::string_view id) {
  if (id.empty() || id == "." || id == "..") return std::nullopt;
  return percent_encode(id);
}

std::string sign_in_text(bool english) {
  return fr::pick(english, "Entre com a sua conta Tavro para usar a IA e os apps no Tavro Fanu.",
                  "Sign in with your Tavro account to use AI and apps in Tavro Fanu.");
}
std::string not_open_text(bool english) {
  return fr::pick(english, "A IA da Tavro ainda não abriu no Tavro Fanu. Tente de novo mais tarde.",
                  "Tavro AI is not open in Tavro Fanu yet. Try again later.");
}
std::string age_text(bool english) {
  return fr::pick(english, "Este app não está disponível para a sua idade.", "This app is not available for your age.");
}

}  // namespace detail
}  // namespace zuna::apps

namespace zuna {

// `method` is copied into a string because the task can outlive the view passed in.
void Store::spawn_apps_request(apps::AppsRequest request, bool use_token, std::string_view method,
                               std::string path, std::optional<boost::json::value> body) {
  const auto& rt = runtime();
  // Without a runtime nothing is sent and no AppsResult will ever arrive for this request.
  if (!rt) return;
  rt->spawn(apps::run_request(std::move(request), http_alt, use_token, std::string(method), std::move(path),
                              std::move(body), events()));
}

void Store::on_apps_reply(apps::AppsResult result) {
  namespace d = apps::detail;
  using K = apps::AppsRequest;
  // There is no default case: a new Kind needs its own line here, or its replies are silently
  // ignored.
  switch (result.request.kind) {
    case K::Assistant: d::on_assistant(*this, result); break;
    case K::Mine: d::on_mine(*this, result); break;
    case K::Directory: d::on_directory(*this, result); break;
    case K::Draft: d::on_draft(*this, result); break;
    case K::Submit: d::on_submit(*this, result); break;
    case K::Unlist: d::on_unlist(*this, result); break;
    case K::Start: d::on_start(*this, result); break;
    case K::Relaunch: d::on_relaunch(*this, result); break;
    case K::Probe: d::on_probe(*this, result); break;
    case K::Image: d::on_image(*this, result); break;
    case K::Sites: d::on_sites(*this, result); break;
    case K::Highlights: d::on_highlights(*this, result); break;
  }
}

}  // namespace zuna
