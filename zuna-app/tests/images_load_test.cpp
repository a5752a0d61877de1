// Loads against the fake backend: limits, failures and their no_retry flags, decoding, the
// disk cache under a fake clock, and allow-listed names over TLS.
#include <gtest/gtest.h>

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <fstream>
#include <future>

#include "gui/src/image_decode.hpp"
#include "tools/fake-backend/src/fake_backend.hpp"
#include "zuna-app/src/images/load.hpp"
#include "zuna-app/src/images/urls.hpp"
#include "zuna-base/src/net/address_scope.hpp"
#include "zuna-base/src/runtime.hpp"
#include "zuna-base/tests/env_var.hpp"

namespace zuna::images {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Makes a PNG of one plain colour in memory. The buffer writes into `bytes`, which is declared
// first and so outlives it. The check is an EXPECT because an ASSERT returns without a value and
// does not compile in a function that returns a string.
std::string png(int w, int h, QImage::Format f = QImage::Format_RGB32) {
  QImage img(w, h, f);
  img.fill(Qt::darkGreen);
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  EXPECT_TRUE(img.save(&buf, "PNG"));
  return bytes.toStdString();
}

// Runs a coroutine on the runtime and blocks the calling thread until it ends; an exception thrown
// inside comes out of get(). The promise is shared because get() can return while the worker is
// still leaving set_value, and the coroutine's own reference keeps it alive until then. Calling
// this from one of the runtime's workers would hold up the thread the coroutine may need.
template <class T>
T run(Runtime& rt, boost::asio::awaitable<T> a) {
  auto p = std::make_shared<std::promise<T>>();
  auto f = p->get_future();
  // The lambda captures nothing and takes what it needs as parameters: those are moved into the
  // coroutine's frame, whereas captures would stay in the closure, which is gone once run()
  // returns.
  auto task = [](boost::asio::awaitable<T> a, std::shared_ptr<std::promise<T>> p) -> boost::asio::awaitable<void> {
    try {
      p->set_value(co_await std::move(a));
    } catch (...) {
      p->set_exception(std::current_exception());
    }
  };
  rt.spawn(task(std::move(a), p));
  return f.get();
}

class LoadTest : public ::testing::Test {
 protected:
  std::shared_ptr<Runtime> rt = *Runtime::create({.workers = 2, .blocking_threads = 2, .name = "lt"});
  std::unique_ptr<fake::FakeBackend> backend = *fake::FakeBackend::start();
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  // The process id keeps test programs that run at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("zuna-imgcache-" + std::to_string(::getpid()));
  LoadContext cx;

  LoadTest() {
    // As the program's App does: the decoders below run on the runtime's workers.
    gui::prime_image_decoders();
    fs::remove_all(dir);
    // Files written during a test get the system's real time as their modification time, so the
    // fake wall clock starts there too; otherwise a file just stored could look old or come from
    // the future.
    clock->set_wall(std::chrono::time_point_cast<WallTime::duration>(std::chrono::system_clock::now()));
    tavro::ClientSettings s;
    s.timeout = 2s;
    s.connect_timeout = 2s;
    // The backend's own address goes in as the last member, and under it the fixture's plain-http
    // loopback URLs load, although RefusedUrlsSendNoRequest sees http refused for another host.
    cx = {rt, make_image_client(rt, &s), clock, dir, backend->http_url()};
    reset_sweep_for_tests();
  }
  // The order matters: the backend goes first, then the runtime gets up to five seconds to stop,
  // and the folder is deleted last, when loads that could still write into it have had their time
  // to end.
  ~LoadTest() override {
    backend.reset();
    rt->shutdown(5s);
    fs::remove_all(dir);
  }
  std::string url(const std::string& path) { return backend->http_url() + path; }
  // One reply is enough for repeated fetches of a path: DiskCacheAgesAndSizes registers its
  // picture once and has it sent four times.
  void serve(const std::string& path, fake::HttpReply r) { backend->route("GET", path, {std::move(r)}); }
  // The 0 is the number of earlier failures, so a load that fails here reports 1.
  Entry load(Source s) { return run(*rt, fetch_remote_image(cx, std::move(s), 0)); }
  size_t requests() { return backend->requests().size(); }
};

fake::HttpReply reply(std::string body, std::string type = "image/png") {
  fake::HttpReply r;
  r.body = std::move(body);
  r.content_type = std::move(type);
  return r;
}

TEST_F(LoadTest, FailuresAndTheirRetryFlags) {
  auto shaped = [](auto change) {
    fake::HttpReply r = reply(std::string(100, 'x'));
    change(r);
    return r;
  };
  // The cache limit is 8 x 1024 x 1024 = 8,388,608 bytes, and the first and third rows exceed it
  // by one, once as a stated length and once as a chunked body that states none. The second states
  // 2^63, one more than a signed 64-bit integer holds, and must count as too large rather than as
  // negative. Only these over-limit rows expect no_retry; the other failures may be tried again.
  struct Case {
    const char* what;
    fake::HttpReply r;
    bool no_retry;
  } cases[] = {
      {"stated over the cache limit", shaped([](auto& r) { r.stated_length = "8388609"; }), true},
      {"stated 2^63", shaped([](auto& r) { r.stated_length = "9223372036854775808"; }), true},
      {"no length, body past the limit", shaped([](auto& r) { r.body.assign(8'388'609, 'x'), r.chunked = true; }), true},
      // libcurl reads the digits of "12abc": a whole 12-byte body that does not decode.
      {"malformed length", shaped([](auto& r) { r.stated_length = "12abc"; }), false},
      {"negative length", shaped([](auto& r) { r.stated_length = "-5"; }), false},
      {"404", shaped([](auto& r) { r.status = 404; }), false},
      {"dripped past the time-out", shaped([](auto& r) { r.drip = 50ms; }), false},
      {"cut mid-body", shaped([](auto& r) { r.cut_after = 40; }), false},
      {"redirect", shaped([](auto& r) { r.status = 302, r.headers = {{"Location", "/img/other"}}; }), false},
      {"html as image/png", reply("<html>no</html>"), false},
  };
  int n = 0;
  for (auto& c : cases) {
    // A path of its own gives each row its own disk file, so the check for that file cannot see
    // what an earlier row stored.
    const std::string path = "/img/case" + std::to_string(n++);
    serve(path, c.r);
    Entry e = load(Source::cached(url(path)));
    ASSERT_TRUE(std::holds_alternative<Failed>(e)) << c.what;
    EXPECT_EQ(std::get<Failed>(e).no_retry, c.no_retry) << c.what;
    EXPECT_EQ(std::get<Failed>(e).failures, 1u) << c.what;
    // Only a whole 2xx body is kept on disk (it then fails to decode).
    const bool whole = c.r.status == 200 && !c.r.cut_after && !c.r.drip.count() && !c.no_retry &&
                       c.r.stated_length != std::optional<std::string>("-5");
    // Two rows expect a file, the "12abc" length and the HTML body. The body is therefore stored
    // before it is decoded, and a failed decode does not take it away again.
    EXPECT_EQ(fs::exists(dir / disk_cache_name(url(path))), whole) << c.what;
  }
}

TEST_F(LoadTest, DecodesByContentAndShrinks) {
  // Input size, expected output size and kind. The longer side is brought down to the kind's limit
  // and the other follows in proportion: 4000 x 3000 at 960 gives 3000 x 0.24 = 720, and at 2560
  // gives 1920. For 10000 x 20 the height is 20 x 0.096 = 1.92, rounded to 2. The 300 x 200
  // picture is under the limit and is not enlarged.
  struct Case {
    int w, h;
    uint32_t ow, oh;
    Source::Kind kind;
  } cases[] = {
      {4000, 3000, 960, 720, Source::Kind::Cached},   {300, 200, 300, 200, Source::Kind::Cached},
      {10000, 20, 960, 2, Source::Kind::Download},    {4000, 3000, 2560, 1920, Source::Kind::CachedLarge},
      {1024, 512, 512, 256, Source::Kind::Pet},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string path = "/img/ok" + std::to_string(n++);
    serve(path, reply(png(c.w, c.h), "text/html"));  // the content decides, not the type
    Entry e = load(Source{c.kind, url(path), {}});
    ASSERT_TRUE(std::holds_alternative<Ready>(e)) << c.w << "x" << c.h;
    EXPECT_EQ(std::get<Ready>(e).width, c.ow);
    EXPECT_EQ(std::get<Ready>(e).height, c.oh);
    EXPECT_EQ(std::get<Ready>(e).image->image.format(), QImage::Format_ARGB32_Premultiplied);
  }
  // At one bit per pixel this file is tiny, so its width and not its byte count makes it fail;
  // 10000 pixels passed above. Unlike a body over the byte limit, this failure leaves no_retry
  // unset.
  serve("/img/wide", reply(png(12001, 4, QImage::Format_Mono)));
  Entry e = load(Source::download(url("/img/wide")));
  ASSERT_TRUE(std::holds_alternative<Failed>(e));
  EXPECT_FALSE(std::get<Failed>(e).no_retry);
}

// A picture from the network reaches only the web formats' decoders: a BMP, TIFF or SVG that
// an installed plug-in could read is no picture.
TEST_F(LoadTest, OnlyWebFormatsAreDecoded) {
  QImage img(6, 4, QImage::Format_RGB32);
  img.fill(Qt::darkGreen);
  // Encodes the same small picture in the named format, so the rows differ in nothing but the
  // encoding.
  auto bytes_of = [&](const char* format) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    EXPECT_TRUE(img.save(&buf, format));
    return bytes.toStdString();
  };
  struct Case {
    const char* format;
    bool ready;
  } cases[] = {{"BMP", false}, {"TIFF", false}, {"PPM", false}, {"JPEG", true}, {"GIF", true}, {"WEBP", true}};
  for (const auto& c : cases) {
    // Which formats Qt can write depends on the installed plug-ins, and it lists them in lower
    // case, hence toLower. A format it cannot write is passed over without a check.
    if (!QImageWriter::supportedImageFormats().contains(QByteArray(c.format).toLower())) continue;
    const std::string path = std::string("/img/f-") + c.format;
    serve(path, reply(bytes_of(c.format), "image/x-any"));
    // The content type is the same made-up one for every row, so acceptance can only come from the
    // bytes.
    Entry e = load(Source::download(url(path)));
    EXPECT_EQ(std::holds_alternative<Ready>(e), c.ready) << c.format;
  }
  // Qt's writer is not used for this one; the SVG is given as text. It is well formed and carries
  // its proper type, and still has to fail.
  serve("/img/f-svg", reply("<svg xmlns='http://www.w3.org/2000/svg' width='6' height='4'><rect width='6' height='4'/></svg>",
                            "image/svg+xml"));
  EXPECT_TRUE(std::holds_alternative<Failed>(load(Source::download(url("/img/f-svg")))));
}

TEST_F(LoadTest, RefusedUrlsSendNoRequest) {
  // One reason for refusal each: an address in a private range, plain http to a host that is not
  // the backend, a user name in the URL, and a scheme other than http or https. Asking again would
  // not change any of them, so no_retry is set.
  const char* urls[] = {"https://10.0.0.1/a.png", "http://example.com/a.png", "https://u@example.com/a.png",
                        "ftp://example.com/a.png"};
  for (const char* u : urls) {
    Entry e = load(Source::download(u));
    ASSERT_TRUE(std::holds_alternative<Failed>(e)) << u;
    EXPECT_TRUE(std::get<Failed>(e).no_retry) << u;
  }
  Entry e = load(Source::cached("https://example.com/a.png"));  // off the allow-list
  // std::get throws if the entry holds something else, which the test framework reports as a
  // failure, so the kind needs no check of its own.
  EXPECT_TRUE(std::get<Failed>(e).no_retry);
  EXPECT_EQ(requests(), 0u);
}

TEST_F(LoadTest, LocalFilesUpToTheLimit) {
  // The fixture's constructor deleted the folder, and opening a file does not create one.
  fs::create_directories(dir);
  std::ofstream(dir / "p.png", std::ios::binary) << png(20, 10);
  Entry e = load(Source::local_file((dir / "p.png").string()));
  ASSERT_TRUE(std::holds_alternative<Ready>(e));
  EXPECT_EQ(std::get<Ready>(e).width, 20u);
  // Growing the file leaves the valid PNG at its start and adds zero bytes behind it, so the size
  // alone, one byte over the limit, causes the refusal.
  fs::resize_file(dir / "p.png", kDownloadLimit + 1);
  e = load(Source::local_file((dir / "p.png").string()));
  EXPECT_TRUE(std::get<Failed>(e).no_retry);
  e = load(Source::local_file((dir / "missing.png").string()));
  // A file that is missing now may be there later, so this failure stays open to another try,
  // unlike the oversized one.
  EXPECT_FALSE(std::get<Failed>(e).no_retry);
}

TEST_F(LoadTest, DiskCacheAgesAndSizes) {
  // The two sizes tell where a picture came from: 8 pixels wide from the file planted on disk, 16
  // from the backend.
  const std::string fresh = png(8, 8), served = png(16, 16);
  serve("/img/cached", reply(served));
  const std::string u = url("/img/cached");
  const fs::path file = dir / disk_cache_name(u);
  const WallTime now = clock->wall();
  // A stored file is used while it is younger than 7 x 86,400 = 604,800 seconds; at exactly that
  // age it is fetched anew. A negative age puts the file's time ahead of the clock, and such a
  // file is not used either. The fourth row is one byte over the cache limit.
  struct Case {
    const char* what;
    std::chrono::nanoseconds age;
    std::string content;
    bool used;
  } cases[] = {
      {"604,799 s old", 604'799s, fresh, true},
      {"604,800 s old", 604'800s, fresh, false},
      {"empty", 10s, "", false},
      {"8,388,609 bytes", 10s, std::string(8'388'609, 'x'), false},
      {"in the future", -10s, fresh, false},
  };
  for (const auto& c : cases) {
    fs::create_directories(dir);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.content;
    // This has to come after the write, which sets the modification time to the present. An age of
    // -10 s gives now + 10 s.
    fs::last_write_time(file, std::chrono::file_clock::from_sys(now - c.age));
    const size_t before = requests();
    Entry e = load(Source::cached(u));
    ASSERT_TRUE(std::holds_alternative<Ready>(e)) << c.what;
    EXPECT_EQ(std::get<Ready>(e).width, c.used ? 8u : 16u) << c.what;
    // The backend's log keeps growing over the rows, so the difference is compared: no request
    // when the file was used, one when it was not.
    EXPECT_EQ(requests() - before, c.used ? 0u : 1u) << c.what;
    std::ifstream f(file, std::ios::binary);
    const std::string now_content{std::istreambuf_iterator<char>(f), {}};
    EXPECT_EQ(now_content, c.used ? c.content : served) << c.what;  // replaced when fetched
  }
  EXPECT_FALSE(fs::exists(dir / (disk_cache_name(u) + ".tmp")));
}

TEST_F(LoadTest, SweepKeepsFourteenDaysExactly) {
  fs::create_directories(dir / "sub");
  // Written before the folder's own time is set below, because creating an entry updates the
  // modification time of the folder that holds it.
  std::ofstream(dir / "sub" / "f") << "x";
  const WallTime now = clock->wall();
  std::ofstream(dir / "keep") << "x";
  std::ofstream(dir / "old") << "x";
  std::ofstream(dir / "future") << "x";
  // 14 x 86,400 = 1,209,600 seconds. A file of exactly that age stays, one a nanosecond older
  // goes, and so does one dated a second ahead of the clock.
  fs::last_write_time(dir / "keep", std::chrono::file_clock::from_sys(now - 1'209'600s));
  fs::last_write_time(dir / "old", std::chrono::file_clock::from_sys(now - 1'209'600s - 1ns));
  fs::last_write_time(dir / "future", std::chrono::file_clock::from_sys(now + 1s));
  fs::last_write_time(dir / "sub", std::chrono::file_clock::from_sys(now - 30 * 24h));
  sweep_disk_cache(dir, now);
  EXPECT_TRUE(fs::exists(dir / "keep"));
  EXPECT_FALSE(fs::exists(dir / "old"));
  EXPECT_FALSE(fs::exists(dir / "future"));
  EXPECT_TRUE(fs::exists(dir / "sub"));  // a folder that is not empty stays
  sweep_disk_cache(dir / "missing", now);  // nothing to list: nothing happens
}

TEST(LoadTls, AllowListedNamesReachTheFakeBackendOverTls) {
  auto rt = *Runtime::create({.workers = 1, .blocking_threads = 2, .name = "lt"});
  fake::Options o;
  o.tls = true;
  o.cert_names = {"avatars.githubusercontent.com"};
  auto backend = *fake::FakeBackend::start(o);
  backend->route("GET", "/u/1", {reply(png(40, 30))});
  tavro::ClientSettings s;
  s.timeout = 5s;
  s.extra_root_pem = backend->certificate_pem();
  // An entry in libcurl's HOST:PORT:ADDRESS form: the name connects to this machine, while the
  // certificate is still checked against the name. It holds for that port alone, so the URL below
  // must carry the same one.
  s.resolve = {"avatars.githubusercontent.com:" + std::to_string(backend->port()) + ":127.0.0.1"};
  auto clock = std::make_shared<FakeClock>();
  const fs::path dir = fs::temp_directory_path() / ("zuna-imgtls-" + std::to_string(::getpid()));
  // The last member names a different host here, so the avatar host has to pass by the allow-list
  // and not as the backend's own address.
  LoadContext cx{rt, make_image_client(rt, &s), clock, dir, "https://tavrofanu.com.br"};
  const std::string u = "https://avatars.githubusercontent.com:" + std::to_string(backend->port()) + "/u/1";
  Entry e = run(*rt, fetch_remote_image(cx, Source::cached(u), 0));
  ASSERT_TRUE(std::holds_alternative<Ready>(e));
  EXPECT_EQ(std::get<Ready>(e).width, 40u);
  const auto seen = backend->requests();
  ASSERT_EQ(seen.size(), 1u);
  for (const auto& [k, v] : seen[0].headers) {
    EXPECT_NE(k, "user-agent");  // the picture client sends no user agent
    if (k == "accept") {
      EXPECT_EQ(v, "*/*");  // libcurl's own, not the API client's JSON line
    }
  }
  backend.reset();
  rt->shutdown(5s);
  fs::remove_all(dir);
}

// A picture address in a message must not lead the client to this machine or its network:
// neither by name ("localhost", "*.localhost") nor by a name that resolves there (this
// machine's own host name). Only the test setting that pins a name to an address lets one
// through.
TEST(LoadTls, NamesThatLeadToThisMachineAreNotFetched) {
  // The zeroed buffer and the length one short of its size keep the string terminated even when
  // the name is cut off.
  char host[256] = {};
  ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
  auto rt = *Runtime::create({.workers = 1, .blocking_threads = 2, .name = "lt"});
  fake::Options o;
  o.tls = true;
  // The certificate covers these names and its root is given to the client, so a refusal below
  // cannot be put down to a failed TLS check.
  o.cert_names = {"localhost", "app.localhost", host};
  auto backend = *fake::FakeBackend::start(o);
  backend->route("GET", "/u/1", {reply(png(40, 30))});
  const std::string port = std::to_string(backend->port());
  auto clock = std::make_shared<FakeClock>();
  const fs::path dir = fs::temp_directory_path() / ("zuna-imgnames-" + std::to_string(::getpid()));
  // Builds a new client for each call, so a change to the settings, such as the pin added at the
  // end, applies to the next load.
  auto load_with = [&](const tavro::ClientSettings& s, const std::string& u) {
    LoadContext cx{rt, make_image_client(rt, &s), clock, dir, "https://tavrofanu.com.br"};
    return run(*rt, fetch_remote_image(cx, Source::download(u), 0));
  };
  tavro::ClientSettings s;
  s.timeout = 5s;
  s.extra_root_pem = backend->certificate_pem();
  // This machine's name leads to 127.0.0.1 here only through the system's own lookup.
  addrinfo* found = nullptr;
  // Whether the host name resolves, and to what, depends on the machine. The checks that use it
  // run only where the lookup gives an address that is not public.
  const bool host_local = ::getaddrinfo(host, nullptr, nullptr, &found) == 0 && found &&
                          net::non_public_address(found->ai_addr, found->ai_addrlen);
  if (found) ::freeaddrinfo(found);
  // The last spelling has capitals and the trailing dot of a fully qualified name; both must be
  // seen as localhost.
  std::vector<std::string> refused = {"https://localhost:" + port + "/u/1", "https://app.localhost:" + port + "/u/1",
                                      "https://LOCALHOST.:" + port + "/u/1"};
  if (host_local) refused.push_back("https://" + std::string(host) + ":" + port + "/u/1");
  for (const auto& u : refused) {
    Entry e = load_with(s, u);
    EXPECT_TRUE(std::holds_alternative<Failed>(e)) << u;
  }
  EXPECT_EQ(backend->requests().size(), 0u);
  // No TCP connection at all: the loads were stopped before connecting, not by a later failure in
  // the handshake or the request.
  EXPECT_EQ(backend->tcp_connections(), 0u);
  if (host_local) {
    // The same name and address as in the refused list; the explicit pin is what makes the
    // difference. This load comes after the zero counts because it does reach the backend.
    s.resolve = {std::string(host) + ":" + port + ":127.0.0.1"};
    Entry e = load_with(s, "https://" + std::string(host) + ":" + port + "/u/1");
    EXPECT_TRUE(std::holds_alternative<Ready>(e));
  }
  backend.reset();
  rt->shutdown(5s);
  fs::remove_all(dir);
}

// A proxy on the way would hide where a picture's name leads (the proxy looks it up on its own,
// from its own network): with one set in the environment, pictures from other hosts still go
// straight to their host, so the connect check sees the address actually reached. The proxy is
// a listener that never answers, on an address a pinned name allows; the kernel queues any
// connection to it for the count.
TEST(LoadTls, PicturesFromOtherHostsBypassAProxy) {
  // Non-blocking, so that the counting loop below ends when no connection is waiting instead of
  // hanging in accept4.
  const int proxy = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  ASSERT_GE(proxy, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(0x7f000002);  // 127.0.0.2
  socklen_t len = sizeof sa;
  ASSERT_EQ(::bind(proxy, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  ASSERT_EQ(::listen(proxy, 16), 0);
  // The port was left at 0 for bind, so the kernel chose one; this call writes it back into `sa`.
  ASSERT_EQ(::getsockname(proxy, reinterpret_cast<sockaddr*>(&sa), &len), 0);
  const std::string proxy_port = std::to_string(ntohs(sa.sin_port));
  // Takes the waiting connections off the queue, closes them and returns their number, so each
  // call counts those since the one before.
  auto proxied = [&] {
    size_t n = 0;
    for (int fd; (fd = ::accept4(proxy, nullptr, nullptr, SOCK_CLOEXEC)) >= 0; ++n) ::close(fd);
    return n;
  };
  std::vector<std::unique_ptr<test_support::EnvVar>> env;
  // HTTP_PROXY in capitals is not in the list: libcurl reads that variable only in lower case.
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    env.push_back(std::make_unique<test_support::EnvVar>(name, "http://127.0.0.2:" + proxy_port));
  // An exemption inherited from the machine would also lead past the proxy, and the test would
  // then pass for the wrong reason.
  for (const char* name : {"no_proxy", "NO_PROXY"}) env.push_back(std::make_unique<test_support::EnvVar>(name, std::nullopt));

  char host[256] = {};
  ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
  auto rt = *Runtime::create({.workers = 1, .blocking_threads = 2, .name = "lt"});
  fake::Options o;
  o.tls = true;
  o.cert_names = {"avatars.githubusercontent.com", host};
  auto backend = *fake::FakeBackend::start(o);
  backend->route("GET", "/u/1", {reply(png(40, 30))});
  const std::string port = std::to_string(backend->port());
  auto clock = std::make_shared<FakeClock>();
  const fs::path dir = fs::temp_directory_path() / ("zuna-imgproxy-" + std::to_string(::getpid()));
  auto load_with = [&](std::vector<std::string> pins, const std::string& u) {
    tavro::ClientSettings s;
    // The listener accepts nothing while a load runs, so one that went to it would end after three
    // seconds rather than wait without end.
    s.timeout = 3s;
    s.extra_root_pem = backend->certificate_pem();
    s.resolve = std::move(pins);
    // Were it not allowed, a client that did choose the proxy could be stopped at the connect
    // check, and a count of zero would prove nothing.
    s.resolve.push_back("proxy.invalid:1:127.0.0.2");  // the proxy's address is an allowed one
    LoadContext cx{rt, make_image_client(rt, &s), clock, dir, "https://tavrofanu.com.br"};
    return run(*rt, fetch_remote_image(cx, Source::download(u), 0));
  };

  Entry e = load_with({"avatars.githubusercontent.com:" + port + ":127.0.0.1"},
                      "https://avatars.githubusercontent.com:" + port + "/u/1");
  ASSERT_TRUE(std::holds_alternative<Ready>(e));
  EXPECT_EQ(std::get<Ready>(e).width, 40u);
  EXPECT_EQ(backend->requests().size(), 1u);
  EXPECT_EQ(proxied(), 0u);

  // This machine's own name, looked up by the system, stays refused: the proxy is not asked.
  addrinfo* found = nullptr;
  const bool host_local = ::getaddrinfo(host, nullptr, nullptr, &found) == 0 && found &&
                          net::non_public_address(found->ai_addr, found->ai_addrlen);
  if (found) ::freeaddrinfo(found);
  if (host_local) {
    // No pin for this name, so the system's lookup decides. The backend's count stays at the one
    // request of the first load.
    Entry local = load_with({}, "https://" + std::string(host) + ":" + port + "/u/1");
    EXPECT_TRUE(std::holds_alternative<Failed>(local));
    EXPECT_EQ(backend->requests().size(), 1u);
    EXPECT_EQ(proxied(), 0u);
  }
  ::close(proxy);
  backend.reset();
  rt->shutdown(5s);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zuna::images
