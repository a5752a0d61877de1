// Preparation of picked pictures for upload: decode with the limits, crop and scale with the
// kit's Lanczos-3 filter, re-encode, write by rename. Blocking: run on a background executor.
//
// Decisions:
// - Every job decodes through gui::decode_image_file (12000 px, 8000 px for emoji, 256 MiB)
//   and writes through ui::images::write_by_rename, so an upload never reads a torn file.
// - JPEGs are sequential (baseline), never progressive.
// - The error text is for tests and logs only; pickers learn success or failure.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include <QByteArray>
#include <QImage>

namespace zuna::images {

using JobResult = std::expected<void, std::string>;

inline constexpr size_t kAppMediaMaxBytes = 4 * 1024 * 1024;

// 16:9 centre crop, 1600 x 900, JPEG quality 84.
JobResult resize_cover_jpeg(const std::filesystem::path& source, const std::filesystem::path& prepared);
// Fit inside 128 x 128 (kept as it is at exactly 128 x 128), centred on a transparent
// 128 x 128 canvas, PNG.
JobResult prepare_emoji_png(const std::filesystem::path& source, const std::filesystem::path& prepared);
// "icone": fit inside 512 x 512, PNG; any other kind: fit inside 1920 x 1920, JPEG quality 86.
// Over `max_bytes` encoded fails ("grande demais").
JobResult prepare_app_media(const std::filesystem::path& source, const std::filesystem::path& prepared,
                            std::string_view kind, size_t max_bytes = kAppMediaMaxBytes);

// The sides of a w x h picture scaled by min(box / w, box / h), rounded, at least 1.
QSize fit_inside(int w, int h, int box);
// The 16:9 crop of the cover job: left, top, width, height.
QRect cover_crop(int w, int h);
// Sequential JPEG bytes of an 8-bit RGB picture; empty on an encoder error.
QByteArray encode_jpeg(const QImage& rgb, int quality);
QByteArray encode_png(const QImage& image);

}  // namespace zuna::images
