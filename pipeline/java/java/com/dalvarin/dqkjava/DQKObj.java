package com.dalvarin.dqkjava;

/**
 * A kit object named by its tag, and the native calls of libdqkjava.
 * Property values cross as Java objects: the static box and unbox methods
 * below are what the library's property visitor calls.
 */
public class DQKObj {
    public final long tag;
    public final String className;

    public DQKObj(long tag, String className) {
        this.tag = tag;
        this.className = className;
    }

    static { System.loadLibrary("dqkjava"); }

    /** "" when loaded, else why not ("library already registered", "error loading library", ...). */
    public static native String register_library_file_get_status(String file);
    public static native String register_library_file(String file);
    public static native String set_up_library_path(String ignored);
    /** Creates an object of classes[0]; the array is its class list.  The tag, or -1. */
    public static native long create_dqk_object(String[] classes);
    public static native Object get_property(long tag, String name, Object a, Object b, Object c);
    public static native Object set_property(long tag, String name, Object a, Object b, Object c);
    public static native Object get_global_property(String name, Object a, Object b, Object c);
    public static native Object set_global_property(String name, Object a, Object b, Object c);
    public static native boolean is_tag_valid(long tag);
    public static native String get_first_class_from_tag(long tag);
    public static native void destroy_DQKObj(long tag);
    public static native long get_data_storage();

    // The boxing the property visitor relies on.
    static int getINT32(Object o) { return o instanceof Boolean ? ((Boolean) o ? 1 : 0) : ((Number) o).intValue(); }
    static Object setINT32(int v) { return Integer.valueOf(v); }
    static long getINT64(Object o) { return ((Number) o).longValue(); }
    static Object setINT64(long v) { return Long.valueOf(v); }
    static double getDouble(Object o) { return ((Number) o).doubleValue(); }
    static Object setDouble(double v) { return Double.valueOf(v); }
    static boolean getBoolean(Object o) {
        return o instanceof Boolean ? (Boolean) o : ((Number) o).intValue() != 0;
    }
    static Object setBoolean(boolean v) { return Boolean.valueOf(v); }
    static String getString(Object o) { return o == null ? null : o.toString(); }
    static Object setString(String s) { return s; }
    static long getDQKObj(Object o) {
        if (o instanceof DQKObj) return ((DQKObj) o).tag;
        if (o instanceof Number) return ((Number) o).longValue();
        return -1;
    }
    static Object setDQKObj(long tag, String className) { return new DQKObj(tag, className); }
}
