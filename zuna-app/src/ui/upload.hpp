// Re-encoding of a picked picture for upload: the centred square, 512 x 512 with a Lanczos-3
// filter, 8-bit RGB, JPEG quality 86. Blocking: callers run it off the UI thread.
//
// Decisions:
// - The format is decided by the file's content, else its extension (gui::decode_image).
// - Decoding refuses pictures wider or higher than 12000 px, or needing more than 256 MiB, or
//   with more pixels than 256 MiB holds at 4 bytes each; the size is read from the header
//   first, so such a picture is never decoded.
// - The result is written to a temporary sibling and renamed into place, so a failure at any
//   step (the write included) leaves the destination as it was.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include <QByteArray>
#include <QImage>

namespace zuna::ui::images {

struct CropRect {
  int left, top, side;
};
// The centred square of a w x h picture; an odd remainder stays on the right or bottom.
CropRect centre_square(int w, int h);
// Resamples `src` to w x h with a Lanczos window of 3 (both directions).
QImage lanczos3(const QImage& src, int w, int h);

// Writes a temporary sibling and renames it over `destination`: a reader (an upload) never sees
// a torn file, and a failure leaves the old file whole.
std::expected<void, std::string> write_by_rename(const std::filesystem::path& destination, const QByteArray& bytes);

std::expected<void, std::string> resize_and_encode_jpeg(const std::filesystem::path& source,
                                                        const std::filesystem::path& destination);

}  // namespace zuna::ui::images
