// Install detection, the self-update's target directory and version numbers.
#include "zuna-update/src/update.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zuna::update {

namespace {

// Returns a view into the caller's text, so that text must outlive the result.
std::string_view trim(std::string_view s) {
  auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && ws(s.front())) s.remove_prefix(1);
  while (!s.empty() && ws(s.back())) s.remove_suffix(1);
  return s;
}

// Whole leading components: /usr/bin matches /usr, /usrx does not.
bool under(const fs::path& p, std::string_view top) {
  // An absolute path iterates as "/", "usr", "bin"; a relative one fails at the first component.
  auto it = p.begin();
  if (it == p.end() || *it != "/") return false;
  ++it;
  return it != p.end() && it->native() == top;
}

bool exists_any(const fs::path& p) {
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link counts as present.
  return fs::exists(fs::symlink_status(p, ec));
}

}  // namespace

// Reads dotted decimal numbers: " v1.10.0" gives {1, 10, 0}. A single bad piece refuses the whole
// text, so "1..2", "1.2-rc1", an empty text and a number beyond 64 bits all give nullopt.
std::optional<std::vector<uint64_t>> parse_version(std::string_view text) {
  text = trim(text);
  while (text.starts_with('v')) text.remove_prefix(1);
  std::vector<uint64_t> out;
  size_t start = 0;
  while (true) {
    size_t dot = text.find('.', start);
    std::string_view piece = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // from_chars takes no plus sign, so one is removed by hand.
    if (piece.starts_with('+')) piece.remove_prefix(1);
    if (piece.empty()) return std::nullopt;
    uint64_t n = 0;
    auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), n);
    if (ec != std::errc{} || end != piece.data() + piece.size()) return std::nullopt;
    out.push_back(n);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return out;
}

// Strict and numeric, part by part: 1.10 is newer than 1.9, and equal versions are not newer. When
// one is a prefix of the other the longer wins, so 1.2.0 is newer than 1.2. If either side does
// not parse the answer is false.
bool is_newer(std::string_view a, std::string_view b) {
  auto x = parse_version(a), y = parse_version(b);
  if (!x || !y) return false;
  return std::lexicographical_compare(y->begin(), y->end(), x->begin(), x->end());
}

bool pacman_owned(std::string_view package, const fs::path& root) {
  std::error_code ec;
  fs::directory_iterator it(root / "var/lib/pacman/local", ec), end;
  if (ec) return false;
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().string();
    // Entries are named package-version-release. Asking for a digit after the dash tells
    // "foo-1.2-1" from another package such as "foo-extra-1.2-1".
    if (name.size() > package.size() + 1 && name.starts_with(package) && name[package.size()] == '-' &&
        name.size() > package.size() + 1 && std::isdigit(static_cast<unsigned char>(name[package.size() + 1])))
      return true;
  }
  return false;
}

// The order of the tests decides: AppImage, then tarball layout, then system package, with
// Unmanaged when nothing fits. in.appimage is only checked for being an absolute path to a regular
// file, so the caller must already have established that this process runs from it.
InstallKind detect_install(const DetectInput& in) {
  if (!in.executable) return {InstallKind::Unmanaged{}};
  std::error_code ec;
  // Resolving links matters for the tarball case: a start through the "current" link becomes the
  // real versioned directory. If that fails the path is used as given.
  fs::path exe = fs::canonical(*in.executable, ec);
  if (ec) exe = *in.executable;

  if (in.appimage && in.appimage->starts_with('/')) {
    if (fs::is_regular_file(fs::path(*in.appimage), ec)) return {InstallKind::AppImage{*in.appimage}};
  }

  fs::path parent = exe.parent_path();
  fs::path grand = parent.parent_path();
  // Expects tavro-zuna/<version>/tavro-zuna with a "current" symlink beside the version directory.
  // For /home/u/tavro-zuna/1.4.0/tavro-zuna the root is /home/u/tavro-zuna.
  if (exe.has_parent_path() && parent.has_parent_path() && parent != exe && grand != parent &&
      grand.filename() == "tavro-zuna" && exe.filename() == "tavro-zuna" &&
      parse_version(parent.filename().string())) {
    auto st = fs::symlink_status(grand / "current", ec);
    if (!ec && fs::is_symlink(st)) return {InstallKind::Tarball{grand}};
  }

  // The executable as the scratch root sees it.
  fs::path inside = exe;
  fs::path root = in.root.lexically_normal();
  if (root != "/") {
    auto rel = exe.lexically_relative(root);
    // With root /scratch, /scratch/usr/bin/x becomes /usr/bin/x. An executable outside the root
    // keeps its own path.
    if (!rel.empty() && *rel.begin() != "..") inside = fs::path("/") / rel;
  }
  if (under(inside, "usr") || under(inside, "opt")) {
    fs::path info = in.root / "var/lib/dpkg/info";
    if (exists_any(info / "tavro-vimo.list") || exists_any(info / "tavro-zuna.list"))
      return {InstallKind::SystemPackage{PackageManager::Deb}};
    if (pacman_owned("tavro-vimo-bin", in.root) || pacman_owned("tavro-zuna-bin", in.root))
      return {InstallKind::SystemPackage{PackageManager::Pacman}};
    // Under /usr or /opt without a known package record: still treated as belonging to the system.
    return {InstallKind::SystemPackage{PackageManager::Other}};
  }
  return {InstallKind::Unmanaged{}};
}

InstallKind detect_install() {
  DetectInput in;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // If the link can't be read, executable stays empty and the result is Unmanaged.
  if (!ec) in.executable = exe;
  if (auto a = running_appimage()) in.appimage = a->string();
  return detect_install(in);
}

namespace {

// Undoes the octal escapes (\040 and the like) of a mountinfo field.
std::string mountinfo_unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isdigit(static_cast<unsigned char>(s[i + 2])) && std::isdigit(static_cast<unsigned char>(s[i + 3]))) {
      // Three octal digits make one byte: \040 is 0*64 + 4*8 + 0 = 32, a space.
      out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      // Together with the loop's own step this passes the four characters of the escape.
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Splits at runs of spaces, so there are no empty fields. The views point into line.
std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    size_t j = i;
    while (j < line.size() && line[j] != ' ') ++j;
    if (j > i) out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

// Whether `mountinfo` lists `dir` as a FUSE mount whose source names `image`.
bool fuse_mount_of(std::string_view mountinfo, const fs::path& dir, const fs::path& image) {
  size_t start = 0;
  while (start < mountinfo.size()) {
    size_t nl = mountinfo.find('\n', start);
    std::string_view line = mountinfo.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    // A last line without a newline moves start to the end, which stops the loop.
    start = nl == std::string_view::npos ? mountinfo.size() : nl + 1;
    auto f = fields(line);
    // id parent major:minor root mount-point options [optional...] - type source super-options
    if (f.size() < 7 || mountinfo_unescape(f[4]) != dir.native()) continue;
    // The number of optional fields varies, so the lone "-" has to be searched for from index 6.
    // With one field such as shared:1 it is at 7, the type at 8 and the source at 9.
    size_t dash = 6;
    while (dash < f.size() && f[dash] != "-") ++dash;
    if (dash + 2 >= f.size()) continue;
    const std::string_view type = f[dash + 1];
    const std::string source = mountinfo_unescape(f[dash + 2]);
    if (type != "fuse" && !type.starts_with("fuse.")) continue;
    if (source == image.native() || source == image.filename().native()) return true;
  }
  return false;
}

}  // namespace

// The two environment variables are not enough by themselves, since child processes inherit them
// from an AppImage that started them. The image must also be a regular file, the executable must
// lie inside the mount directory, and the mount table must show a FUSE mount there that names this
// image.
std::optional<fs::path> believed_appimage(const AppImageEnv& env) {
  if (!env.appimage || !env.appimage->starts_with('/') || !env.appdir || !env.appdir->starts_with('/') ||
      !env.executable)
    return std::nullopt;
  std::error_code ec;
  const fs::path image(*env.appimage);
  if (!fs::is_regular_file(image, ec)) return std::nullopt;
  const fs::path dir = fs::path(*env.appdir).lexically_normal();
  fs::path exe = fs::weakly_canonical(*env.executable, ec);
  if (ec) return std::nullopt;
  // Both paths are resolved before they are compared, otherwise a symlink in one of them would
  // make the lexical test fail.
  fs::path mount = fs::weakly_canonical(dir, ec);
  if (ec) return std::nullopt;
  auto rel = exe.lexically_relative(mount);
  // ".." means the executable lies outside the mount, "." that it is the mount directory itself.
  if (rel.empty() || *rel.begin() == ".." || rel == ".") return std::nullopt;
  // The mount table names the mount point as the runtime made it; compare both spellings.
  fs::path plain = dir;
  // lexically_normal keeps a trailing slash, and the mount table comparison is an exact text
  // match, so "/tmp/m/" has to become "/tmp/m".
  if (!plain.empty() && plain.filename().empty()) plain = plain.parent_path();
  if (!fuse_mount_of(env.mountinfo, plain, image) && !fuse_mount_of(env.mountinfo, mount, image)) return std::nullopt;
  return image;
}

std::optional<fs::path> running_appimage() {
  AppImageEnv env;
  // An empty variable counts as unset.
  if (const char* a = std::getenv("APPIMAGE"); a && *a) env.appimage = a;
  if (const char* d = std::getenv("APPDIR"); d && *d) env.appdir = d;
  if (!env.appimage) return std::nullopt;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) env.executable = exe;
  std::ifstream in("/proc/self/mountinfo", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // An unreadable mount table leaves this empty; no mount then matches and the image is not
  // believed.
  env.mountinfo = text.str();
  return believed_appimage(env);
}

// The directory an update has to write to: the root above the version directories for a tarball,
// the image's own directory for an AppImage. Other kinds have none.
std::optional<fs::path> install_dir(const InstallKind& kind) {
  if (auto t = kind.as<InstallKind::Tarball>()) return t->root;
  if (auto a = kind.as<InstallKind::AppImage>()) {
    if (!a->path.has_parent_path()) return std::nullopt;
    return a->path.parent_path();
  }
  return std::nullopt;
}

// Tries to create a file instead of reading permission bits, so a read-only mount is noticed too.
// The process id in the name keeps two processes from using the same probe.
bool dir_writable(const fs::path& dir) {
  fs::path probe = dir / (".zuna-write-probe-" + std::to_string(::getpid()));
  int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  bool ok = fd >= 0;
  if (ok) ::close(fd);
  ::unlink(probe.c_str());
  return ok;
}

}  // namespace zuna::update
