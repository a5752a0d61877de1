#include "zuna-core/src/account/state.hpp"

#include <boost/json.hpp>

#include <algorithm>

#include "zuna-base/src/deadline.hpp"
#include "zuna-base/src/log.hpp"
#include "zuna-core/src/account/rules.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna::account {

namespace json = boost::json;
using namespace std::chrono_literals;

namespace {

const char* pick(AccountHost& h, const char* pt, const char* en) { return h.english() ? en : pt; }

void toast(AccountHost& h, uint8_t kind, const char* title_pt, const char* title_en,
           const char* body_pt, const char* body_en) {
  h.push_toast(kind, pick(h, title_pt, title_en), pick(h, body_pt, body_en));
}

void toast(AccountHost& h, uint8_t kind, std::string_view title, std::string_view body) {
  h.push_toast(kind, std::string(title), std::string(body));
}

const texts::AccountTexts& account_texts(AccountHost& h) { return texts::AccountTexts::for_language(h.english()); }
const texts::MainTexts& main_texts(AccountHost& h) { return texts::MainTexts::for_language(h.english()); }


bool online(AccountHost& h) { return h.gateway_ready() && h.has_link(); }

json::object message(std::string_view t) {
  json::object m;
  m["t"] = t;
  return m;
}

void clear_sign_in_display(AccountState& s) {
  s.device_login.reset();
  s.user_code.reset();
  s.verification_uri.reset();
}

void fail_sign_in(AccountState& s, AccountHost& h, std::string code, bool sound) {
  clear_sign_in_display(s);
  s.sign_in_error = std::move(code);
  s.signing_in = false;
  if (sound) h.play_sfx(kSoundFailure);
}

// The under-13 lock: the account is forgotten here and on the device.
void underage_lock(AccountState& s, AccountHost& h) {
  h.delete_vault_entry();
  reset_account(s, h);
  s.account_notice = AccountNotice{"menor_de_13"};
  s.restriction = Restriction{std::nullopt, "menor_de_13", std::nullopt};
}

void schedule_poll(AccountState& s, AccountHost& h) {
  schedule_event(s, h, wait_of(s.device_login->interval),
                 timer::DeviceTokenPoll{s.sign_in_attempt});
}

void schedule_verification_poll(AccountState& s, AccountHost& h) {
  if (s.verification_watch && s.verification_id && !s.verification_poll_scheduled) {
    s.verification_poll_scheduled = true;
    schedule_event(s, h, 8s, timer::VerificationPollDue{});
  }
}

// --- events ---

void on_vault_checked(AccountState& s, AccountHost& h, const ev::VaultChecked& e) {
  if (e.bridge_lost) {
    // The bridge file has been cleared by now, so this is said once.
    toast(h, 1, "Conta do app antigo", "Account from the earlier app",
          "O chaveiro do sistema não guardou a conta do app antigo; ela vale só nesta sessão.",
          "The system keyring did not keep the account from the earlier app; it lasts only for "
          "this run.");
  }
  if (e.state == ev::VaultState::no_account) {
    h.start_device_probe();
  } else {
    // An unreadable vault goes through the refresh too, which retries it like the network.
    start_refresh(s, h);
  }
}

void on_probe(AccountState& s, AccountHost& h, const ev::DeviceProbe& e) {
  if (s.session_state != SessionState::checking) return;
  switch (e.probe) {
    case Probe::offered:
      s.device_sign_in_unavailable = false;
      s.session_state = SessionState::signed_out;
      break;
    case Probe::not_offered:
      s.device_sign_in_unavailable = true;
      s.session_state = SessionState::identity_only;
      if (h.has_identity()) h.connect();
      break;
    case Probe::no_response:
      s.device_sign_in_unavailable = false;
      if (h.has_identity()) {
        s.session_state = SessionState::identity_only;
        h.connect();
      } else {
        s.session_state = SessionState::signed_out;
      }
      break;
  }
}

void on_device_code(AccountState& s, AccountHost& h, ev::DeviceCode e) {
  if (!s.signing_in || s.session_state != SessionState::signed_out) return;
  if (auto* code = std::get_if<std::string>(&e.result)) {
    if (*code == "unavailable") s.device_sign_in_unavailable = true;
    fail_sign_in(s, h, std::move(*code), true);
    return;
  }
  auto& info = std::get<DeviceCodeInfo>(e.result);
  ++s.sign_in_attempt;
  s.device_login =
      DeviceLogin{info.device_code, deadline_after(h.now(), info.expires_in), info.interval};
  s.user_code = info.user_code;
  s.verification_uri = info.verification_uri;
  if (!info.verification_uri.empty()) {
    if (secure_page_allowed(info.verification_uri)) {
      open_external_url(h, info.verification_uri);
    } else {
      log::warn(kLogTarget, "pagina de entrada recusada (sem https)");
    }
  }
  schedule_poll(s, h);
}

void on_poll_due(AccountState& s, AccountHost& h, const timer::DeviceTokenPoll& t) {
  if (t.attempt != s.sign_in_attempt || !s.device_login) return;
  if (h.now() > s.device_login->deadline) {
    fail_sign_in(s, h, "expired", false);
    return;
  }
  h.start_device_poll(s.device_login->device_code, s.sign_in_attempt);
}

void on_device_token(AccountState& s, AccountHost& h, const ev::DeviceToken& e) {
  if (e.attempt != s.sign_in_attempt || !s.device_login) return;
  switch (e.outcome) {
    case TokenOutcome::signed_in:
      clear_sign_in_display(s);
      s.sign_in_error.reset();
      s.signing_in = false;
      s.session_state = SessionState::checking;
      h.play_sfx(kSoundSignedIn);
      if (!e.saved) {
        toast(h, 1, "Entrada só nesta sessão", "Signed in for this run only",
              "O chaveiro do sistema não guardou a sua entrada. Na próxima vez, entre de novo.",
              "The system keyring did not keep your sign-in. Next time you will need to sign in "
              "again.");
      }
      start_refresh(s, h);
      break;
    case TokenOutcome::pending:
      schedule_poll(s, h);
      break;
    case TokenOutcome::slow_down:
      s.device_login->interval = std::max(s.device_login->interval, s.device_login->interval + 5);
      schedule_poll(s, h);
      break;
    case TokenOutcome::denied:
      fail_sign_in(s, h, "denied", true);
      break;
    case TokenOutcome::expired:
      fail_sign_in(s, h, "expired", true);
      break;
  }
}

void on_refreshed(AccountState& s, AccountHost& h, ev::Refreshed e) {
  if (e.generation != s.account_generation) return;
  s.refresh_in_flight = false;
  std::visit(
      [&](auto& r) {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, RefreshResult::Ok>) {
          apply_session(s, h, std::move(r.access_token), r.expires_in, r.conta);
        } else if constexpr (std::is_same_v<R, RefreshResult::NoAccount>) {
          h.delete_vault_entry();
          reset_account(s, h);
        } else {
          std::string code = "offline";
          if constexpr (std::is_same_v<R, RefreshResult::Error>) code = r.code;
          if (code == "menor_de_13") {
            underage_lock(s, h);
            return;
          }
          if (code == "conta_apagada" || code == "email_nao_verificado") {
            if (h.in_voice()) h.end_voice();
            h.drop_link();
            s.session_state = SessionState::signed_out;
            s.account_notice = AccountNotice{code};
            return;
          }
          if (s.session_state == SessionState::checking) s.account_notice = AccountNotice{"offline"};
          schedule_event(s, h, retry_delay(s.session_state == SessionState::signed_in),
                         timer::AccountRetry{});
        }
      },
      e.result.value);
}

void on_verification_start(AccountState& s, AccountHost& h, const std::optional<Reply>& reply,
                           const std::string& code) {
  s.verification_starting = false;
  if (reply && reply->status == 200) {
    const auto* o = reply->body.if_object();
    std::string url;
    std::optional<std::string> id;
    if (o) {
      if (const auto* u = o->if_contains("url"); u && u->is_string()) url = u->as_string();
      if (const auto* v = o->if_contains("verificacao_id"); v && v->is_string()) {
        id = std::string(v->as_string());
      }
    }
    s.verification_id = std::move(id);
    s.verification_state = "opened";
    if (secure_page_allowed(url)) {
      open_external_url(h, url);
    } else if (!url.empty()) {
      log::warn(kLogTarget, "pagina de verificacao recusada (sem https)");
    }
    schedule_verification_poll(s, h);
    return;
  }
  s.verification_state = code == "ja_verificada"              ? "already"
                         : code == "verificacao_indisponivel" ? "unavailable"
                                                              : "failed";
}

void on_verification_status(AccountState& s, AccountHost& h, const std::optional<Reply>& reply) {
  if (reply && reply->status == 200) {
    const auto* o = reply->body.if_object();
    const auto* estado = o ? o->if_contains("estado") : nullptr;
    if (estado && estado->is_string()) {
      const auto& e = estado->as_string();
      if (e == "aprovada") {
        s.verification_state = "done";
        s.verification_id.reset();
        start_refresh(s, h);
        return;
      }
      if (e == "recusada" || e == "falhou") {
        s.verification_state = "failed";
        s.verification_id.reset();
        return;
      }
    }
  }
  schedule_verification_poll(s, h);
}

void on_birth_date(AccountState& s, AccountHost& h, const std::optional<Reply>& reply,
                   const std::string& code) {
  bool ok = reply && reply->status == 200;
  if (ok || code == "ja_definida") {
    if (!ok) s.form_error = FieldError{"birth", "already"};
    if (s.pending_setup) {
      PendingSetup p = std::move(*s.pending_setup);
      s.pending_setup.reset();
      send_account_setup(h, p.username, p.display_name);
    }
    return;
  }
  s.pending_setup.reset();
  if (code == "menor_de_13") {
    underage_lock(s, h);
    return;
  }
  s.form_submitting = false;
  s.form_error = FieldError{"birth", code == "data_invalida" ? "invalid" : "failed"};
  h.play_sfx(kSoundFailure);
}

void on_api_reply(AccountState& s, AccountHost& h, ev::ApiReply e) {
  if (e.generation != s.account_generation) return;
  std::string code = e.reply && e.reply->status == 200 ? std::string() : reply_code(e.reply);
  if (e.reply && e.reply->status == 401) start_refresh(s, h);
  if (e.reply && e.reply->status == 200) {
    if (const auto* o = e.reply->body.if_object()) {
      if (const auto* t = o->if_contains("access_token"); t && t->is_string()) {
        uint64_t expires = 900;
        if (const auto* x = o->if_contains("expires_in")) {
          if (x->is_uint64()) expires = x->as_uint64();
          if (x->is_int64() && x->as_int64() >= 0) expires = static_cast<uint64_t>(x->as_int64());
        }
        const auto* conta = o->if_contains("conta");
        apply_session(s, h, std::string(t->as_string()), expires, conta ? *conta : json::value());
      }
    }
  }
  switch (e.kind.kind) {
    case ApiKind::BirthDate:
      on_birth_date(s, h, e.reply, code);
      break;
    case ApiKind::VerificationStart:
      on_verification_start(s, h, e.reply, code);
      break;
    case ApiKind::VerificationStatus:
      on_verification_status(s, h, e.reply);
      break;
    case ApiKind::AccountInfo:
      if (e.reply && e.reply->status == 200) s.account_info = ContaInfo::from_value(e.reply->body);
      break;
    case ApiKind::DeviceSignOut:
      if (e.reply && e.reply->status == 200 && s.account_info) {
        std::erase_if(s.account_info->aparelhos,
                      [&](const records::Aparelho& a) { return a.id == e.kind.device_id; });
      }
      break;
  }
}

void on_timer(AccountState& s, AccountHost& h, ev::Timer e) {
  if (e.generation != s.account_generation) return;
  std::visit(
      [&](auto& t) {
        using T = std::decay_t<decltype(t)>;
        if constexpr (std::is_same_v<T, timer::DeviceTokenPoll>) {
          on_poll_due(s, h, t);
        } else if constexpr (std::is_same_v<T, timer::RefreshDue> ||
                             std::is_same_v<T, timer::AccountRetry>) {
          if (s.session_state == SessionState::checking ||
              s.session_state == SessionState::signed_in) {
            start_refresh(s, h);
          }
        } else if constexpr (std::is_same_v<T, timer::UsernameCheck>) {
          if (t.generation != s.username_check_generation || s.username_check != "checking") return;
          json::object m = message("account.username.check");
          m["username"] = s.username_draft;
          h.send_when_ready(m);
          schedule_event(s, h, 8s, timer::UsernameCheckTimeout{t.generation});
        } else if constexpr (std::is_same_v<T, timer::UsernameCheckTimeout>) {
          if (t.generation == s.username_check_generation && s.username_check == "checking") {
            s.username_check = "timeout";
          }
        } else if constexpr (std::is_same_v<T, timer::FormTimeout>) {
          if (t.generation == s.form_generation && s.form_submitting) {
            s.form_submitting = false;
            s.form_error = FieldError{"form", "timeout"};
          }
        } else if constexpr (std::is_same_v<T, timer::ReportTimeout>) {
          if (s.report && s.report->reference == t.reference && s.report->sending) {
            s.report->sending = false;
            s.report->error = "invalid";
          }
        } else if constexpr (std::is_same_v<T, timer::VerificationPollDue>) {
          s.verification_poll_scheduled = false;
          if (!s.verification_id) return;
          spawn_api_call(s, h, {ApiKind::VerificationStatus, {}}, "GET",
                         "/api/zuna/idade/verificacao/" + filter_verification_id(*s.verification_id),
                         std::nullopt);
        } else if constexpr (std::is_same_v<T, timer::SuspensionCheck>) {
          if (s.account_notice && s.account_notice->code == "suspended") {
            s.account_notice.reset();
            s.restriction.reset();
            start_refresh(s, h);
          }
        }
      },
      e.kind);
}

void on_activity_tick(AccountState& s, AccountHost& h) {
  if (s.session_state != SessionState::signed_in || !h.gateway_ready()) return;
  if (!h.in_voice() && !h.shell_active()) return;
  json::object m = message("active");
  m["on"] = true;
  h.send_when_ready(m);
}

}  // namespace

void needs_connection(AccountHost& h) {
  toast(h, 0, main_texts(h).offline_2,
        pick(h, "Isso precisa de conexão. Tente de novo quando ela voltar.",
             "This needs a connection. Try again once you are back online."));
}

std::optional<ContaInfo> ContaInfo::from_value(const json::value& v) {
  const auto* o = v.if_object();
  if (!o) return std::nullopt;
  ContaInfo info;
  bool seen[3] = {false, false, false};
  for (const auto& kv : *o) {
    int k = kv.key() == "nome" ? 0 : kv.key() == "email_mascarado" ? 1 : kv.key() == "aparelhos" ? 2 : -1;
    if (k < 0) continue;
    if (seen[k]) return std::nullopt;
    seen[k] = true;
    if (k < 2) {
      if (!kv.value().is_string()) return std::nullopt;
      (k == 0 ? info.nome : info.email_mascarado) = std::string(kv.value().as_string());
    } else {
      auto list = records::Aparelho::read_list(kv.value());
      if (!list) return std::nullopt;
      info.aparelhos = std::move(*list);
    }
  }
  return info;
}

void handle_account_event(AccountState& s, AccountHost& h, AccountEvent event) {
  std::visit(
      [&](auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, ev::VaultChecked>) on_vault_checked(s, h, e);
        else if constexpr (std::is_same_v<E, ev::DeviceProbe>) on_probe(s, h, e);
        else if constexpr (std::is_same_v<E, ev::DeviceCode>) on_device_code(s, h, std::move(e));
        else if constexpr (std::is_same_v<E, ev::DeviceToken>) on_device_token(s, h, e);
        else if constexpr (std::is_same_v<E, ev::Refreshed>) on_refreshed(s, h, std::move(e));
        else if constexpr (std::is_same_v<E, ev::ApiReply>) on_api_reply(s, h, std::move(e));
        else if constexpr (std::is_same_v<E, ev::Timer>) on_timer(s, h, std::move(e));
        else on_activity_tick(s, h);
      },
      event.kind);
}

// --- sign-in, refresh, sign-out, session ---

void start_sign_in(AccountState& s, AccountHost& h) {
  if (s.signing_in) return;
  s.user_code.reset();
  s.verification_uri.reset();
  s.sign_in_error.reset();
  s.signing_in = true;
  if (s.account_notice && s.account_notice->code != "suspended" &&
      s.account_notice->code != "banned") {
    s.account_notice.reset();
  }
  h.start_device_code();
}

void start_refresh(AccountState& s, AccountHost& h) {
  if (s.refresh_in_flight) return;
  s.refresh_in_flight = true;
  h.start_refresh_task(s.account_generation);
}

void sign_out(AccountState& s, AccountHost& h) {
  if (s.access_token) h.start_sign_out_request(s.access_token->token);
  h.delete_vault_entry();
  reset_account(s, h);
}

void sign_out_device(AccountState& s, AccountHost& h, std::string_view device_id) {
  json::object body;
  body["aparelho_id"] = device_id;
  spawn_api_call(s, h, {ApiKind::DeviceSignOut, std::string(device_id)}, "POST", "/api/zuna/sair",
                 json::value(std::move(body)));
}

void spawn_api_call(AccountState& s, AccountHost& h, ApiRequestKind kind, std::string method,
                    std::string path, std::optional<json::value> body) {
  std::optional<std::string> token;
  if (s.access_token) token = s.access_token->token;
  h.spawn_api_call(std::move(kind), std::move(method), std::move(path), std::move(body),
                   std::move(token), s.account_generation);
}

void schedule_event(AccountState& s, AccountHost& h, std::chrono::nanoseconds delay,
                    TimerKind kind) {
  h.schedule_event(delay, std::move(kind), s.account_generation);
}

void apply_session(AccountState& s, AccountHost& h, std::string token, uint64_t expires_in,
                   const json::value& conta) {
  auto lifetime = session_lifetime(expires_in);
  s.access_token = AccessToken{token, h.now() + lifetime};
  h.publish_access_token(token);

  std::optional<std::string> nome;
  if (const auto* o = conta.if_object()) {
    bool ok = true;
    std::optional<std::string> idioma;
    for (const auto& kv : *o) {
      const auto& k = kv.key();
      const auto& v = kv.value();
      if (k == "sub" || k == "nome" || k == "idade" || k == "verificacao" || k == "consentimento") {
        ok = ok && v.is_string();
      } else if (k == "precisa_nascimento") {
        ok = ok && v.is_bool();
      } else if (k == "idioma") {
        ok = ok && (v.is_string() || v.is_null());
        if (v.is_string()) idioma = std::string(v.as_string());
      }
    }
    if (ok) {
      if (idioma == "pt") h.suggest_language(false);
      if (idioma == "en") h.suggest_language(true);
      if (const auto* n = o->if_contains("nome")) nome = std::string(n->as_string());
      s.account_summary.emplace(*o, boost::json::storage_ptr());
      s.account_language = idioma;
    }
  }

  schedule_event(s, h, refresh_delay(lifetime), timer::RefreshDue{});
  if (s.account_notice && s.account_notice->code == "offline") s.account_notice.reset();
  if (!h.has_identity()) h.ensure_identity(nome);

  SessionState previous = s.session_state;
  s.session_state = SessionState::signed_in;
  if (s.account_notice) return;
  if (previous != SessionState::signed_in || !h.has_link()) {
    s.hello_waits_for_token = false;
    h.connect();
  } else if (s.hello_waits_for_token && h.link_open()) {
    s.hello_waits_for_token = false;
    h.send_hello();
  } else if (h.gateway_ready()) {
    json::object m = message("auth.refresh");
    m["token"] = token;
    h.send_when_ready(m);
  }
}

void apply_account(AccountState& s, AccountHost& h) {
  auto read = records::Account::from_value(s.account_value);
  records::Account account = read ? std::move(*read) : records::Account{};
  h.reconcile_identity(account);
  s.account = std::move(account);
}

void reset_account(AccountState& s, AccountHost& h) {
  ++s.account_generation;
  s.access_token.reset();
  h.publish_access_token(std::nullopt);
  s.refresh_in_flight = false;
  s.account_value = nullptr;
  h.stop_activity_ticker();
  if (h.in_voice()) h.end_voice();
  h.drop_link();
  s.account.reset();
  s.account_notice.reset();
  s.account_summary.reset();
  s.account_language.reset();
  s.username_draft.clear();
  s.username_check.reset();
  s.username_change.reset();
  h.clear_account_lists();
  clear_sign_in_display(s);
  s.sign_in_error.reset();
  s.signing_in = false;
  s.form_error.reset();
  s.form_submitting = false;
  s.verification_id.reset();
  s.verification_state.reset();
  s.verification_watch = false;
  s.verification_starting = false;
  s.report.reset();
  s.account_info.reset();
  s.restriction.reset();
  s.verify_prompt_requested = false;
  s.hello_waits_for_token = false;
  s.session_state = SessionState::signed_out;
}

void start_verification(AccountState& s, AccountHost& h) {
  if (s.verification_starting) return;
  s.verification_starting = true;
  spawn_api_call(s, h, {ApiKind::VerificationStart, {}}, "POST", "/api/zuna/idade/verificacao",
                 std::nullopt);
}

// --- reports and set-up ---

void begin_report(AccountState& s, AccountHost& h, ReportTarget target) {
  PendingReport r;
  r.target = std::move(target);
  r.reference = h.new_reference();
  s.report = std::move(r);
}

void submit_report(AccountState& s, AccountHost& h, std::string_view details) {
  if (!s.report || !s.report->reason || s.report->sending || s.report->result) return;
  auto& r = *s.report;
  r.sending = true;
  r.error.reset();
  json::object target;
  target["kind"] = r.target.kind;
  target["id"] = r.target.id;
  if (r.target.channel) target["channel"] = *r.target.channel;
  json::object m = message("report");
  m["ref"] = r.reference;
  m["target"] = std::move(target);
  m["reason"] = *r.reason;
  std::string_view d = first_chars(texts::trim_white_space(details), 1000);
  if (!d.empty()) m["details"] = d;
  if (!h.send_when_ready(m)) {
    r.sending = false;
    r.error = "offline";
    return;
  }
  schedule_event(s, h, 10s, timer::ReportTimeout{r.reference});
}

void submit_birth_date(AccountState& s, AccountHost& h, std::string_view handle,
                       std::string_view name, std::optional<std::string> date) {
  if (s.form_submitting) return;
  s.form_error.reset();
  s.form_submitting = true;
  ++s.form_generation;
  schedule_event(s, h, 15s, timer::FormTimeout{s.form_generation});
  std::string u = normalise_handle(handle);
  std::string n = clean_display_name(name);
  if (!date) {
    send_account_setup(h, u, n);
    return;
  }
  s.pending_setup = PendingSetup{std::move(u), std::move(n)};
  json::object body;
  body["nascimento"] = *date;
  spawn_api_call(s, h, {ApiKind::BirthDate, {}}, "POST", "/api/zuna/idade", json::value(std::move(body)));
}

namespace {
std::optional<std::string> frame_text(const json::value& frame, std::string_view key) {
  const auto* o = frame.if_object();
  const auto* v = o ? o->if_contains(key) : nullptr;
  if (!v || !v->is_string()) return std::nullopt;
  return std::string(v->as_string());
}
}  // namespace

void on_report_answer(AccountState& s, AccountHost& h, bool ok, const json::value& frame) {
  if (!s.report || frame_text(frame, "ref") != s.report->reference) return;
  auto& r = *s.report;
  r.sending = false;
  if (ok) {
    r.result = frame_text(frame, "id").value_or("");
    if (r.block && r.target.kind == "user") block_user(s, h, r.target.id);
  } else {
    r.error = frame_text(frame, "reason").value_or("invalid");
    h.play_sfx(kSoundFailure);
  }
}

void on_username_answer(AccountState& s, const json::value& frame) {
  std::string name = normalise_handle(frame_text(frame, "username").value_or(""));
  const auto* o = frame.if_object();
  const auto* available = o ? o->if_contains("available") : nullptr;
  std::string result = available && available->is_bool() && available->as_bool()
                           ? "available"
                           : frame_text(frame, "code").value_or("taken");
  if (s.username_change && s.username_change->status == "waiting" &&
      s.username_change->username == name) {
    s.username_change->status = result;
  } else if (s.username_check == "checking" && s.username_draft == name) {
    s.username_check = result;
  }
}

void send_account_setup(AccountHost& h, std::string_view handle, std::string_view name) {
  json::object m = message("account.setup");
  m["username"] = handle;
  m["display_name"] = name;
  h.send_when_ready(m);
}

// --- friends, blocks, account actions ---

void accept_friend(AccountState&, AccountHost& h, std::string_view id) {
  h.play_sfx(kSoundFriend);
  json::object m = message("friend.accept");
  m["id"] = id;
  h.send_when_ready(m);
}

void remove_friend(AccountState&, AccountHost& h, std::string_view id) {
  if (!online(h)) return needs_connection(h);
  h.remove_friend_entries(id);
  json::object m = message("friend.remove");
  m["id"] = id;
  h.send_when_ready(m);
}

namespace {
void request_sent(AccountHost& h) {
  toast(h, 0, account_texts(h).friends_2, account_texts(h).request_sent);
}
}  // namespace

void request_friend(AccountState&, AccountHost& h, std::string_view id) {
  json::object m = message("friend.request");
  m["to"] = id;
  h.send_when_ready(m);
  request_sent(h);
}

void request_friend_by_username(AccountState&, AccountHost& h, std::string_view typed) {
  std::string_view t = texts::trim_white_space(typed);
  while (t.starts_with('@')) t.remove_prefix(1);
  std::string name = texts::to_lower(t);
  if (name.empty()) return;
  json::object m = message("friend.request");
  m["username"] = name;
  h.send_when_ready(m);
  h.play_sfx(kSoundSend);
  request_sent(h);
}

void block_user(AccountState&, AccountHost& h, std::string_view id) {
  if (!online(h)) return needs_connection(h);
  h.add_blocked(id);
  h.remove_friend_entries(id);
  json::object m = message("block");
  m["id"] = id;
  h.send_when_ready(m);
}

void unblock_user(AccountState&, AccountHost& h, std::string_view id) {
  if (!online(h)) return needs_connection(h);
  h.remove_blocked(id);
  json::object m = message("unblock");
  m["id"] = id;
  h.send_when_ready(m);
}

void update_account_settings(AccountState& s, AccountHost& h, std::string_view key,
                             const json::value& value) {
  if (!s.account) return;
  // The key sits beside `t` in the message; it must never stand in for a key of the message.
  if (key.empty() || key == "t" || key == "ref") return;
  const auto& locked = s.account->locked;
  if (std::find(locked.begin(), locked.end(), key) != locked.end()) return;
  if (auto* o = s.account_value.if_object()) {
    if (auto* settings = o->if_contains("settings"); settings && settings->is_object()) {
      settings->as_object()[key] = value;
    }
  }
  apply_account(s, h);
  json::object m = message("account.settings");
  m[key] = value;
  h.send_when_ready(m);
}

void set_username_draft(AccountState& s, AccountHost& h, std::string_view typed) {
  std::string handle = normalise_handle(typed);
  ++s.username_check_generation;
  std::string current = s.account && s.account->username ? *s.account->username : std::string();
  std::optional<std::string> status;
  if (!handle.empty() && handle != current) {
    status = check_handle(handle);
    if (!status) {
      status = "checking";
      schedule_event(s, h, 350ms, timer::UsernameCheck{s.username_check_generation});
    }
  }
  s.username_draft = std::move(handle);
  s.username_check = std::move(status);
  s.username_change.reset();
}

void change_username(AccountState& s, AccountHost& h, std::string_view typed) {
  std::string handle = normalise_handle(typed);
  if (check_handle(handle)) return;
  s.username_change = UsernameChange{handle, "waiting"};
  json::object m = message("account.username.change");
  m["username"] = handle;
  h.send_when_ready(m);
}

void update_post(AccountHost& h, std::string_view wall, std::string_view post,
                 std::string_view title, std::string_view text) {
  json::object m = message("post:update");
  m["id"] = wall;
  m["post"] = post;
  m["title"] = texts::trim_white_space(title);
  m["text"] = texts::trim_white_space(text);
  h.send_when_ready(m);
}

// --- account state codes ---

bool on_account_state(AccountState& s, AccountHost& h, std::string_view code,
                      const json::value& frame) {
  if (s.session_state != SessionState::signed_in) return false;
  switch (state_action(code)) {
    case StateAction::none:
      return false;
    case StateAction::underage:
      sign_out_underage(s, h);
      return true;
    case StateAction::restriction: {
      if (h.in_voice()) h.end_voice();
      h.drop_link();
      const auto* o = frame.if_object();
      auto until = read_i64(o ? o->if_contains("until") : nullptr);
      std::optional<std::string> motivo;
      if (const auto* m = o ? o->if_contains("motivo") : nullptr; m && m->is_string()) {
        motivo = std::string(m->as_string());
      }
      s.restriction = Restriction{until, std::string(code), motivo};
      // The notice keeps the gateway from reconnecting on the next refresh.
      s.account_notice = AccountNotice{std::string(code)};
      if (code == "suspended" && until) {
        if (auto wait = suspension_wait(*until, h.wall_ms())) {
          schedule_event(s, h, *wait, timer::SuspensionCheck{});
        }
      }
      return true;
    }
    case StateAction::token: {
      Instant now = h.now();
      while (!s.token_rejections.empty() && now - s.token_rejections.front() >= 60s) {
        s.token_rejections.pop_front();
      }
      s.token_rejections.push_back(now);
      if (h.in_voice()) h.end_voice();
      h.drop_link();
      if (s.token_rejections.size() < 3) {
        start_refresh(s, h);
      } else {
        toast(h, 1, main_texts(h).offline_2, account_texts(h).tavro_fanu_turned_down);
      }
      return true;
    }
  }
  return false;
}

void sign_out_underage(AccountState& s, AccountHost& h) {
  h.delete_vault_entry();
  reset_account(s, h);
  s.restriction = Restriction{std::nullopt, "menor_de_13", std::nullopt};
  h.play_sfx(kSoundFailure);
}

void appeal_notice(AccountHost& h, std::string_view notice_id, std::string_view text) {
  std::string_view t = first_chars(texts::trim_white_space(text), 2000);
  if (t.empty()) return;
  json::object m = message("appeal");
  m["notice_id"] = notice_id;
  m["text"] = t;
  h.send_when_ready(m);
  h.ack_notice(notice_id);
}

void open_external_url(AccountHost& h, std::string_view url) {
  if (external_url_allowed(url)) h.open_external_url(std::string(url));
}

}  // namespace zuna::account
