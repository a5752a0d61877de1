// Publishing: the account facts that gate it, drafts, submissions for review, app images,
// profile highlights and reports of an app.
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <fstream>
#include <iterator>

#include "zuna-core/src/apps/apps.hpp"
#include "zuna-core/src/apps/internal.hpp"
#include "zuna-core/src/store/apps_urls.hpp"
#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/send_path.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/refusals.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::apps {

namespace fr = store::fr;
using boost::json::object;
using boost::json::value;

namespace {

// Sends an app through its life as a draft, a submission and a published entry with images, and
// handles the replies. The facts stored by on_account_limits decide whether submit_app makes a
// request at all, and they also explain a 403 in on_submit. Image uploads, framings and deletions
// share one request kind, so on_image takes in the replies of all three and updates the lists in
// memory. Highlights take two steps, a token over HTTP and then a gateway message, while a report
// goes straight to the gateway.
constexpr uint64_t kImageMax = 4'194'304;
constexpr size_t kDetailsMax = 1000;

std::string image_title(std::string_view image, bool en) {
  if (image == "capa") return std::string(texts::MainTexts::for_language(en).cover);
  if (image == "icone") return fr::pick(en, "Ícone", "Icon");
  return fr::pick(en, "Prévia", "Preview");
}

// Both parts must be usable as path segments, otherwise there is no path and the callers make no
// request.
std::optional<std::string> image_path(std::string_view app, std::string_view image) {
  auto a = detail::segment(app);
  auto i = detail::segment(image);
  if (!a || !i) return std::nullopt;
  return "/api/zuna/apps/" + *a + "/imagem/" + *i;
}

// Up to `max` Unicode scalar values of UTF-8 text.
std::string cut_chars(std::string_view s, size_t max) {
  size_t n = 0, i = 0;
  for (; i < s.size(); ++i) {
    // The cut falls just before the first byte of a character, so no character is split: "aéb"
    // with a limit of 2 keeps the three bytes of "aé".
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (n == max) break;
      ++n;
    }
  }
  return std::string(s.substr(0, i));
}

std::string_view trim(std::string_view s) {
  const auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && ws(s.front())) s.remove_prefix(1);
  while (!s.empty() && ws(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

namespace detail {

void on_draft(Store& s, const AppsResult& r) {
  s.apps.in_flight.erase("draft");
  if (r.status == 200 || r.status == 201) {
    s.play_sfx(24);
    s.push_toast(r.request.first, fr::pick(s.english, "App salvo como rascunho. Teste na sala antes de enviar para revisão.",
                                           "App saved as a draft. Try it in the room before sending it for review."));
    // Keeps the ids of the new app and version from the reply; one that is missing is stored as an
    // empty text.
    s.apps.last_draft = {fr::str_or(fr::field(r.reply, "app"), "id", ""),
                         fr::str_or(fr::field(r.reply, "versao"), "id", "")};
    s.fetch_my_apps();
    return;
  }
  s.play_sfx(17);
  s.push_toast(fr::pick(s.english, "Salvar como app", "Save as app"),
               reply_error_text(r.status, r.reply, s.english, true, false), std::nullopt, 1);
}

void on_submit(Store& s, const AppsResult& r) {
  s.apps.in_flight.erase("submit:" + r.request.first);
  const std::string title = fr::pick(s.english, "Enviar para revisão", "Send for review");
  if (r.status >= 200 && r.status <= 299) {
    s.play_sfx(24);
    s.push_toast(title, fr::pick(s.english, "Enviado. A revisão automática começa agora e depois a equipe da Tavro confere.",
                                 "Sent. The automatic review starts now, then the Tavro team checks it."));
    s.fetch_my_apps();
    return;
  }
  s.play_sfx(17);
  std::string body = network_error_text(s.english);
  // A 403 is explained from the account facts. If they show no obstacle, the text about
  // verification is used; other failures keep the network text.
  if (r.status == 403)
    body = texts::app_publish_error_text(s.apps.account, s.english).value_or(texts::app_publish_verify_text(s.english));
  s.push_toast(title, std::move(body), std::nullopt, 1);
}

void on_image(Store& s, const AppsResult& r) {
  // Cleared for success and failure alike, so a refused image does not stay pending.
  s.apps.pending_image.reset();
  if (r.status >= 200 && r.status <= 299) {
    if (!r.reply.is_object()) return;
    records::AppMedia media;
    // The reply is read into a separate record, and a single unreadable entry abandons it, so
    // neither list ends up with half-updated media.
    for (const auto& kv : r.reply.get_object())
      if (!records::AppMedia::read_entry(media, kv.key(), kv.value())) return;
    if (s.apps.mine)
      for (auto& a : *s.apps.mine)
        if (a.id == r.request.first) a.media = media;
    // The same app can be in both lists, and each holds its own copy of the media.
    if (s.apps.directory)
      for (auto& a : *s.apps.directory)
        if (a.id == r.request.first) a.media = media;
    return;
  }
  s.play_sfx(17);
  std::string body;
  // The server's own message comes first, then the sign-in text for a 401, then the general
  // network text.
  if (auto m = fr::str(r.reply, "mensagem")) body = std::string(*m);
  else if (r.status == 401) body = sign_in_text(s.english);
  else body = network_error_text(s.english);
  s.push_toast(image_title(r.request.second, s.english), std::move(body), std::nullopt, 1);
}

void on_highlights(Store& s, const AppsResult& r) {
  s.apps.in_flight.erase("highlights");
  // A 200 without a token counts as a failure, since there is nothing to forward.
  if (auto token = fr::str(r.reply, "token"); r.status == 200 && token) {
    send_when_ready(s, object{{"t", "profile.highlights"}, {"token", *token}});
    return;
  }
  s.play_sfx(17);
  s.push_toast(fr::pick(s.english, "Destaques do perfil", "Profile highlights"), network_error_text(s.english),
               std::nullopt, 1);
}

}  // namespace detail
}  // namespace zuna::apps

namespace zuna {

using boost::json::object;
using boost::json::value;
namespace fr = store::fr;

void Store::on_account_limits(const boost::json::value& account) {
  if (!account.is_object()) return;
  apps::AccountFacts f;
  f.age = fr::str_or(account, "age", "");
  f.mode = fr::str_or(account, "mode", "");
  f.display_name = fr::str_or(account, "display_name", "");
  const auto& minor = fr::field(account, "minor");
  // Without an explicit boolean, any age but "adult" counts as minor, including a missing one. The
  // cautious limits thus apply when the facts are incomplete.
  f.minor = minor.is_bool() ? minor.get_bool() : f.age != "adult";
  const auto& overdue = fr::field(fr::field(account, "verify"), "overdue");
  // Verification counts as overdue on an explicit true; a missing or oddly typed field means it is
  // not.
  f.overdue = overdue.is_bool() && overdue.get_bool();
  f.limits = fr::field(account, "limits");
  // The facts are replaced as a whole, so nothing from an earlier account message lingers.
  apps.account = std::move(f);
}

void Store::save_app_draft(std::string_view name, std::string_view description, std::string_view build,
                           uint32_t min_age, uint32_t max_participants) {
  std::string author;
  // The account's display name is preferred, then the name of the signed-in user; with neither,
  // the author is sent empty.
  if (apps.account && !apps.account->display_name.empty()) author = apps.account->display_name;
  else if (me && !me->name.empty()) author = me->name;
  apps.in_flight.insert("draft");
  object body;
  body["nome"] = name;
  body["descricao"] = description;
  body["build_id"] = build;
  body["idade_minima"] = min_age;
  // Kept between 1 and 25: 0 becomes 1 and 40 becomes 25.
  body["max_participantes"] = max_participants == 0 ? 1u : std::min<uint32_t>(max_participants, 25);
  body["autor_nome"] = author;
  spawn_apps_request({apps::AppsRequest::Draft, 0, std::string(name)}, true, "POST", "/api/zuna/apps",
                     value(std::move(body)));
}

void Store::submit_app(std::string_view app, std::string_view version) {
  // A refusal that can be known from the account facts is shown at once, without a request or an
  // in_flight key.
  if (auto refusal = texts::app_publish_error_text(apps.account, english)) {
    push_toast(fr::pick(english, "Enviar para revisão", "Send for review"), std::move(*refusal), std::nullopt, 1);
    return;
  }
  auto a = apps::detail::segment(app);
  auto v = apps::detail::segment(version);
  if (!a || !v) return;
  // Set after the ids are checked, because on_submit is what removes the key and it runs only when
  // a request was made.
  apps.in_flight.insert("submit:" + std::string(app));
  spawn_apps_request({apps::AppsRequest::Submit, 0, std::string(app)}, true, "POST",
                     "/api/zuna/apps/" + *a + "/versoes/" + *v + "/enviar", value(object{}));
}

void Store::upload_app_media(std::string_view app, std::string_view image, const std::filesystem::path& file) {
  // The bytes are taken now, into the request: a later change of the same picture file cannot
  // reach this upload.
  std::ifstream in(file, std::ios::binary);
  if (!in) return;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return;
  // The limit is 4 × 1024 × 1024 bytes of the file itself, before base64 makes it about a third
  // larger. A file of exactly that size passes.
  if (bytes.empty() || bytes.size() > apps::kImageMax) {
    push_toast(apps::image_title(image, english),
               fr::pick(english, "Essa imagem não abriu. Use JPEG, PNG ou WebP de até 4 MB.",
                        "That image didn't open. Use a JPEG, PNG or WebP up to 4 MB."),
               std::nullopt, 1);
    return;
  }
  auto path = apps::image_path(app, image);
  if (!path) return;
  // Marked after the path is known to be usable, so an early return leaves no pending image for
  // on_image to clear.
  apps.pending_image = {std::string(app), std::string(image)};
  spawn_apps_request({apps::AppsRequest::Image, 0, std::string(app), std::string(image)}, true, "PUT",
                     std::move(*path), value(object{{"dados", apps::base64(bytes)}}));
}

// The new framing shows in the user's own list at once. With `send` false it stays local; with
// true the server gets it, and a good reply replaces the app's whole media record.
void Store::update_app_media(std::string_view app, std::string_view image, const json::Framing& framing,
                             bool send) {
  const value frame = framing.to_json();
  if (apps.mine)
    for (auto& a : *apps.mine) {
      if (a.id != app) continue;
      // The member has to be an object before get_object below is called; anything else is
      // replaced by an empty one, to which the framing is then added.
      if (!a.media.quadros.is_object()) a.media.quadros = object{};
      a.media.quadros.get_object()[image] = frame;
    }
  if (!send) return;
  auto path = apps::image_path(app, image);
  if (!path) return;
  spawn_apps_request({apps::AppsRequest::Image, 0, std::string(app), std::string(image)}, true, "PATCH",
                     std::move(*path), value(object{{"quadro", frame}}));
}

void Store::delete_app_image(std::string_view app, std::string_view image) {
  auto path = apps::image_path(app, image);
  if (!path) return;
  // The picture stays in the lists until the reply arrives, so a failed deletion needs nothing put
  // back.
  apps.pending_image = {std::string(app), std::string(image)};
  spawn_apps_request({apps::AppsRequest::Image, 0, std::string(app), std::string(image)}, true, "DELETE",
                     std::move(*path), std::nullopt);
}

// This request just obtains a token for the chosen builds and apps; on_highlights then sends that
// token through the gateway.
void Store::save_highlights(const std::vector<std::string>& builds, const std::vector<std::string>& app_ids) {
  apps.in_flight.insert("highlights");
  boost::json::array b(builds.begin(), builds.end());
  boost::json::array a(app_ids.begin(), app_ids.end());
  spawn_apps_request({apps::AppsRequest::Highlights}, true, "POST", "/api/zuna/destaques",
                     value(object{{"build_ids", std::move(b)}, {"app_ids", std::move(a)}}));
}

void Store::report_app(std::string_view app, std::string_view reason, std::string_view details) {
  const std::string ref = store::uuid_v4(random());
  // Remembered before the message goes out, so the reference is already known when anything comes
  // back for it.
  apps.report_refs.insert(ref);
  // Trimmed before the cut, so leading blanks do not use up the 1000 characters.
  const std::string text = apps::cut_chars(apps::trim(details), apps::kDetailsMax);
  object m;
  m["t"] = "report";
  m["ref"] = ref;
  m["target"] = object{{"kind", "app"}, {"id", app}};
  m["reason"] = reason;
  // Details made of blanks alone are left out of the message.
  if (!text.empty()) m["details"] = text;
  apps::detail::send_when_ready(*this, m);
}

}  // namespace zuna
