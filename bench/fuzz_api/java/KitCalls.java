import com.dalvarin.dqkjava.DQKObj;

/**
 * The kit's native calls with mistyped arguments: each case by its number
 * (run.sh starts one VM a case under -Xcheck:jni, so a crash or a JNI
 * warning names its case).  `java KitCalls` prints the number of cases.
 */
public class KitCalls {
    static final String BASE = System.getenv("DQK_BASE");
    static final String NODES = System.getenv("DQK_TEST_NODES");
    static final String[] BUF = {"DQKMemoryBuf", "DQKBuf", "DQKObj"};
    static final String BIG = "x".repeat(100000);
    static final String BAD = new String(new char[] {'\uD800', 'a', '\uDFFF', '\u0000', 'b'});

    interface Case { Object run() throws Throwable; }

    static long made() {
        DQKObj.register_library_file_get_status(BASE);
        DQKObj.register_library_file_get_status(NODES);
        return DQKObj.create_dqk_object(BUF);
    }

    static long destroyed() {
        long t = made();
        DQKObj.destroy_DQKObj(t);
        return t;
    }

    static final Case[] CASES = {
        () -> DQKObj.register_library_file_get_status(null),
        () -> DQKObj.register_library_file(null),
        () -> DQKObj.register_library_file_get_status(BIG),
        () -> DQKObj.register_library_file_get_status(BAD),
        () -> DQKObj.register_library_file_get_status("/"),
        () -> DQKObj.register_library_file_get_status("/dev/null"),
        () -> DQKObj.set_up_library_path(BIG),
        () -> DQKObj.create_dqk_object(null),
        () -> DQKObj.create_dqk_object(new String[] {null}),
        () -> DQKObj.create_dqk_object(new String[] {null, "DQKObj"}),
        () -> { made(); return DQKObj.create_dqk_object(new String[] {"DQKMemoryBuf", null}); },
        () -> { made(); return DQKObj.create_dqk_object(new String[] {""}); },
        () -> { made(); return DQKObj.create_dqk_object(new String[] {BIG}); },
        () -> { made(); return DQKObj.create_dqk_object(new String[] {BAD, "DQKObj"}); },
        () -> { made(); return DQKObj.create_dqk_object(new String[] {"../../x"}); },
        () -> DQKObj.get_property(made(), null, null, null, null),
        () -> DQKObj.set_property(made(), null, null, null, null),
        () -> DQKObj.get_property(made(), BIG, null, null, null),
        () -> DQKObj.get_property(made(), BAD, null, null, null),
        () -> DQKObj.set_property(made(), "", 1, 2, 3),
        () -> DQKObj.get_property(destroyed(), "num.columns", null, null, null),
        () -> DQKObj.set_property(destroyed(), "num.columns", 3, null, null),
        () -> DQKObj.get_property(-1, "num.columns", null, null, null),
        () -> DQKObj.get_property(Long.MAX_VALUE, "num.columns", null, null, null),
        () -> DQKObj.get_property(Long.MIN_VALUE, "num.columns", null, null, null),
        () -> DQKObj.get_property(1L << 31, "num.columns", null, null, null),
        () -> DQKObj.get_property(made(), "chunk.input.rows", 0, null, null),
        () -> DQKObj.get_property(made(), "chunk.input.rows", -1, null, null),
        () -> DQKObj.get_property(made(), "chunk.input.rows", Integer.MAX_VALUE, null, null),
        () -> DQKObj.set_property(made(), "chunk.input.release", -1, -1, null),
        () -> DQKObj.set_property(made(), "chunk.next.done", true, null, null),
        () -> DQKObj.set_property(made(), "read.input.doubles", -1, -1, new double[0]),
        () -> DQKObj.set_property(made(), "read.input.doubles", 0, Integer.MAX_VALUE, new double[3]),
        () -> DQKObj.set_property(made(), "write.output.doubles", Integer.MIN_VALUE, 0, new double[3]),
        () -> DQKObj.set_property(made(), "num.columns", -1, null, null),
        // 2^31 - 1 column records: the memory asked for (hundreds of GB; the
        // kit sets no bound), so only with KIT_HUGE set.
        () -> System.getenv("KIT_HUGE") == null ? "skipped"
                : DQKObj.set_property(made(), "num.columns", Integer.MAX_VALUE, null, null),
        () -> DQKObj.set_property(made(), "num.rows", Integer.MAX_VALUE, null, null),
        () -> DQKObj.set_property(made(), "num.columns", "three", new Object(), new int[5]),
        () -> DQKObj.set_property(made(), "num.columns", new Object[] {null}, null, null),
        () -> DQKObj.set_property(made(), "converter", new Object(), null, null),
        () -> DQKObj.set_property(made(), "converter", "not a converter", null, null),
        () -> { long t = made(); DQKObj.set_property(t, "converter", new Object(), null, null);
                return DQKObj.get_property(t, "column.name", 0, null, null); },
        () -> DQKObj.set_global_property("converter", new Object(), null, null),
        () -> DQKObj.set_global_property("converter", null, null, null),
        () -> DQKObj.set_global_property("debug.dll.flag", "yes", null, null),
        () -> DQKObj.set_global_property("debug.dll.flag", null, null, null),
        () -> DQKObj.set_global_property(null, null, null, null),
        () -> DQKObj.get_global_property(null, null, null, null),
        () -> DQKObj.get_global_property(BIG, null, null, null),
        () -> DQKObj.is_tag_valid(Long.MIN_VALUE),
        () -> DQKObj.is_tag_valid(destroyed()),
        () -> DQKObj.get_first_class_from_tag(Long.MAX_VALUE),
        () -> DQKObj.get_first_class_from_tag(destroyed()),
        () -> { long t = destroyed(); DQKObj.destroy_DQKObj(t); DQKObj.destroy_DQKObj(t); return null; },
        () -> { DQKObj.destroy_DQKObj(-1); DQKObj.destroy_DQKObj(Long.MAX_VALUE); return null; },
        () -> { long t = made(); for (int i = 0; i < 100000; i++) DQKObj.get_property(t, "num.columns", null, null, null); return null; },
        () -> { made(); for (int i = 0; i < 20000; i++) DQKObj.destroy_DQKObj(DQKObj.create_dqk_object(BUF)); return null; },
        () -> { long t = made(); for (int i = 0; i < 20000; i++) DQKObj.set_property(t, "converter", new Object(), null, null); return null; },
    };

    public static void main(String[] a) throws Throwable {
        if (a.length == 0) { System.out.println(CASES.length); return; }
        int k = Integer.parseInt(a[0]);
        Object r;
        try {
            r = CASES[k].run();
        } catch (Throwable e) {
            r = "threw " + e;
        }
        String s = String.valueOf(r);
        System.out.println("case " + k + ": " + (s.length() > 100 ? s.substring(0, 100) + "..." : s));
    }
}
