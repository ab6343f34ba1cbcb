/*
 * embed.h — the engine inside another program: the embedding entry, its
 * switches, argument helpers, client messages, the process clock and
 * descriptor helpers.
 */
#ifndef VOREL_CORE_EVALUATOR_EMBED_H
#define VOREL_CORE_EVALUATOR_EMBED_H

#include "core/evaluator/evaluator.h"

#ifdef __cplusplus
extern "C" {
#endif

extern int g_bEventLoop;
extern int g_bAudit;
extern int g_bInit;

S_EXPORT int Vorel(int argc, char **argv);
S_EXPORT int tovanunixVorel(int argc, char **argv);
S_EXPORT int tovanunixMain(int argc, char **argv);
/* Parses and runs text as one top-level task; 0 on success, else the error
 * status.  Nothing unwinds into the caller. */
S_EXPORT int VorelEvalText(const char *text);
S_EXPORT void TovSetSilentStartup(int flag);
S_EXPORT void TovSetEventLoopFlag(int flag);
S_EXPORT int TovGetEventLoopFlag(void);
S_EXPORT void TovSetAuditFlag(int flag);
S_EXPORT int TovGetAuditFlag(void);
S_EXPORT int TovGetStdioConsoleStatus(int *status);
S_EXPORT int TovInitArgs(int n, char **source, int capacity, char **target);
S_EXPORT int TovAddArg(int count, char **target, char *argument);
S_EXPORT int tovanunixGetNextFreeFD(void);
S_EXPORT int VorelReadFromPipe(int fd, char *buffer, int size);
S_EXPORT int tovanunixReadFromPipe(int fd, char *buffer, int size);
S_EXPORT s_evaluator *Vorel_GetCurrentEvaluator(void);
S_EXPORT void Vorel_DllSearchList_Set(void);
S_EXPORT void Vorel_DllSearchList_Add(void);
S_EXPORT void Vorel_DllSearchList_Remove(void);
S_EXPORT void Vorel_DllSearchList_RemoveAll(void);
S_EXPORT void VorelTrace0(void);
S_EXPORT void VorelAssert(void);
S_EXPORT int VorelIsValidAddress(void *address);
S_EXPORT long S_SendClientMessage(long code, long count, void **arguments);
S_EXPORT long SNotifyClient(long a, long b, long c, long d, long e);
S_EXPORT void clock_init(void);
S_EXPORT s_object *S_clock(void);
S_EXPORT double proc_time(void);
S_EXPORT long S_get_max_open_files(void);
S_EXPORT int S_is_fd_open(int fd);
S_EXPORT int S_set_close_on_exec(int fd);
S_EXPORT int S_dup_and_close_pipes(int *first, int *second, int read_target, int write_target);

#ifdef __cplusplus
}
#endif

#endif
