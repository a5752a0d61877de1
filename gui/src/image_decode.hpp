// The one limited picture decoder: every picture that comes from outside (network, clipboard,
// picked files, assets) is decoded here.
//
// Decisions:
// - The side limit and the pixel count are read from the header before any decoding, so a
//   picture that is small in its own format (one bit a pixel) but huge once converted is never
//   decoded. The decoder's own allocations are capped at 256 MiB (Qt's reader limit).
// - The format comes from the bytes' signature, checked here, never from Qt's sniffing (which
//   asks every installed plug-in in turn). The reader is given that one format with format
//   detection off, so another plug-in (SVG, MNG, ICNS, ...) never sees outside bytes, not even
//   when the named decoder refuses them. Bytes with no signature of `DecodeLimits::formats`
//   are not a picture. TGA, which has no signature, is read only from a picked file whose
//   name says so (the extension hint).
// - The picture keeps its decoded format: callers convert once to what they need.
#pragma once

#include <QImage>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace gui {

// Which decoders may see the bytes. Pictures from other people (network, clipboard) reach only
// the four web formats; files the user picks also the platform's other still-picture formats.
enum class DecodeFormats : uint8_t {
  web,    // PNG, JPEG, GIF, WebP
  local,  // also TIFF, BMP, TGA, OpenEXR
};

struct DecodeLimits {
  int max_side = 12000;  // px, each side
  int alloc_mib = 256;   // decoder allocations, and the most pixels at 4 bytes each
  DecodeFormats formats = DecodeFormats::web;
};

inline constexpr DecodeLimits kEmojiDecodeLimits{8000, 256};
inline constexpr DecodeLimits kPickedFileLimits{12000, 256, DecodeFormats::local};

// Nothing when the bytes are not a picture, the decoder fails, or a limit is passed.
// `extension` (without the dot, any case) matters only for TGA among the picked-file formats.
std::optional<QImage> decode_image(std::span<const uint8_t> bytes, DecodeLimits limits = {},
                                   std::string_view extension = {});
// The file's bytes (at most the allocation limit of them) through decode_image, with the file's
// extension as the hint (for a file the user picked, pass kPickedFileLimits).
std::optional<QImage> decode_image_file(const std::filesystem::path& path, DecodeLimits limits = {});

// Makes Qt's image decoder plugins on the calling thread, which must be the main one; call it
// before any decode on a worker. Made by a worker thread that then ended, the plugins' objects
// read that thread's freed data when they were destroyed at exit (a heap corruption at exit).
void prime_image_decoders();

}  // namespace gui
