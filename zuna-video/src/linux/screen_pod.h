/* SPA format pods of the screen stream, in C: the SPA builder macros take addresses of
   compound literals, which C++ does not allow. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct spa_pod;

/* Builds the EnumFormat object (BGRx, BGRA, RGBx, RGBA; 1x1 to 8192x8192; 0 to 240 frames per
   second, `rate` by default) into buf. Returns the pod, or none when buf is too small. */
const struct spa_pod* zuna_screen_format_pod(uint8_t* buf, size_t size, uint32_t rate);

/* Reads a negotiated raw video format: pixels 1 BGRx, 2 BGRA, 3 RGBx, 4 RGBA, 0 anything else.
   Returns 0 on success and a negative code when the pod is no raw video format. */
int zuna_screen_parse_format(const struct spa_pod* param, uint32_t* pixels, uint32_t* width,
                             uint32_t* height);

#ifdef __cplusplus
}
#endif
