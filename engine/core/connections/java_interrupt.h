/*
 * java_interrupt.h — interrupts passed on to a running Java call (see
 * java_interrupt.cpp).
 */
#ifndef VOREL_CORE_CONNECTIONS_JAVA_INTERRUPT_H
#define VOREL_CORE_CONNECTIONS_JAVA_INTERRUPT_H

#include <jni.h>

/* Around every Java call of S code, on the calling thread: begin when the
 * call starts (attached: the thread was attached for this call only), end
 * when it ends or unwinds.  End answers whether the outermost call took an
 * interrupt of the GUI client, which the caller then raises. */
void java_interrupt_begin(JNIEnv *env, bool attached);
bool java_interrupt_end(JNIEnv *env);
/* Whether an interrupt was passed on to the running call. */
bool java_interrupt_delivered(void);
/* Whether the running call took an interrupt of the GUI client (the
 * client's flag is gone: the call raises "User interrupt requested."). */
bool java_interrupt_from_client(void);

#endif
