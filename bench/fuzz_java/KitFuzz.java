import com.dalvarin.dqkjava.DQKObj;
import java.util.Map;
import java.util.Random;
import java.util.TreeMap;

/**
 * The kit's Java library (com.dalvarin.dqkjava.DQKObj) called at random
 * with hostile values: every property name the library knows and some it
 * does not, on live, destroyed and made-up tags, with null, the ends of
 * int and long, NaN, the infinities, -0, texts with NULs, lone surrogates
 * and a million characters, empty and million-element arrays and objects
 * of the wrong class.  `java KitFuzz SEED N` makes N calls and prints how
 * many ended in each kind of exception.  An exception without a message,
 * or of a kind that says the library broke (an Error, an index out of
 * bounds) is printed as a FLAG line.  (A value of the wrong class is
 * refused by the unbox methods with a NullPointerException or a
 * ClassCastException that says what the property takes.)
 */
public class KitFuzz {
    static final String BASE = System.getenv("DQK_BASE");
    static final String NODES = System.getenv("DQK_TEST_NODES");
    static final String[][] CLASSES = {{"DQKMemoryBuf", "DQKBuf", "DQKObj"}, {"DQKPipeline", "DQKObj"},
                                       {"DQKProcJavaTransform", "DQKProc", "DQKObj"},
                                       {"DQKProcCallbackTest", "DQKProc", "DQKObj"}, {"DQKObj"}, {null}, {}};
    static final String[] NAMES = {
        "num.rows", "num.columns", "chunk.input.rows", "chunk.next.done", "read.input.doubles",
        "chunk.output.release", "chunk.input.last", "write.output.doubles", "add.proc", "java.transform.object",
        "add.buf", "rows.done", "has.error", "unknown.object.error.flag", "open.write.blob", "column.type",
        "write.blob.data", "read.input.strings", "inbuf.list", "chunk.output.rows", "chunk.input.release",
        "batch.write.blob.offset", "read.batch.blob.data", "read.blob.data", "open.read.blob", "open.batch.write.blob",
        "open.batch.read.blob", "num.inbufs", "get.num.procs", "error.on.level.overflow", "copy.data.output",
        "copy.data.input", "copy.data", "close.write.blob", "blob.na", "write.output.strings",
        "unknown.property.error.flag", "max.messages", "last.execution.count", "callback.val", "blob.length",
        "backing.file.total.rows", "write.output.blob.offsets", "write.output.blob.lengths", "write.batch.blob.data",
        "close.read.blob", "chunk.input.pos", "outbuf.list", "get.num.bufs", "close.batch.write.blob", "column.name",
        "converter", "debug.dll.flag", "run", "init", "", "no.such.property", null};
    static final String BIG = "x".repeat(1_000_000);
    static final String NUL = "a\u0000b";
    static final String LONE = "\uD800a\uDFFF";
    static final Object[] VALUES = {
        null, 0, 1, -1, Integer.MIN_VALUE, Integer.MAX_VALUE, Long.MAX_VALUE, Long.MIN_VALUE, 1L << 31,
        Double.NaN, Double.POSITIVE_INFINITY, Double.NEGATIVE_INFINITY, -0.0, 2.5, 1e300, Float.NaN, true, false,
        "", NUL, LONE, BIG, "3", new double[0], new double[1_000_000], new double[3], new int[3], new long[2],
        new String[0], new String[] {null, "a"}, new String[] {BIG, LONE}, new byte[0], new byte[1_000_000],
        new Object(), new Object[] {null}, new Object[] {1, "a"}, 'c', (short) 7, (byte) -1, new StringBuilder("x")};
    static final Map<String, Integer> kinds = new TreeMap<>();
    static int flags;

    static void flag(String what) {
        flags++;
        System.out.println("FLAG " + what);
    }

    static String show(Object o) {
        String s = o == null ? "null" : o instanceof String ? "\"" + o + "\"" : o.getClass().getSimpleName();
        return s.length() > 30 ? s.substring(0, 30) + "..." : s;
    }

    public static void main(String[] a) {
        long seed = Long.parseLong(a[0]);
        int n = Integer.parseInt(a[1]);
        Random g = new Random(seed);
        DQKObj.register_library_file_get_status(BASE);
        DQKObj.register_library_file_get_status(NODES);
        long[] tags = new long[8];
        for (int i = 0; i < n; i++) {
            int k = g.nextInt(tags.length);
            if (g.nextInt(50) == 0 || tags[k] == 0) tags[k] = DQKObj.create_dqk_object(CLASSES[g.nextInt(CLASSES.length)]);
            long tag = g.nextInt(20) == 0 ? new long[] {-1, Long.MAX_VALUE, Long.MIN_VALUE, 1L << 32}[g.nextInt(4)]
                                          : tags[k];
            String name = NAMES[g.nextInt(NAMES.length)];
            Object x = VALUES[g.nextInt(VALUES.length)], y = VALUES[g.nextInt(VALUES.length)],
                   z = VALUES[g.nextInt(VALUES.length)];
            String call = "";
            try {
                switch (g.nextInt(10)) {
                    case 0: case 1: case 2: call = "get"; DQKObj.get_property(tag, name, x, y, z); break;
                    case 3: case 4: case 5: call = "set"; DQKObj.set_property(tag, name, x, y, z); break;
                    case 6: call = "global get"; DQKObj.get_global_property(name, x, y, z); break;
                    case 7: call = "destroy"; if (g.nextInt(5) == 0) DQKObj.destroy_DQKObj(tag); break;
                    case 8: call = "class"; DQKObj.get_first_class_from_tag(tag); DQKObj.is_tag_valid(tag); break;
                    default:
                        call = "global set";
                        if (!"converter".equals(name)) DQKObj.set_global_property(name, x, y, z);
                        break;
                }
                kinds.merge("none", 1, Integer::sum);
            } catch (Throwable e) {
                kinds.merge(e.getClass().getSimpleName(), 1, Integer::sum);
                String m = e.getMessage();
                if (e instanceof Error || e instanceof IndexOutOfBoundsException || m == null || m.isEmpty())
                    flag(call + " " + name + " (" + show(x) + ", " + show(y) + ", " + show(z) + ") on tag " + tag
                         + ": " + e);
            }
        }
        // a million calls on one object: the process must not grow
        long t = DQKObj.create_dqk_object(CLASSES[0]);
        for (int i = 0; i < 100_000; i++) DQKObj.get_property(t, "num.columns", null, null, null);
        long before = Resident.bytes();
        for (int i = 0; i < 1_000_000; i++) {
            DQKObj.get_property(t, "num.columns", null, null, null);
            DQKObj.set_property(t, "num.rows", 5, null, null);
        }
        long after = Resident.bytes();
        if (after - before > 64 << 20) flag("10^6 property calls grew the process by " + ((after - before) >> 20) + " MB");
        System.out.println("random " + seed + ": " + kinds + ", resident " + (before >> 20) + " " + (after >> 20) + " MB");
        System.exit(0);
    }
}
