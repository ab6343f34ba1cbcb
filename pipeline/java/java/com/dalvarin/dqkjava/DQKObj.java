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

    /** The property name's value on the object of the tag (null, a flag text or the value). */
    public static Object get_property(long tag, String name, Object a, Object b, Object c) {
        if (a instanceof Integer) {  // the queries a transform makes on every chunk
            int op = chunkGet(name);
            if (op >= 0) {
                long v = chunk_get(tag, op, (Integer) a);
                if (v != NOT_MADE) return op == GET_INPUT_LAST ? setBoolean(v != 0) : setINT32((int) v);
            }
        }
        return full_get_property(tag, name, a, b, c);
    }

    /** Sets the property name of the object of the tag (null, a flag text or the answer). */
    public static Object set_property(long tag, String name, Object a, Object b, Object c) {
        int op = chunkSet(name);
        if (op >= 0 && setChunk(tag, op, a, b, c)) return null;
        return full_set_property(tag, name, a, b, c);
    }

    // The calls a Java transform makes on every chunk go, when their values
    // are plain boxes, to the node without boxed values: each value of the
    // full call is a Java object that the library has to ask the VM about
    // (its class, whether it is the box of 0), one VM entry a question,
    // where here the values cross as numbers and the array as double[] with
    // its length.  The node does what the full call does with the same
    // values (an Integer by its value, a Boolean as 0 or 1) and answers
    // with the same boxes; NOT_MADE, or false, when the tag names no Java
    // transform node, and the full call then takes the same values.
    static final long NOT_MADE = Long.MIN_VALUE;
    static final int GET_INPUT_ROWS = 0, GET_OUTPUT_ROWS = 1, GET_INPUT_LAST = 2;
    static final int SET_INPUT_RELEASE = 0, SET_OUTPUT_RELEASE = 1, SET_NEXT_DONE = 2, SET_READ_DOUBLES = 3,
                     SET_WRITE_DOUBLES = 4;

    // The names are tested by identity first.  A name written as a literal
    // is, wherever it is written, the one interned String of its text, so
    // the test is a pointer compare.  Where the name is a constant (as in a
    // transform's processChunk) the compiler settles it while compiling the
    // caller, and get_property and set_property stay small enough to be
    // compiled into their callers (a String switch made set_property too
    // large for that): no call and no name comparison for them then, and no
    // box for a query's answer that the caller unboxes.  Any other String of
    // the same text is found by its text.
    static int chunkGet(String name) {
        if (name == "chunk.input.rows") return GET_INPUT_ROWS;
        if (name == "chunk.output.rows") return GET_OUTPUT_ROWS;
        if (name == "chunk.input.last") return GET_INPUT_LAST;
        return chunkGetByText(name);
    }

    static int chunkGetByText(String name) {
        if (name == null) return -1;
        switch (name) {
        case "chunk.input.rows": return GET_INPUT_ROWS;
        case "chunk.output.rows": return GET_OUTPUT_ROWS;
        case "chunk.input.last": return GET_INPUT_LAST;
        default: return -1;
        }
    }

    static int chunkSet(String name) {
        if (name == "chunk.input.release") return SET_INPUT_RELEASE;
        if (name == "chunk.output.release") return SET_OUTPUT_RELEASE;
        if (name == "chunk.next.done") return SET_NEXT_DONE;
        if (name == "read.input.doubles") return SET_READ_DOUBLES;
        if (name == "write.output.doubles") return SET_WRITE_DOUBLES;
        return chunkSetByText(name);
    }

    static int chunkSetByText(String name) {
        if (name == null) return -1;
        switch (name) {
        case "chunk.input.release": return SET_INPUT_RELEASE;
        case "chunk.output.release": return SET_OUTPUT_RELEASE;
        case "chunk.next.done": return SET_NEXT_DONE;
        case "read.input.doubles": return SET_READ_DOUBLES;
        case "write.output.doubles": return SET_WRITE_DOUBLES;
        default: return -1;
        }
    }

    static boolean setChunk(long tag, int op, Object a, Object b, Object c) {
        switch (op) {
        case SET_NEXT_DONE:
            if (a instanceof Boolean) return chunk_set(tag, op, (Boolean) a ? 1 : 0, 0);
            if (a instanceof Integer) return chunk_set(tag, op, (Integer) a != 0 ? 1 : 0, 0);
            return false;
        case SET_READ_DOUBLES:
        case SET_WRITE_DOUBLES:
            if (!(a instanceof Integer) || !(b instanceof Integer) || !(c instanceof double[])) return false;
            double[] x = (double[]) c;
            return chunk_doubles(tag, op, (Integer) a, (Integer) b, x, x.length);
        default:
            if (!(a instanceof Integer) || !(b instanceof Integer)) return false;
            return chunk_set(tag, op, (Integer) a, (Integer) b);
        }
    }

    private static native long chunk_get(long tag, int op, int index);
    private static native boolean chunk_set(long tag, int op, int a, int b);
    private static native boolean chunk_doubles(long tag, int op, int index, int column, double[] x, int length);
    // The full property calls (the library's exports for get_property and
    // set_property, which these forward to).
    private static native Object full_get_property(long tag, String name, Object a, Object b, Object c);
    private static native Object full_set_property(long tag, String name, Object a, Object b, Object c);
    public static native Object get_global_property(String name, Object a, Object b, Object c);
    public static native Object set_global_property(String name, Object a, Object b, Object c);
    public static native boolean is_tag_valid(long tag);
    public static native String get_first_class_from_tag(long tag);
    public static native void destroy_DQKObj(long tag);
    public static native long get_data_storage();

    // The boxing the property visitor relies on.
    // A number for a 32-bit property must fit one: a Long past the range of
    // an int, or a floating value past it or NaN, is refused rather than cut
    // to its low bits or pinned to the end of the range (a fraction is cut
    // toward zero, as intValue does).
    static int getINT32(Object o) {
        if (o instanceof Boolean) return (Boolean) o ? 1 : 0;
        Number n = number(o, "a 32-bit integer");
        if (n instanceof Integer || n instanceof Short || n instanceof Byte) return n.intValue();
        if (n instanceof Double || n instanceof Float) {
            double d = n.doubleValue();
            if (d > -2147483649.0 && d < 2147483648.0) return (int) d;
        } else {
            long v = n.longValue();
            if (v >= Integer.MIN_VALUE && v <= Integer.MAX_VALUE && n.doubleValue() == (double) v) return (int) v;
        }
        throw new IllegalArgumentException("the value " + n + " does not fit a 32-bit integer property");
    }
    static Object setINT32(int v) { return Integer.valueOf(v); }
    static long getINT64(Object o) { return number(o, "a 64-bit integer").longValue(); }
    static Object setINT64(long v) { return Long.valueOf(v); }
    static double getDouble(Object o) { return number(o, "a double").doubleValue(); }
    static Object setDouble(double v) { return Double.valueOf(v); }
    static boolean getBoolean(Object o) {
        if (o instanceof Boolean) return (Boolean) o;
        if (!(o instanceof Number)) throw refused(o, "a logical", "a Boolean or a number");
        Number n = (Number) o;
        return n instanceof Double || n instanceof Float ? n.intValue() != 0 : n.longValue() != 0;
    }
    static Object setBoolean(boolean v) { return Boolean.valueOf(v); }

    // The value of a numeric property as a Number; null (a value left
    // out) and anything else are refused, saying what the property takes
    // and what it was given.
    static Number number(Object o, String kind) {
        if (o instanceof Number) return (Number) o;
        throw refused(o, kind, "a number");
    }

    static RuntimeException refused(Object o, String kind, String wanted) {
        if (o == null) return new NullPointerException(kind + " property was given null, not " + wanted);
        return new ClassCastException(kind + " property was given a " + o.getClass().getName() + ", not " + wanted);
    }
    static String getString(Object o) { return o == null ? null : o.toString(); }
    static Object setString(String s) { return s; }
    static long getDQKObj(Object o) {
        if (o instanceof DQKObj) return ((DQKObj) o).tag;
        if (o instanceof Number) return ((Number) o).longValue();
        return -1;
    }
    static Object setDQKObj(long tag, String className) { return new DQKObj(tag, className); }
}
