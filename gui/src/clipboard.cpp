/*
 * Translates between Qt's clipboard item and a flat list of entries. Reading walks the offered
 * formats in order, emits text and file lists once each and every known picture format with its
 * own bytes, and falls back to a decoded picture encoded as PNG only when no image type is
 * offered. Writing folds the entries back into a single item.
 */
#include "gui/src/clipboard.hpp"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include <optional>

namespace gui {

namespace {

// The picture formats a paste keeps as bytes.
bool picture_mime(const QString& m) {
  // Matched exactly: an image type outside this list yields no entry, yet offers_picture_bytes
  // still counts it and so rules out the decoded fallback.
  static const QStringList kTypes{"image/png", "image/jpeg", "image/jpg", "image/webp", "image/gif",
                                  "image/svg+xml", "image/bmp", "image/x-bmp", "image/tiff", "image/x-icon",
                                  "image/vnd.microsoft.icon", "image/x-portable-anymap", "image/x-portable-bitmap",
                                  "image/x-portable-graymap", "image/x-portable-pixmap"};
  return kTypes.contains(m);
}

}  // namespace

bool offers_picture_bytes(const QMimeData& mime) {
  for (const QString& f : mime.formats())
    if (f.startsWith(QStringLiteral("image/"))) return true;
  return false;
}

std::vector<ClipboardEntry> read_clipboard_entries() {
  std::vector<ClipboardEntry> out;
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  if (!mime) return out;
  bool text = false, files = false, bytes_image = false;
  std::optional<size_t> decoded_at;  // where a decoded-only picture was offered
  for (const QString& f : mime->formats()) {
    if (f == "text/plain" || f.startsWith("text/plain;")) {
      // Several text formats, such as plain and one with a charset, can stand for the same text;
      // text() is read once, at the place of the first.
      if (text) continue;
      text = true;
      ClipboardEntry e;
      e.text = mime->text().toStdString();
      out.push_back(std::move(e));
    } else if (f == "text/uri-list") {
      if (files) continue;
      files = true;
      ClipboardEntry e;
      e.kind = ClipboardEntry::Kind::Files;
      // Remote URLs are dropped, so a list holding only those still gives a Files entry, with
      // empty paths.
      for (const QUrl& u : mime->urls())
        if (u.isLocalFile()) e.paths.push_back(u.toLocalFile().toStdString());
      out.push_back(std::move(e));
    } else if (picture_mime(f)) {
      const QByteArray data = mime->data(f);
      if (data.isEmpty()) continue;
      bytes_image = true;
      ClipboardEntry e;
      e.kind = ClipboardEntry::Kind::Image;
      e.mime = f.toStdString();
      e.bytes.assign(data.constData(), size_t(data.size()));
      out.push_back(std::move(e));
    } else if (f == "application/x-qt-image" && !decoded_at) {
      // Remembers the index the PNG would take, since it is built only after the loop. With text,
      // decoded image, then URI list offered, this is 1, and the later insert puts the picture
      // between the other two.
      decoded_at = out.size();
    }
  }
  // A picture held only decoded is a QImage of this process; with picture bytes of another
  // format on offer, Qt's conversion would hand those to any installed plug-in.
  if (!bytes_image && mime->hasImage() && !offers_picture_bytes(*mime)) {
    const QImage img = qvariant_cast<QImage>(mime->imageData());
    QByteArray png;
    QBuffer buf(&png);
    // A null image or a failed encode adds no entry.
    if (!img.isNull() && buf.open(QIODevice::WriteOnly) && img.save(&buf, "PNG")) {
      ClipboardEntry e;
      e.kind = ClipboardEntry::Kind::Image;
      e.mime = "image/png";
      e.bytes.assign(png.constData(), size_t(png.size()));
      out.insert(out.begin() + std::ptrdiff_t(decoded_at.value_or(out.size())), std::move(e));
    }
  }
  return out;
}

void write_clipboard_entries(const std::vector<ClipboardEntry>& entries) {
  auto* mime = new QMimeData();
  for (const auto& e : entries) {
    switch (e.kind) {
      case ClipboardEntry::Kind::Text: mime->setText(QString::fromStdString(e.text)); break;
      case ClipboardEntry::Kind::Image:
        // QMimeData holds one value per type, so a second image entry with the same mime replaces
        // the first; likewise the last text or file list wins.
        mime->setData(QString::fromStdString(e.mime), QByteArray(e.bytes.data(), qsizetype(e.bytes.size())));
        break;
      case ClipboardEntry::Kind::Files: {
        QList<QUrl> urls;
        for (const auto& p : e.paths) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p)));
        mime->setUrls(urls);
        break;
      }
    }
  }
  // The clipboard takes ownership of the item, so it must not be deleted here.
  QGuiApplication::clipboard()->setMimeData(mime);
}

}  // namespace gui
