/* Runs the translated module without the runtime's signal handler: memory accesses are bounds
 * checked and a trap unwinds to the call that entered the module on this thread. */
#include "glue.h"

#include "rnnoise.h"

#include <pthread.h>
#include <setjmp.h>
#include <stdlib.h>
#include <string.h>

struct Z_a_instance_t {
  wasm_rt_memory_t* memory;
};

struct zuna_rnnoise {
  Z_rnnoise_instance_t module;
  struct Z_a_instance_t env;
  u32 state, in, out;
  int broken;
};

static _Thread_local jmp_buf* t_unwind;

void zuna_rnnoise_trap(int code) {
  if (t_unwind) longjmp(*t_unwind, code ? code : -1);
  abort(); /* a trap outside any call into the module cannot happen */
}

void* zuna_rnnoise_calloc(size_t n, size_t size) {
  void* p = calloc(n, size);
  if (!p && n && size) zuna_rnnoise_trap(WASM_RT_TRAP_EXHAUSTION);
  return p;
}

/* The heap never grows: the module's initial memory holds the state and both frames. */
u32 Z_aZ_a(struct Z_a_instance_t* env, u32 requested) {
  (void)env;
  (void)requested;
  return 0;
}

void Z_aZ_b(struct Z_a_instance_t* env, u32 dest, u32 src, u32 n) {
  u64 size = env->memory->size;
  if ((u64)dest + n > size || (u64)src + n > size) zuna_rnnoise_trap(WASM_RT_TRAP_OOB);
  memmove(env->memory->data + dest, env->memory->data + src, n);
}

static pthread_once_t g_once = PTHREAD_ONCE_INIT;

static void init_once(void) {
  wasm_rt_init();
  Z_rnnoise_init_module();
}

/* Instantiates and creates the state under the unwind, so a trap or a refused allocation on the way
 * comes back here. */
static int enter_create(zuna_rnnoise* st) {
  jmp_buf here;
  jmp_buf* outer = t_unwind;
  t_unwind = &here;
  int code = setjmp(here);
  if (code == 0) {
    Z_rnnoise_instantiate(&st->module, &st->env);
    Z_rnnoiseZ_d(&st->module);
    st->state = Z_rnnoiseZ_f(&st->module, 0);
    st->in = Z_rnnoiseZ_g(&st->module, ZUNA_RNNOISE_FRAME * sizeof(float));
    st->out = Z_rnnoiseZ_g(&st->module, ZUNA_RNNOISE_FRAME * sizeof(float));
  }
  t_unwind = outer;
  return code;
}

zuna_rnnoise* zuna_rnnoise_new(void) {
  pthread_once(&g_once, init_once);
  zuna_rnnoise* st = calloc(1, sizeof *st);
  if (!st) return NULL;
  st->env.memory = &st->module.w2c_c;
  if (enter_create(st) != 0 || st->state == 0 || st->in == 0 || st->out == 0) {
    zuna_rnnoise_delete(st);
    return NULL;
  }
  return st;
}

void zuna_rnnoise_delete(zuna_rnnoise* st) {
  if (!st) return;
  Z_rnnoise_free(&st->module);
  free(st);
}

int zuna_rnnoise_process(zuna_rnnoise* st, float* frame) {
  if (st->broken) return st->broken;
  wasm_rt_memory_t* mem = &st->module.w2c_c;
  memcpy(mem->data + st->in, frame, ZUNA_RNNOISE_FRAME * sizeof(float));
  jmp_buf here;
  jmp_buf* outer = t_unwind;
  t_unwind = &here;
  int code = setjmp(here);
  if (code == 0) Z_rnnoiseZ_j(&st->module, st->state, st->out, st->in);
  t_unwind = outer;
  if (code != 0) {
    st->broken = code;
    return code;
  }
  memcpy(frame, mem->data + st->out, ZUNA_RNNOISE_FRAME * sizeof(float));
  return 0;
}
