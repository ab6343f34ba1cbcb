package com.dalvarin.tovan;

import java.nio.charset.StandardCharsets;
import java.util.concurrent.ConcurrentLinkedQueue;

/**
 * The engine running in this Java process (libjavasession).  The engine
 * writes its output through handleOutput and asks for input lines through
 * getPendingInput; a GUI installs a {@link Listener} and queues lines with
 * {@link #queueInput}.
 */
public class TovanWinSessionImpl {
    /** Receives the engine's output and its quit notice. */
    public interface Listener {
        /** count bytes of output (the array may be longer). */
        void output(byte[] bytes, int count);
        /** The engine is about to read input: output so far is complete. */
        default void flush() {}
        default void quit() {}
    }

    private static volatile Listener listener;
    private static final ConcurrentLinkedQueue<String> input = new ConcurrentLinkedQueue<>();
    private static volatile boolean quitFlag;

    public static void setListener(Listener l) { listener = l; }
    /** Queues a line (with its newline) for the engine's next input request. */
    public static void queueInput(String line) { input.add(line); }
    public static boolean getQuitFlag() { return quitFlag; }

    static { System.loadLibrary("javasession"); }

    /** Starts the engine with the arguments; nonzero when it runs (1 when it already did). */
    public static native int createEngineConnect(String[] args);
    public static native void destroyEngineConnect();
    public static native void requestOutput(int what);
    /** Interrupts the evaluation under way; callable from any thread. */
    public static native void raiseInterrupt();
    public static native boolean isWindowsGUILoaded();
    public static native boolean isWindowsGUIClosing();
    public static native void setExecutingScriptThreaded(boolean flag);
    public static native void setDialogRegister(boolean flag);
    public static native void setDialogActivated(boolean flag);
    /** The engine's parse status of the text: 0 complete, 1 incomplete, 2 a syntax error; -1 no engine or an error. */
    public static native int parseTest(String text);
    /** Evaluates the text as typed at the prompt; 0 when done, -1 after an error or with no engine. */
    public static native int syncParseEval(String text);
    /**
     * Evaluates one plain S expression (not quoted or escaped: this call
     * quotes it) and answers its value, output, warnings, error and
     * expression as selected by the flags of sjava.send.results: the
     * value, the printed output, the warnings, the error and the
     * expression text.  Null after an S error.
     */
    public static native TovanDataResult createDataResult(String expression, boolean result, boolean output,
                                                          boolean warnings, boolean error, boolean expr);

    static void handleOutput(byte[] bytes, int count) {
        Listener l = listener;
        if (l != null) l.output(bytes, count);
        else System.out.print(new String(bytes, 0, count, StandardCharsets.UTF_8));
    }

    static void handleOutput(String text) {
        Listener l = listener;
        if (l != null) l.flush();
        else System.out.flush();
    }

    static String getPendingInput() {
        String s = input.poll();
        return s == null ? "" : s;
    }

    static void setQuitFlag(boolean flag) {
        quitFlag = flag;
        Listener l = listener;
        if (flag && l != null) l.quit();
    }
}
