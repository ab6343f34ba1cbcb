/*
 * process.h — helper processes driven over framed pipes.
 *
 * Each started helper owns a slot of the process table; S code knows it by
 * an integer handle (the clock's seconds at the first start plus the slot
 * number).  Frames to the helper are a type byte, a 4-byte length and the
 * data; replies are a 4-byte length and the bytes.
 */
#ifndef VOREL_CONNECTIONS_PROCESS_H
#define VOREL_CONNECTIONS_PROCESS_H

#include "core/s_types.h"
#include "core/connections/newio.h"

#ifdef __cplusplus
struct s_object;
#endif

typedef void (*S_process_pipe_cb)(void);

typedef struct S_process_slot {
  int pid;                  /* child's process id; -1 when there is none */
  int status;               /* 0 to 3, see S_process_errmsg */
  int nfiles;               /* entries used in files */
  S_newio_FILE *files[2];   /* 0 writes to the child, 1 reads from it */
  S_process_pipe_cb pipe_callback;
  struct s_object *pipe_expr;
} S_process_slot;

S_EXPORT void S_process_start(char **command, char **option, s_int *status, s_int *handle);
S_EXPORT void S_process_bsend(s_int *handle, char **data, s_int *length, s_int *ack_receipt,
                              s_int *ack_done, s_int *binary);
S_EXPORT void S_process_send(s_int *handle, char **text, s_int *ack_receipt, s_int *ack_done);
S_EXPORT void S_process_receive(s_int *handle, char **text);
S_EXPORT void S_process_breceive(s_int *handle, char **data, s_int *length);
S_EXPORT void S_process_onpipe(s_int *handle, struct s_object **expr, s_int *remove);
S_EXPORT void S_process_onpipe_cb(s_int *handle, S_process_pipe_cb callback);
S_EXPORT void S_process_flush(s_int *handle);
S_EXPORT void S_process_status(s_int *handle, s_int *status);
S_EXPORT void S_process_deallocate(s_int *handle);
S_EXPORT void S_process_errmsg(s_int *code, char **text);
S_EXPORT void S_process_getparms(s_int *handle, s_int *pid, s_int *wstream, s_int *rstream);
S_EXPORT void S_process_debug(void);

/* Remembers a child the engine stopped waiting for, to be reaped (without
 * waiting) once it has ended, at the next helper operation or call here. */
void S_process_reap_later(pid_t pid);

#endif
