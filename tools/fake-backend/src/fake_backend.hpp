// A stand-in for the backend on 127.0.0.1, for tests and for running the client by hand: the
// gateway WebSocket (records every text frame it receives, sends what it is told, and has
// switches for the failure cases), the HTTP API with canned or scripted replies, an upload PUT
// target and a static file server for media assets. One port serves everything; with `tls` it is
// all behind a self-signed certificate made at start-up.
//
// Paths: "/gateway" (WebSocket), "/upload/<name>" (PUT, bodies kept; GET serves them back), "/media/<file>" (files of
// `media_root`), "/feed/<file>" (files of `feed_root`, read afresh on every request), anything else through the route table (404 {"error":"nao_encontrado"} when no
// route matches). Routes match the path without its query.
//
// Every method is thread-safe; the server runs on its own thread.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/json/value.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zuna::fake {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct HttpReply {
  unsigned status = 200;
  std::string body;
  std::string content_type = "application/json";  // empty: no content-type header
  Headers headers;
  std::chrono::milliseconds delay{0};  // wait this long before answering
  bool chunked = false;                // chunked transfer coding: no content-length
  // Misbehaving bodies (shaped.cpp), written as raw bytes on a connection that then closes:
  // a content-length of this text whatever the body, the body a byte every `drip`, or the
  // connection cut after `cut_after` body bytes.
  std::optional<std::string> stated_length;
  std::chrono::milliseconds drip{0};
  std::optional<size_t> cut_after;
  bool shaped() const { return stated_length || drip.count() > 0 || cut_after; }

  static HttpReply json(unsigned status, const boost::json::value& body);
  static HttpReply empty(unsigned status);
};

struct HttpRequest {
  std::string method;
  std::string target;  // as sent, with the query
  Headers headers;     // in the order received, names in lower case
  std::string body;
  // Values of every header with this (lower-case) name.
  std::vector<std::string> header(std::string_view name) const;
};

struct GatewaySwitches {
  int reject_handshakes = 0;     // answer this many upgrade requests with 503, then accept again
  bool stall_handshake = false;  // accept TCP connections, then never answer anything
  bool silent = false;           // open, then never read: pings go unanswered, frames unseen
};

// Played on every gateway connection once it is open.
struct GatewayStep {
  enum class Kind { send, wait_frame, sleep, close, drop };
  Kind kind = Kind::send;
  std::string text;  // send: the frame; wait_frame: the "t" to wait for
  uint16_t code = 1000;
  std::chrono::milliseconds duration{0};
};

// Answers the gateway sends whenever a client frame's "t" is `on`: each reply is a frame text in
// which "{{key}}" stands for the client frame's top-level string member `key` (JSON-escaped).
// A paged history instead: a "history" frame for a channel (with "before", a time in ms, for
// an older page) is answered with the up to `size` newest messages of that channel before that
// time, oldest first; an unknown channel gets an empty page.
struct HistoryPages {
  size_t size = 50;
  std::map<std::string, std::vector<boost::json::value>> channels;  // each sorted by "at"
};
//
// Beyond "{{key}}", a reply or a change names values by path: "{{a.b.0}}" a member of the
// frame (a string JSON-escaped, a number or boolean as its text), "{{$a.b}}" a member of the
// session's state, "{{@id}}" a number new to each answer (the same in all of its replies) and
// "{{@now}}" the wall clock in ms. A segment ":key" stands for the frame's member `key`
// ("{{$polls.:id}}", or ":a/b" deeper). A JSON string that is just "{{=path}}" becomes the value itself (any
// JSON, null when absent). A rule's changes ("do") run on the state before its replies are built.
// A number compared against a bound: the value at `path` (0 when it names no number) against
// `bound`, a number or a path.
struct RuleBound {
  std::string path;
  std::string bound;
};
struct RuleChange {
  enum class Kind { set, add, push, remove, pick, filter, count };
  Kind kind = Kind::set;
  std::string path;   // in the state, with ":key" segments (a template itself)
  std::string value;  // template text: set, push; remove: the id to take out; pick, filter: the table;
                      // count: the list
  int64_t by = 1;     // add
  std::string from;   // pick: the list of ids (the frame's, or the state's with "$")
  std::vector<std::string> present, absent;  // as a rule's "if" and "unless", for this change alone
  std::string min, max;                      // add: the bounds the sum stays within (number or path)
  // filter: the records whose field equals the frame's value at each path (one naming nothing
  // lets every record through), and that hold the frame's `search` text in one of the `in` fields.
  std::vector<std::pair<std::string, std::string>> where;
  std::string search;
  std::vector<std::string> in;
  std::vector<std::string> tables;  // filter: more tables after `value`, their records in order
  boost::json::object is;           // filter: fields the records must hold with these values
  std::string by_path;              // add: the number at this path, times `by`, in place of `by`
};
struct ReplyRule {
  std::string on;
  std::vector<std::string> replies;
  std::shared_ptr<const HistoryPages> pages;
  boost::json::object when;  // fields the frame must carry with these values; null: absent or null
  std::vector<RuleChange> changes;
  std::vector<std::string> present, absent;  // paths that must name a value, and must not
  std::vector<RuleBound> below, reached;     // numbers that must be under their bounds, or at or over
};
// What a session's answers remember between frames: the "state" a script starts from, changed
// by the rules' "do", and the ids handed out.
struct RuleState {
  boost::json::object data;
  uint64_t next_id = 1;
  uint64_t changes = 0;  // changes run so far, so a caller can tell whether a frame changed the state
};
// The replies the rules give for one client frame, in rule order; their changes go to `state`.
std::vector<std::string> replies_for(const std::vector<ReplyRule>& rules, std::string_view frame_text,
                                     RuleState& state, int64_t now_ms);
// The same on a state of its own, thrown away after.
std::vector<std::string> replies_for(const std::vector<ReplyRule>& rules, std::string_view frame_text);
// A script's rules with the state they start from: the answers the backend playing that
// script gives, for a caller with no socket (the demo store on the UI thread).
class SessionRules {
 public:
  static std::expected<SessionRules, std::string> from_script(const boost::json::value& script);
  std::vector<std::string> answer(std::string_view frame_text, int64_t now_ms) {
    return replies_for(rules_, frame_text, state_, now_ms);
  }
  const RuleState& state() const { return state_; }

 private:
  std::vector<ReplyRule> rules_;
  RuleState state_;
};
// Reads `[{"on": "t", "send": frame or [frames]}, ...]`; a rule may give
// `"pages": {"size": n, "channels": {channel: [messages]}}` in place of "send", and
// `"when": {field: value}` to answer only frames with those values (null: absent or null).
// `"do": [{"set": path, "to": v} | {"add": path, "by": n} | {"push": path, "value": v} |
// {"remove": path, "id": v} | {"pick": path, "ids": frame path, "from": state path} |
// {"count": path, "of": state path}]` changes
// the state (remove: the elements whose "id" is v; pick: the records of the table `from` for
// each id, or {"id"}, of the frame's list, in its order, the unknown left out);
// `"if": path or [paths]` answers only while each names a value (not null), `"unless"` only
// while none does; a change may carry its own "if" and "unless". `"below": {path: bound}`
// answers only while each number is under its bound, `"reached"` only while each is at or over
// it (a bound is a number or a path). `{"add", "by", "min", "max"}` keeps the sum within its
// bounds ("by" a number, or a path whose number is multiplied by "times"); `{"filter": path,
// "from": table or [tables], "where": {field: frame path}, "is": {field: value}, "search": frame
// path, "in": [fields]}` sets the tables' records (an object's values or an array's items) that
// match: each field equal to the frame's value (a value the frame does not send matches every
// record) and to the value "is" gives, and the search text, when not empty, found in one of the
// fields, letters compared without case. `count` sets the number of items of a list or object.
// A rule with "do" and no "send" only changes the state.
std::expected<std::vector<ReplyRule>, std::string> parse_reply_rules(const boost::json::value& rules);
// The page answering one client "history" frame; none when the frame names no channel.
std::optional<std::string> history_page(const HistoryPages& pages, const boost::json::object& frame);
std::expected<HistoryPages, std::string> parse_history_pages(const boost::json::value& pages);

struct Options {
  bool tls = false;
  std::vector<std::string> cert_names{"localhost"};  // DNS names of the certificate
  uint16_t port = 0;
  std::string media_root;  // empty: no media files
  std::string feed_root;   // empty: no update feed
  // Where the rules keep the next "{{@id}}" (none: each start counts from 1), so a backend
  // started again for the same client data hands out ids the last run did not.
  std::string ids_file;
  // Where the rules' state is kept after every frame that changes it (written whole and
  // renamed); a missing or unreadable file, or one kept from another script, starts afresh.
  std::string state_file;
};

class FakeBackend {
 public:
  static std::expected<std::unique_ptr<FakeBackend>, std::string> start(Options options = {});
  ~FakeBackend();
  FakeBackend(const FakeBackend&) = delete;
  FakeBackend& operator=(const FakeBackend&) = delete;

  uint16_t port() const;
  std::string gateway_url() const;  // ws://127.0.0.1:port/gateway (wss with tls)
  std::string http_url() const;     // http://127.0.0.1:port (https with tls)
  const std::string& certificate_pem() const;

  // Gateway.
  void set_switches(GatewaySwitches switches);
  void set_script(std::vector<GatewayStep> steps);
  void set_reply_rules(std::vector<ReplyRule> rules);
  // The state the rules start from. `origin` names what it was made from (the script's own
  // text): with `Options::state_file`, a state kept there from the same origin is taken in its
  // place, so a backend started again goes on where the last one stopped.
  void set_rule_state(boost::json::object state, std::string origin = {});
  // The wall clock the rules' "{{@now}}" reads (ms; the machine's when none), for a client
  // whose clock is a test's.
  void set_rule_clock(std::function<int64_t()> wall_ms);
  boost::json::object rule_state() const;
  std::vector<std::string> frames() const;  // every text frame received, all connections, in order
  size_t tcp_connections() const;           // TCP connections accepted
  size_t gateway_opened() const;            // WebSocket handshakes completed
  size_t gateway_ended() const;             // gateway connections that have ended
  bool wait_frames(size_t n, std::chrono::milliseconds timeout) const;
  bool wait_tcp(size_t n, std::chrono::milliseconds timeout) const;
  bool wait_opened(size_t n, std::chrono::milliseconds timeout) const;
  bool wait_ended(size_t n, std::chrono::milliseconds timeout) const;
  // These act on the newest open gateway connection; no-ops when there is none.
  void send(std::string text);
  void close_gateway(uint16_t code = 1000);  // a close frame with this status
  void drop_gateway();                       // the TCP connection closes (end of stream)

  // HTTP.
  // Replies given in order; the last one repeats.
  void route(std::string method, std::string path, std::vector<HttpReply> replies);
  std::vector<HttpRequest> requests() const;
  bool wait_requests(size_t n, std::chrono::milliseconds timeout) const;
  std::map<std::string, std::string> uploads() const;  // upload name -> body
  // Update feed: serve its files without a content-length; requests for one feed file.
  void set_feed_unsized(bool unsized);
  size_t feed_requests(std::string_view file) const;
  // How the upload target treats PUT /upload/<name>: the status it answers, whether it stops
  // reading after the request head (never answering), and whether it holds its answer, after
  // the whole body, until release_uploads().
  struct UploadBehaviour {
    int status = 200;
    bool stop_reading = false;
    bool hold = false;
  };
  void set_upload(std::string name, UploadBehaviour behaviour);
  void release_uploads();
  // The request head of every upload PUT, in arrival order (kept also when the body is not read).
  std::vector<HttpRequest> upload_heads() const;

  // Called on the server thread with one JSON object per thing seen.
  void set_observer(std::function<void(const boost::json::object&)> observer);

  struct Impl;

 private:
  explicit FakeBackend(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<Impl> impl_;
};

// A script file for the command-line program:
// {"gateway": {"reject_handshakes": 0, "stall_handshake": false, "silent": false,
//              "steps": [{"send": {...}} | {"wait_frame": "hello"} | {"sleep_ms": 100} |
//                        {"close": 1000} | {"drop": true}]},
//  "http": [{"method": "GET", "path": "/api/zuna/conta", "status": 200, "body": {...},
//            "content_type": "application/json", "delay_ms": 0, "headers": {"k": "v"}}
//           | {"method": ..., "path": ..., "replies": [{"status": ...}, ...]}]}
// A "body" that is a string is sent as it stands; any other value as compact JSON.
// The script file: {"gateway": {switches, "steps": [...]}, "http": [...], "on": [reply rules],
// "state": {...}}.
std::expected<void, std::string> apply_script(FakeBackend& backend, const boost::json::value& script);

// A script's text with its stand-ins resolved: "{{@base}}" is `base`, and a JSON string
// "{{@now}}" or "{{@now+N}}" / "{{@now-N}}" (N ms) is the number `now_ms` ± N, and "{{@day}}"
// the number of that day since 1970, so a session written once reads as recent whenever it is
// played.
std::string resolve_script_text(std::string text, std::string_view base, int64_t now_ms);
// The wall clock in ms.
int64_t wall_now_ms();

// A self-signed P-256 certificate for the DNS names: (certificate PEM, private key PEM). The
// other loopback servers (the fake forwarding unit) use it too.
std::expected<std::pair<std::string, std::string>, std::string> self_signed_certificate(
    const std::vector<std::string>& names);

// Opens, binds and listens on 127.0.0.1:`port` (0: any free port) with address reuse, as every
// loopback server here does; the port bound, or "listen on 127.0.0.1: …".
std::expected<uint16_t, std::string> listen_on_loopback(boost::asio::ip::tcp::acceptor& acceptor, uint16_t port);

}  // namespace zuna::fake
