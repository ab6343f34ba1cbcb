import com.dalvarin.dqkjava.DQKObj;
import com.dalvarin.dqkjava.DQKProcJavaTransform;
import com.dalvarin.tovan.TovanWinSessionImpl;

/**
 * The Java side of bench/java-bridges.
 *   transform <rows> <chunk> <kit library> <java library> [<rounds>]: rows
 *     of one double column made by a Java transform, copied by a second
 *     (read into a Java array, written out) and read by a third, in chunks;
 *     and the same array copies in plain Java; the two in turns, rounds
 *     times (7 unless given); prints "transform <best s> <median s>" and
 *     "plain <best s> <median s>".
 *   output <S code file>: the engine in this VM runs the code; its output
 *     reaches handleOutput and is counted; prints "output <s> <bytes>".
 */
public final class JavaBridgesBench {
    static long rows;
    static int chunk;

    static Object get(long t, String n, Object a) { return DQKObj.get_property(t, n, a, null, null); }
    static void set(long t, String n, Object a, Object b, Object c) { DQKObj.set_property(t, n, a, b, c); }

    static final class Source extends DQKProcJavaTransform {
        long node, made;
        final double[] x = new double[chunk];
        @Override public void processChunk() {
            int n = (int) Math.min(chunk, rows - made);
            for (int i = 0; i < n; i++) x[i] = made + i;
            set(node, "write.output.doubles", 0, 0, x);
            set(node, "chunk.output.release", 0, n, null);
            made += n;
            set(node, "chunk.next.done", made == rows, null, null);
        }
    }

    static final class Copy extends DQKProcJavaTransform {
        long node;
        final double[] x = new double[chunk];
        @Override public void processChunk() {
            int n = (Integer) get(node, "chunk.input.rows", 0);
            set(node, "read.input.doubles", 0, 0, x);
            set(node, "write.output.doubles", 0, 0, x);
            set(node, "chunk.output.release", 0, n, null);
            set(node, "chunk.next.done", get(node, "chunk.input.last", 0), null, null);
        }
    }

    static final class Sink extends DQKProcJavaTransform {
        long node;
        double sum;
        final double[] x = new double[chunk];
        @Override public void processChunk() {
            int n = (Integer) get(node, "chunk.input.rows", 0);
            set(node, "read.input.doubles", 0, 0, x);
            for (int i = 0; i < n; i++) sum += x[i];
            set(node, "chunk.next.done", get(node, "chunk.input.last", 0), null, null);
        }
    }

    static long node(DQKProcJavaTransform t) {
        long n = DQKObj.create_dqk_object(new String[] {"DQKProcJavaTransform", "DQKProc", "DQKObj"});
        set(n, "num.rows", chunk, null, null);
        set(n, "java.transform.object", t, null, null);
        return n;
    }

    static long buffer() {
        long b = DQKObj.create_dqk_object(new String[] {"DQKMemoryBuf", "DQKBuf", "DQKObj"});
        set(b, "num.rows", 2 * chunk, null, null);
        set(b, "num.columns", 1, null, null);
        return b;
    }

    static double transformOnce() {
        Source s = new Source();
        Copy c = new Copy();
        Sink k = new Sink();
        s.node = node(s);
        c.node = node(c);
        k.node = node(k);
        long a = buffer(), b = buffer();
        set(s.node, "outbuf", new DQKObj(a, "DQKBuf"), null, null);
        set(c.node, "inbuf", new DQKObj(a, "DQKBuf"), null, null);
        set(c.node, "outbuf", new DQKObj(b, "DQKBuf"), null, null);
        set(k.node, "inbuf", new DQKObj(b, "DQKBuf"), null, null);
        long pipe = DQKObj.create_dqk_object(new String[] {"DQKPipeline", "DQKObj"});
        for (long n : new long[] {s.node, c.node, k.node}) set(pipe, "add.proc", new DQKObj(n, "DQKProc"), null, null);
        for (long n : new long[] {a, b}) set(pipe, "add.buf", new DQKObj(n, "DQKBuf"), null, null);
        set(pipe, "init", null, null, null);
        long t0 = System.nanoTime();
        set(pipe, "execute", 0, null, null);
        double t = (System.nanoTime() - t0) / 1e9;
        double want = (double) rows * (rows - 1) / 2;
        if (k.sum != want) throw new IllegalStateException("sum " + k.sum + " != " + want);
        DQKObj.destroy_DQKObj(pipe);
        for (long n : new long[] {s.node, c.node, k.node, a, b}) DQKObj.destroy_DQKObj(n);
        return t;
    }

    // The same data flow in plain Java: fill a chunk, copy it through two
    // intermediate arrays (the two buffers) into the reader's array, sum.
    static double plainOnce() {
        double[] src = new double[chunk], a = new double[2 * chunk], b = new double[2 * chunk], x = new double[chunk],
                 y = new double[chunk];
        double sum = 0;
        long t0 = System.nanoTime();
        for (long made = 0; made < rows; made += chunk) {
            int n = (int) Math.min(chunk, rows - made);
            for (int i = 0; i < n; i++) src[i] = made + i;
            System.arraycopy(src, 0, a, 0, n);
            System.arraycopy(a, 0, x, 0, n);
            System.arraycopy(x, 0, b, 0, n);
            System.arraycopy(b, 0, y, 0, n);
            for (int i = 0; i < n; i++) sum += y[i];
        }
        double t = (System.nanoTime() - t0) / 1e9;
        if (sum != (double) rows * (rows - 1) / 2) throw new IllegalStateException("plain sum");
        return t;
    }

    public static void main(String[] args) throws Exception {
        if (args[0].equals("transform")) {
            rows = Long.parseLong(args[1]);
            chunk = Integer.parseInt(args[2]);
            DQKObj.register_library_file(args[3]);
            DQKObj.register_library_file(args[4]);
            int rounds = args.length > 5 ? Integer.parseInt(args[5]) : 7;
            double[] t = new double[rounds], p = new double[rounds];
            for (int r = 0; r < rounds; r++) {  // the two sides in turns, the first one alternating
                if (r % 2 == 0) {
                    t[r] = transformOnce();
                    p[r] = plainOnce();
                } else {
                    p[r] = plainOnce();
                    t[r] = transformOnce();
                }
            }
            java.util.Arrays.sort(t);
            java.util.Arrays.sort(p);
            System.out.println("transform " + t[0] + " " + t[rounds / 2]);
            System.out.println("plain " + p[0] + " " + p[rounds / 2]);
        } else {
            String code = new String(java.nio.file.Files.readAllBytes(java.nio.file.Paths.get(args[1])));
            long[] bytes = {0};
            TovanWinSessionImpl.setListener((b, n) -> bytes[0] += n);
            if (TovanWinSessionImpl.createEngineConnect(new String[] {"Vorel"}) == 0) throw new IllegalStateException("no engine");
            long t0 = System.nanoTime();
            TovanWinSessionImpl.syncParseEval(code);
            double t = (System.nanoTime() - t0) / 1e9;
            System.out.println("output " + t + " " + bytes[0]);
        }
    }
}
