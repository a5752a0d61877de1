// The clipboard's item as its entries in offered order, for pastes that keep a picture's own
// bytes (the app's text, image and file-list readers stay on `App`).
//
// Thread contract: UI thread, with the application's QGuiApplication alive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QMimeData;

namespace gui {

// Whether the item offers picture bytes ("image/..." types). Only an item without any holds a
// decoded picture that is this process's own QImage, safe to take as decoded.
bool offers_picture_bytes(const QMimeData& mime);

// One entry of the clipboard's item.
struct ClipboardEntry {
  enum class Kind : uint8_t { Text, Image, Files };
  Kind kind = Kind::Text;
  std::string text;                // Text
  std::string mime;                // Image: the offered type ("image/png" for a decoded-only image)
  std::string bytes;               // Image: the bytes as offered
  std::vector<std::string> paths;  // Files: the local paths of a URI list
  friend bool operator==(const ClipboardEntry&, const ClipboardEntry&) = default;
};

// Text, each picture format with its own bytes (an image offered only decoded, with no picture
// bytes on offer, becomes one PNG entry where it was offered) and the local paths of a URI list, in offered order; empty when
// nothing is held.
std::vector<ClipboardEntry> read_clipboard_entries();
// Offers the entries as one item in their order (text, picture bytes, URI list).
void write_clipboard_entries(const std::vector<ClipboardEntry>& entries);

}  // namespace gui
