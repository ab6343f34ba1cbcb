package com.dalvarin.dqkjava;

import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.LongBuffer;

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
                long v = blockGet(tag, op, (Integer) a);
                if (v == NOT_MADE) v = chunk_get(tag, op, (Integer) a);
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
        int x, y;
        switch (op) {
        case SET_NEXT_DONE:
            if (a instanceof Boolean) x = (Boolean) a ? 1 : 0;
            else if (a instanceof Integer) x = (Integer) a != 0 ? 1 : 0;
            else return false;
            y = 0;
            break;
        case SET_READ_DOUBLES:
        case SET_WRITE_DOUBLES:
            if (!(a instanceof Integer) || !(b instanceof Integer) || !(c instanceof double[])) return false;
            double[] d = (double[]) c;
            return chunk_doubles(tag, op, (Integer) a, (Integer) b, d, d.length);
        default:
            if (!(a instanceof Integer) || !(b instanceof Integer)) return false;
            x = (Integer) a;
            y = (Integer) b;
        }
        return blockSet(tag, op, x, y) || chunk_set(tag, op, x, y);
    }

    // The running chunk's block: while a Java transform node's processChunk
    // runs (called by runChunk), the node's chunk entries of its first
    // BLOCK_SLOTS inputs and outputs and its done flag are words of memory
    // that the node shares with this class.  The per-chunk queries and
    // settings on the node's own tag, from the thread that runs the chunk,
    // are read and written there, doing what chunk_get and chunk_set do,
    // with no call into the library; any other call (another tag, another
    // thread, an index past the block's, a node whose tag has gone or
    // whose calls the library would not make now: the block's tag word is
    // then -1) goes on to them.  The offsets are the node's (its
    // ChunkInfo and ChunkBlock, every field a 64-bit word).
    static final int BLOCK_SLOTS = 4;
    static final int BLOCK_TAG = 0, BLOCK_NEXT_DONE = 1, BLOCK_SLOT0 = 2, SLOT_WORDS = 9;
    static final int SLOT_INPUT_ROWS = 0, SLOT_OUTPUT_ROWS = 1, SLOT_INPUT_LAST = 4, SLOT_INPUT_RELEASE = 5,
                     SLOT_OUTPUT_RELEASE = 6;
    static LongBuffer chunkBlock;
    static Thread chunkThread;

    // Calls the node's processChunk with its block as the running chunk's,
    // the one before it again afterwards (a chunk may run a pipeline of its own).
    static void runChunk(DQKProcJavaTransform t, LongBuffer block) {
        LongBuffer outer = chunkBlock;
        Thread outerThread = chunkThread;
        chunkBlock = block;
        chunkThread = Thread.currentThread();
        try {
            t.processChunk();
        } finally {
            chunkBlock = outer;
            chunkThread = outerThread;
        }
    }

    // A node's block as the node sees it (its words in the machine's order).
    static LongBuffer chunkView(ByteBuffer bytes) { return bytes.order(ByteOrder.nativeOrder()).asLongBuffer(); }

    // The block of the running chunk when the call is one it answers, else null.
    static LongBuffer blockFor(long tag, int index) {
        LongBuffer b = chunkBlock;
        if (b == null || index < 0 || index >= BLOCK_SLOTS || b.get(BLOCK_TAG) != tag || tag < 0
            || chunkThread != Thread.currentThread())
            return null;
        return b;
    }

    static long blockGet(long tag, int op, int index) {
        LongBuffer b = blockFor(tag, index);
        if (b == null) return NOT_MADE;
        long v = b.get(BLOCK_SLOT0 + index * SLOT_WORDS
                       + (op == GET_INPUT_ROWS ? SLOT_INPUT_ROWS : op == GET_OUTPUT_ROWS ? SLOT_OUTPUT_ROWS : SLOT_INPUT_LAST));
        return op == GET_INPUT_LAST ? (v != 0 ? 1 : 0) : (int) v;  // rows answered as 32-bit integers
    }

    // As chunk_set: the done flag a (b unused), or the release b of slot a.
    static boolean blockSet(long tag, int op, int a, int b) {
        boolean done = op == SET_NEXT_DONE;
        LongBuffer k = blockFor(tag, done ? 0 : a);
        if (k == null) return false;
        k.put(done ? BLOCK_NEXT_DONE
                   : BLOCK_SLOT0 + a * SLOT_WORDS + (op == SET_INPUT_RELEASE ? SLOT_INPUT_RELEASE : SLOT_OUTPUT_RELEASE),
              done ? a : b);
        return true;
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
