// The update cache: pruning, the staged package checks, unpacking a tarball, digests.
#include "zuna-update/src/process.hpp"
#include "zuna-update/src/update.hpp"

#include <openssl/evp.h>

#include <fstream>

namespace zuna::update {

namespace {

// Keeps the update cache and decides whether what lies in it may be installed. A version directory
// holds the downloaded package and, for tarballs, a pkg tree that install_tarball builds from
// scratch with tar and passes to tarball_stage_ok. file_digest_ok compares a file with the signed
// SHA-256 and is the check both a reused stage and a tarball install rest on. The naming helpers
// keep package and partial file inside the version directory.
std::string trim_copy(std::string s) {
  auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && ws(s.back())) s.pop_back();
  size_t i = 0;
  while (i < s.size() && ws(s[i])) ++i;
  return s.substr(i);
}

// Digests in a manifest may use upper-case hex, while to_hex writes lower case.
bool iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

std::string to_hex(std::string_view bytes) {
  static constexpr char d[] = "0123456789abcdef";
  std::string s;
  s.reserve(bytes.size() * 2);
  // The unsigned type matters: a negative char would index before the table. 0xAF gives d[10] and
  // d[15], "af".
  for (unsigned char c : bytes) {
    s += d[c >> 4];
    s += d[c & 15];
  }
  return s;
}

std::string package_name(std::string_view url) {
  auto slash = url.rfind('/');
  std::string_view last = slash == std::string_view::npos ? url : url.substr(slash + 1);
  // "ready" and "pkg" are the cache's own entries; "." the version directory itself.
  if (last.empty() || last.find("..") != std::string_view::npos || last == "ready" || last == "pkg" || last == ".")
    return "package";
  return std::string(last);
}

// Stays in the package's directory, so the later rename does not cross filesystems. "app.tar.gz"
// becomes "app.tar.partial"; a name with no dot, or just a leading one, gets the suffix appended
// whole.
fs::path partial_path(const fs::path& package) {
  std::string name = package.filename().string();
  auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return package.parent_path() / (name + ".partial");
  return package.parent_path() / (name.substr(0, dot) + ".partial");
}

void prune_cache(const fs::path& cache_dir, std::string_view keep_version) {
  std::error_code ec;
  fs::directory_iterator it(cache_dir, ec), end;
  if (ec) return;
  // Collected first, because deleting entries during the walk leaves it open what the iterator
  // still reports.
  std::vector<fs::path> doomed;
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().string();
    if (name == keep_version || name == "manifest-issued-at") continue;
    doomed.push_back(it->path());
  }
  for (auto& p : doomed) fs::remove_all(p, ec);  // remove_all removes a link, not its target
}

Result<bool> staged_file_ok(const Updater& u, const fs::path& staged, const Artifact& a) {
  // For other kinds nothing is hashed: the signed digest covers a package file, not an unpacked
  // tree.
  if (!u.install.as<InstallKind::AppImage>()) return true;
  return file_digest_ok(staged, a.sha256);
}

// An unreadable file is an error, a wrong digest is a plain false; callers tell the two apart.
Result<bool> file_digest_ok(const fs::path& staged, std::string_view sha256) {
  std::ifstream f(staged, std::ios::binary);
  if (!f) return std::unexpected(Error(std::error_code(errno, std::system_category()).message()));
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
  std::vector<char> buf(65536);
  while (f) {
    f.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    // The last read comes up short and sets the fail state, yet its bytes count. A file of 70000
    // bytes is hashed as 65536 and then 4464.
    if (f.gcount() > 0) EVP_DigestUpdate(ctx, buf.data(), static_cast<size_t>(f.gcount()));
  }
  // Noted before the digest is finished, so that the context is freed on one path for good and bad
  // reads alike.
  bool bad = f.bad();
  unsigned char md[32];
  unsigned int len = 0;
  EVP_DigestFinal_ex(ctx, md, &len);
  EVP_MD_CTX_free(ctx);
  if (bad) return std::unexpected(Error("erro de leitura"));
  return iequal(to_hex({reinterpret_cast<char*>(md), len}), sha256);
}

// Passes no time limit. A non-zero status becomes an error carrying stderr; success returns stdout
// followed by stderr.
Result<std::string> run_tool(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::error_code ec;
  auto r = detail::run_process(argv, true, {}, std::nullopt, ec);
  if (!r) return std::unexpected(Error("rodando " + program, ec.message()));
  if (r->status != 0) return std::unexpected(Error(program + " falhou: " + trim_copy(r->err)));
  return r->out + r->err;
}

Result<fs::path> install_tarball(const fs::path& version_dir, const fs::path& tarball) {
  fs::path pkg = version_dir / "pkg";
  std::error_code ec;
  std::optional<Error> failed;
  fs::remove_all(pkg, ec);  // whatever an earlier unpacking left, changed or not
  fs::create_directories(pkg, ec);
  if (ec) {
    failed = Error(ec.message());
  } else if (auto r = run_tool("tar", {"-xzf", tarball.string(), "-C", pkg.string()}); !r) {
    failed = r.error();
  }
  if (failed) return std::unexpected(*failed);

  fs::directory_iterator it(pkg, ec), end;
  if (ec) return std::unexpected(Error(ec.message()));
  std::optional<fs::path> chosen;
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    // The archive's top directory may have any name; it is recognised by the two files it must
    // hold.
    fs::path c = pkg / it->path().filename();
    if (fs::is_regular_file(c / "install.sh", ec) && fs::is_regular_file(c / "tavro-zuna", ec)) {
      chosen = c;
      break;
    }
  }
  if (!chosen) return std::unexpected(Error("o tarball não traz install.sh e o binário"));
  if (auto ok = tarball_stage_ok(*chosen); !ok) return std::unexpected(ok.error());
  return *chosen;
}

Result<void> tarball_stage_ok(const fs::path& c) {
  std::error_code ec;
  if (!fs::is_regular_file(c / "install.sh", ec) || !fs::is_regular_file(c / "tavro-zuna", ec))
    return std::unexpected(Error("o tarball não traz install.sh e o binário"));
  std::ifstream f(c / "tavro-zuna", std::ios::binary);
  if (!f) return std::unexpected(Error(std::error_code(errno, std::system_category()).message()));
  char magic[4] = {};
  f.read(magic, 4);  // only the first four bytes matter
  // The literal is split because "\x7fE" would read the E as another hex digit. A file under four
  // bytes fails on gcount.
  if (f.gcount() < 4 || std::string_view(magic, 4) != std::string_view("\x7f" "ELF", 4))
    return std::unexpected(Error("o binário do tarball não é ELF"));
  return {};
}

}  // namespace zuna::update
