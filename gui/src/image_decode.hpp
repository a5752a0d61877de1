// The one limited picture decoder: every picture that comes from outside (network, clipboard,
// picked files, assets) is decoded here.
//
// Decisions:
// - The side limit and the pixel count are read from the header before any decoding, so a
//   picture that is small in its own format (one bit a pixel) but huge once converted is never
//   decoded. The decoder's own allocations are capped at 256 MiB (Qt's reader limit).
// - The format comes from the content; when the content is not recognised, or the decoder
//   it picked fails, the extension hint is tried
//   (a file whose name says what it is but whose magic is unusual).
// - The picture keeps its decoded format: callers convert once to what they need.
#pragma once

#include <QImage>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace gui {

struct DecodeLimits {
  int max_side = 12000;  // px, each side
  int alloc_mib = 256;   // decoder allocations, and the most pixels at 4 bytes each
};

inline constexpr DecodeLimits kEmojiDecodeLimits{8000, 256};

// Nothing when the bytes are not a picture, the decoder fails, or a limit is passed.
// `extension` (without the dot, any case) is used only when the content is not recognised.
std::optional<QImage> decode_image(std::span<const uint8_t> bytes, DecodeLimits limits = {},
                                   std::string_view extension = {});
// The file's bytes (at most the allocation limit of them) through decode_image, with the file's
// extension as the hint.
std::optional<QImage> decode_image_file(const std::filesystem::path& path, DecodeLimits limits = {});

}  // namespace gui
