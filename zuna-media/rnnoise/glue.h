/* C face of the recurrent-network suppressor: the module translated from WebAssembly, one
 * instance with its own memory per caller. */
#ifndef ZUNA_RNNOISE_GLUE_H
#define ZUNA_RNNOISE_GLUE_H

#ifdef __cplusplus
extern "C" {
#endif

#define ZUNA_RNNOISE_FRAME 480

typedef struct zuna_rnnoise zuna_rnnoise;

/* NULL when the module could not be set up. */
zuna_rnnoise* zuna_rnnoise_new(void);
void zuna_rnnoise_delete(zuna_rnnoise* st);

/* Denoises ZUNA_RNNOISE_FRAME values in 16-bit range in place. Returns 0, or the module's trap
 * code, in which case the frame is left as it was and the instance refuses every later frame. */
int zuna_rnnoise_process(zuna_rnnoise* st, float* frame);

/* Called by the translated code on a trap; never returns. */
void zuna_rnnoise_trap(int code);

/* The runtime's allocator: a refused allocation unwinds like a trap, so an instance whose memory
 * cannot be had ends its set-up instead of writing through a null pointer. */
#ifdef ZUNA_RNNOISE_RUNTIME
#include <stdlib.h>
void* zuna_rnnoise_calloc(size_t n, size_t size);
#define calloc zuna_rnnoise_calloc
#endif

#ifdef __cplusplus
}
#endif

#endif
