// Signature, manifest rules, and the check and download against the loopback fake backend.
#include "zuna-update/src/update.hpp"

#include "tools/fake-backend/src/fake_backend.hpp"
#include "zuna-base/src/runtime.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <boost/asio/co_spawn.hpp>

#include <fstream>
#include <future>
#include <set>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>
#include <sstream>

namespace fs = std::filesystem;
using namespace zuna::update;

namespace {

// Tests the path from a signed feed to a staged update, and once on to the started program,
// against a local fake backend. Keys makes a fresh key pair, publish writes a package, its
// manifest and the signature into the served folder, and updater() builds an Updater that expects
// that key. check() then blocks until run_check ends on the runtime's threads. Results are judged
// by the returned state, the files in the cache and the backend's request counts, which show
// whether something was fetched or reused. The format tests at the top need no backend.
std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void spit(const fs::path& p, std::string_view s) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << s;
}

std::string b64(const unsigned char* d, size_t n) {
  // The length macro counts the closing NUL: 64 bytes need 88 characters, so 89 here, and the
  // resize below drops the extra one.
  std::string out(sodium_base64_ENCODED_LEN(n, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), d, n, sodium_base64_VARIANT_ORIGINAL);
  out.resize(std::strlen(out.c_str()));
  return out;
}

struct Keys {
  unsigned char pk[32], sk[64];
  Keys() {
    // libsodium must be initialised before the key pair is made.
    if (sodium_init() < 0) std::abort();
    crypto_sign_keypair(pk, sk);
  }
  std::string pk_hex() const {
    // 64 hex digits and the closing NUL.
    char h[65];
    sodium_bin2hex(h, sizeof h, pk, 32);
    return h;
  }
  std::string sign(std::string_view m) const {
    unsigned char sig[64];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(m.data()), m.size(), sk);
    return b64(sig, 64);
  }
};

std::string sha_hex(std::string_view s) {
  unsigned char md[32];
  crypto_hash_sha256(md, reinterpret_cast<const unsigned char*>(s.data()), s.size());
  return to_hex({reinterpret_cast<char*>(md), 32});
}

// Whole seconds since the epoch, the unit publish writes as issued_at and expires.
int64_t now() { return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count(); }

// Runs a coroutine on the runtime's threads and blocks the caller until it ends; an exception
// thrown inside comes out of get(). Called from the test's thread, since a runtime worker waiting
// here would be one less to finish the work.
template <class T>
T run(zuna::Runtime& rt, boost::asio::awaitable<T> a) {
  std::promise<T> p;
  auto fut = p.get_future();
  boost::asio::co_spawn(rt.io(), std::move(a), [&p](std::exception_ptr e, T v) {
    if (e) p.set_exception(e); else p.set_value(std::move(v));
  });
  return fut.get();
}

}  // namespace

TEST(Signature, Cases) {
  Keys k;
  const std::string m = "{\"version\":\"1\"}\n";
  std::string sig = k.sign(m);
  // A newline after the base64 text is accepted, as a signature file may end with one.
  EXPECT_TRUE(verify_signature(m, sig + "\n", k.pk_hex()));
  // Each case spoils one input and names the whole error. The first cuts the padding: 64 bytes
  // encode to 86 characters and "==", and without the "==" the text is refused. The last two keep
  // a valid signature and change the manifest, once only by its final newline.
  struct Case {
    std::string manifest, sig, key, err;
  } cases[] = {
      {m, sig.substr(0, sig.find('=')), k.pk_hex(), "assinatura ilegível: base64 inválido"},
      {m, sig + "@", k.pk_hex(), "assinatura ilegível: base64 inválido"},
      {m, std::string(84, 'A'), k.pk_hex(), "assinatura com tamanho errado"},   // 63 bytes
      {m, std::string(87, 'A') + "=", k.pk_hex(), "assinatura com tamanho errado"},  // 65 bytes
      {m, sig, std::string(64, '0'), "chave pública inválida"},  // the identity: small order
      {m, sig, "", "chave pública inválida"},
      {m.substr(0, m.size() - 1), sig, k.pk_hex(), "assinatura do manifesto não confere"},
      {"{\"version\":\"2\"}\n", sig, k.pk_hex(), "assinatura do manifesto não confere"},
  };
  for (auto& c : cases) {
    auto r = verify_signature(c.manifest, c.sig, c.key);
    ASSERT_FALSE(r) << c.err;
    EXPECT_EQ(r.error().full(), c.err);
  }
  // s + l: the same point, a non-canonical scalar.
  unsigned char raw[64];
  size_t len = 0;
  // The decoded signature is 32 bytes of point followed by 32 bytes of scalar, lowest byte first.
  // The loop below changes only the scalar.
  sodium_base642bin(raw, 64, sig.data(), sig.size(), nullptr, &len, nullptr, sodium_base64_VARIANT_ORIGINAL);
  static const unsigned char L[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                      0xa2, 0xde, 0xf9, 0xde, 0x14, 0,    0,    0,    0,    0,    0,
                                      0,    0,    0,    0,    0,    0,    0,    0,    0,    0x10};
  unsigned carry = 0;
  for (int i = 0; i < 32; ++i) {
    // Adds byte by byte with carry: 0xff + 0xed is 0x1ec, so 0xec is stored and 1 carried. A valid
    // scalar is below l, so the sum stays below 2l and fits in the 32 bytes.
    unsigned v = raw[32 + i] + L[i] + carry;
    raw[32 + i] = static_cast<unsigned char>(v);
    carry = v >> 8;
  }
  // The altered scalar satisfies the same equation, so refusing it takes a check that the scalar
  // is in range.
  EXPECT_EQ(verify_signature(m, b64(raw, 64), k.pk_hex()).error().full(), "assinatura do manifesto não confere");
}

TEST(ManifestFormat, Rules) {
  // Null counts as absent for optional fields, unknown fields are skipped at both levels, and
  // white space around the object is allowed.
  auto ok = Manifest::parse(R"( {"version":"0.3.21","artifacts":{"k":{"url":"u","sha256":"s","size":null,"x":[1]}},
                                 "issued_at":null,"other":{"a":1}} )");
  ASSERT_TRUE(ok) << ok.error().full();
  EXPECT_FALSE(ok->issued_at);
  EXPECT_FALSE(ok->artifact("k")->size);
  // Artifact keys are matched with case, and an unknown key gives a null pointer.
  EXPECT_FALSE(ok->artifact("K"));
  EXPECT_TRUE(Manifest::parse(R"({"version":"1","artifacts":{}})"));
  // The largest value that fits is kept exactly; one more is in the refused list below.
  EXPECT_EQ(Manifest::parse(R"({"version":"1","artifacts":{},"issued_at":9223372036854775807})")->issued_at,
            INT64_MAX);
  // Duplicate names are refused at the top level and inside an artifact, so two readers can't
  // disagree on which value counts. Integers must be written as such: 1.0 and 1e3 are refused
  // although their values are whole. A size can't be negative, required fields must be there with
  // the right type, and nothing but white space may follow the object.
  for (std::string_view bad : {
           R"({"version":"1","version":"2","artifacts":{}})",
           R"({"version":"1","artifacts":{"k":{"url":"u","url":"v","sha256":"s"}}})",
           R"({"version":"1","artifacts":{},"issued_at":1.0})",
           R"({"version":"1","artifacts":{},"issued_at":1e3})",
           R"({"version":"1","artifacts":{},"issued_at":9223372036854775808})",
           R"({"version":"1","artifacts":{"k":{"url":"u","sha256":"s","size":-1}}})",
           R"({"version":"1","artifacts":{"k":{"url":"u"}}})",
           R"({"version":1,"artifacts":{}})",
           R"({"artifacts":{}})",
           R"({"version":"1"})",
           R"({"version":"1","artifacts":{}} x)",
           R"({"version":"1","artifacts":{}}{})",
           R"([1])",
       })
    EXPECT_FALSE(Manifest::parse(bad)) << bad;
}

TEST(ManifestFormat, RollbackMarker) {
  char tmpl[] = "/tmp/zuna-marker-XXXXXX";
  fs::path d = ::mkdtemp(tmpl);
  EXPECT_EQ(read_issued_marker(d), 0);
  // Empty or non-numeric text reads as 0, the same as a missing file. White space around the
  // number is ignored and either sign is taken.
  for (auto [text, want] : std::initializer_list<std::pair<const char*, int64_t>>{
           {"", 0}, {"abc", 0}, {" 42 \n", 42}, {"-7", -7}, {"+5", 5}})
  {
    spit(d / "manifest-issued-at", text);
    EXPECT_EQ(read_issued_marker(d), want) << text;
  }
  // The folder does not exist yet, so writing the marker has to create it.
  write_issued_marker(d / "new", 1700000000);
  EXPECT_EQ(slurp(d / "new/manifest-issued-at"), "1700000000");
  fs::remove_all(d);
}

// A feed in a scratch folder served by the fake backend, and an install in another.
struct FeedTest : ::testing::Test {
  Keys keys;
  fs::path dir;
  std::unique_ptr<zuna::fake::FakeBackend> backend;
  std::shared_ptr<zuna::Runtime> rt;
  std::string stub = slurp(UPDATE_STUB_PATH);
  // The issued_at of the latest publish, to compare with the rollback marker after a check.
  int64_t last_issued = 0;

  void SetUp() override {
    char tmpl[] = "/tmp/zuna-feed-XXXXXX";
    dir = ::mkdtemp(tmpl);
    fs::create_directories(dir / "feed");
    fs::create_directories(dir / "app");
    // The installed image differs from the stub, so a swap can be seen.
    spit(dir / "app/Tavro.AppImage", "old");
    zuna::fake::Options o;
    o.feed_root = (dir / "feed").string();
    backend = std::move(*zuna::fake::FakeBackend::start(o));
    rt = *zuna::Runtime::create({.workers = 2, .blocking_threads = 2, .name = "upd-test"});
  }
  void TearDown() override {
    // The server goes first, as it serves files from `dir`; the folder is removed once the runtime
    // has stopped too.
    backend.reset();
    rt->shutdown(std::chrono::seconds(5));
    fs::remove_all(dir);
  }
  std::string url(std::string_view file) { return backend->http_url() + "/feed/" + std::string(file); }

  // Publishes a manifest (signed unless told) offering `package` under the AppImage key.
  std::string publish(std::string version, std::string_view package, std::string name = "Tavro.AppImage",
                      int64_t issued = 0, int64_t expires = 0, std::string sha = "", std::string key = "") {
    spit(dir / "feed" / name, package);
    // Zero asks for the default: issued ten seconds ago and expiring in an hour, so both time
    // rules pass.
    if (!issued) issued = now() - 10;
    last_issued = issued;
    if (!expires) expires = now() + 3600;
    if (sha.empty()) sha = sha_hex(package);
    if (key.empty()) key = *platform_key({InstallKind::AppImage{}});
    // The size is that of the given package even when `sha` or `key` is overridden, so such a case
    // fails for the one reason it is about.
    std::string m = "{\"version\":\"" + version + "\",\"issued_at\":" + std::to_string(issued) +
                    ",\"expires\":" + std::to_string(expires) + ",\"artifacts\":{\"" + key + "\":{\"url\":\"" +
                    url(name) + "\",\"sha256\":\"" + sha + "\",\"size\":" + std::to_string(package.size()) + "}}}";
    spit(dir / "feed/manifest.json", m);
    // Signs the very bytes written above; a test that edits the manifest afterwards must sign it
    // again, unless it wants a refusal.
    spit(dir / "feed/manifest.json.sig", keys.sign(m));
    return m;
  }

  std::shared_ptr<Updater> updater(InstallKind kind = {}) {
    UpdaterOptions o;
    o.feed = url("manifest.json");
    o.cache_dir = dir / "cache";
    // The default kind stands for the AppImage install, because an Unmanaged one would make the
    // Updater start as Disabled.
    o.install = kind.as<InstallKind::Unmanaged>() ? InstallKind{InstallKind::AppImage{dir / "app/Tavro.AppImage"}} : kind;
    o.public_key = keys.pk_hex();
    o.version = "0.3.20";
    return Updater::create(o);
  }
  // This member hides the free function check, so a test that wants that one must write its full
  // name.
  UpdateState check(const std::shared_ptr<Updater>& u) { return run(*rt, run_check(*rt, u)); }
  // The placeholder keeps comparisons and failure messages readable when the state is not Failed.
  std::string failed(const UpdateState& s) { return s.as<UpdateState::Failed>() ? s.as<UpdateState::Failed>()->message : "<not failed>"; }
};

TEST_F(FeedTest, NewerAppImageIsStagedAndReused) {
  publish("0.3.21", stub);
  auto u = updater();
  auto s = check(u);
  ASSERT_TRUE(s.is<UpdateState::Ready>()) << failed(s);
  fs::path staged = dir / "cache/0.3.21/Tavro.AppImage";
  ASSERT_TRUE(u->ready);
  EXPECT_EQ(u->ready->path, staged);
  EXPECT_EQ(slurp(staged), stub);
  EXPECT_EQ(fs::status(staged).permissions(), fs::perms(0755));
  // The marker holds the path of the staged file; later checks read it to find the stage again.
  EXPECT_EQ(slurp(dir / "cache/0.3.21/ready"), staged.string());
  EXPECT_EQ(read_issued_marker(dir / "cache"), last_issued);
  EXPECT_EQ(backend->feed_requests("Tavro.AppImage"), 1u);
  EXPECT_EQ(backend->feed_requests("manifest.json.sig"), 1u);

  // Ready sends nothing more; a new process reuses the stage without fetching the package.
  EXPECT_TRUE(check(u).is<UpdateState::Ready>());
  // Still one request: a second check on an updater that is already Ready does not even ask for
  // the manifest.
  EXPECT_EQ(backend->feed_requests("manifest.json"), 1u);
  // A new Updater starts Idle with no `ready`, like a freshly started program, but shares the
  // cache folder.
  auto again = updater();
  EXPECT_TRUE(check(again).is<UpdateState::Ready>());
  EXPECT_EQ(backend->feed_requests("manifest.json"), 2u);
  EXPECT_EQ(backend->feed_requests("Tavro.AppImage"), 1u);

  // A stage changed on disk, or a marker naming a file outside the version's folder, is not reused.
  spit(dir / "elsewhere", stub);
  // The other file has the right bytes, so only its place outside the version's folder can cause
  // the new download.
  spit(dir / "cache/0.3.21/ready", (dir / "elsewhere").string());
  EXPECT_TRUE(check(updater()).is<UpdateState::Ready>());
  EXPECT_EQ(backend->feed_requests("Tavro.AppImage"), 2u);
  // Here the path is right and the contents are wrong, so the digest decides.
  spit(staged, "tampered");
  EXPECT_TRUE(check(updater()).is<UpdateState::Ready>());
  EXPECT_EQ(backend->feed_requests("Tavro.AppImage"), 3u);
  EXPECT_EQ(slurp(staged), stub);
}

TEST_F(FeedTest, UnsizedResponseAndPackageNames) {
  // The backend then states no length, so the download has no total from the response.
  backend->set_feed_unsized(true);
  publish("0.3.21", stub, "ready");  // the marker's own name must not become the package
  auto u = updater();
  auto s = check(u);
  ASSERT_TRUE(s.is<UpdateState::Ready>()) << failed(s);
  // The package falls back to the name "package", which leaves "ready" free for the marker.
  EXPECT_EQ(u->ready->path, dir / "cache/0.3.21/package");
  EXPECT_EQ(slurp(dir / "cache/0.3.21/package"), stub);
  // An empty last segment, "." and a name containing ".." fall back to "package"; an ordinary file
  // name is kept.
  for (auto [in, want] : std::initializer_list<std::pair<const char*, const char*>>{
           {"https://h/a/", "package"}, {"https://h/a/x..y", "package"}, {"https://h/pkg", "package"},
           {"https://h/.", "package"}, {"plain", "plain"}, {"https://h/x.AppImage", "x.AppImage"}})
    EXPECT_EQ(package_name(in), want) << in;
  // Only the last extension is replaced, so "z.tar.gz" becomes "z.tar.partial". A leading dot does
  // not start an extension, so ".hidden" gets the suffix added.
  EXPECT_EQ(partial_path("/c/z.tar.gz"), "/c/z.tar.partial");
  EXPECT_EQ(partial_path("/c/.hidden"), "/c/.hidden.partial");
  EXPECT_EQ(partial_path("/c/package"), "/c/package.partial");
}

TEST_F(FeedTest, TarballIsUnpackedAndChecked) {
  // The archive holds one top folder with install.sh and the program, which is the folder that
  // becomes the stage.
  fs::path src = dir / "src/tavro-zuna-0.3.21";
  spit(src / "install.sh", "#!/bin/sh\nexit 0\n");
  spit(src / "tavro-zuna", stub);
  ASSERT_TRUE(run_tool("tar", {"-czf", (dir / "t.tar.gz").string(), "-C", (dir / "src").string(), "tavro-zuna-0.3.21"}));
  fs::create_directories(dir / "data/tavro-zuna");
  auto u = updater({InstallKind::Tarball{dir / "data/tavro-zuna"}});
  std::string tgz = slurp(dir / "t.tar.gz");
  // Tarballs have their own key: "linux-x86_64", where the AppImage has "linux-x86_64-appimage".
  publish("0.3.21", tgz, "t.tar.gz", 0, 0, "", *platform_key({InstallKind::Tarball{}}));
  auto s = check(u);
  ASSERT_TRUE(s.is<UpdateState::Ready>()) << failed(s);
  EXPECT_EQ(u->ready->path, dir / "cache/0.3.21/pkg/tavro-zuna-0.3.21");
  EXPECT_EQ(u->ready->archive, dir / "cache/0.3.21/t.tar.gz");  // kept, for the checks to come
  EXPECT_EQ(slurp(u->ready->archive), tgz);

  // A stage changed after the check is made again from the archive when reused; a changed
  // archive is fetched again.
  const fs::path script = dir / "cache/0.3.21/pkg/tavro-zuna-0.3.21/install.sh";
  spit(script, "#!/bin/sh\necho planted\n");
  auto again = updater({InstallKind::Tarball{dir / "data/tavro-zuna"}});
  ASSERT_TRUE(check(again).is<UpdateState::Ready>());
  // The script is the original again while the request count stays at 1, so the tree was unpacked
  // afresh from the kept archive.
  EXPECT_EQ(slurp(script), "#!/bin/sh\nexit 0\n");
  EXPECT_EQ(backend->feed_requests("t.tar.gz"), 1u);
  spit(dir / "cache/0.3.21/t.tar.gz", "changed");
  ASSERT_TRUE(check(updater({InstallKind::Tarball{dir / "data/tavro-zuna"}})).is<UpdateState::Ready>());
  // The archive no longer matches the signed digest, so it can't serve as the source and the
  // second request follows.
  EXPECT_EQ(backend->feed_requests("t.tar.gz"), 2u);
  EXPECT_EQ(slurp(dir / "cache/0.3.21/t.tar.gz"), tgz);

  // Not an ELF program, and not a tarball at all.
  spit(src / "tavro-zuna", "#!/bin/sh\n");
  ASSERT_TRUE(run_tool("tar", {"-czf", (dir / "t.tar.gz").string(), "-C", (dir / "src").string(), "tavro-zuna-0.3.21"}));
  publish("0.3.22", slurp(dir / "t.tar.gz"), "t.tar.gz", 0, 0, "", *platform_key({InstallKind::Tarball{}}));
  EXPECT_EQ(failed(check(updater({InstallKind::Tarball{dir / "data/tavro-zuna"}}))), "o binário do tarball não é ELF");
  // The digest and signature are right for these bytes, so the refusal comes from tar itself.
  publish("0.3.23", "not gzip", "t.tar.gz", 0, 0, "", *platform_key({InstallKind::Tarball{}}));
  auto bad = failed(check(updater({InstallKind::Tarball{dir / "data/tavro-zuna"}})));
  EXPECT_TRUE(bad.starts_with("tar falhou: ")) << bad;
}

TEST_F(FeedTest, RefusedAndNothingStaged) {
  const std::string app_key = *platform_key({InstallKind::AppImage{}});
  // Each case prepares a feed with one thing wrong. The errors are prefixes because several go on
  // with times, sizes or digests. The oversized manifest is 1,048,577 bytes and the signature 256,
  // each one past its limit. The future date has five seconds to spare, so it stays too late while
  // the clock runs on. An expiry equal to the current second is already refused. In the rollback
  // case the marker is 110 seconds ahead of the manifest.
  struct Case {
    const char* name;
    std::function<void(FeedTest&)> prepare;
    std::string err;  // prefix of the Failed text
  } cases[] = {
      {"manifest changed", [](FeedTest& t) { t.publish("0.3.21", t.stub); spit(t.dir / "feed/manifest.json", slurp(t.dir / "feed/manifest.json") + " "); },
       "assinatura do manifesto não confere"},
      {"signature changed", [](FeedTest& t) { t.publish("0.3.21", t.stub); spit(t.dir / "feed/manifest.json.sig", t.keys.sign("x")); },
       "assinatura do manifesto não confere"},
      {"package changed", [](FeedTest& t) { t.publish("0.3.21", t.stub); spit(t.dir / "feed/Tavro.AppImage", "other"); },
       "sha256 não confere: esperado "},
      {"package longer than signed", [](FeedTest& t) { t.publish("0.3.21", t.stub); spit(t.dir / "feed/Tavro.AppImage", t.stub + std::string(200'000, 'x')); },
       "lendo o download: download maior que o tamanho assinado ("},
      {"manifest too big", [](FeedTest& t) { spit(t.dir / "feed/manifest.json", std::string(1'048'577, ' ')); spit(t.dir / "feed/manifest.json.sig", ""); },
       "manifesto grande demais"},
      {"signature too big", [](FeedTest& t) { t.publish("0.3.21", t.stub); spit(t.dir / "feed/manifest.json.sig", std::string(256, 'A')); },
       "assinatura grande demais"},
      {"signed in the future", [](FeedTest& t) { t.publish("0.3.21", t.stub, "Tavro.AppImage", now() + 86'401 + 5); },
       "manifesto assinado no futuro ("},
      {"expired", [](FeedTest& t) { t.publish("0.3.21", t.stub, "Tavro.AppImage", 0, now()); },
       "manifesto vencido em "},
      {"rollback", [](FeedTest& t) { spit(t.dir / "cache/manifest-issued-at", std::to_string(now() + 100)); t.publish("0.3.21", t.stub); },
       "manifesto de "},
      {"bad sha256", [](FeedTest& t) { t.publish("0.3.21", t.stub, "Tavro.AppImage", 0, 0, std::string(63, 'a')); },
       "sha256 inválido para "},
      {"sha256 letter beyond f", [](FeedTest& t) { t.publish("0.3.21", t.stub, "Tavro.AppImage", 0, 0, std::string(63, 'a') + "g"); },
       "sha256 inválido para "},
      {"missing feed file", [](FeedTest& t) { fs::remove(t.dir / "feed/manifest.json"); },
       "status HTTP 404"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared before prepare, since the rollback case writes its marker into the cache. spit makes
    // the folders again as needed.
    fs::remove_all(dir / "cache");
    fs::remove_all(dir / "feed");
    // The backend counts over the whole test, so each case compares with the count at its own
    // start.
    size_t before = backend->feed_requests("Tavro.AppImage");
    c.prepare(*this);
    auto s = check(updater());
    EXPECT_TRUE(failed(s).starts_with(c.err)) << failed(s);
    EXPECT_FALSE(fs::exists(dir / "cache/0.3.21/ready"));
    // The partial file must be gone too, or a refused download would leave its bytes in the cache.
    // Its name is "Tavro.AppImage" with the extension replaced.
    EXPECT_FALSE(fs::exists(dir / "cache/0.3.21/Tavro.partial"));
    // Only these two cases are found out by reading the package. In the others the refusal has to
    // come before any package request.
    if (std::string_view(c.name) != "package changed" && std::string_view(c.name) != "package longer than signed") {
      EXPECT_EQ(backend->feed_requests("Tavro.AppImage"), before);
    }
  }
}

// A signature that says it is long is read no further than one byte past the longest one taken:
// the answer is the size refusal, not the end of a transfer that never finishes.
TEST_F(FeedTest, TheSignatureReadStopsOnePastItsLimit) {
  const std::string m = publish("0.3.21", stub);
  zuna::fake::HttpReply manifest;
  manifest.body = m;
  // Routed under "/f/" instead of the served "/feed/" folder, so the replies are the scripted
  // ones.
  backend->route("GET", "/f/manifest.json", {manifest});
  zuna::fake::HttpReply sig;
  sig.body = std::string(4096, 'A');
  sig.content_type = "text/plain";
  // 4,096 bytes arrive out of 100,000,000 promised, so waiting for the end would hang, while 256
  // bytes are enough to refuse.
  sig.stated_length = "100000000";
  backend->route("GET", "/f/manifest.json.sig", {sig});
  UpdaterOptions o;
  o.feed = backend->http_url() + "/f/manifest.json";
  o.cache_dir = dir / "cache";
  o.install = InstallKind{InstallKind::AppImage{dir / "app/Tavro.AppImage"}};
  o.public_key = keys.pk_hex();
  o.version = "0.3.20";
  auto s = check(Updater::create(o));
  EXPECT_EQ(failed(s), "assinatura grande demais");
  EXPECT_EQ(backend->feed_requests("Tavro.AppImage"), 0u);
}

TEST_F(FeedTest, VersionsAndKeptStates) {
  struct Case {
    const char* version;
    bool newer;
  } cases[] = {{"0.3.19", false}, {"0.3.20", false}, {"0.3.20.0", true}, {"0.2.99", false}};
  for (auto& c : cases) {
    // Without this, a stage or marker from the previous case could influence the next.
    fs::remove_all(dir / "cache");
    publish(c.version, stub);
    auto s = check(updater());
    EXPECT_EQ(s.is<UpdateState::Ready>(), c.newer) << c.version << " " << failed(s);
    if (!c.newer) {
      EXPECT_TRUE(s.is<UpdateState::UpToDate>()) << c.version;
    }
    EXPECT_EQ(read_issued_marker(dir / "cache"), last_issued) << "the marker rises even when not newer";
  }
  // No artifact for this key: up to date.
  fs::remove_all(dir / "cache");
  // The version is newer, but its only artifact is for another platform key, which is not an
  // error.
  publish("0.3.21", stub, "Tavro.AppImage", 0, 0, "", "linux-other");
  EXPECT_TRUE(check(updater()).is<UpdateState::UpToDate>());

  // A system package is told, not downloaded; a failure later keeps that state.
  auto sys = updater({InstallKind::SystemPackage{PackageManager::Deb}});
  auto s = check(sys);
  ASSERT_TRUE(s.is<UpdateState::PackageManaged>());
  EXPECT_EQ(s.as<UpdateState::PackageManaged>()->version, "0.3.21");
  // The next check now fails with a 404, and the package notice must survive it.
  fs::remove(dir / "feed/manifest.json");
  EXPECT_TRUE(check(sys).is<UpdateState::PackageManaged>());
  auto up = updater();
  // The contrast: UpToDate is not a state worth keeping, so the same failure replaces it.
  UpdateState::set(*up, UpdateState::UpToDate{});
  EXPECT_TRUE(check(up).is<UpdateState::Failed>());

  // Disabled sends nothing.
  size_t n = backend->feed_requests("manifest.json");
  auto off = updater();
  UpdateState::set(*off, UpdateState::Disabled{});
  EXPECT_TRUE(check(off).is<UpdateState::Disabled>());
  // The manifest is already gone, but the count would still rise if a request were sent.
  EXPECT_EQ(backend->feed_requests("manifest.json"), n);
}

TEST_F(FeedTest, TwoChecksAtOnceMakeOneRequestPair) {
  // The running version itself, so the check ends after the manifest and its signature, with no
  // download.
  std::string m = publish("0.3.20", stub);
  zuna::fake::HttpReply slow;
  slow.body = m;
  slow.delay = std::chrono::milliseconds(400);  // the second check starts while the first waits
  backend->route("GET", "/feed/manifest.json", {slow});
  auto u = updater();
  // Each check blocks its own thread, and both use the same Updater. With separate ones, two
  // request pairs would be right.
  auto a = std::async(std::launch::async, [&] { return check(u); });
  auto b = std::async(std::launch::async, [&] { return check(u); });
  a.get();
  b.get();
  EXPECT_EQ(backend->feed_requests("manifest.json"), 1u);
  EXPECT_EQ(backend->feed_requests("manifest.json.sig"), 1u);
}

TEST_F(FeedTest, DownloadingStateCarriesTheTotal) {
  // check() alone leaves the download's last progress state in place.
  for (bool unsized : {false, true}) {
    fs::remove_all(dir / "cache");
    backend->set_feed_unsized(unsized);
    std::string m = publish("0.3.21", stub);
    // The manifest's size differs from the body, to tell the two totals apart (larger: a
    // body past the signed size is refused).
    const uint64_t signed_size = stub.size() + 1000;
    std::string sized = m;
    auto at = sized.find("\"size\":");
    // Cuts the manifest at the size field and writes a new one, closing the artifact, the artifact
    // map and the manifest with three braces.
    sized = sized.substr(0, at) + "\"size\":" + std::to_string(signed_size) + "}}}";
    spit(dir / "feed/manifest.json", sized);
    // The text has changed, so the signature made by publish no longer fits.
    spit(dir / "feed/manifest.json.sig", keys.sign(sized));
    auto u = updater();
    // Calls the free function directly. run_check would go on to store the final state over the
    // download progress.
    auto r = run(*rt, zuna::update::check(*rt, u));
    ASSERT_TRUE(r) << r.error().full();
    const UpdateState state = UpdateState::snapshot(*u);  // `d` points into it
    auto* d = state.as<UpdateState::Downloading>();
    ASSERT_TRUE(d) << unsized;
    EXPECT_EQ(d->received, stub.size());
    EXPECT_EQ(d->version, "0.3.21");
    // The response's stated length wins when there is one; the signed size, 1,000 bytes more, is
    // used only without it.
    EXPECT_EQ(d->total, unsized ? std::optional<uint64_t>(signed_size) : std::optional<uint64_t>(stub.size()));
  }
}

TEST_F(FeedTest, UnreachableFeedKeepsTheChain) {
  UpdaterOptions o;
  // Nothing is expected to listen on port 1, so the connection fails before any HTTP reply.
  o.feed = "http://127.0.0.1:1/feed/manifest.json";
  o.cache_dir = dir / "cache";
  o.install = {InstallKind::AppImage{dir / "app/Tavro.AppImage"}};
  o.public_key = keys.pk_hex();
  o.version = "0.3.20";
  auto s = check(Updater::create(o));
  EXPECT_TRUE(failed(s).starts_with("baixando http://127.0.0.1:1/feed/manifest.json: ")) << failed(s);
  // Something must follow the prefix: the cause of the failure, not just the address.
  EXPECT_GT(failed(s).size(), std::string("baixando http://127.0.0.1:1/feed/manifest.json: ").size());
}

TEST(Cache, PruneKeepsTheMarkerAndLinkTargets) {
  char tmpl[] = "/tmp/zuna-prune-XXXXXX";
  fs::path d = ::mkdtemp(tmpl);
  spit(d / "cache/0.3.18/x", "a");
  spit(d / "cache/0.3.19/ready", "b");
  spit(d / "cache/stray", "c");
  spit(d / "cache/manifest-issued-at", "1");
  spit(d / "cache/0.3.21/keep", "k");
  spit(d / "outside/target", "t");
  // Removing the link must not follow it, which the check on "outside/target" below confirms.
  fs::create_directory_symlink(d / "outside", d / "cache/link");
  prune_cache(d / "cache", "0.3.21");
  std::set<std::string> left;
  for (auto& e : fs::directory_iterator(d / "cache")) left.insert(e.path().filename().string());
  // Old versions, stray files and links all go; only the kept version and the rollback marker
  // stay.
  EXPECT_EQ(left, (std::set<std::string>{"0.3.21", "manifest-issued-at"}));
  EXPECT_EQ(slurp(d / "outside/target"), "t");
  prune_cache(d / "missing", "1");  // nothing to list: nothing happens
  // The explicit length keeps the leading NUL byte in the string, and each byte gives two digits,
  // zeros included.
  EXPECT_EQ(to_hex(std::string("\x00\xab", 2)), "00ab");
  fs::remove_all(d);
}

TEST_F(FeedTest, RedirectsPassTheHostRuleAtEveryHop) {
  publish("0.3.21", stub);
  auto hop = [](std::string to) {
    zuna::fake::HttpReply r;
    r.status = 302;
    r.content_type = "";
    r.headers = {{"Location", std::move(to)}};
    return r;
  };
  // The manifest and its signature are separate requests, so each needs its own redirect.
  backend->route("GET", "/moved/manifest.json", {hop(url("manifest.json"))});
  backend->route("GET", "/moved/manifest.json.sig", {hop(url("manifest.json.sig"))});
  auto followed = updater();
  // Replaced after create, so only the feed address differs from an ordinary updater.
  followed->feed = backend->http_url() + "/moved/manifest.json";
  EXPECT_TRUE(check(followed).is<UpdateState::Ready>());

  // Loopback is allowed here because the feed is on loopback; the release host is empty, so no
  // HTTPS address passes.
  backend->route("GET", "/away/manifest.json", {hop("https://evil.example/m.json")});
  auto away = updater();
  away->feed = backend->http_url() + "/away/manifest.json";
  EXPECT_EQ(failed(check(away)), "endereço recusado: https://evil.example/m.json");

  // Redirects to itself, so the check ends only because the number of hops is limited.
  backend->route("GET", "/loop/manifest.json", {hop(backend->http_url() + "/loop/manifest.json")});
  auto loop = updater();
  loop->feed = backend->http_url() + "/loop/manifest.json";
  EXPECT_EQ(failed(check(loop)), "redirecionamentos demais");
}

// From the feed to the new program: the check stages, a quitting child applies and asks for a
// restart, and the served program starts once that child is gone.
TEST_F(FeedTest, StagedAppImageIsInstalledAndStartedAfterQuit) {
  publish("0.3.21", stub);
  auto u = updater();
  ASSERT_TRUE(check(u).is<UpdateState::Ready>());
  // Set before the fork, so that the child's copy carries the request.
  u->restart_requested = true;
  fs::path out = dir / "stub.out";
  // fork copies only the calling thread: the runtime's workers do not exist in the child, which
  // therefore just applies and leaves through _exit, without running the fixture's teardown.
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("UPDATE_STUB_OUT", out.c_str(), 1);
    ::setenv("UPDATE_STUB_WATCH", std::to_string(::getpid()).c_str(), 1);
    auto r = apply(*u);
    ::_exit(r && *r == Applied::Applied ? 0 : 1);
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  EXPECT_EQ(WEXITSTATUS(st), 0);
  // Waits up to 250 times 20 ms, five seconds in all, then a little longer for the stub to finish
  // its line.
  for (int i = 0; i < 250 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(slurp(out), "args=0\twatched=gone\n");
  EXPECT_EQ(slurp(dir / "app/Tavro.AppImage"), stub);
}

TEST_F(FeedTest, SizeLimitsAreInclusive) {
  std::string m = publish("0.3.21", stub);
  // Padded to exactly 1,048,576 bytes before signing, since the signature has to cover the padding
  // too.
  m += std::string(1'048'576 - m.size(), ' ');  // white space after the object is allowed
  spit(dir / "feed/manifest.json", m);
  std::string sig = keys.sign(m);
  // An 88-character signature gets 167 newlines to reach 255 bytes, one below the size refused
  // above.
  spit(dir / "feed/manifest.json.sig", sig + std::string(255 - sig.size(), '\n'));
  auto s = check(updater());
  EXPECT_TRUE(s.is<UpdateState::Ready>()) << failed(s);
}
