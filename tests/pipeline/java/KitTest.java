import static org.junit.Assert.*;

import com.dalvarin.dqkjava.DQKObj;
import com.dalvarin.dqkjava.DQKProc;
import java.util.ArrayList;
import java.util.List;
import org.junit.BeforeClass;
import org.junit.Rule;
import org.junit.Test;
import org.junit.rules.TemporaryFolder;

/** libdqkjava: libraries, tags, properties, converters and callbacks. */
public class KitTest {
    static final String NODES = System.getenv("DQK_TEST_NODES");
    static final String BASE = System.getenv("DQK_BASE");
    static final String[] CALLBACK_NODE = {"DQKProcCallbackTest", "DQKProc", "DQKObj"};
    static final String[] MEMORY_BUF = {"DQKMemoryBuf", "DQKBuf", "DQKObj"};

    /** Scratch folders, removed after each test however it ends. */
    @Rule public final TemporaryFolder scratch = new TemporaryFolder();

    @BeforeClass
    public static void register() {
        // Tags are counted from the start of the process: the first object
        // made gets 0, and a destroyed tag is not given again.
        assertEquals("", DQKObj.register_library_file_get_status(BASE));
        assertEquals("", DQKObj.register_library_file(NODES));
        assertEquals("library already registered", DQKObj.register_library_file_get_status(NODES));
        long first = DQKObj.create_dqk_object(MEMORY_BUF);
        assertEquals(0, first);
        DQKObj.destroy_DQKObj(first);
        assertFalse(DQKObj.is_tag_valid(first));
        long second = DQKObj.create_dqk_object(MEMORY_BUF);
        assertEquals(1, second);
        DQKObj.destroy_DQKObj(second);
    }

    @Test
    public void libraries() {
        assertEquals("library already registered", DQKObj.register_library_file(NODES));
        assertEquals("error loading library", DQKObj.register_library_file_get_status("/no/such/libx.so"));
        assertEquals("null library string", DQKObj.register_library_file_get_status(""));
        assertEquals(-1, DQKObj.create_dqk_object(new String[] {"NoSuchClass", "DQKObj"}));
        assertEquals(-1, DQKObj.create_dqk_object(new String[0]));
        assertEquals("", DQKObj.set_up_library_path(null));
        assertEquals(-1, DQKObj.get_data_storage());
    }

    /**
     * Library files whose paths hold characters beyond ASCII, as a UTF-8
     * system names them: each is loaded from the path Java gave, and two
     * paths that differ only in characters beyond Latin-1 are two
     * libraries.  (The test runs in a UTF-8 locale, so that Java writes
     * the file names in UTF-8 too.)
     */
    @Test
    public void librariesAtPathsBeyondAscii() throws Exception {
        java.io.File dir = scratch.newFolder("biblioth\u00e8que \u2603");
        for (String name : new String[] {"libn\u0153uds-\u6f22.so", "libn\u0153uds-\u5b57.so", "lib\u00e9t\u00e9.so"}) {
            java.io.File lib = new java.io.File(dir, name);
            java.nio.file.Files.copy(java.nio.file.Paths.get(NODES), lib.toPath());
            assertEquals(name, "", DQKObj.register_library_file_get_status(lib.getPath()));
            assertEquals(name, "library already registered", DQKObj.register_library_file_get_status(lib.getPath()));
        }
        assertEquals("error loading library",
                     DQKObj.register_library_file_get_status(new java.io.File(dir, "libn\u0153uds-\u4e00.so").getPath()));
    }

    /**
     * Property calls nested deeper than the 25 levels of visitors (a
     * callback handler that calls back into the node without end): the
     * 26th call is refused with an exception that reaches the outermost
     * caller, instead of answering null as a call that set nothing; the
     * library then serves calls as before.
     */
    @Test
    public void nestingDeeperThan25LevelsIsRefused() {
        long node = DQKObj.create_dqk_object(CALLBACK_NODE);
        int[] handled = {0};
        DQKProc.setHandler(v -> {
            handled[0]++;
            if (handled[0] < 40) DQKObj.get_property(node, "probe", null, null, null);
        });
        try {
            IllegalStateException e = assertThrows(IllegalStateException.class,
                                                   () -> DQKObj.get_property(node, "probe", null, null, null));
            assertEquals("property calls nested deeper than 25 levels", e.getMessage());
            assertEquals(25, handled[0]);
            handled[0] = 100;
            assertEquals(77, DQKObj.get_property(node, "probe", null, null, null));
            assertEquals(101, handled[0]);
        } finally {
            DQKProc.setHandler(null);
        }
        DQKObj.destroy_DQKObj(node);
    }

    @Test
    public void tagsAndClassLists() {
        long a = DQKObj.create_dqk_object(MEMORY_BUF);
        int lists = (Integer) DQKObj.get_global_property("tag.map.size", null, null, null);
        long b = DQKObj.create_dqk_object(MEMORY_BUF);
        assertEquals(a + 1, b);
        assertEquals(lists, (int) (Integer) DQKObj.get_global_property("tag.map.size", null, null, null));
        assertEquals(b + 1, (int) (Integer) DQKObj.get_global_property("num.tags", null, null, null));
        assertTrue(DQKObj.is_tag_valid(a));
        assertFalse(DQKObj.is_tag_valid(-1));
        assertEquals("DQKMemoryBuf", DQKObj.get_first_class_from_tag(a));
        assertEquals("", DQKObj.get_first_class_from_tag(-1));
        long plain = DQKObj.create_dqk_object(new String[] {"DQKMemoryBuf"});  // a list without "DQKObj"
        assertFalse(DQKObj.is_tag_valid(plain));
        DQKObj.destroy_DQKObj(plain);
        DQKObj.destroy_DQKObj(a);
        assertFalse(DQKObj.is_tag_valid(a));
        assertEquals("unknown.object.error.flag", DQKObj.get_property(a, "num.columns", null, null, null));
        assertEquals("unknown.property.error.flag", DQKObj.get_property(b, "no.such.property", null, null, null));
        DQKObj.destroy_DQKObj(b);
    }

    @Test
    public void objectsHandedOutAreBorrowed() {
        long node = DQKObj.create_dqk_object(new String[] {"DQKProcCount", "DQKProc", "DQKObj"});
        long buf = DQKObj.create_dqk_object(MEMORY_BUF);
        assertNull(DQKObj.set_property(node, "inbuf", new DQKObj(buf, "DQKBuf"), null, null));
        DQKObj got = (DQKObj) DQKObj.get_property(node, "inbuf.list", 0, null, null);
        assertEquals(buf, got.tag);  // a tagged buffer keeps its tag
        assertEquals("DQKBuf", got.className);
        DQKObj.destroy_DQKObj(node);
        DQKObj.destroy_DQKObj(buf);

        // An object the kit made and owns gets a tag Java may not destroy,
        // and the tag goes when the kit destroys the object.
        long parent = DQKObj.create_dqk_object(CALLBACK_NODE);
        DQKObj child = (DQKObj) DQKObj.get_property(parent, "child", null, null, null);
        assertEquals("DQKProc", child.className);
        assertTrue(DQKObj.is_tag_valid(child.tag));
        assertEquals(child.tag, ((DQKObj) DQKObj.get_property(parent, "child", null, null, null)).tag);
        DQKObj.destroy_DQKObj(child.tag);
        assertTrue(DQKObj.is_tag_valid(child.tag));
        DQKObj.set_property(parent, "drop.child", null, null, null);
        assertFalse(DQKObj.is_tag_valid(child.tag));
        DQKObj.destroy_DQKObj(parent);
    }

    /**
     * A 32-bit property given a wider number: values that fit are taken
     * (a fraction cut toward zero), a Long or double past the range of an
     * int or NaN is refused with an exception instead of keeping its low
     * bits or the end of the range; a logical given a Long keeps all its
     * bits.
     */
    @Test
    public void numbersPastAnIntAreRefusedByIntProperties() {
        long buf = DQKObj.create_dqk_object(MEMORY_BUF);
        Object[][] taken = {{7L, 7}, {(short) 3, 3}, {2.9, 2}, {-2147483648L, -2147483648}, {2147483647.0, 2147483647}};
        for (Object[] t : taken) {
            DQKObj.set_property(buf, "max.messages", t[0], null, null);
            assertEquals(String.valueOf(t[0]), t[1], DQKObj.get_property(buf, "max.messages", null, null, null));
        }
        DQKObj.set_property(buf, "max.messages", 2, null, null);
        for (Object bad : new Object[] {4294967298L, -2147483649L, 1e10, Double.NaN, Double.NEGATIVE_INFINITY,
                                        new java.math.BigInteger("18446744073709551618")}) {
            try {
                DQKObj.set_property(buf, "max.messages", bad, null, null);
                fail("taken: " + bad);
            } catch (IllegalArgumentException e) {
                assertEquals("the value " + bad + " does not fit a 32-bit integer property", e.getMessage());
            }
            assertEquals(2, DQKObj.get_property(buf, "max.messages", null, null, null));
        }
        DQKObj.set_property(buf, "error.on.level.overflow", 4294967296L, null, null);
        assertEquals(true, DQKObj.get_property(buf, "error.on.level.overflow", null, null, null));
        DQKObj.set_property(buf, "error.on.level.overflow", 0L, null, null);
        assertEquals(false, DQKObj.get_property(buf, "error.on.level.overflow", null, null, null));
        DQKObj.destroy_DQKObj(buf);
    }

    static final class Converter {
        public String convertDoubleToString(double d) { return "<" + (long) d + ">"; }
        public double convertStringToDouble(String s) { return s.length(); }
        public String convertDateToString(long t) { return null; }
        public long convertStringToDate(String s) { return 7; }
    }

    @Test
    public void converters() {
        long buf = DQKObj.create_dqk_object(MEMORY_BUF);
        assertNull(DQKObj.set_property(buf, "converter", new Converter(), null, null));
        assertNull(DQKObj.set_property(buf, "converter", new Converter(), null, null));  // replaced
        assertNull(DQKObj.set_property(buf, "converter", null, null, null));              // removed
        assertNull(DQKObj.set_global_property("converter", new Converter(), null, null));
        assertNull(DQKObj.set_global_property("converter", null, null, null));
        DQKObj.destroy_DQKObj(buf);
    }

    @Test
    public void nestedCallFromACallback() throws Exception {
        long node = DQKObj.create_dqk_object(CALLBACK_NODE);
        assertTrue(node >= 0);
        assertNull(DQKObj.set_property(node, "callback.val", 42, null, null));
        List<Object> inner = new ArrayList<>();
        List<Integer> values = new ArrayList<>();
        DQKProc.setHandler(v -> {
            values.add(v);
            inner.add(DQKObj.get_property(node, "callback.val", null, null, null));
        });
        // the outer call's visitors are intact after the nested call
        assertEquals(77, DQKObj.get_property(node, "probe", null, null, null));
        DQKObj.set_property(node, "execute", null, null, null);
        DQKProc.setHandler(null);
        assertEquals(List.of(42, 42), values);
        assertEquals(List.of(42, 42), inner);
        DQKObj.destroy_DQKObj(node);
    }

    /**
     * A node destroyed by the callback handler while it executes in a
     * pipeline's run: its tag answers as a destroyed tag does at once, the
     * node is freed when the run returns, the run ends there and the node
     * leaves the pipeline's list.
     */
    @Test
    public void nodeDestroyedFromItsOwnCallback() {
        long node = DQKObj.create_dqk_object(CALLBACK_NODE);
        long other = DQKObj.create_dqk_object(CALLBACK_NODE);
        long pipe = DQKObj.create_dqk_object(new String[] {"DQKPipeline", "DQKObj"});
        for (long n : new long[] {node, other})
            DQKObj.set_property(pipe, "add.proc", new DQKObj(n, "DQKProc"), null, null);
        DQKObj.set_property(node, "callback.val", 1, null, null);
        DQKObj.set_property(other, "callback.val", 2, null, null);
        DQKObj.set_property(pipe, "init", null, null, null);
        List<Object> seen = new ArrayList<>();
        DQKProc.setHandler(v -> {
            seen.add(v);
            if (v == 1) {
                DQKObj.destroy_DQKObj(node);
                seen.add(DQKObj.is_tag_valid(node));
                seen.add(DQKObj.get_property(node, "callback.val", null, null, null));
            }
        });
        DQKObj.set_property(pipe, "execute", 0, null, null);
        assertEquals(List.of(1, false, "unknown.object.error.flag"), seen);
        assertEquals(1L, DQKObj.get_property(pipe, "last.execution.count", null, null, null));
        assertEquals(1, DQKObj.get_property(pipe, "get.num.procs", null, null, null));
        DQKObj.set_property(pipe, "execute", 1, null, null);  // the other node runs on
        DQKProc.setHandler(null);
        assertEquals(List.of(1, false, "unknown.object.error.flag", 2), seen);
        DQKObj.destroy_DQKObj(pipe);
        DQKObj.destroy_DQKObj(other);
    }

    @Test
    public void javaExceptionsReachTheCaller() {
        // the boxing method throws: the call fails at once and the
        // exception is the caller's
        long node = DQKObj.create_dqk_object(CALLBACK_NODE);
        assertThrows(ClassCastException.class, () -> DQKObj.set_property(node, "num.rows", "many", null, null));
        assertEquals(1000, DQKObj.get_property(node, "num.rows", null, null, null));
        DQKObj.destroy_DQKObj(node);
    }
}
