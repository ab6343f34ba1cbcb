package com.dalvarin.tovan;

/** The engine's profiler for a GUI: calls and allocations reach a {@link Listener}. */
public class TovanProfileHandler {
    /** What the profiler reports. */
    public interface Listener {
        default void makeFunctionCall(String name) {}
        default void endFunctionCall(String name) {}
        default void addTypeAllocation(String type, long bytes) {}
        default void addByteAllocation(long bytes) {}
    }

    private static volatile Listener listener;

    public static void setListener(Listener l) { listener = l; }

    static { System.loadLibrary("javasession"); }

    public native void doStartProfiling();
    public native void doStopProfiling();

    static void makeFunctionCall(String name) {
        Listener l = listener;
        if (l != null) l.makeFunctionCall(name);
    }

    static void endFunctionCall(String name) {
        Listener l = listener;
        if (l != null) l.endFunctionCall(name);
    }

    static void addTypeAllocation(String type, long bytes) {
        Listener l = listener;
        if (l != null) l.addTypeAllocation(type, bytes);
    }

    static void addByteAllocation(long bytes) {
        Listener l = listener;
        if (l != null) l.addByteAllocation(bytes);
    }
}
