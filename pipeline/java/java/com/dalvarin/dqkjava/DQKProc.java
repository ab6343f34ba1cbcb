package com.dalvarin.dqkjava;

import java.util.function.IntConsumer;

/** Node callbacks: a node's callback value reaches the handler set here. */
public final class DQKProc {
    private static volatile IntConsumer handler;

    private DQKProc() {}

    public static void setHandler(IntConsumer h) { handler = h; }

    static void handleCallback(int value) {
        IntConsumer h = handler;
        if (h != null) h.accept(value);
    }
}
