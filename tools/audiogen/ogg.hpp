// Ogg page rewriting, so an encoded file does not depend on the encoder's random stream serial.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace audiogen {

// Sets the serial number of every page to `serial` and recomputes each page's checksum. False
// when the bytes are not a sequence of whole Ogg pages.
bool set_ogg_serial(std::vector<uint8_t>& bytes, uint32_t serial);
uint32_t ogg_crc(const uint8_t* data, size_t n);

}  // namespace audiogen
