package com.dalvarin.tovan;

/**
 * The engine's source debugger for a GUI.  Commands set the debugger's
 * pending command, which the running evaluation takes at its next stop;
 * reports arrive through a {@link Listener}.
 */
public class TovanDebugHandler {
    /** What the debugger reports. */
    public interface Listener {
        default void breakInfo(String where, long[] address) {}
        default void objectsInfo(String[][] columns) {}
        default void callStackInfo(String[] names, String[] outer, String[] text) {}
        default void evalInfo(String name, String[] value) {}
    }

    private static volatile Listener listener;

    public static void setListener(Listener l) { listener = l; }

    static { System.loadLibrary("javasession"); }

    /** true: the engine's command line drives the debugger; false: this GUI does. */
    public native void doNativeSetCommandLine(boolean commandLine);
    public native void doNativeStepIn();
    public native void doNativeStep();
    public native void doNativeStepOut();
    public native void doNativePause();
    public native void doNativeResume();
    public native void doNativeObjects();
    public native void doNativeCallStack();
    public native void doNativeEvaluate(Object unused, String expression);
    public native int doNativeParse();
    public native int doNativeStart();
    public native void doNativeStop();
    public native void doNativeFrameUp();
    public native void doNativeFrameDown();
    public native void doNativeSetDebugMode(boolean on);
    public native void doNativeSetErrorBreakpoint(boolean on);
    public native void doNativeSetWarningBreakpoint(boolean on);
    /** A breakpoint at the expression address (its first count entries) of a function. */
    public native void doNativeAddBreakpoint(String function, String mapping, long[] address, long count);
    public native void doNativeRemoveBreakpoint(String function, String mapping, long[] address, long count);

    static void setBreakInfo(String where, long[] address) {
        Listener l = listener;
        if (l != null) l.breakInfo(where, address);
    }

    static void setObjectsInfo(String[] a, String[] b, String[] c, String[] d, String[] e, String[] f, String[] g) {
        Listener l = listener;
        if (l != null) l.objectsInfo(new String[][] {a, b, c, d, e, f, g});
    }

    static void setCallStackInfo(String[] names, String[] outer, String[] text) {
        Listener l = listener;
        if (l != null) l.callStackInfo(names, outer, text);
    }

    static void setEvalInfo(String name, String[] value) {
        Listener l = listener;
        if (l != null) l.evalInfo(name, value);
    }
}
