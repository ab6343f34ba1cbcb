import static org.junit.Assert.*;

import com.dalvarin.dqkjava.DQKObj;
import com.dalvarin.dqkjava.DQKProcJavaTransform;
import java.util.ArrayList;
import java.util.List;
import org.junit.BeforeClass;
import org.junit.Test;

/** Pipelines whose nodes are Java transforms. */
public class TransformTest {
    static final String[] TRANSFORM = {"DQKProcJavaTransform", "DQKProc", "DQKObj"};
    static final String[] BUF = {"DQKMemoryBuf", "DQKBuf", "DQKObj"};
    static final int TOTAL = 10, CHUNK = 4;
    static final String[] LEVELS = {"lo", "mid", "hi"};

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

    @Test
    public void blobCells() throws Exception {
        java.io.File dir = java.nio.file.Files.createTempDirectory("dqkblob").toFile();
        long buf = DQKObj.create_dqk_object(new String[] {"DQKBackingFileBuf", "DQKBuf", "DQKObj"});
        set(buf, "num.rows", 8, null, null);
        set(buf, "num.columns", 1, null, null);
        set(buf, "column.type", 0, "blob", null);
        set(buf, "backing.file.name", new java.io.File(dir, "rows").getPath(), null, null);
        set(buf, "blob.file.name", new java.io.File(dir, "blobs").getPath(), null, null);
        long[] w = new long[1], r = new long[1];
        List<Object> seen = new ArrayList<>();
        DQKProcJavaTransform writer = new DQKProcJavaTransform() {
            @Override public void processChunk() {
                long n = w[0];
                byte[] bytes = "abcdefgh".getBytes();
                seen.add(getv(n, "open.write.blob", 0, 0, 0));
                seen.add(getv(n, "write.blob.data", bytes, 0, 3));
                seen.add(getv(n, "close.write.blob", null, null, null));
                set(n, "blob.na", 0, 0, 1);
                seen.add(getv(n, "open.write.blob", 0, 0, 2));
                seen.add(getv(n, "write.blob.data", bytes, 3, 6));  // the array holds 8: refused
                seen.add(getv(n, "write.blob.data", bytes, 3, 5));
                seen.add(getv(n, "close.write.blob", null, null, null));
                // a cell outside the chunk opens nothing
                seen.add(getv(n, "open.write.blob", 0, 0, 99));
                set(n, "chunk.output.release", 0, 3, null);
            }
        };
        DQKProcJavaTransform reader = new DQKProcJavaTransform() {
            @Override public void processChunk() {
                long n = r[0];
                // outside the chunk: no blob to open and no bytes, in either
                // direction (the open answered true and the length 1 before)
                seen.add(getv(n, "open.read.blob", 0, 0, 99));
                seen.add(getv(n, "blob.length", 0, 0, 99));
                seen.add(getv(n, "blob.na", 0, 0, 99));
                seen.add(getv(n, "blob.na", 0, 0, 1));
                seen.add(getv(n, "blob.length", 0, 0, 0));
                seen.add(getv(n, "blob.length", 0, 0, 2));
                seen.add(getv(n, "read.blob.data", new byte[2], 1, 2));  // array too short
                set(n, "chunk.next.done", get(n, "chunk.input.last", 0), null, null);
            }
        };
        w[0] = transform(writer);
        r[0] = transform(reader);
        set(w[0], "num.rows", 3, null, null);
        set(w[0], "outbuf", new DQKObj(buf, "DQKBuf"), null, null);
        set(r[0], "inbuf", new DQKObj(buf, "DQKBuf"), null, null);
        long pipe = DQKObj.create_dqk_object(new String[] {"DQKPipeline", "DQKObj"});
        set(pipe, "add.proc", new DQKObj(w[0], "DQKProc"), null, null);
        set(pipe, "add.proc", new DQKObj(r[0], "DQKProc"), null, null);
        set(pipe, "add.buf", new DQKObj(buf, "DQKBuf"), null, null);
        set(pipe, "init", null, null, null);
        set(pipe, "execute", 0, null, null);
        assertEquals(get(w[0], "error", null) + " / " + get(r[0], "error", null) + " / " + get(buf, "error", null),
                     List.of(true, 3, true, true, 0, 5, true, false, false, 0L, true, true, 3L, 5L, 0), seen);
        DQKObj.destroy_DQKObj(pipe);
        for (long n : new long[] {w[0], r[0], buf}) DQKObj.destroy_DQKObj(n);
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
}
