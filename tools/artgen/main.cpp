// artgen OUT_DIR SOURCE_ASSETS: assembles the program's asset folder. Icons and fonts are
// copied from SOURCE_ASSETS; every picture is drawn here from its name (see draw.hpp) and
// encoded in the format its path names. OUT_DIR is emptied first so the folder holds exactly
// the table's files.
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "draw.hpp"

namespace {

// One output file. The extension of path selects the encoder, and draw runs later on a worker
// thread, so it must own whatever it captures.
struct Job {
  std::string path;  // relative, forward slashes
  std::function<QImage()> draw;
};

// Each name must also be in the palette table of draw.cpp to get its fixed colours; one that is
// not gets colours derived from its seed.
const char* kThemes[] = {"art",   "beach",  "cafe",  "cerrado",  "city",  "code",
                         "cooking", "football", "forest", "games", "junina", "music",
                         "night", "pantanal", "party", "study"};

// These names are seeds as well as file names, so renaming an entry also changes its picture.
const char* kPhotos[] = {
    "amazonia", "arara", "banner-crosswalk", "banner-vote", "chapada", "copacabana", "cover-01",
    "cover-02", "cover-03", "cover-04", "cover-05", "cover-06", "cover-07", "cover-08", "cover-09",
    "cover-10", "cover-11", "cover-12", "cover-squad", "crew-dusk", "crew-launch-walk",
    "crew-launchpad", "crew-rooftop", "cristo", "crowd-flags", "earth-dawn", "earth-sp-night",
    "elevator", "flag-moon", "flags-wave", "hand-raised", "harpia", "launch-marsh", "launch",
    "lencois", "lineup-wall", "march-depth", "march-street", "moon", "onca", "orbit",
    "pad-floodlights", "pad", "paodeacucar", "portrait-green", "room-earth-sp", "room-milkyway"};

// Each entry is also in kPhotos and uses the same seed, so the dark file shows the same scene as
// its bright one.
const char* kDark[] = {
    "banner-crosswalk", "banner-vote", "cover-01", "cover-02", "cover-03", "cover-04", "cover-05",
    "cover-06", "cover-07", "cover-08", "cover-09", "cover-10", "cover-11", "cover-12",
    "cover-squad", "crew-dusk", "crowd-flags", "earth-dawn", "earth-sp-night", "elevator",
    "flag-moon", "flags-wave", "hand-raised", "launch-marsh", "lineup-wall", "march-depth",
    "march-street", "moon", "pad-floodlights", "portrait-green", "room-milkyway"};

const char* kRoomsOnlyFull[] = {"room-elevator", "room-orbit-window", "room-rooftop"};

const char* kPets[] = {"egg",       "egg_open",   "house_cerrado", "house_ceu",     "house_mar",
                       "house_mata", "house_noite", "house_pantanal", "house_rio", "house_sertao"};

std::string two(int i) { return (i < 10 ? "0" : "") + std::to_string(i); }

// Only builds the table; nothing is drawn yet. The lambdas capture by value because the loop
// locals they use are gone by the time a worker calls them.
std::vector<Job> jobs() {
  using artgen::landscape;
  std::vector<Job> v;
  for (int size : {128, 512})
    for (int i = 1; i <= 32; ++i) {
      // The seed leaves out the size, so avatars/128/07.webp and avatars/512/07.webp show the same
      // picture. The "avatar:" and "char:" prefixes give the two kinds separate seeds.
      std::string n = two(i);
      v.push_back({"avatars/" + std::to_string(size) + "/" + n + ".webp",
                   [=] { return artgen::avatar("avatar:" + n, size); }});
      v.push_back({"chars/" + std::to_string(size) + "/" + n + ".webp",
                   [=] { return artgen::character("char:" + n, size); }});
    }
  for (const char* t : kThemes) {
    std::string theme = t, name = "art-" + theme;
    int pal = artgen::theme_palette(theme);
    // All three versions start from a 1.6 to 1 landscape with one seed and palette, so the crop is
    // the middle of the same scene.
    v.push_back({"art/crop/" + name + ".webp",
                 [=] { return artgen::centre_square(landscape(name, 480, 300, pal), 256); }});
    v.push_back({"art/480/" + name + ".webp", [=] { return landscape(name, 480, 300, pal); }});
    v.push_back({"art/1600/" + name + ".webp", [=] { return landscape(name, 1600, 1000, pal); }});
  }
  for (const char* p : kPhotos) {
    std::string n = p;
    v.push_back({"photos/" + n + ".jpg", [=] { return landscape(n, 1280, 800); }});
    v.push_back({"thumbs/" + n + ".jpg", [=] { return landscape(n, 320, 200); }});
    v.push_back({"crops/" + n + ".jpg",
                 [=] { return artgen::centre_square(landscape(n, 320, 200), 200); }});
  }
  for (const char* p : kDark) {
    std::string n = p;
    v.push_back({"photos/" + n + "-dark.jpg", [=] { return artgen::darken(landscape(n, 1280, 800)); }});
  }
  for (const char* p : kRoomsOnlyFull) {
    std::string n = p;
    v.push_back({"photos/" + n + ".jpg", [=] { return landscape(n, 1280, 800); }});
  }
  for (const char* p : kPets) {
    std::string n = p;
    v.push_back({"pets/" + n + ".webp", [=] { return artgen::pet(n, 256); }});
  }
  v.push_back({"brand/app-icon.png", [] { return artgen::app_icon(1024); }});
  return v;
}

// Any extension other than .webp and .png is written as JPEG. Returns false if the encoder or the
// file fails.
bool write_image(const QString& path, const QImage& img) {
  QByteArray fmt = path.endsWith(".webp") ? "webp" : path.endsWith(".png") ? "png" : "jpeg";
  QImageWriter w(path, fmt);
  w.setQuality(fmt == "webp" ? 82 : 86);
  return w.write(img);
}

// Relies on a fresh target, because QFile::copy refuses to overwrite. It stops at the first failed
// copy; if no file matches, it copies nothing and returns true.
bool copy_matching(const QString& from, const QString& to, const QStringList& filters) {
  QDir src(from);
  if (!QDir().mkpath(to)) return false;
  for (const QString& f : src.entryList(filters, QDir::Files, QDir::Name))
    if (!QFile::copy(src.filePath(f), to + "/" + f)) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Qt finds its image format plugins through the application object, so it must exist before the
  // WebP check and the writers.
  QCoreApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: artgen OUT_DIR SOURCE_ASSETS\n");
    return 2;
  }
  QString out = QString::fromLocal8Bit(argv[1]), src = QString::fromLocal8Bit(argv[2]);
  // Deletes the whole folder with its contents, so OUT_DIR must not hold SOURCE_ASSETS or anything
  // worth keeping.
  QDir(out).removeRecursively();
  if (!copy_matching(src + "/icons", out + "/icons", {"*.svg"}) ||
      !copy_matching(src + "/fonts", out + "/fonts", {"*.ttf"})) {
    std::fprintf(stderr, "artgen: cannot copy icons and fonts from %s\n", argv[2]);
    return 1;
  }
  // WebP support comes from a plugin, so it is checked once here instead of failing on each .webp
  // job.
  if (!QImageWriter::supportedImageFormats().contains("webp")) {
    std::fprintf(stderr, "artgen: Qt has no WebP writer (install qt6-image-formats-plugins)\n");
    return 1;
  }
  std::vector<Job> all = jobs();
  // Folders are made before the threads start, so workers only write files. Repeated paths do no
  // harm, as mkpath succeeds on an existing folder.
  for (const Job& j : all) QDir().mkpath(QFileInfo(out + "/" + QString::fromStdString(j.path)).path());
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  auto worker = [&] {
    // The atomic increment hands each index to exactly one worker. Each worker stops on its first
    // index past the end, so with four workers next finishes at all.size() + 4.
    for (size_t i; (i = next++) < all.size();) {
      QString path = out + "/" + QString::fromStdString(all[i].path);
      if (!write_image(path, all[i].draw())) {
        std::fprintf(stderr, "artgen: cannot write %s\n", all[i].path.c_str());
        // The loop goes on after a failure, so one run reports each file that could not be
        // written.
        failed = true;
      }
    }
  };
  // hardware_concurrency may return 0 when unknown, hence the lower bound: 0 gives 1 thread, 2
  // gives 2 and 16 gives 4.
  unsigned n = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (unsigned i = 0; i < n; ++i) pool.emplace_back(worker);
  // The workers hold references to locals of main, so they must finish before failed is read and
  // main returns.
  for (auto& t : pool) t.join();
  return failed ? 1 : 0;
}
