/*
 * fd_reserve.h — descriptors kept for the engine's own files.
 *
 * A session that leaves connections, pipes or devices open can use up the
 * process's descriptor limit; the engine must still read its library
 * databases and write its working data, or not even close() can be found.
 * Two guards: opens made for S code (connections, pipes, processes) are
 * refused while fewer than s_fd_headroom() descriptors would stay free,
 * and the database layer holds a few spare descriptors that it gives up
 * when one of its own opens finds the table full, then retries.
 */
#ifndef VOREL_CORE_DATABASES_FD_RESERVE_H
#define VOREL_CORE_DATABASES_FD_RESERVE_H

#include <dirent.h>
#include <string>
#include <sys/types.h>

/* The process's soft limit on descriptors (a large value when unlimited). */
long s_fd_limit(void);

/* Descriptors that opens for S code leave free for the engine. */
int s_fd_headroom(void);

/* 0 when S code may open `need` more descriptors; else the soft limit,
 * which the refusal message names. */
long s_fd_user_refusal(int need);

/* The reason given when an open for S code is refused: it names the
 * limit and the way out. */
std::string s_fd_limit_text(void);

/* The database layer's open(2) and opendir(3): on a full descriptor table
 * they give up the spare descriptors and try once more. */
int db_open(const char *path, int flags, mode_t mode = 0);
DIR *db_opendir(const char *path);

/* Their close(2) and closedir(3): the number let go goes back to the
 * spares when they were given up. */
int db_close(int fd);
int db_closedir(DIR *dp);

/* Takes the spare descriptors again when they were given up (and the
 * table has room).  Cheap when they are held. */
void db_fd_reserve_fill(void);

/* Number of spare descriptors held now (for tests). */
int db_fd_reserve_held(void);

#endif
