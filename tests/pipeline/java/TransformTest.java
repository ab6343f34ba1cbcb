import static org.junit.Assert.*;

import com.dalvarin.dqkjava.DQKObj;
import com.dalvarin.dqkjava.DQKProcJavaTransform;
import java.util.ArrayList;
import java.util.List;
import org.junit.BeforeClass;
import org.junit.Rule;
import org.junit.Test;
import org.junit.rules.TemporaryFolder;

/** Pipelines whose nodes are Java transforms. */
public class TransformTest {
    static final String[] TRANSFORM = {"DQKProcJavaTransform", "DQKProc", "DQKObj"};
    static final String[] BUF = {"DQKMemoryBuf", "DQKBuf", "DQKObj"};
    static final int TOTAL = 10, CHUNK = 4;
    static final String[] LEVELS = {"lo", "mid", "hi"};

    /** Scratch folders, removed after each test however it ends. */
    @Rule public final TemporaryFolder scratch = new TemporaryFolder();

    @BeforeClass
    public static void register() {
        DQKObj.register_library_file(System.getenv("DQK_BASE"));
        DQKObj.register_library_file(System.getenv("DQK_JAVA"));
    }

    static Object get(long t, String name, Object a) { return DQKObj.get_property(t, name, a, null, null); }
    static void set(long t, String name, Object a, Object b, Object c) { DQKObj.set_property(t, name, a, b, c); }

    static long buffer() {
        long b = DQKObj.create_dqk_object(BUF);
        set(b, "num.rows", 8, null, null);
        set(b, "num.columns", 3, null, null);
        set(b, "column.type", 1, "factor", null);
        set(b, "column.type", 2, "string", null);
        return b;
    }

    static long transform(DQKProcJavaTransform t) {
        long n = DQKObj.create_dqk_object(TRANSFORM);
        assertTrue(n >= 0);
        set(n, "num.rows", CHUNK, null, null);
        set(n, "java.transform.object", t, null, null);
        return n;
    }

    /** Writes rows 0..TOTAL-1: x = 1.5 k, f = LEVELS[k % 3], s = "s" + k. */
    static final class Source extends DQKProcJavaTransform {
        long node;
        int written;
        final List<Boolean> doneFlags = new ArrayList<>();
        @Override public void processChunk() {
            int n = Math.min((Integer) get(node, "chunk.output.rows", 0), TOTAL - written);
            double[] x = new double[n];
            String[] f = new String[n], s = new String[n];
            for (int i = 0; i < n; i++) {
                int k = written + i;
                x[i] = 1.5 * k;
                f[i] = LEVELS[k % 3];
                s[i] = "s" + k;
            }
            set(node, "write.output.doubles", 0, 0, x);
            set(node, "write.output.strings", 0, 1, f);
            set(node, "write.output.strings", 0, 2, s);
            set(node, "chunk.output.release", 0, n, null);
            written += n;
            set(node, "chunk.next.done", written == TOTAL, null, null);
            doneFlags.add(written == TOTAL);
        }
    }

    /** Copies its input to its output by a block copy of the three columns. */
    static final class Copy extends DQKProcJavaTransform {
        long node;
        int chunks;
        @Override public void processChunk() {
            int n = (Integer) get(node, "chunk.input.rows", 0);
            set(node, "copy.data.input", 0, 0, 0);
            set(node, "copy.data.output", 0, 0, 0);
            set(node, "copy.data", n, 3, null);
            set(node, "chunk.output.release", 0, n, null);
            set(node, "chunk.next.done", get(node, "chunk.input.last", 0), null, null);
            chunks++;
        }
    }

    /** Reads what arrives: the doubles and the texts of all three columns. */
    static final class Sink extends DQKProcJavaTransform {
        long node;
        final List<Double> x = new ArrayList<>();
        final List<String> f = new ArrayList<>(), s = new ArrayList<>();
        @Override public void processChunk() {
            int n = (Integer) get(node, "chunk.input.rows", 0);
            double[] dx = new double[n];
            String[] tf = new String[n], ts = new String[n];
            set(node, "read.input.doubles", 0, 0, dx);
            set(node, "read.input.strings", 0, 1, tf);
            set(node, "read.input.strings", 0, 2, ts);
            for (int i = 0; i < n; i++) {
                x.add(dx[i]);
                f.add(tf[i]);
                s.add(ts[i]);
            }
            set(node, "chunk.next.done", get(node, "chunk.input.last", 0), null, null);
        }
    }

    @Test
    public void columnsThroughAPipelineOfChunks() {
        Source src = new Source();
        Copy copy = new Copy();
        Sink sink = new Sink();
        long a = buffer(), b = buffer();
        src.node = transform(src);
        copy.node = transform(copy);
        sink.node = transform(sink);
        set(src.node, "outbuf", new DQKObj(a, "DQKBuf"), null, null);
        set(copy.node, "inbuf", new DQKObj(a, "DQKBuf"), null, null);
        set(copy.node, "outbuf", new DQKObj(b, "DQKBuf"), null, null);
        set(sink.node, "inbuf", new DQKObj(b, "DQKBuf"), null, null);
        long pipe = DQKObj.create_dqk_object(new String[] {"DQKPipeline", "DQKObj"});
        for (long n : new long[] {src.node, copy.node, sink.node}) set(pipe, "add.proc", new DQKObj(n, "DQKProc"), null, null);
        for (long n : new long[] {a, b}) set(pipe, "add.buf", new DQKObj(n, "DQKBuf"), null, null);
        set(pipe, "init", null, null, null);
        set(pipe, "execute", 0, null, null);
        for (long n : new long[] {src.node, copy.node, sink.node}) {
            assertEquals(String.valueOf(get(n, "error", null)), false, get(n, "has.error", null));
            assertEquals(true, get(n, "done", null));
        }
        assertEquals(List.of(false, false, true), src.doneFlags);  // 4 + 4 + 2 rows
        assertEquals(3, copy.chunks);
        assertEquals(TOTAL, sink.x.size());
        for (int k = 0; k < TOTAL; k++) {
            assertEquals(1.5 * k, sink.x.get(k), 0.0);
            assertEquals(LEVELS[k % 3], sink.f.get(k));
            assertEquals("s" + k, sink.s.get(k));
        }
        assertEquals((long) TOTAL, get(sink.node, "rows.done", null));
        DQKObj.destroy_DQKObj(pipe);
        for (long n : new long[] {src.node, copy.node, sink.node, a, b}) DQKObj.destroy_DQKObj(n);
    }

    @Test
    public void badCopySpecifications() {
        Source src = new Source();
        long a = buffer(), b = buffer();
        src.node = transform(src);
        long bad = DQKObj.create_dqk_object(TRANSFORM);
        set(bad, "num.rows", CHUNK, null, null);
        DQKProcJavaTransform t = new DQKProcJavaTransform() {
            @Override public void processChunk() {
                set(bad, "copy.data.input", 0, 0, 0);
                set(bad, "copy.data.output", 0, 1, 0);
                set(bad, "copy.data", 2, 3, null);  // columns 1..3 of a 3-column output
            }
        };
        set(bad, "java.transform.object", t, null, null);
        set(src.node, "outbuf", new DQKObj(a, "DQKBuf"), null, null);
        set(bad, "inbuf", new DQKObj(a, "DQKBuf"), null, null);
        set(bad, "outbuf", new DQKObj(b, "DQKBuf"), null, null);
        long pipe = DQKObj.create_dqk_object(new String[] {"DQKPipeline", "DQKObj"});
        set(pipe, "add.proc", new DQKObj(src.node, "DQKProc"), null, null);
        set(pipe, "add.proc", new DQKObj(bad, "DQKProc"), null, null);
        set(pipe, "add.buf", new DQKObj(a, "DQKBuf"), null, null);
        set(pipe, "add.buf", new DQKObj(b, "DQKBuf"), null, null);
        set(pipe, "init", null, null, null);
        set(pipe, "execute", 0, null, null);
        assertEquals("copyData: bad copy specs", get(bad, "error", null));
        DQKObj.destroy_DQKObj(pipe);
        for (long n : new long[] {src.node, bad, a, b}) DQKObj.destroy_DQKObj(n);
    }

    @Test
    public void initWithoutAJavaObject() {
        long n = DQKObj.create_dqk_object(TRANSFORM);
        set(n, "init", null, null, null);
        assertEquals("no java transform object", get(n, "error", null));
        DQKObj.destroy_DQKObj(n);
    }

    static Object getv(long t, String name, Object a, Object b, Object c) { return DQKObj.get_property(t, name, a, b, c); }

    /** A one-column blob buffer over the row and blob files of dir. */
    static long blobBuffer(java.io.File dir) {
        long buf = DQKObj.create_dqk_object(new String[] {"DQKBackingFileBuf", "DQKBuf", "DQKObj"});
        set(buf, "num.rows", 8, null, null);
        set(buf, "num.columns", 1, null, null);
        set(buf, "column.type", 0, "blob", null);
        set(buf, "backing.file.name", new java.io.File(dir, "rows").getPath(), null, null);
        set(buf, "blob.file.name", new java.io.File(dir, "blobs").getPath(), null, null);
        return buf;
    }

    /** Runs a pipeline of one transform node over one buffer, as its input or output. */
    static void runOne(long node, long buf, boolean input) {
        set(node, input ? "inbuf" : "outbuf", new DQKObj(buf, "DQKBuf"), null, null);
        long pipe = DQKObj.create_dqk_object(new String[] {"DQKPipeline", "DQKObj"});
        set(pipe, "add.proc", new DQKObj(node, "DQKProc"), null, null);
        set(pipe, "add.buf", new DQKObj(buf, "DQKBuf"), null, null);
        set(pipe, "init", null, null, null);
        set(pipe, "execute", 0, null, null);
        assertEquals(get(node, "error", null) + " / " + get(buf, "error", null), false, get(node, "has.error", null));
        DQKObj.destroy_DQKObj(pipe);
    }

    static String text(byte[] b, int from, int n) { return new String(b, from, n, java.nio.charset.StandardCharsets.US_ASCII); }

    /**
     * Blobs of 3, NA and 5 bytes ("abc", -, "defgh") written cell by cell
     * into the blob file of a buffer, then read back by a second pipeline
     * once the first has ended (the rows and blobs are then on file): one
     * cell, and the column as one stream, cut where the asked length ends.
     * A cell outside the chunk is a failure both ways and has no bytes.
     */
    @Test
    public void blobsWrittenThenReadBack() throws Exception {
        java.io.File dir = scratch.newFolder("dqkblob");
        List<Object> wrote = new ArrayList<>(), read = new ArrayList<>();
        List<String> bytes = new ArrayList<>();
        long[] w = new long[1], r = new long[1];
        w[0] = transform(new DQKProcJavaTransform() {
            @Override public void processChunk() {
                long n = w[0];
                byte[] b = "abcdefgh".getBytes(java.nio.charset.StandardCharsets.US_ASCII);
                wrote.add(getv(n, "open.write.blob", 0, 0, 0));
                wrote.add(getv(n, "write.blob.data", b, 0, 3));
                wrote.add(getv(n, "close.write.blob", null, null, null));
                set(n, "blob.na", 0, 0, 1);
                wrote.add(getv(n, "open.write.blob", 0, 0, 2));
                wrote.add(getv(n, "write.blob.data", b, 3, 6));  // the array holds 8: refused
                wrote.add(getv(n, "write.blob.data", b, 3, 5));
                wrote.add(getv(n, "close.write.blob", null, null, null));
                wrote.add(getv(n, "open.write.blob", 0, 0, 3));   // the chunk has rows 0 to 2
                wrote.add(getv(n, "open.write.blob", 0, 1, 0));   // and one column
                wrote.add(getv(n, "open.write.blob", 0, 0, -1));
                set(n, "chunk.output.release", 0, 3, null);
            }
        });
        set(w[0], "num.rows", 3, null, null);
        long out = blobBuffer(dir);
        runOne(w[0], out, false);
        assertEquals(List.of(true, 3, true, true, 0, 5, true, false, false, false), wrote);

        r[0] = transform(new DQKProcJavaTransform() {
            @Override public void processChunk() {
                long n = r[0];
                read.add(get(n, "chunk.input.rows", 0));
                // outside the chunk: nothing opened, no bytes, NA
                read.add(getv(n, "open.read.blob", 0, 0, 3));
                read.add(getv(n, "open.read.blob", 0, 1, 0));
                read.add(getv(n, "blob.length", 0, 0, 3));
                read.add(getv(n, "blob.na", 0, 0, -1));
                read.add(getv(n, "blob.na", 0, 0, 1));
                read.add(getv(n, "blob.na", 0, 0, 2));
                read.add(getv(n, "blob.length", 0, 0, 0));
                read.add(getv(n, "blob.length", 0, 0, 2));
                // one cell
                byte[] cell = new byte[6];
                read.add(getv(n, "open.read.blob", 0, 0, 2));
                read.add(getv(n, "read.blob.data", new byte[4], 0, 5));  // array too short
                read.add(getv(n, "read.blob.data", cell, 1, 5));
                read.add(getv(n, "close.read.blob", null, null, null));
                bytes.add(text(cell, 1, 5));
                // the column as one stream: 3 + 3 bytes, then the last 2
                byte[] a = new byte[7], b = new byte[7];
                read.add(getv(n, "open.batch.read.blob", 0, 0, null));
                read.add(getv(n, "read.batch.blob.data", a, 1, 6));
                read.add(getv(n, "read.batch.blob.data", b, 1, 6));
                read.add(getv(n, "read.batch.blob.data", b, 1, 6));
                read.add(getv(n, "close.batch.read.blob", null, null, null));
                bytes.add(text(a, 1, 6));
                bytes.add(text(b, 1, 2));
                // asked for 0 bytes: nothing moves
                byte[] c = new byte[8];
                read.add(getv(n, "open.batch.read.blob", 0, 0, null));
                read.add(getv(n, "read.batch.blob.data", c, 0, 0));
                read.add(getv(n, "read.batch.blob.data", c, 0, 8));
                bytes.add(text(c, 0, 8));
                read.add(getv(n, "open.batch.read.blob", 0, 1, null));  // no such column
            }
        });
        long in = blobBuffer(dir);
        set(in, "backing.file.total.rows", 3L, null, null);
        runOne(r[0], in, true);
        assertEquals(List.of(3, false, false, 0L, true, true, false, 3L, 5L,
                             true, 0, 5, true,
                             true, 6, 2, 0, true,
                             true, 0, 8, false), read);
        assertEquals(List.of("defgh", "abcdef", "gh", "abcdefgh"), bytes);
        for (long k : new long[] {w[0], r[0], out, in}) DQKObj.destroy_DQKObj(k);
    }

    /** A converter whose number for a text is its length. */
    public static final class Lengths {
        public String convertDoubleToString(double d) { return Double.toString(d); }
        public double convertStringToDouble(String s) { return s.length(); }
        public String convertDateToString(long t) { return Long.toString(t); }
        public long convertStringToDate(String s) { return s.length(); }
    }

    /**
     * Values in boxes other than the plain ones, names made at run time and
     * names that share a length (the name cache's slot), arrays of the wrong
     * type, one array passed again, then a shorter one and then as the wrong
     * type, doubles read from a text column through a Java converter: the
     * answers are those of the plain calls, and a wrong array is left alone.
     */
    @Test
    public void valuesNamesAndArraysOfEveryKind() {
        Source src = new Source();
        long a = buffer();
        src.node = transform(src);
        List<Double> x = new ArrayList<>();
        List<String> odd = new ArrayList<>();
        long[] k = new long[1];
        DQKProcJavaTransform probe = new DQKProcJavaTransform() {
            @Override public void processChunk() {
                long n = k[0];
                int rows = (Integer) get(n, "chunk.input.rows", 0);
                // same length as "chunk.input.rows": all three share a slot
                Object pos = get(n, "chunk.output.pos", 0), last = get(n, "chunk.input.last", 0);
                if (!Integer.valueOf(rows).equals(get(n, new String("chunk.input.rows"), 0L))) odd.add("name");
                if (!Integer.valueOf(rows).equals(get(n, "chunk.input.rows", (short) 0))) odd.add("short");
                if (!(pos instanceof Long) || !(last instanceof Boolean)) odd.add("types");
                int[] wrong = {7, 7, 7, 7};
                set(n, "read.input.doubles", 0, 0, wrong);
                set(n, "read.input.doubles", 0, 0, 5);
                if (wrong[0] != 7 || wrong[3] != 7) odd.add("wrong array");
                double[] dx = new double[rows], len = new double[rows];
                set(n, "read.input.doubles", 0.0, 0L, dx);  // index and column as Double and Long
                for (double d : dx) x.add(d);
                double[] one = {-1};
                set(n, "read.input.doubles", 0, 0, dx);      // the same array again
                set(n, "read.input.level.nums", 0, 0, dx);   // doubles where ints go: left alone
                set(n, "read.input.doubles", 0, 0, one);     // a shorter one: its one row
                for (int i = 0; i < rows; i++)
                    if (dx[i] != x.get(x.size() - rows + i)) odd.add("read again " + dx[i]);
                if (rows > 0 && one[0] != dx[0]) odd.add("short array " + one[0]);
                set(n, "read.input.doubles", 0, 2, len);  // texts "s<k>" through the Java converter
                for (int i = 0; i < rows; i++)
                    if (len[i] != ("s" + (x.size() - rows + i)).length()) odd.add("converted " + len[i]);
                set(n, "chunk.next.done", (Boolean) last ? 1 : 0, null, null);  // a logical as an Integer
            }
        };
        k[0] = transform(probe);
        set(a, "converter", new Lengths(), null, null);
        set(src.node, "outbuf", new DQKObj(a, "DQKBuf"), null, null);
        set(k[0], "inbuf", new DQKObj(a, "DQKBuf"), null, null);
        long pipe = DQKObj.create_dqk_object(new String[] {"DQKPipeline", "DQKObj"});
        set(pipe, "add.proc", new DQKObj(src.node, "DQKProc"), null, null);
        set(pipe, "add.proc", new DQKObj(k[0], "DQKProc"), null, null);
        set(pipe, "add.buf", new DQKObj(a, "DQKBuf"), null, null);
        set(pipe, "init", null, null, null);
        set(pipe, "execute", 0, null, null);
        assertEquals(List.of(), odd);
        assertEquals(false, get(k[0], "has.error", null));
        assertEquals(true, get(k[0], "done", null));
        assertEquals(TOTAL, x.size());
        for (int i = 0; i < TOTAL; i++) assertEquals(1.5 * i, x.get(i), 0.0);
        DQKObj.destroy_DQKObj(pipe);
        for (long n : new long[] {src.node, k[0], a}) DQKObj.destroy_DQKObj(n);
    }

    /**
     * Property calls nested three deep (a Java converter reading through the
     * same node), each under a name of the same text but its own String: the
     * names share one slot of the name cache, which then holds more names in
     * use than it has ways.  Every level reads the texts' lengths.
     */
    @Test
    public void nestedCallsUnderNamesOfOneSlot() {
        Source src = new Source();
        long a = buffer();
        src.node = transform(src);
        long[] k = new long[1];
        List<String> odd = new ArrayList<>();
        int[] depth = {0};
        Object converter = new Object() {
            public String convertDoubleToString(double d) { return Double.toString(d); }
            public double convertStringToDouble(String s) {
                if (depth[0] < 3) {  // read the first row again, one level deeper
                    depth[0]++;
                    double[] one = new double[1];
                    set(k[0], new String("read.input.doubles"), 0, 2, one);
                    if (one[0] != 2) odd.add("depth " + depth[0] + " read " + one[0]);
                    depth[0]--;
                }
                return s.length();
            }
            public String convertDateToString(long t) { return Long.toString(t); }
            public long convertStringToDate(String s) { return s.length(); }
        };
        k[0] = transform(new DQKProcJavaTransform() {
            @Override public void processChunk() {
                long n = k[0];
                int rows = (Integer) get(n, "chunk.input.rows", 0);
                double[] len = new double[rows];
                set(n, new String("read.input.doubles"), 0, 2, len);  // texts "s<k>"
                for (int i = 0; i < rows; i++)
                    if (len[i] != 2) odd.add("row " + i + " read " + len[i]);
            }
        });
        set(a, "converter", converter, null, null);
        set(src.node, "outbuf", new DQKObj(a, "DQKBuf"), null, null);
        set(k[0], "inbuf", new DQKObj(a, "DQKBuf"), null, null);
        long pipe = DQKObj.create_dqk_object(new String[] {"DQKPipeline", "DQKObj"});
        set(pipe, "add.proc", new DQKObj(src.node, "DQKProc"), null, null);
        set(pipe, "add.proc", new DQKObj(k[0], "DQKProc"), null, null);
        set(pipe, "add.buf", new DQKObj(a, "DQKBuf"), null, null);
        set(pipe, "init", null, null, null);
        set(pipe, "execute", 1, null, null);  // the source's first chunk, then the reader's
        set(pipe, "execute", 1, null, null);
        assertEquals(List.of(), odd);
        assertEquals(String.valueOf(get(k[0], "error", null)), false, get(k[0], "has.error", null));
        DQKObj.destroy_DQKObj(pipe);
        for (long n : new long[] {src.node, k[0], a}) DQKObj.destroy_DQKObj(n);
    }
    static class Counting extends DQKProcJavaTransform {
        int counted;
        @Override public void processChunk() { counted++; }
    }

    static final class Overriding extends Counting {
        int overridden;
        @Override public void processChunk() { overridden++; }
    }

    /** A pipeline of one node without buffers: one execution, then done. */
    static long alone(long node) {
        long pipe = DQKObj.create_dqk_object(new String[] {"DQKPipeline", "DQKObj"});
        set(pipe, "add.proc", new DQKObj(node, "DQKProc"), null, null);
        set(pipe, "init", null, null, null);
        return pipe;
    }

    /**
     * The object's own processChunk runs, an override of an override; one
     * that raises leaves its exception to the Java caller of "execute" and
     * the node with the error and not done.
     */
    @Test
    public void theObjectsOwnProcessChunkAndItsException() {
        Overriding o = new Overriding();
        long n = transform(o);
        long pipe = alone(n);
        set(pipe, "execute", 0, null, null);
        assertEquals(1, o.overridden);
        assertEquals(0, o.counted);
        assertEquals(true, get(n, "done", null));

        long bad = transform(new DQKProcJavaTransform() {
            @Override public void processChunk() { throw new IllegalStateException("boom"); }
        });
        long badPipe = alone(bad);
        IllegalStateException e =
            assertThrows(IllegalStateException.class, () -> set(badPipe, "execute", 0, null, null));
        assertEquals("boom", e.getMessage());
        assertEquals(true, get(bad, "has.error", null));
        assertEquals("exception executing java transform", get(bad, "error", null));
        assertEquals(false, get(bad, "done", null));
        for (long t : new long[] {pipe, badPipe, n, bad}) DQKObj.destroy_DQKObj(t);
    }

    /**
     * A transform that sets its own input or output buffer while its chunk
     * runs, before or after moving the chunk's rows, is refused at once: the
     * slots keep their buffers and the chunk ends with the error, releasing
     * nothing.  (The written rows went to the new output buffer or were lost
     * with the old one, the new output got rows released that nobody wrote,
     * and a new input's missing rows were read as NaN and passed on.)
     */
    @Test
    public void buffersChangedDuringTheChunkAreRefused() {
        String[][] cases = {{"outbuf", "before"}, {"inbuf", "before"}, {"outbuf", "after"}, {"inbuf", "after"},
                            {"outbuf.list", "after"}, {"inbuf.list", "before"}};
        for (String[] c : cases) {
            final String what = c[0];
            final boolean before = c[1].equals("before");
            long a = buffer(), b = buffer(), other = buffer();
            Source src = new Source();
            src.node = transform(src);
            long node = DQKObj.create_dqk_object(TRANSFORM);
            set(node, "num.rows", CHUNK, null, null);
            final List<Double> seen = new ArrayList<>();
            DQKProcJavaTransform t = new DQKProcJavaTransform() {
                void change() {
                    DQKObj o = new DQKObj(other, "DQKBuf");
                    if (what.endsWith(".list")) set(node, what, 0, o, null);
                    else set(node, what, o, null, null);
                }
                @Override public void processChunk() {
                    int n = (Integer) get(node, "chunk.input.rows", 0);
                    double[] x = new double[n];
                    if (before) change();
                    set(node, "read.input.doubles", 0, 0, x);
                    for (double v : x) seen.add(v);
                    set(node, "write.output.doubles", 0, 0, x);
                    if (!before) change();
                    set(node, "chunk.output.release", 0, n, null);
                    set(node, "chunk.next.done", get(node, "chunk.input.last", 0), null, null);
                }
            };
            set(node, "java.transform.object", t, null, null);
            set(src.node, "outbuf", new DQKObj(a, "DQKBuf"), null, null);
            set(node, "inbuf", new DQKObj(a, "DQKBuf"), null, null);
            set(node, "outbuf", new DQKObj(b, "DQKBuf"), null, null);
            long pipe = DQKObj.create_dqk_object(new String[] {"DQKPipeline", "DQKObj"});
            set(pipe, "add.proc", new DQKObj(src.node, "DQKProc"), null, null);
            set(pipe, "add.proc", new DQKObj(node, "DQKProc"), null, null);
            for (long x : new long[] {a, b, other}) set(pipe, "add.buf", new DQKObj(x, "DQKBuf"), null, null);
            set(pipe, "init", null, null, null);
            set(pipe, "execute", 0, null, null);
            String name = what + " " + c[1];
            assertEquals(name, "DQKProcJavaTransform: \"" + what + "\" can't change a buffer while the node runs its chunk",
                         get(node, "error", null));
            assertEquals(name, List.of(0.0, 1.5, 3.0, 4.5), seen);   // the first chunk, from the input it had
            assertEquals(name, 0L, get(b, "input.rows.released", null));
            assertEquals(name, 0L, get(other, "input.rows.released", null));
            DQKObj.destroy_DQKObj(pipe);
            for (long x : new long[] {src.node, node, a, b, other}) DQKObj.destroy_DQKObj(x);
        }
    }
}
