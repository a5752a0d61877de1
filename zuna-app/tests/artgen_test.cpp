/*
 * Runs the asset generator twice into separate temporary folders and checks that both runs succeed
 * and leave identical files, compared by relative path and SHA-256 digest.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QCoreApplication>
#include <QProcess>
#include <map>

namespace {

// Every file of an asset folder by relative path, with the digest of its bytes.
std::map<QString, QByteArray> digests(const QString& dir) {
  std::map<QString, QByteArray> out;
  QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QString path = it.next();
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    // The key leaves out the folder itself, so a file under a and its twin under b share a key and
    // the maps compare directly.
    out[QDir(dir).relativeFilePath(path)] = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
  }
  return out;
}

TEST(Artgen, SameNamesDrawTheSameBytes) {
  // The process id keeps test processes that run at the same time out of each other's folder.
  QString base = QDir::tempPath() + "/zuna-artgen-" + QString::number(QCoreApplication::applicationPid());
  auto run = [&](const QString& out) {
    QProcess p;
    p.start(ZUNA_ARTGEN, {out, ZUNA_ASSET_SOURCES});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  };
  run(base + "/a");
  run(base + "/b");
  auto a = digests(base + "/a"), b = digests(base + "/b");
  // Without the count, two runs that both wrote nothing would pass as equal.
  EXPECT_EQ(a.size(), 468u);
  EXPECT_TRUE(a == b);
  QDir(base).removeRecursively();
}

}  // namespace
