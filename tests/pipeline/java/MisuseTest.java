import static org.junit.Assert.*;

import com.dalvarin.dqkjava.DQKObj;
import com.dalvarin.dqkjava.DQKProcJavaTransform;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicReference;
import org.junit.BeforeClass;
import org.junit.Test;

/**
 * What a Java programmer gets wrong with the kit's library: class lists
 * copied from another kind of object, a transform object of another class,
 * chunk indexes no node can have, values of the wrong type or left out, a
 * converter that raises, and calls from a second thread while a call runs.
 * Each gets a clear answer or exception, and nothing is used as what it
 * is not.
 */
public class MisuseTest {
    static final String[] BUF = {"DQKMemoryBuf", "DQKBuf", "DQKObj"};
    static final String[] PIPE = {"DQKPipeline", "DQKObj"};

    @BeforeClass
    public static void register() {
        DQKObj.register_library_file(System.getenv("DQK_BASE"));
        DQKObj.register_library_file(System.getenv("DQK_JAVA"));
    }

    static Object get(long t, String name, Object a, Object b, Object c) { return DQKObj.get_property(t, name, a, b, c); }
    static Object set(long t, String name, Object a, Object b, Object c) { return DQKObj.set_property(t, name, a, b, c); }

    static long pipeline(long[] nodes, long[] bufs) {
        long pipe = DQKObj.create_dqk_object(PIPE);
        for (long n : nodes) set(pipe, "add.proc", new DQKObj(n, "DQKProc"), null, null);
        for (long b : bufs) set(pipe, "add.buf", new DQKObj(b, "DQKBuf"), null, null);
        set(pipe, "init", null, null, null);
        return pipe;
    }

    static void destroy(long... tags) {
        for (long t : tags) DQKObj.destroy_DQKObj(t);
    }

    /**
     * A class list that names a kind the object is not (a node created
     * with a buffer's list, a buffer with a node's): the object is not
     * taken as that kind, so no node reads a node as its buffer and no
     * pipeline runs a buffer as a node.
     */
    @Test
    public void aClassListNamingAnotherKindIsNotBelieved() {
        long node = DQKObj.create_dqk_object(new String[] {"DQKProcCount", "DQKProc", "DQKObj"});
        long fakeBuf = DQKObj.create_dqk_object(new String[] {"DQKProcCount", "DQKBuf", "DQKObj"});
        long fakeNode = DQKObj.create_dqk_object(new String[] {"DQKMemoryBuf", "DQKProc", "DQKObj"});
        long pipe = DQKObj.create_dqk_object(PIPE);
        assertTrue(node >= 0 && fakeBuf >= 0 && fakeNode >= 0);
        Object[][] table = {
            {node, "inbuf", new DQKObj(fakeBuf, "DQKBuf"), null, "num.inbufs"},
            {node, "outbuf", new DQKObj(fakeBuf, "DQKBuf"), null, "num.outbufs"},
            {node, "inbuf.list", 2, new DQKObj(fakeBuf, "DQKBuf"), "num.inbufs"},
            {pipe, "add.proc", new DQKObj(fakeNode, "DQKProc"), null, "get.num.procs"},
            {pipe, "add.buf", new DQKObj(fakeBuf, "DQKBuf"), null, "get.num.bufs"},
        };
        for (Object[] c : table) {
            long target = (Long) c[0];
            assertThrows((String) c[1], IllegalArgumentException.class, () -> set(target, (String) c[1], c[2], c[3], null));
            assertEquals(c[1] + " then " + c[4], 0, get(target, (String) c[4], null, null, null));
        }
        set(pipe, "init", null, null, null);
        set(pipe, "execute", 0, null, null);
        assertEquals(0L, get(pipe, "last.execution.count", null, null, null));
        destroy(pipe, node, fakeBuf, fakeNode);
    }

    /**
     * A buffer or node property given a value that names none (a tag never
     * made, a destroyed tag, a node's tag for a buffer, a text): refused
     * with an exception that says so, and the slot or list keeps what it
     * had; null still empties a slot.
     */
    @Test
    public void aValueNamingNoBufferIsRefusedAndTheSlotKept() {
        long node = DQKObj.create_dqk_object(new String[] {"DQKProcCount", "DQKProc", "DQKObj"});
        long buf = DQKObj.create_dqk_object(BUF), other = DQKObj.create_dqk_object(BUF);
        long gone = DQKObj.create_dqk_object(BUF);
        DQKObj.destroy_DQKObj(gone);
        long pipe = DQKObj.create_dqk_object(PIPE);
        set(node, "inbuf", new DQKObj(buf, "DQKBuf"), null, null);
        set(node, "outbuf", new DQKObj(other, "DQKBuf"), null, null);
        set(node, "inbuf.list", 1, new DQKObj(other, "DQKBuf"), null);
        set(pipe, "add.proc", new DQKObj(node, "DQKProc"), null, null);
        set(pipe, "add.buf", new DQKObj(buf, "DQKBuf"), null, null);
        Object[][] values = {
            {new DQKObj(1L << 40, "DQKBuf"), "tag " + (1L << 40) + " names no DQKBuf"},
            {new DQKObj(gone, "DQKBuf"), "tag " + gone + " names no DQKBuf"},
            {new DQKObj(-1, "DQKBuf"), "tag -1 names no DQKBuf"},
            {new DQKObj(node, "DQKBuf"), "tag " + node + " names no DQKBuf"},
            {"a buffer", "a DQKBuf property was given a java.lang.String, not a DQKObj or a tag"},
        };
        for (Object[] v : values) {
            Object[][] calls = {
                {node, "inbuf", v[0], null}, {node, "outbuf", v[0], null},
                {node, "inbuf.list", 1, v[0]}, {node, "outbuf.list", 0, v[0]},
                {pipe, "add.buf", v[0], null}, {pipe, "remove.buf", v[0], null},
            };
            for (Object[] c : calls) {
                long t = (Long) c[0];
                IllegalArgumentException e = assertThrows(c[1] + " " + v[0], IllegalArgumentException.class,
                                                          () -> set(t, (String) c[1], c[2], c[3], null));
                assertEquals(c[1].toString(), v[1], e.getMessage());
            }
            assertEquals(buf, ((DQKObj) get(node, "inbuf.list", 0, null, null)).tag);
            assertEquals(other, ((DQKObj) get(node, "inbuf.list", 1, null, null)).tag);
            assertEquals(other, ((DQKObj) get(node, "outbuf.list", 0, null, null)).tag);
            assertEquals(1, get(pipe, "get.num.bufs", null, null, null));
        }
        IllegalArgumentException e = assertThrows(IllegalArgumentException.class,
                                                  () -> set(pipe, "add.proc", new DQKObj(buf, "DQKProc"), null, null));
        assertEquals("tag " + buf + " names no DQKProc", e.getMessage());
        assertEquals(1, get(pipe, "get.num.procs", null, null, null));
        // null empties the slot, as before
        set(node, "inbuf.list", 1, null, null);
        assertEquals(1, get(node, "num.inbufs", null, null, null));
        set(node, "inbuf", null, null, null);
        assertEquals(0, get(node, "num.inbufs", null, null, null));
        destroy(pipe, node, buf, other);
    }

    /**
     * An object that is no converter (a text, an object without the four
     * conversion methods or with one of them missing) given as "converter":
     * one exception naming what it lacks, instead of a printed line for
     * every value converted; the converter set before stays.
     */
    @Test
    public void aConverterThatIsNotOneIsRefused() {
        Object good = new Object() {
            public String convertDoubleToString(double d) { return "<" + d + ">"; }
            public double convertStringToDouble(String s) { return 0; }
            public String convertDateToString(long t) { return null; }
            public long convertStringToDate(String s) { return 0; }
        };
        Object partial = new Object() {
            public String convertDoubleToString(double d) { return "?"; }
            public double convertStringToDouble(String s) { return 0; }
            public String convertDateToString(long t) { return null; }
            public long convertStringToDate(int wrongArgument) { return 0; }
        };
        long buf = DQKObj.create_dqk_object(BUF);
        set(buf, "num.rows", 4, null, null);
        set(buf, "num.columns", 1, null, null);
        set(buf, "column.type", 0, "string", null);
        assertNull(set(buf, "converter", good, null, null));
        Object[][] table = {
            {"not a converter", "java.lang.String has no method String convertDoubleToString(double): it is not a converter"},
            {42, "java.lang.Integer has no method String convertDoubleToString(double): it is not a converter"},
            {partial, partial.getClass().getName() + " has no method long convertStringToDate(String): it is not a converter"},
        };
        for (Object[] c : table) {
            IllegalArgumentException e = assertThrows(IllegalArgumentException.class, () -> set(buf, "converter", c[0], null, null));
            assertEquals(c[1], e.getMessage());
            e = assertThrows(IllegalArgumentException.class, () -> DQKObj.set_global_property("converter", c[0], null, null));
            assertEquals(c[1], e.getMessage());
        }
        // the good converter still turns doubles into this buffer's texts
        List<String> texts = new ArrayList<>();
        long[] k = new long[2];
        for (int j = 0; j < 2; j++) {
            final int me = j;
            k[j] = DQKObj.create_dqk_object(new String[] {"DQKProcJavaTransform", "DQKProc", "DQKObj"});
            set(k[j], "num.rows", 2, null, null);
            set(k[j], "java.transform.object", new DQKProcJavaTransform() {
                @Override public void processChunk() {
                    if (me == 0) {
                        set(k[0], "write.output.doubles", 0, 0, new double[] {1.5, -2});
                        set(k[0], "chunk.output.release", 0, 2, null);
                    } else {
                        String[] s = new String[2];
                        set(k[1], "read.input.strings", 0, 0, s);
                        texts.addAll(List.of(s));
                    }
                }
            }, null, null);
        }
        set(k[0], "outbuf", new DQKObj(buf, "DQKBuf"), null, null);
        set(k[1], "inbuf", new DQKObj(buf, "DQKBuf"), null, null);
        long pipe = pipeline(k, new long[] {buf});
        set(pipe, "execute", 0, null, null);
        assertEquals(List.of("<1.5>", "<-2.0>"), texts);
        assertNull(set(buf, "converter", null, null, null));  // null still removes it
        destroy(pipe, k[0], k[1], buf);
    }

    /**
     * An object created with a class list that lacks "DQKObj" is no valid
     * tag for property calls, but Java made it and can destroy it: its tag
     * then goes.  A kit-owned object stays the kit's.
     */
    @Test
    public void anObjectWhoseListLacksDQKObjCanBeDestroyed() {
        for (String[] list : new String[][] {{"DQKMemoryBuf"}, {"DQKMemoryBuf", "DQKBuf"}, {"DQKPipeline"}}) {
            long t = DQKObj.create_dqk_object(list);
            assertTrue(t >= 0);
            assertFalse(DQKObj.is_tag_valid(t));
            assertEquals(list[0], DQKObj.get_first_class_from_tag(t));
            DQKObj.destroy_DQKObj(t);
            assertEquals("", DQKObj.get_first_class_from_tag(t));
            DQKObj.destroy_DQKObj(t);  // a second time: nothing
        }
        // linked to a node as its buffer (its list names DQKBuf): destroyed, the node lets go of it
        long node = DQKObj.create_dqk_object(new String[] {"DQKProcCount", "DQKProc", "DQKObj"});
        long buf = DQKObj.create_dqk_object(new String[] {"DQKMemoryBuf", "DQKBuf"});
        set(node, "inbuf", new DQKObj(buf, "DQKBuf"), null, null);
        assertEquals(1, get(node, "num.inbufs", null, null, null));
        DQKObj.destroy_DQKObj(buf);
        assertEquals("", DQKObj.get_first_class_from_tag(buf));
        assertEquals(0, get(node, "num.inbufs", null, null, null));
        destroy(node);
    }

    static final class Counting extends DQKProcJavaTransform {
        int chunks;
        @Override public void processChunk() { chunks++; }
    }

    /**
     * A "java.transform.object" that is not a DQKProcJavaTransform has no
     * processChunk: the node has no Java transform object, at init and when
     * such an object replaces the node's own during a run, and consumes
     * nothing instead of reporting each chunk done.
     */
    @Test
    public void aTransformObjectOfAnotherClassIsNone() {
        for (Object wrong : new Object[] {"not a transform", 5, new Object()}) {
            long n = DQKObj.create_dqk_object(new String[] {"DQKProcJavaTransform", "DQKProc", "DQKObj"});
            set(n, "java.transform.object", wrong, null, null);
            assertSame(wrong, get(n, "java.transform.object", null, null, null));
            long pipe = pipeline(new long[] {n}, new long[0]);
            assertEquals(String.valueOf(wrong), "no java transform object", get(n, "error", null, null, null));
            set(pipe, "execute", 0, null, null);
            assertEquals(false, get(n, "done", null, null, null));
            destroy(pipe, n);
        }

        // replaced by a wrong object during the run, after its first chunk
        long[] k = new long[1];
        int[] chunks = {0};
        k[0] = DQKObj.create_dqk_object(new String[] {"DQKProcJavaTransform", "DQKProc", "DQKObj"});
        set(k[0], "java.transform.object", new DQKProcJavaTransform() {
            @Override public void processChunk() {
                chunks[0]++;
                set(k[0], "java.transform.object", "not a transform", null, null);
                set(k[0], "chunk.next.done", false, null, null);
            }
        }, null, null);
        long pipe = pipeline(new long[] {k[0]}, new long[0]);
        set(pipe, "execute", 3, null, null);
        assertEquals(1, chunks[0]);
        assertEquals("no java transform object", get(k[0], "error", null, null, null));
        assertEquals(false, get(k[0], "done", null, null, null));
        destroy(pipe, k[0]);
    }

    /**
     * Chunk queries and blob cells of an input or output index that no
     * node can have (above the 20000 slots) answer as an index without an
     * entry does (0, false, an invalid cell), at once and without making
     * entries up to that index; release instructions for it change nothing.
     */
    @Test
    public void chunkIndexesNoNodeCanHave() {
        List<String> odd = new ArrayList<>();
        long[] k = new long[1];
        k[0] = DQKObj.create_dqk_object(new String[] {"DQKProcJavaTransform", "DQKProc", "DQKObj"});
        set(k[0], "java.transform.object", new DQKProcJavaTransform() {
            @Override public void processChunk() {
                long n = k[0];
                for (int i : new int[] {20001, 1 << 30, Integer.MAX_VALUE}) {
                    Object[][] table = {
                        {"chunk.input.rows", i, null, null, 0},
                        {"chunk.output.rows", i, null, null, 0},
                        {"chunk.input.pos", i, null, null, 0L},
                        {"chunk.output.pos", i, null, null, 0L},
                        {"chunk.input.last", i, null, null, false},
                        {"blob.na", i, 0, 0, true},
                        {"blob.length", i, 0, 0, 0L},
                        {"open.read.blob", i, 0, 0, false},
                        {"open.write.blob", i, 0, 0, false},
                        {"open.batch.read.blob", i, 0, null, false},
                        {"open.batch.write.blob", i, null, null, false},
                    };
                    for (Object[] c : table) {
                        Object got = get(n, (String) c[0], c[1], c[2], c[3]);
                        if (!c[4].equals(got)) odd.add(c[0] + " " + i + ": " + got);
                    }
                    set(n, "chunk.input.release", i, 5, null);
                    set(n, "chunk.output.release", i, 5, null);
                    set(n, "chunk.next.input.pos", i, 3L, null);
                    set(n, "chunk.input.release.all", i, null, null);
                    set(n, "blob.na", i, 0, 0);
                }
            }
        }, null, null);
        long pipe = pipeline(new long[] {k[0]}, new long[0]);
        set(pipe, "execute", 0, null, null);
        assertEquals(List.of(), odd);
        assertEquals(false, get(k[0], "has.error", null, null, null));
        assertEquals(true, get(k[0], "done", null, null, null));
        destroy(pipe, k[0]);
    }

    /**
     * A number property given null (left out) or a value that is not a
     * number: the exception says what the property takes and what it got,
     * and the property keeps its value.
     */
    @Test
    public void valuesLeftOutOrNotNumbersSayWhatWasWanted() {
        long buf = DQKObj.create_dqk_object(BUF);
        long node = DQKObj.create_dqk_object(new String[] {"DQKProcCount", "DQKProc", "DQKObj"});
        set(buf, "num.columns", 2, null, null);
        set(buf, "column.type", 1, "factor", null);
        Object rows = get(buf, "num.rows", null, null, null);
        Object[][] table = {
            // object, set?, property, value, exception, message
            {buf, true, "num.rows", null, NullPointerException.class, "a 32-bit integer property was given null, not a number"},
            {buf, true, "num.rows", "many", ClassCastException.class, "a 32-bit integer property was given a java.lang.String, not a number"},
            {buf, true, "num.rows", new int[1], ClassCastException.class, "a 32-bit integer property was given a [I, not a number"},
            {node, true, "rows.done", null, NullPointerException.class, "a 64-bit integer property was given null, not a number"},
            {node, true, "rows.done", true, ClassCastException.class, "a 64-bit integer property was given a java.lang.Boolean, not a number"},
            {buf, true, "error.on.level.overflow", null, NullPointerException.class, "a logical property was given null, not a Boolean or a number"},
            {buf, true, "error.on.level.overflow", "yes", ClassCastException.class, "a logical property was given a java.lang.String, not a Boolean or a number"},
            {buf, false, "map.double.to.level", null, NullPointerException.class, "a double property was given null, not a number"},
            {buf, false, "map.double.to.level", "1.5", ClassCastException.class, "a double property was given a java.lang.String, not a number"},
        };
        for (Object[] c : table) {
            long t = (Long) c[0];
            String name = (String) c[2];
            Object value = c[3];
            @SuppressWarnings("unchecked")
            Class<? extends Throwable> type = (Class<? extends Throwable>) c[4];
            Throwable e;
            if ((Boolean) c[1]) {
                e = assertThrows(name, type, () -> set(t, name, value, null, null));
            } else {
                e = assertThrows(name, type, () -> get(t, name, 1, value, null));  // the second value
            }
            assertEquals(name, c[5], e.getMessage());
        }
        assertEquals(rows, get(buf, "num.rows", null, null, null));
        assertEquals(0L, get(node, "rows.done", null, null, null));
        destroy(buf, node);
    }

    /**
     * A converter whose methods raise while a block copy converts many
     * rows: the first exception reaches the caller of "execute", and the
     * conversions after it fail without calling Java again and without a
     * line each (the test's run fails on a "JavaConverter: bad call" line).
     */
    @Test
    public void aConverterThatRaisesStopsConverting() {
        int[] calls = {0};
        Object converter = new Object() {
            public String convertDoubleToString(double d) {
                calls[0]++;
                throw new IllegalStateException("no text for " + d);
            }
            public double convertStringToDouble(String s) {
                calls[0]++;
                throw new IllegalStateException("no number for " + s);
            }
            public String convertDateToString(long t) { return null; }
            public long convertStringToDate(String s) { return 0; }
        };
        long in = DQKObj.create_dqk_object(BUF), out = DQKObj.create_dqk_object(BUF);
        for (long b : new long[] {in, out}) {
            set(b, "num.rows", 40, null, null);
            set(b, "num.columns", 1, null, null);
        }
        set(out, "column.type", 0, "string", null);
        set(out, "converter", converter, null, null);
        long[] k = new long[2];
        k[0] = DQKObj.create_dqk_object(new String[] {"DQKProcJavaTransform", "DQKProc", "DQKObj"});
        set(k[0], "num.rows", 20, null, null);
        set(k[0], "java.transform.object", new DQKProcJavaTransform() {
            @Override public void processChunk() {
                double[] x = new double[20];
                for (int i = 0; i < 20; i++) x[i] = i + 0.5;
                set(k[0], "write.output.doubles", 0, 0, x);
            }
        }, null, null);
        k[1] = DQKObj.create_dqk_object(new String[] {"DQKProcJavaTransform", "DQKProc", "DQKObj"});
        set(k[1], "num.rows", 20, null, null);
        set(k[1], "java.transform.object", new DQKProcJavaTransform() {
            @Override public void processChunk() {
                set(k[1], "copy.data.input", 0, 0, 0);
                set(k[1], "copy.data.output", 0, 0, 0);
                set(k[1], "copy.data", 20, 1, null);  // twenty doubles to text
            }
        }, null, null);
        set(k[0], "outbuf", new DQKObj(in, "DQKBuf"), null, null);
        set(k[1], "inbuf", new DQKObj(in, "DQKBuf"), null, null);
        set(k[1], "outbuf", new DQKObj(out, "DQKBuf"), null, null);
        long pipe = pipeline(k, new long[] {in, out});
        IllegalStateException e = assertThrows(IllegalStateException.class, () -> set(pipe, "execute", 0, null, null));
        assertEquals("no text for 0.5", e.getMessage());
        assertEquals(1, calls[0]);
        assertEquals("exception executing java transform", get(k[1], "error", null, null, null));
        destroy(pipe, k[0], k[1], in, out);
    }

    /**
     * A call from a second thread while a pipeline runs on the first (here
     * blocked inside a transform's processChunk) is refused with an
     * IllegalStateException and changes nothing; the run goes on unharmed.
     * Between calls any thread may call, and a pipeline built on one
     * thread runs on another.
     */
    @Test
    public void aSecondThreadWaitsItsTurn() throws Exception {
        long buf = DQKObj.create_dqk_object(BUF);
        CountDownLatch inside = new CountDownLatch(1), release = new CountDownLatch(1);
        List<Object> seen = new ArrayList<>();
        long[] k = new long[1];
        k[0] = DQKObj.create_dqk_object(new String[] {"DQKProcJavaTransform", "DQKProc", "DQKObj"});
        set(k[0], "num.rows", 4, null, null);
        set(k[0], "java.transform.object", new DQKProcJavaTransform() {
            @Override public void processChunk() {
                seen.add(get(k[0], "chunk.output.rows", 0, null, null));
                inside.countDown();
                try {
                    release.await();
                } catch (InterruptedException x) {
                    Thread.currentThread().interrupt();
                }
                // the environment and state are still this thread's
                seen.add(get(k[0], "chunk.output.rows", 0, null, null));
                set(k[0], "write.output.doubles", 0, 0, new double[] {1, 2, 3, 4});
            }
        }, null, null);
        set(buf, "num.rows", 8, null, null);
        set(buf, "num.columns", 1, null, null);
        set(k[0], "outbuf", new DQKObj(buf, "DQKBuf"), null, null);
        long pipe = pipeline(new long[] {k[0]}, new long[] {buf});
        AtomicReference<Throwable> failed = new AtomicReference<>();
        Thread runner = new Thread(() -> {
            try {
                set(pipe, "execute", 0, null, null);
            } catch (Throwable x) {
                failed.set(x);
            }
        });
        runner.start();
        if (!inside.await(60, TimeUnit.SECONDS)) {
            release.countDown();
            fail("the transform never ran: " + failed.get());
        }
        String busy = "The kit is busy with a call from another thread: libdqkjava takes one call at a time";
        List<Runnable> calls = List.of(
            () -> get(buf, "num.rows", null, null, null),
            () -> set(buf, "num.rows", 3, null, null),
            () -> get(k[0], "chunk.output.rows", 0, null, null),
            () -> set(k[0], "chunk.next.done", false, null, null),
            () -> set(k[0], "write.output.doubles", 0, 0, new double[4]),
            () -> DQKObj.get_global_property("num.tags", null, null, null),
            () -> DQKObj.set_global_property("debug.dll.flag", true, null, null),
            () -> DQKObj.create_dqk_object(BUF),
            () -> DQKObj.destroy_DQKObj(buf),
            () -> DQKObj.is_tag_valid(buf),
            () -> DQKObj.get_first_class_from_tag(buf),
            () -> DQKObj.register_library_file("/no/such/lib.so"));
        try {
            for (Runnable c : calls) {
                IllegalStateException e = assertThrows(IllegalStateException.class, c::run);
                assertEquals(busy, e.getMessage());
            }
        } finally {
            release.countDown();
        }
        runner.join();
        assertNull(failed.get());
        assertEquals(List.of(4, 4), seen);
        assertEquals(true, get(k[0], "done", null, null, null));
        assertEquals(8, get(buf, "num.rows", null, null, null));
        assertEquals(false, DQKObj.get_global_property("debug.dll.flag", null, null, null));

        // between calls: another thread runs what this one built
        long[] made = new long[1];
        Thread other = new Thread(() -> {
            set(pipe, "init", null, null, null);
            set(pipe, "execute", 0, null, null);
            made[0] = DQKObj.create_dqk_object(BUF);
        });
        seen.clear();
        other.start();
        other.join();
        assertEquals(List.of(4, 4), seen);
        assertTrue(DQKObj.is_tag_valid(made[0]));
        destroy(pipe, k[0], buf, made[0]);
    }
}
