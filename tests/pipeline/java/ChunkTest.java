import static org.junit.Assert.*;

import com.dalvarin.dqkjava.DQKObj;
import com.dalvarin.dqkjava.DQKProcJavaTransform;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.function.LongConsumer;
import org.junit.BeforeClass;
import org.junit.Rule;
import org.junit.Test;
import org.junit.rules.TemporaryFolder;

/**
 * What a Java transform is told about each chunk and what it may ask for:
 * release instructions, a position to go back to, re-laid outputs, the
 * rows-done count; transfers of time-dates, blob offsets and lengths; NA
 * writes; row copies by an array of rows; a blob file written as one
 * stream.  The source writes TransformTest's ten rows (x = 1.5 k) in
 * chunks of four.
 */
public class ChunkTest {
    static final String[] BUF = {"DQKMemoryBuf", "DQKBuf", "DQKObj"};
    static final String KIT_NA = "\uFFFF";

    /** Scratch folders, removed after each test however it ends. */
    @Rule public final TemporaryFolder scratch = new TemporaryFolder();

    @BeforeClass
    public static void register() {
        DQKObj.register_library_file(System.getenv("DQK_BASE"));
        DQKObj.register_library_file(System.getenv("DQK_JAVA"));
    }

    static Object get(long t, String name, Object a) { return DQKObj.get_property(t, name, a, null, null); }
    static Object get3(long t, String name, Object a, Object b, Object c) { return DQKObj.get_property(t, name, a, b, c); }
    static void set(long t, String name, Object a, Object b, Object c) { DQKObj.set_property(t, name, a, b, c); }

    /** A transform node whose processChunk runs body with the node's tag. */
    static long node(LongConsumer body) {
        long[] k = new long[1];
        k[0] = TransformTest.transform(new DQKProcJavaTransform() {
            @Override public void processChunk() { body.accept(k[0]); }
        });
        return k[0];
    }

    /** The nodes and buffers as one pipeline, initialised and run until no node is ready. */
    static long run(long[] nodes, long[] bufs) {
        long pipe = DQKObj.create_dqk_object(new String[] {"DQKPipeline", "DQKObj"});
        for (long n : nodes) set(pipe, "add.proc", new DQKObj(n, "DQKProc"), null, null);
        for (long b : bufs) set(pipe, "add.buf", new DQKObj(b, "DQKBuf"), null, null);
        set(pipe, "init", null, null, null);
        set(pipe, "execute", 0, null, null);
        for (long n : nodes)
            assertEquals(String.valueOf(get(n, "error", null)), false, get(n, "has.error", null));
        return pipe;
    }

    static void link(long node, long in, long out) {
        if (in != 0) set(node, "inbuf", new DQKObj(in, "DQKBuf"), null, null);
        if (out != 0) set(node, "outbuf", new DQKObj(out, "DQKBuf"), null, null);
    }

    static void destroy(long pipe, long... objects) {
        DQKObj.destroy_DQKObj(pipe);
        for (long o : objects) DQKObj.destroy_DQKObj(o);
    }

    /**
     * A node that adds each chunk's doubles of column 0 of input 0 to xs and
     * its texts of column textColumn to texts, and is done after the last.
     */
    static long collector(List<Double> xs, List<String> texts, int textColumn) {
        return node(n -> {
            int rows = (Integer) get(n, "chunk.input.rows", 0);
            double[] x = new double[rows];
            String[] s = new String[rows];
            set(n, "read.input.doubles", 0, 0, x);
            set(n, "read.input.strings", 0, textColumn, s);
            for (int i = 0; i < rows; i++) {
                xs.add(x[i]);
                texts.add(s[i]);
            }
            set(n, "chunk.next.done", get(n, "chunk.input.last", 0), null, null);
        });
    }

    /** The first double of the chunk of input 0 (NaN without rows). */
    static double firstX(long n) {
        double[] x = new double[1];
        set(n, "read.input.doubles", 0, 0, x);
        return (Integer) get(n, "chunk.input.rows", 0) > 0 ? x[0] : Double.NaN;
    }

    /** A node that sets nothing consumes the first chunk of its input, ends its output and is done. */
    @Test
    public void aNodeThatSetsNothingTakesOneChunk() {
        TransformTest.Source src = new TransformTest.Source();
        src.node = TransformTest.transform(src);
        long a = TransformTest.buffer(), b = TransformTest.buffer();
        int[] calls = {0};
        long idle = node(n -> calls[0]++);
        link(src.node, 0, a);
        link(idle, a, b);
        long pipe = run(new long[] {src.node, idle}, new long[] {a, b});
        assertEquals(1, calls[0]);
        assertEquals(true, get(idle, "done", null));
        assertEquals(4L, get(idle, "rows.done", null));
        assertEquals(true, get(b, "eof", null));
        assertEquals(4L, get(a, "reader.chunk.position", 0));  // the four rows it was shown are released
        destroy(pipe, src.node, idle, a, b);
    }

    /**
     * "chunk.next.input.pos" 0 moves the input back to its start instead of
     * releasing: the next chunk shows the same rows.  The rows done still
     * count every chunk shown (4 + 4 + 4 + 2).
     */
    @Test
    public void goingBackShowsTheSameRowsAgain() {
        TransformTest.Source src = new TransformTest.Source();
        src.node = TransformTest.transform(src);
        long a = TransformTest.buffer();
        List<Object> pos = new ArrayList<>();
        List<Double> first = new ArrayList<>();
        long r = node(n -> {
            pos.add(get(n, "chunk.input.pos", 0));
            first.add(firstX(n));
            if (pos.size() == 1) set(n, "chunk.next.input.pos", 0, 0L, null);
            set(n, "chunk.next.done", pos.size() > 1 && (Boolean) get(n, "chunk.input.last", 0), null, null);
        });
        link(src.node, 0, a);
        link(r, a, 0);
        long pipe = run(new long[] {src.node, r}, new long[] {a});
        assertEquals(List.of(0L, 0L, 4L, 8L), pos);
        assertEquals(List.of(0.0, 0.0, 6.0, 12.0), first);
        assertEquals(14L, get(r, "rows.done", null));
        destroy(pipe, src.node, r, a);
    }

    /**
     * "reset.dynamic.outputs": the output is laid out anew and nothing is
     * released, so the same rows come again; that chunk adds no rows done.
     */
    @Test
    public void reLaidOutputsShowTheSameRowsAgain() {
        TransformTest.Source src = new TransformTest.Source();
        src.node = TransformTest.transform(src);
        long a = TransformTest.buffer(), b = TransformTest.buffer();
        List<Object> pos = new ArrayList<>();
        long r = node(n -> {
            pos.add(get(n, "chunk.input.pos", 0));
            if (pos.size() == 1) {
                set(n, "reset.dynamic.outputs", null, null, null);
                return;
            }
            set(n, "chunk.output.release", 0, 0, null);
            set(n, "chunk.next.done", get(n, "chunk.input.last", 0), null, null);
        });
        link(src.node, 0, a);
        link(r, a, b);
        long pipe = run(new long[] {src.node, r}, new long[] {a, b});
        assertEquals(List.of(0L, 0L, 4L, 8L), pos);
        assertEquals(10L, get(r, "rows.done", null));
        destroy(pipe, src.node, r, a, b);
    }

    /**
     * "chunk.input.release.all" releases every row the input holds and its
     * request stays 0; "chunk.next.rows.done" sets the rows done; the Java
     * object set on the node comes back as the same object.
     */
    @Test
    public void releaseAllAndTheRowsDone() {
        TransformTest.Source src = new TransformTest.Source();
        src.node = TransformTest.transform(src);
        long a = TransformTest.buffer();
        DQKProcJavaTransform[] held = new DQKProcJavaTransform[1];
        long[] k = new long[1];
        held[0] = new DQKProcJavaTransform() {
            @Override public void processChunk() {
                set(k[0], "chunk.input.release.all", 0, null, null);
                set(k[0], "chunk.next.rows.done", 100L, null, null);
            }
        };
        k[0] = TransformTest.transform(held[0]);
        assertSame(held[0], get(k[0], "java.transform.object", null));
        link(src.node, 0, a);
        link(k[0], a, 0);
        long pipe = run(new long[] {src.node, k[0]}, new long[] {a});
        assertEquals(true, get(k[0], "done", null));
        assertEquals(100L, get(k[0], "rows.done", null));
        assertEquals(0, get(a, "reader.request.rows", 0));
        assertEquals(0, get(a, "reader.rows.ready", 0));
        destroy(pipe, src.node, k[0], a);
    }

    /**
     * Texts of a UTF-8 file read by a file node, through a transform (to
     * Java, joined there with texts made in Java, and back) and written by
     * a second file node.  The kit holds characters of the Basic
     * Multilingual Plane only and drops the bytes of any other as it reads
     * or writes a file; Java sees the kit's characters, and what Java
     * writes reaches the kit as UTF-8, so its emoji are dropped by the
     * writer as the reader drops them, not turned into surrogates' dots.
     */
    @Test
    public void textsFromJavaReachTheKitAsUtf8() throws Exception {
        String[] texts = {"\uD83D\uDE00 x", "\u00e9t\u00e9", "\u6f22\u5b57", "a\uD840\uDC00b"};
        DQKObj.register_library_file(System.getenv("DQK_IO"));
        java.io.File dir = scratch.newFolder("dqktext");
        java.io.File in = new java.io.File(dir, "in.csv"), out = new java.io.File(dir, "out.csv");
        StringBuilder file = new StringBuilder("t,v\n");
        for (int k = 0; k < texts.length; k++) file.append(texts[k]).append(',').append(k).append('\n');
        java.nio.file.Files.write(in.toPath(), file.toString().getBytes(StandardCharsets.UTF_8));
        long a = DQKObj.create_dqk_object(BUF), b = DQKObj.create_dqk_object(BUF);
        for (long buf : new long[] {a, b}) {
            set(buf, "num.columns", 2, null, null);
            set(buf, "column.type", 0, "string", null);
            set(buf, "column.name", 0, "t", null);
            set(buf, "column.name", 1, "v", null);
        }
        long rd = DQKObj.create_dqk_object(new String[] {"DQKProcFile", "DQKProc", "DQKObj"});
        set(rd, "file.type", "ascii", null, null);
        set(rd, "file.name", in.getPath(), null, null);
        set(rd, "external.encoding", "UTF-8", null, null);
        List<String> seen = new ArrayList<>();
        long t = node(n -> {
            int rows = (Integer) get(n, "chunk.input.rows", 0);
            String[] s = new String[rows];
            double[] v = new double[rows];
            set(n, "read.input.strings", 0, 0, s);
            set(n, "read.input.doubles", 0, 1, v);
            seen.addAll(Arrays.asList(s));
            String[] w = new String[rows];
            for (int k = 0; k < rows; k++) w[k] = s[k] + "|" + texts[(int) v[k]];
            set(n, "write.output.strings", 0, 0, w);
            set(n, "write.output.doubles", 0, 1, v);
            set(n, "chunk.output.release", 0, rows, null);
            set(n, "chunk.next.done", get(n, "chunk.input.last", 0), null, null);
        });
        long wr = DQKObj.create_dqk_object(new String[] {"DQKProcFile", "DQKProc", "DQKObj"});
        set(wr, "read", false, null, null);
        set(wr, "file.type", "ascii", null, null);
        set(wr, "file.name", out.getPath(), null, null);
        set(wr, "external.encoding", "UTF-8", null, null);
        link(rd, 0, a);
        link(t, a, b);
        link(wr, b, 0);
        set(wr, "add.selected.column", 0, null, null);
        set(wr, "add.selected.column", 1, null, null);
        long pipe = run(new long[] {rd, t, wr}, new long[] {a, b});
        destroy(pipe, rd, t, wr, a, b);
        assertEquals(Arrays.asList(" x", "\u00e9t\u00e9", "\u6f22\u5b57", "ab"), seen);
        String written = new String(java.nio.file.Files.readAllBytes(out.toPath()), StandardCharsets.UTF_8);
        assertEquals("\"t\",\"v\"\n\" x| x\",0\n\"\u00e9t\u00e9|\u00e9t\u00e9\",1\n\"\u6f22\u5b57|\u6f22\u5b57\",2\n\"ab|ab\",3\n",
                     written);
    }

    static long timeBuffer() {
        long b = DQKObj.create_dqk_object(BUF);
        set(b, "num.rows", 8, null, null);
        set(b, "num.columns", 2, null, null);
        set(b, "column.type", 0, "timeDate", null);
        set(b, "column.type", 1, "string", null);
        return b;
    }

    /**
     * Time-dates out and back in, the kit NA among them; texts of a
     * time-date column are the kit NA string; a column, then every column,
     * written as NA.
     */
    @Test
    public void timeDatesAndNAWrites() {
        long[] times = {-1L, 0L, 86400000L, Long.MAX_VALUE};
        long a = timeBuffer(), b = timeBuffer();
        long w = node(n -> {
            set(n, "write.output.time.dates", 0, 0, times);
            set(n, "write.output.strings", 0, 1, new String[] {"p", "q", "r", "s"});
            set(n, "chunk.output.release", 0, 4, null);
        });
        set(w, "num.rows", 4, null, null);
        long[] got = new long[4];
        String[] asText = new String[4], texts = new String[4];
        long rd = node(n -> {
            set(n, "read.input.time.dates", 0, 0, got);
            set(n, "read.input.strings", 0, 0, asText);
            set(n, "read.input.strings", 0, 1, texts);
            set(n, "write.output.time.dates", 0, 0, got);
            set(n, "write.output.strings", 0, 1, texts);
            set(n, "write.output.column.na", 0, 1, null);
            set(n, "write.output.column.na", 0, 2, null);   // no such column: nothing
            set(n, "chunk.output.release", 0, 4, null);
        });
        long[] after = new long[4];
        String[] afterTexts = new String[4];
        long last = node(n -> {
            set(n, "read.input.time.dates", 0, 0, after);
            set(n, "read.input.strings", 0, 1, afterTexts);
        });
        link(w, 0, a);
        link(rd, a, b);
        link(last, b, 0);
        long pipe = run(new long[] {w, rd, last}, new long[] {a, b});
        assertArrayEquals(times, got);
        assertArrayEquals(new String[] {KIT_NA, KIT_NA, KIT_NA, KIT_NA}, asText);
        assertArrayEquals(new String[] {"p", "q", "r", "s"}, texts);
        assertArrayEquals(times, after);
        assertArrayEquals(new String[] {KIT_NA, KIT_NA, KIT_NA, KIT_NA}, afterTexts);
        destroy(pipe, w, rd, last, a, b);

        // every column NA: doubles NaN, texts the kit NA
        TransformTest.Source src = new TransformTest.Source();
        src.node = TransformTest.transform(src);
        long d = TransformTest.buffer(), e = TransformTest.buffer();
        long na = node(n -> {
            set(n, "write.output.all.na", 0, null, null);
            set(n, "chunk.output.release", 0, get(n, "chunk.input.rows", 0), null);
            set(n, "chunk.next.done", get(n, "chunk.input.last", 0), null, null);
        });
        List<Double> xs = new ArrayList<>();
        List<String> ss = new ArrayList<>();
        long sink = collector(xs, ss, 2);
        link(src.node, 0, d);
        link(na, d, e);
        link(sink, e, 0);
        pipe = run(new long[] {src.node, na, sink}, new long[] {d, e});
        assertEquals(10, xs.size());
        for (int i = 0; i < 10; i++) {
            assertTrue(Double.isNaN(xs.get(i)));
            assertEquals(KIT_NA, ss.get(i));
        }
        destroy(pipe, src.node, na, sink, d, e);
    }

    /**
     * Rows copied by an array of input rows: rows 2 and 0 of the first chunk
     * go to output rows 0 and 1; a row equal to the rows ready and a negative
     * row are skipped.
     */
    @Test
    public void rowsCopiedByAnArrayOfRows() {
        TransformTest.Source src = new TransformTest.Source();
        src.node = TransformTest.transform(src);
        long a = TransformTest.buffer(), b = TransformTest.buffer();
        long copy = node(n -> {
            set(n, "copy.data.input", 0, 0, 0);
            set(n, "copy.data.output", 0, 0, 0);
            int rows = (Integer) get(n, "chunk.input.rows", 0);
            set(n, "copy.data.input.row.array", 4, 3, new int[] {2, 0, rows, -1});
            set(n, "chunk.output.release", 0, 2, null);
        });
        List<Double> xs = new ArrayList<>();
        List<String> fs = new ArrayList<>();
        long sink = collector(xs, fs, 1);
        link(src.node, 0, a);
        link(copy, a, b);
        link(sink, b, 0);
        long pipe = run(new long[] {src.node, copy, sink}, new long[] {a, b});
        assertEquals(List.of(3.0, 0.0), xs);
        assertEquals(List.of("hi", "lo"), fs);
        destroy(pipe, src.node, copy, sink, a, b);
    }

    /**
     * Where each blob record lies, read as the offset of the blob file's next
     * record (a record is its bytes between a 12-byte header and a 12-byte
     * trailer), given to the cells with "write.output.blob.offsets" and
     * "write.output.blob.lengths"; read back cell by cell by a second
     * pipeline, with the offsets and lengths.  A write of the stream is a
     * record of its own, so the stream's offset moves past it; a short array
     * writes nothing.
     */
    @Test
    public void blobOffsetsLengthsAndTheStream() throws Exception {
        java.io.File dir = scratch.newFolder("dqkbatch");
        byte[] bytes = "abcdefgh".getBytes(StandardCharsets.US_ASCII);
        List<Object> wrote = new ArrayList<>();
        long[] at = new long[3];
        long w = node(n -> {
            wrote.add(get(n, "open.batch.write.blob", 0));
            wrote.add(get(n, "open.batch.write.blob", 3));   // no such output
            at[0] = (Long) get(n, "batch.write.blob.offset", null);
            wrote.add(get3(n, "open.write.blob", 0, 0, 0));
            wrote.add(get3(n, "write.blob.data", "abc", 0, 3));      // not an array
            wrote.add(get3(n, "write.blob.data", new int[3], 0, 3)); // not a byte array
            wrote.add(get3(n, "write.blob.data", bytes, 0, 3));
            wrote.add(get(n, "close.write.blob", null));
            at[1] = (Long) get(n, "batch.write.blob.offset", null);
            wrote.add(get3(n, "open.write.blob", 0, 0, 1));
            wrote.add(get3(n, "write.blob.data", bytes, 3, 5));
            wrote.add(get(n, "close.write.blob", null));
            wrote.add(get(n, "open.batch.write.blob", 0));   // the stream starts after the records
            at[2] = (Long) get(n, "batch.write.blob.offset", null);
            wrote.add(get3(n, "write.batch.blob.data", bytes, 0, 3));
            wrote.add(get3(n, "write.batch.blob.data", new byte[4], 0, 5));  // the array is too short
            wrote.add(get(n, "close.batch.write.blob", null));
            wrote.add((Long) get(n, "batch.write.blob.offset", null) - at[2]);
            set(n, "write.output.blob.offsets", 0, 0, new long[] {at[0], at[1], at[2]});
            set(n, "write.output.blob.lengths", 0, 0, new long[] {3, 5, 3});
            set(n, "chunk.output.release", 0, 3, null);
        });
        set(w, "num.rows", 3, null, null);
        long out = TransformTest.blobBuffer(dir);
        TransformTest.runOne(w, out, false);
        assertEquals(List.of(true, false, true, 0, 0, 3, true, true, 5, true, true, 3, 0, true, 27L), wrote);
        assertEquals(List.of(0L, 27L, 56L), List.of(at[0], at[1], at[2]));  // records of 3 + 24 and 5 + 24 bytes

        long[] offsets = new long[3], lengths = new long[3];
        List<String> cells = new ArrayList<>();
        List<Object> answers = new ArrayList<>();
        long r = node(n -> {
            set(n, "read.input.blob.offsets", 0, 0, offsets);
            set(n, "read.input.blob.lengths", 0, 0, lengths);
            for (int row = 0; row < 3; row++) {
                byte[] cell = new byte[(int) lengths[row]];
                answers.add(get3(n, "open.read.blob", 0, 0, row));
                if (row == 0) {  // arrays of other kinds are refused
                    answers.add(get3(n, "read.blob.data", new long[8], 0, 1));
                    answers.add(get3(n, "read.blob.data", "text", 0, 1));
                }
                answers.add(get3(n, "read.blob.data", cell, 0, cell.length));
                answers.add(get(n, "close.read.blob", null));
                cells.add(new String(cell, StandardCharsets.US_ASCII));
            }
            answers.add(get(n, "close.read.blob", null));   // nothing open
            answers.add(get(n, "close.write.blob", null));
        });
        long in = TransformTest.blobBuffer(dir);
        set(in, "backing.file.total.rows", 3L, null, null);
        TransformTest.runOne(r, in, true);
        assertArrayEquals(new long[] {0, 27, 56}, offsets);
        assertArrayEquals(new long[] {3, 5, 3}, lengths);
        assertEquals(List.of("abc", "defgh", "abc"), cells);
        assertEquals(List.of(true, 0, 0, 3, true, true, 5, true, true, 3, true, false, false), answers);
        for (long k : new long[] {w, r, out, in}) DQKObj.destroy_DQKObj(k);
    }

    /** Reads every cell of the chunk of input 0's blob column, one at a time. */
    static List<String> cellsOf(long n) {
        int rows = (Integer) get(n, "chunk.input.rows", 0);
        List<String> out = new ArrayList<>();
        for (int row = 0; row < rows; row++) {
            byte[] cell = new byte[(int) (long) (Long) get3(n, "blob.length", 0, 0, row)];
            assertEquals(true, get3(n, "open.read.blob", 0, 0, row));
            assertEquals(cell.length, get3(n, "read.blob.data", cell, 0, cell.length));
            assertEquals(true, get(n, "close.read.blob", null));
            out.add(new String(cell, StandardCharsets.US_ASCII));
        }
        return out;
    }

    /**
     * Blobs of several cells written as one batch stream, each cell's bytes
     * in one write with the stream's offset taken before it; with a cell
     * blob written the ordinary way amid them and an empty cell.  A second
     * pipeline reads the cells back one by one and as one stream in pieces
     * of 4 bytes, and copies them with the kit's block copy into a further
     * file-backed buffer, which a third pipeline reads back.
     */
    @Test
    public void batchWrittenBlobsReadBackEveryWay() throws Exception {
        java.io.File dir = scratch.newFolder("dqkbatch2");
        java.io.File copyDir = new java.io.File(dir, "copy");
        assertTrue(copyDir.mkdir());
        String[] texts = {"first", "", "third cell", "4", "fifth!"};
        long[] offsets = new long[5], lengths = new long[5];
        List<Object> wrote = new ArrayList<>();
        long w = node(n -> {
            wrote.add(get(n, "open.batch.write.blob", 0));
            for (int row = 0; row < 5; row++) {
                byte[] b = texts[row].getBytes(StandardCharsets.US_ASCII);
                if (row == 3) {   // a cell blob among the stream's writes
                    offsets[row] = (Long) get(n, "batch.write.blob.offset", null);
                    wrote.add(get3(n, "open.write.blob", 0, 0, row));
                    wrote.add(get3(n, "write.blob.data", b, 0, b.length));
                    wrote.add(get(n, "close.write.blob", null));
                } else {
                    offsets[row] = (Long) get(n, "batch.write.blob.offset", null);
                    wrote.add(get3(n, "write.batch.blob.data", b, 0, b.length));
                }
                lengths[row] = b.length;
            }
            wrote.add(get(n, "close.batch.write.blob", null));
            wrote.add(get(n, "batch.write.blob.offset", null));
            set(n, "write.output.blob.offsets", 0, 0, offsets);
            set(n, "write.output.blob.lengths", 0, 0, lengths);
            set(n, "chunk.output.release", 0, 5, null);
        });
        set(w, "num.rows", 5, null, null);
        long out = TransformTest.blobBuffer(dir);
        TransformTest.runOne(w, out, false);
        // records of 5, 0, 10 (stream), 1 (cell) and 6 (stream) bytes, each 24 more
        assertArrayEquals(new long[] {0, 29, 53, 87, 112}, offsets);
        assertEquals(List.of(true, 5, 0, 10, true, 1, true, 6, true, 142L), wrote);

        List<String> cells = new ArrayList<>(), pieces = new ArrayList<>();
        List<Object> streamed = new ArrayList<>();
        long copied = TransformTest.blobBuffer(copyDir);
        long r = node(n -> {
            cells.addAll(cellsOf(n));
            streamed.add(get3(n, "open.batch.read.blob", 0, 0, null));
            byte[] piece = new byte[4];
            for (int k = 0; k < 8; k++) {
                int got = (Integer) get3(n, "read.batch.blob.data", piece, 0, 4);
                if (got == 0) break;
                pieces.add(new String(piece, 0, got, StandardCharsets.US_ASCII));
            }
            streamed.add(get(n, "close.batch.read.blob", null));
            set(n, "copy.data.input", 0, 0, 0);
            set(n, "copy.data.output", 0, 0, 0);
            set(n, "copy.data", 5, 1, null);
            set(n, "chunk.output.release", 0, 5, null);
        });
        set(r, "num.rows", 5, null, null);
        long in = TransformTest.blobBuffer(dir);
        set(in, "backing.file.total.rows", 5L, null, null);
        link(r, in, copied);
        destroy(run(new long[] {r}, new long[] {in, copied}));
        assertEquals(List.of(texts), cells);
        assertEquals(List.of(true, true), streamed);
        assertEquals("first" + "third cell" + "4" + "fifth!", String.join("", pieces));
        assertEquals(List.of("firs", "tthi", "rd c", "ell4", "fift", "h!"), pieces);

        List<String> again = new ArrayList<>();
        long r2 = node(n -> again.addAll(cellsOf(n)));
        set(r2, "num.rows", 5, null, null);
        long in2 = TransformTest.blobBuffer(copyDir);
        set(in2, "backing.file.total.rows", 5L, null, null);
        TransformTest.runOne(r2, in2, true);
        assertEquals(List.of(texts), again);
        for (long k : new long[] {w, r, r2, out, in, copied, in2}) DQKObj.destroy_DQKObj(k);
    }

    /**
     * A batch read that meets a blob it cannot open (its cell's offset names
     * no record) or read to its length (the blob file cut short): the call
     * answers 0 as a failed read does (the bytes it had placed before are
     * not counted), and the node's error names the blob,
     * so the run ends with that error instead of the stream looking ended
     * after the blobs before it.  The chunk is not consumed.
     */
    @Test
    public void aBatchReadThatMeetsABadBlobFailsAndSaysWhich() throws Exception {
        String[] texts = {"first", "second", "third cell"};
        Object[][] cases = {
            // the offset of row 1 moved off its record; the blob file cut inside row 2's bytes
            {1, 0, "read.batch.blob.data could not open the blob of input 0, column 0, row 1", List.of(4, 0), "firs"},
            {2, 1, "read.batch.blob.data could not read the blob of input 0, column 0, row 2", List.of(4, 4, 4, 0), "firstsecondt"},
        };
        for (Object[] c : cases) {
            int bad = (Integer) c[0];
            boolean cut = (Integer) c[1] == 1;
            java.io.File dir = scratch.newFolder("dqkbadblob" + bad);
            long[] offsets = new long[3], lengths = new long[3];
            long w = node(n -> {
                get(n, "open.batch.write.blob", 0);
                for (int row = 0; row < 3; row++) {
                    byte[] b = texts[row].getBytes(StandardCharsets.US_ASCII);
                    offsets[row] = (Long) get(n, "batch.write.blob.offset", null);
                    get3(n, "write.batch.blob.data", b, 0, b.length);
                    lengths[row] = b.length;
                }
                get(n, "close.batch.write.blob", null);
                if (!cut) offsets[bad] += 3;
                set(n, "write.output.blob.offsets", 0, 0, offsets);
                set(n, "write.output.blob.lengths", 0, 0, lengths);
                set(n, "chunk.output.release", 0, 3, null);
            });
            set(w, "num.rows", 3, null, null);
            long out = TransformTest.blobBuffer(dir);
            TransformTest.runOne(w, out, false);
            if (cut) {  // row 2's record: its header, then 3 of its 10 bytes
                try (java.io.RandomAccessFile f = new java.io.RandomAccessFile(new java.io.File(dir, "blobs"), "rw")) {
                    f.setLength(offsets[2] + 12 + 3);
                }
            }
            List<Object> got = new ArrayList<>();
            StringBuilder stream = new StringBuilder();
            int[] chunks = {0};
            long r = node(n -> {
                chunks[0]++;
                get3(n, "open.batch.read.blob", 0, 0, null);
                byte[] piece = new byte[4];
                for (int k = 0; k < 8; k++) {
                    int g = (Integer) get3(n, "read.batch.blob.data", piece, 0, 4);
                    got.add(g);
                    if (g == 0) break;
                    stream.append(new String(piece, 0, g, StandardCharsets.US_ASCII));
                }
            });
            set(r, "num.rows", 3, null, null);
            long in = TransformTest.blobBuffer(dir);
            set(in, "backing.file.total.rows", 3L, null, null);
            set(r, "inbuf", new DQKObj(in, "DQKBuf"), null, null);
            long pipe = DQKObj.create_dqk_object(new String[] {"DQKPipeline", "DQKObj"});
            set(pipe, "add.proc", new DQKObj(r, "DQKProc"), null, null);
            set(pipe, "add.buf", new DQKObj(in, "DQKBuf"), null, null);
            set(pipe, "init", null, null, null);
            set(pipe, "execute", 0, null, null);
            assertEquals(c[3], got);
            assertEquals(c[4], stream.toString());
            assertEquals(1, chunks[0]);
            assertEquals(true, get(r, "has.error", null));
            assertEquals(c[2], get(r, "error", null));
            assertEquals(false, get(r, "done", null));
            assertEquals(0L, get(r, "rows.done", null));
            destroy(pipe, w, r, out, in);
        }
    }

    static long doubleBuffer(int rows, int columns) {
        long b = DQKObj.create_dqk_object(BUF);
        set(b, "num.rows", rows, null, null);
        set(b, "num.columns", columns, null, null);
        return b;
    }

    /**
     * Chunks of changing sizes through transforms that keep their Java
     * arrays from chunk to chunk: every row arrives once, transformed, in
     * order, whatever the arrays held from an earlier, longer chunk.  The
     * source (7 rows a chunk at most) releases 5, 1, 7, 3, 7, 2, 6, 4 and a
     * last 2 of what it writes, always writing 7 (the unreleased rows are
     * written again by the next chunk); the transform (chunks of 4) takes
     * 3, 4, 1, 2, 4, ... of the rows shown (the rest come again at the
     * start of the next chunk), two columns, y = 2 x + 1 and z = x x,
     * through kept arrays of 4, every third chunk fresh arrays of the
     * length taken; the sink (chunks of 3) reads into kept arrays of 5.
     * The buffers' rings (11 and 7 rows of two columns) wrap at changing
     * places.
     */
    /**
     * The calls a transform makes on every chunk answer and act alike
     * whatever carries their values: Integers, Booleans and a double[]
     * (which cross as plain numbers) or Longs, Shorts and Booleans for
     * numbers (which the full call unboxes), arrays shorter or longer than
     * the chunk or of another type, values the boxing methods refuse, and
     * tags that name no transform node.  A middle node takes the chunks of
     * a source of doubles (chunks of 3 of 10 rows), reading and answering
     * each call both ways, and passes them on, the even chunks by Integers
     * and the odd ones by Longs (the end by a Boolean, an Integer or a Long
     * in turn).
     */
    @Test
    public void perChunkCallsAlikeWhateverCarriesTheirValues() {
        int rows = 10;
        int[] made = {0};
        double[] out = new double[3];
        long src = node(n -> {
            int k = Math.min(3, rows - made[0]);
            for (int i = 0; i < 3; i++) out[i] = made[0] + i + 0.25;
            set(n, "write.output.doubles", 0, 0, out);
            set(n, "chunk.output.release", 0, k, null);
            made[0] += k;
            set(n, "chunk.next.done", made[0] == rows, null, null);
        });
        set(src, "num.rows", 3, null, null);

        List<String> odd = new ArrayList<>();
        int[] chunks = {0};
        long mid = node(n -> {
            boolean even = chunks[0]++ % 2 == 0;
            Object rowsShown = get(n, "chunk.input.rows", 0);
            Object last = get(n, "chunk.input.last", 0);
            Object[][] same = {
                {rowsShown, get(n, "chunk.input.rows", 0L), get(n, "chunk.input.rows", (short) 0)},
                {last, get(n, "chunk.input.last", 0L), get(n, "chunk.input.last", false)},
                {get(n, "chunk.output.rows", 0), get(n, "chunk.output.rows", 0L), 3},
                {get(n, "chunk.input.rows", 4), get(n, "chunk.input.rows", 4L), 0},   // no such input
                {get(n, "chunk.input.rows", -1), get(n, "chunk.input.rows", -1L), 0},
                {get(n, "chunk.input.last", -1), get(n, "chunk.input.last", -1L), false},
            };
            for (Object[] c : same)
                for (Object v : c)
                    if (!c[0].equals(v) || c[0].getClass() != v.getClass()) odd.add(chunks[0] + ": " + c[0] + " / " + v);
            if (last != Boolean.TRUE && last != Boolean.FALSE) odd.add("last not a Boolean constant");
            int k = (Integer) rowsShown;
            double[] x = new double[k], y = new double[k], longer = new double[k + 2], one = {-7};
            java.util.Arrays.fill(longer, -1);
            set(n, "read.input.doubles", 0, 0, x);
            set(n, "read.input.doubles", 0L, 0L, y);
            set(n, "read.input.doubles", 0, 0, longer);
            if (k > 1) set(n, "read.input.doubles", 0, 0, one);
            int[] ints = {5, 5, 5};
            set(n, "read.input.doubles", 0, 0, ints);    // not a double[]: nothing read
            set(n, "read.input.doubles", 0, 0, null);
            set(n, "read.input.doubles", 0, 7, x);       // no such column
            set(n, "read.input.doubles", 1, 0, x);       // no such input
            assertArrayEquals(x, y, 0.0);
            for (int i = 0; i < k + 2; i++) assertEquals(i < k ? x[i] : -1, longer[i], 0.0);
            if (k > 1) assertEquals(x[0], one[0], 0.0);
            assertArrayEquals(new int[] {5, 5, 5}, ints);
            for (int i = 0; i < k; i++) x[i] = 10 * x[i];
            if (even) {
                set(n, "write.output.doubles", 0, 0, new double[] {-1, -1, -1, -1, -1});
                set(n, "write.output.doubles", 0, 0, x);
                set(n, "chunk.input.release", 0, k, null);
                set(n, "chunk.output.release", 0, k, null);
            } else {
                set(n, "write.output.doubles", 0L, 0L, x);
                set(n, "chunk.input.release", (short) 0, (long) k, null);
                set(n, "chunk.output.release", 0L, (long) k, null);
            }
            boolean done = (Boolean) last;
            int form = chunks[0] % 3;
            set(n, "chunk.next.done", form == 0 ? last : form == 1 ? (Object) (done ? 1 : 0) : (Object) (done ? 2L : 0L),
                null, null);
            // A value the boxing method refuses raises as before.
            try {
                set(n, "chunk.output.release", 0, "three", null);
                odd.add("no exception");
            } catch (ClassCastException e) {
                // expected
            }
        });

        List<Double> seen = new ArrayList<>();
        long sink = node(n -> {
            int m = (Integer) get(n, "chunk.input.rows", 0);
            double[] x = new double[m];
            set(n, "read.input.doubles", 0, 0, x);
            for (double v : x) seen.add(v);
            set(n, "chunk.next.done", get(n, "chunk.input.last", 0), null, null);
        });
        set(mid, "num.rows", 3, null, null);
        set(sink, "num.rows", 3, null, null);
        long a = DQKObj.create_dqk_object(BUF), b = DQKObj.create_dqk_object(BUF);
        for (long buf : new long[] {a, b}) {
            set(buf, "num.rows", 5, null, null);
            set(buf, "num.columns", 1, null, null);
        }
        link(src, 0, a);
        link(mid, a, b);
        link(sink, b, 0);
        long pipe = run(new long[] {src, mid, sink}, new long[] {a, b});
        assertEquals(new ArrayList<String>(), odd);
        List<Double> want = new ArrayList<>();
        for (int i = 0; i < rows; i++) want.add(10 * (i + 0.25));
        assertEquals(want, seen);

        // Tags naming no transform node: the object's own answer, or the flag of a missing object.
        assertEquals("unknown.property.error.flag", get(a, "chunk.input.rows", 0));
        assertEquals("unknown.property.error.flag", DQKObj.set_property(a, "chunk.next.done", true, null, null));
        assertEquals("unknown.property.error.flag",
                     DQKObj.set_property(a, "read.input.doubles", 0, 0, new double[2]));
        destroy(pipe, src, mid, sink, a, b);
        assertEquals("unknown.object.error.flag", get(mid, "chunk.input.rows", 0));
        assertEquals("unknown.object.error.flag", DQKObj.set_property(mid, "chunk.output.release", 0, 1, null));
        assertEquals("unknown.object.error.flag", DQKObj.set_property(-5, "chunk.next.done", false, null, null));
        assertEquals("unknown.object.error.flag",
                     DQKObj.set_property(mid, "write.output.doubles", 0, 0, new double[2]));
    }

    /** A String of the text made at run time: never the literal's object. */
    static String madeAnew(String literal) {
        String s = new StringBuilder(literal).toString();
        assertNotSame(literal, s);
        return s;
    }

    /**
     * The per-chunk calls find their names by the String's identity with
     * the literal first and by its text otherwise: names made at run time
     * (of every per-chunk query and setting) answer and act as the
     * literals do, chunk by chunk, and names that only look alike (another
     * case, a space more, null) take the full call.  A middle node copies
     * 10 rows in chunks of 3 from a source to a sink, asking and setting
     * everything by names made anew, and compares the answers with the
     * literals'; the first chunk is kept once (nothing released) and comes
     * again.
     */
    @Test
    public void perChunkNamesMadeAtRunTimeActAsTheLiterals() {
        int rows = 10;
        int[] made = {0};
        double[] out = new double[3];
        long src = node(n -> {
            int k = Math.min(3, rows - made[0]);
            for (int i = 0; i < 3; i++) out[i] = made[0] + i + 0.5;
            set(n, madeAnew("write.output.doubles"), 0, 0, out);
            set(n, madeAnew("chunk.output.release"), 0, k, null);
            made[0] += k;
            set(n, madeAnew("chunk.next.done"), made[0] == rows, null, null);
        });
        List<String> odd = new ArrayList<>();
        List<Object> answers = new ArrayList<>();
        boolean[] held = {false};
        long mid = node(n -> {
            String[] queries = {"chunk.input.rows", "chunk.output.rows", "chunk.input.last"};
            for (String q : queries) {
                Object literal = get(n, q, 0), fresh = get(n, madeAnew(q), 0);
                answers.add(fresh);
                if (!literal.equals(fresh) || literal.getClass() != fresh.getClass()) odd.add(q + ": " + literal + " / " + fresh);
            }
            for (String q : new String[] {"Chunk.input.rows", "chunk.input.rows ", null}) {
                Object v = get(n, q, 0);
                if (v instanceof Integer) odd.add(q + " answered " + v);
            }
            int k = (Integer) get(n, madeAnew("chunk.input.rows"), 0);
            double[] x = new double[k];
            set(n, madeAnew("read.input.doubles"), 0, 0, x);
            if (!held[0]) {  // the first chunk kept: nothing released, it comes again
                held[0] = true;
                set(n, madeAnew("chunk.input.release"), 0, 0, null);
                set(n, madeAnew("chunk.output.release"), 0, 0, null);
                set(n, madeAnew("chunk.next.done"), false, null, null);
                return;
            }
            for (int i = 0; i < k; i++) x[i] = -x[i];
            set(n, madeAnew("write.output.doubles"), 0, 0, x);
            set(n, madeAnew("chunk.input.release"), 0, k, null);
            set(n, madeAnew("chunk.output.release"), 0, k, null);
            set(n, madeAnew("chunk.next.done"), get(n, madeAnew("chunk.input.last"), 0), null, null);
        });
        List<Double> seen = new ArrayList<>();
        long sink = node(n -> {
            int m = (Integer) get(n, madeAnew("chunk.input.rows"), 0);
            double[] x = new double[m];
            set(n, madeAnew("read.input.doubles"), 0, 0, x);
            for (double v : x) seen.add(v);
            set(n, madeAnew("chunk.next.done"), get(n, madeAnew("chunk.input.last"), 0), null, null);
        });
        for (long t : new long[] {src, mid, sink}) set(t, "num.rows", 3, null, null);
        long a = DQKObj.create_dqk_object(BUF), b = DQKObj.create_dqk_object(BUF);
        for (long buf : new long[] {a, b}) {
            set(buf, "num.rows", 5, null, null);
            set(buf, "num.columns", 1, null, null);
        }
        link(src, 0, a);
        link(mid, a, b);
        link(sink, b, 0);
        long pipe = run(new long[] {src, mid, sink}, new long[] {a, b});
        assertEquals(new ArrayList<String>(), odd);
        assertEquals(java.util.Arrays.asList(3, 3, false, 3, 3, false, 3, 3, false, 3, 3, false, 1, 3, true), answers);
        List<Double> want = new ArrayList<>();
        for (int i = 0; i < rows; i++) want.add(-(i + 0.5));
        assertEquals(want, seen);
        assertEquals("unknown.property.error.flag", DQKObj.set_property(a, madeAnew("chunk.next.done"), true, null, null));
        destroy(pipe, src, mid, sink, a, b);
    }

    @Test
    public void keptArraysOverChunksOfChangingSizes() {
        int[] sizes = {5, 1, 7, 3, 7, 2, 6, 4, 2};
        int total = 0;
        for (int k : sizes) total += k;
        int rows = total;
        double[] xs = new double[rows];
        for (int k = 0; k < rows; k++) xs[k] = 0.75 * k - 3;

        int[] chunk = {0, 0};  // chunk count, rows written
        double[] out = new double[7], neg = new double[7];
        long src = node(n -> {
            int size = sizes[chunk[0]++];
            for (int i = 0; i < 7; i++) {
                int k = chunk[1] + i;
                out[i] = k < rows ? xs[k] : -1e300;  // rows past the end are never released
                neg[i] = -out[i];
            }
            set(n, "write.output.doubles", 0, 0, out);
            set(n, "write.output.doubles", 0, 1, neg);
            set(n, "chunk.output.release", 0, size, null);
            chunk[1] += size;
            set(n, "chunk.next.done", chunk[1] == rows, null, null);
        });
        set(src, "num.rows", 7, null, null);

        double[] kept = new double[4], kept2 = new double[4];
        int[] calls = {0};
        int[] takes = {3, 4, 1, 2, 4};
        List<Integer> shown = new ArrayList<>(), taken = new ArrayList<>();
        long tr = node(n -> {
            int shownRows = (Integer) get(n, "chunk.input.rows", 0);
            int m = Math.min(shownRows, takes[calls[0] % takes.length]);
            shown.add(shownRows);
            taken.add(m);
            boolean fresh = ++calls[0] % 3 == 0;
            double[] x = fresh ? new double[m] : kept, w = fresh ? new double[m] : kept2;
            set(n, "read.input.doubles", 0, 0, x);
            set(n, "read.input.doubles", 0, 1, w);
            for (int i = 0; i < m; i++) {
                assertEquals(-x[i], w[i], 0.0);
                w[i] = x[i] * x[i];
                x[i] = 2 * x[i] + 1;
            }
            set(n, "write.output.doubles", 0, 0, x);
            set(n, "write.output.doubles", 0, 1, w);
            set(n, "chunk.input.release", 0, m, null);
            set(n, "chunk.output.release", 0, m, null);
            set(n, "chunk.next.done", (Boolean) get(n, "chunk.input.last", 0) && m == shownRows, null, null);
        });

        double[] sinkArray = new double[5], sinkArray2 = new double[5];
        List<Double> ys = new ArrayList<>(), zs = new ArrayList<>();
        long sink = node(n -> {
            int m = (Integer) get(n, "chunk.input.rows", 0);
            set(n, "read.input.doubles", 0, 0, sinkArray);
            set(n, "read.input.doubles", 0, 1, sinkArray2);
            for (int i = 0; i < m; i++) {
                ys.add(sinkArray[i]);
                zs.add(sinkArray2[i]);
            }
            set(n, "chunk.next.done", get(n, "chunk.input.last", 0), null, null);
        });
        set(sink, "num.rows", 3, null, null);

        long a = doubleBuffer(11, 2), b = doubleBuffer(7, 2);
        link(src, 0, a);
        link(tr, a, b);
        link(sink, b, 0);
        long pipe = run(new long[] {src, tr, sink}, new long[] {a, b});
        assertEquals(sizes.length, chunk[0]);
        List<Double> wantY = new ArrayList<>(), wantZ = new ArrayList<>();
        for (double x : xs) {
            wantY.add(2 * x + 1);
            wantZ.add(x * x);
        }
        assertEquals(wantY, ys);
        assertEquals(wantZ, zs);
        assertTrue(String.valueOf(shown), shown.stream().distinct().count() > 1);  // the chunks did change size
        assertTrue(String.valueOf(shown), shown.get(shown.size() - 1) < 4);  // and the last was short
        assertEquals(true, get(sink, "done", null));
        destroy(pipe, src, tr, sink, a, b);
    }

    static long pipeline(long[] nodes, long[] bufs) {
        long pipe = DQKObj.create_dqk_object(new String[] {"DQKPipeline", "DQKObj"});
        for (long n : nodes) set(pipe, "add.proc", new DQKObj(n, "DQKProc"), null, null);
        for (long b : bufs) set(pipe, "add.buf", new DQKObj(b, "DQKBuf"), null, null);
        return pipe;
    }

    /**
     * A node that destroys itself inside its processChunk: from then on its
     * tag answers as a destroyed tag does; the chunk stops there (nothing it
     * wrote is released), the run ends with that execution, and the node is
     * freed when the run returns, leaving the pipeline's list.  The
     * pipeline then runs on without it.
     */
    @Test
    public void aNodeDestroyedInsideItsChunkIsFreedWhenTheRunReturns() {
        TransformTest.Source src = new TransformTest.Source();
        src.node = TransformTest.transform(src);
        TransformTest.Sink sink = new TransformTest.Sink();
        sink.node = TransformTest.transform(sink);
        long a = TransformTest.buffer(), b = TransformTest.buffer();
        int[] chunks = {0};
        List<Object> after = new ArrayList<>();
        long mid = node(n -> {
            chunks[0]++;
            int rows = (Integer) get(n, "chunk.input.rows", 0);
            set(n, "copy.data.input", 0, 0, 0);
            set(n, "copy.data.output", 0, 0, 0);
            set(n, "copy.data", rows, 3, null);
            set(n, "chunk.output.release", 0, rows, null);
            set(n, "chunk.next.done", false, null, null);
            if (chunks[0] == 2) {
                DQKObj.destroy_DQKObj(n);
                after.add(DQKObj.is_tag_valid(n));
                after.add(get(n, "chunk.input.rows", 0));
                after.add(get(n, "has.error", null));
                after.add(DQKObj.set_property(n, "write.output.doubles", 0, 0, new double[rows]));
                after.add(DQKObj.set_property(n, "chunk.next.done", true, null, null));
                after.add(DQKObj.set_property(n, "copy.data", rows, 3, null));
                DQKObj.destroy_DQKObj(n);  // again: nothing happens
            }
        });
        link(src.node, 0, a);
        link(mid, a, b);
        link(sink.node, b, 0);
        long pipe = pipeline(new long[] {src.node, mid, sink.node}, new long[] {a, b});
        set(pipe, "init", null, null, null);
        set(pipe, "execute", 0, null, null);
        String flag = "unknown.object.error.flag";
        assertEquals(List.of(false, flag, flag, flag, flag, flag), after);
        assertEquals(2, chunks[0]);
        assertEquals(5L, get(pipe, "last.execution.count", null));  // src, mid, sink, src, mid
        assertEquals(List.of(0.0, 1.5, 3.0, 4.5), sink.x);  // the second chunk reached nobody
        assertEquals(false, get(b, "eof", null));
        assertEquals(2, get(pipe, "get.num.procs", null));

        // The run goes on without it; the sink waits for rows that never come.
        set(pipe, "execute", 0, null, null);
        assertEquals(2, chunks[0]);
        assertEquals(List.of(0.0, 1.5, 3.0, 4.5), sink.x);
        assertEquals(false, get(sink.node, "done", null));
        assertEquals(false, get(sink.node, "has.error", null));

        // Destroyed outside a run, a listed node leaves the list at once.
        DQKObj.destroy_DQKObj(src.node);
        assertEquals(1, get(pipe, "get.num.procs", null));
        set(pipe, "init", null, null, null);
        set(pipe, "execute", 0, null, null);
        destroy(pipe, sink.node, a, b);
    }

    /**
     * A pipeline destroyed from inside a node's processChunk: its tag
     * answers as a destroyed tag does, its run ends with that execution,
     * and the node finishes its own chunk; another pipeline runs the same
     * nodes on.
     */
    @Test
    public void aPipelineDestroyedInsideAChunkEndsItsRun() {
        TransformTest.Source src = new TransformTest.Source();
        src.node = TransformTest.transform(src);
        long a = TransformTest.buffer();
        long[] pipe = new long[1];
        List<Double> first = new ArrayList<>();
        List<Object> after = new ArrayList<>();
        long r = node(n -> {
            first.add(firstX(n));
            set(n, "chunk.next.done", get(n, "chunk.input.last", 0), null, null);
            if (first.size() == 1) {
                DQKObj.destroy_DQKObj(pipe[0]);
                after.add(DQKObj.is_tag_valid(pipe[0]));
                after.add(get(pipe[0], "get.num.procs", null));
                after.add(DQKObj.set_property(pipe[0], "execute", 0, null, null));
            }
        });
        link(src.node, 0, a);
        link(r, a, 0);
        pipe[0] = pipeline(new long[] {src.node, r}, new long[] {a});
        set(pipe[0], "init", null, null, null);
        set(pipe[0], "execute", 0, null, null);
        String flag = "unknown.object.error.flag";
        assertEquals(List.of(false, flag, flag), after);
        assertEquals(List.of(0.0), first);  // the run ended with the destroying execution
        assertEquals(false, get(r, "has.error", null));
        assertEquals(4L, get(r, "rows.done", null));  // and the node's own chunk was consumed
        assertEquals(4L, get(a, "reader.chunk.position", 0));
        assertEquals(flag, get(pipe[0], "last.execution.count", null));

        long again = pipeline(new long[] {src.node, r}, new long[] {a});
        set(again, "execute", 0, null, null);
        assertEquals(List.of(0.0, 6.0, 12.0), first);
        assertEquals(true, get(r, "done", null));
        assertEquals(10L, get(r, "rows.done", null));
        destroy(again, src.node, r, a);
    }

    /**
     * A node destroying its own output buffer inside its chunk: the chunk
     * still ends on live rows, the run ends, and the buffer is freed after
     * it, unlinked from the node and from the pipeline.
     */
    @Test
    public void aBufferDestroyedInsideAChunkIsFreedWhenTheRunReturns() {
        TransformTest.Source src = new TransformTest.Source();
        src.node = TransformTest.transform(src);
        long a = TransformTest.buffer(), b = TransformTest.buffer();
        int[] chunks = {0};
        long r = node(n -> {
            chunks[0]++;
            set(n, "chunk.next.done", false, null, null);
            if (chunks[0] == 1) DQKObj.destroy_DQKObj(b);
        });
        link(src.node, 0, a);
        link(r, a, b);
        long pipe = pipeline(new long[] {src.node, r}, new long[] {a, b});
        set(pipe, "init", null, null, null);
        set(pipe, "execute", 0, null, null);
        assertEquals(1, chunks[0]);
        assertEquals(2L, get(pipe, "last.execution.count", null));
        assertEquals(false, DQKObj.is_tag_valid(b));
        assertEquals(1, get(pipe, "get.num.bufs", null));
        assertEquals(0, get(r, "num.outbufs", null));
        destroy(pipe, src.node, r, a);
    }

    /**
     * Release instructions given after the chunk entries grew (an
     * instruction for input 7 of a node with one input makes entries up to
     * 7) and after a nested run of another pipeline inside the chunk are
     * the ones applied: the first chunk releases one row, so the chunks
     * start at rows 0, 1, 5 and 9 (the source writes 4, 4 and 2 rows into a
     * ring of 8 as room is made).  The nested run takes its own rows whole.
     */
    @Test
    public void releasesGivenAfterTheEntriesGrewAndANestedRun() {
        TransformTest.Source src = new TransformTest.Source();
        src.node = TransformTest.transform(src);
        TransformTest.Source inner = new TransformTest.Source();
        inner.node = TransformTest.transform(inner);
        TransformTest.Sink innerSink = new TransformTest.Sink();
        innerSink.node = TransformTest.transform(innerSink);
        long a = TransformTest.buffer(), c = TransformTest.buffer();
        link(inner.node, 0, c);
        link(innerSink.node, c, 0);
        long innerPipe = pipeline(new long[] {inner.node, innerSink.node}, new long[] {c});
        set(innerPipe, "init", null, null, null);
        List<Object> pos = new ArrayList<>();
        List<Double> first = new ArrayList<>();
        long r = node(n -> {
            pos.add(get(n, "chunk.input.pos", 0));
            first.add(firstX(n));
            if (pos.size() == 1) {
                set(n, "chunk.input.release", 7, 3, null);
                set(innerPipe, "execute", 0, null, null);
                set(n, "chunk.input.release", 0, 1, null);
            }
            set(n, "chunk.next.done", get(n, "chunk.input.last", 0), null, null);
        });
        link(src.node, 0, a);
        link(r, a, 0);
        long pipe = run(new long[] {src.node, r}, new long[] {a});
        assertEquals(List.of(0L, 1L, 5L, 9L), pos);
        assertEquals(List.of(0.0, 1.5, 7.5, 13.5), first);
        assertEquals(true, get(r, "done", null));
        assertEquals(List.of(0.0, 1.5, 3.0, 4.5, 6.0, 7.5, 9.0, 10.5, 12.0, 13.5), innerSink.x);
        destroy(pipe, src.node, r, a);
        destroy(innerPipe, inner.node, innerSink.node, c);
    }

    /**
     * Inside a chunk, the per-chunk queries on another node's tag answer
     * that node's entries, and those on the running node its own: two
     * sources of 4 and 3 rows a chunk, each asking both for their output
     * rows (a node not yet run has entries of 0 rows), at slots 0 and 3 of
     * the first four and slot 4 past them.
     */
    @Test
    public void perChunkQueriesOnAnotherNodeAnswerThatNode() {
        long[] k = new long[2];
        List<List<Object>> seen = new ArrayList<>();
        for (int j = 0; j < 2; j++) {
            int me = j;
            int[] chunks = {0};
            k[j] = node(n -> {
                List<Object> row = new ArrayList<>();
                row.add(me);
                for (long t : k) {
                    row.add(get(t, "chunk.output.rows", 0));
                    row.add(get(t, "chunk.output.rows", 3));
                    row.add(get(t, "chunk.output.rows", 4));
                    row.add(get(t, "chunk.input.last", 0));
                }
                seen.add(row);
                set(n, "chunk.output.release", 0, 1, null);
                set(n, "chunk.next.done", ++chunks[0] == 2, null, null);
            });
        }
        long a = TransformTest.buffer(), b = TransformTest.buffer();
        set(k[0], "num.rows", 4, null, null);
        set(k[1], "num.rows", 3, null, null);
        link(k[0], 0, a);
        link(k[1], 0, b);
        long pipe = run(k, new long[] {a, b});
        assertEquals(List.of(List.of(0, 4, 0, 0, false, 0, 0, 0, false), List.of(1, 4, 0, 0, false, 3, 0, 0, false),
                             List.of(0, 4, 0, 0, false, 3, 0, 0, false), List.of(1, 4, 0, 0, false, 3, 0, 0, false)),
                     seen);
        destroy(pipe, k[0], k[1], a, b);
    }

    /**
     * A chunk run by a pipeline's execute nested 25 calls deep: its
     * per-chunk queries are refused as any property call one level deeper
     * is, and the chunks one level up answer.
     */
    @Test
    public void perChunkQueriesOfAChunk25CallsDeepAreRefused() {
        int levels = 25;
        long[] nodes = new long[levels], pipes = new long[levels];
        List<Object> seen = new ArrayList<>();
        for (int j = 0; j < levels; j++) {
            int level = j;
            nodes[j] = node(n -> {
                try {
                    seen.add(get(n, "chunk.output.rows", 0));
                } catch (IllegalStateException e) {
                    seen.add(e.getMessage());
                }
                if (level + 1 < levels) set(pipes[level + 1], "execute", 0, null, null);
            });
            pipes[j] = pipeline(new long[] {nodes[j]}, new long[0]);
            set(pipes[j], "init", null, null, null);
        }
        set(pipes[0], "execute", 0, null, null);
        List<Object> want = new ArrayList<>(java.util.Collections.nCopies(levels - 1, (Object) 0));
        want.add("property calls nested deeper than 25 levels");
        assertEquals(want, seen);
        for (int j = 0; j < levels; j++) destroy(pipes[j], nodes[j]);
    }
}
