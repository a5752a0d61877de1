/* SPA format pods of the screen-audio stream, in C: the SPA builder macros take addresses of
   compound literals, which C++ does not allow. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct spa_pod;

/* Builds the EnumFormat object (32-bit float little-endian, 48000 Hz, stereo FL FR) into buf.
   Returns the pod, or none when buf is too small. */
const struct spa_pod* zuna_audio_format_pod(uint8_t* buf, size_t size);

/* Reads a negotiated raw audio format's rate and channel count (0 when absent). */
void zuna_audio_parse_format(const struct spa_pod* param, uint32_t* rate, uint32_t* channels);

#ifdef __cplusplus
}
#endif
