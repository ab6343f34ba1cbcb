import static org.junit.Assert.*;

import com.dalvarin.tovan.*;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import org.junit.BeforeClass;
import org.junit.Test;

/** The engine in this VM through libjavasession. */
public class SessionTest {
    /** One write of engine output: the array it came in and the count. */
    static final class Write {
        final byte[] array;
        final int length;
        final int count;
        final String text;
        Write(byte[] a, int c) {
            array = a;
            length = a.length;
            count = c;
            text = new String(a, 0, c, StandardCharsets.UTF_8);
        }
    }

    static final List<Write> writes = new ArrayList<>();

    static synchronized void clear() { writes.clear(); }

    static synchronized String output() {
        StringBuilder b = new StringBuilder();
        for (Write w : writes) b.append(w.text);
        return b.toString();
    }

    @BeforeClass
    public static void start() {
        TovanWinSessionImpl.setListener((bytes, count) -> {
            synchronized (SessionTest.class) { writes.add(new Write(bytes, count)); }
        });
        assertNotEquals(0, TovanWinSessionImpl.createEngineConnect(new String[] {"Vorel"}));
        assertEquals(1, TovanWinSessionImpl.createEngineConnect(new String[] {"Vorel"}));
    }

    @Test
    public void typedResults() {
        // a plain digit string is an integer constant: x*2 is the integer 42
        assertEquals(0, TovanWinSessionImpl.syncParseEval("x <- 21\n"));
        TovanDataResult r = TovanWinSessionImpl.createDataResult("x*2", true, false, false, false, true);
        assertTrue(r instanceof TovanLongDataResult);
        assertArrayEquals(new long[] {42}, ((TovanLongDataResult) r).values);
        assertEquals(0, TovanWinSessionImpl.syncParseEval("x <- 21.0\n"));
        r = TovanWinSessionImpl.createDataResult("x*2", true, false, false, false, true);
        assertTrue(r instanceof TovanDoubleDataResult);
        assertArrayEquals(new double[] {42.0}, ((TovanDoubleDataResult) r).values, 0.0);
        assertEquals("x*2", r.expression);
        assertNull(r.warnings);
        assertNull(r.output);

        r = TovanWinSessionImpl.createDataResult("1:3", true, false, false, false, false);
        assertTrue(r instanceof TovanLongDataResult);
        assertArrayEquals(new long[] {1, 2, 3}, ((TovanLongDataResult) r).values);

        r = TovanWinSessionImpl.createDataResult("c(T, NA, F)", true, false, false, false, false);
        assertTrue(r instanceof TovanBooleanDataResult);
        boolean[] b = ((TovanBooleanDataResult) r).values;
        assertEquals(3, b.length);
        assertTrue(b[0]);
        assertFalse(b[1]);
        assertFalse(b[2]);

        r = TovanWinSessionImpl.createDataResult("c(\"a\", \"b\\\\c\")", true, false, false, false, false);
        assertTrue(r instanceof TovanStringDataResult);
        assertArrayEquals(new String[] {"a", "b\\c"}, ((TovanStringDataResult) r).values);

        r = TovanWinSessionImpl.createDataResult("as.complex(1)", true, false, false, false, false);
        assertEquals(TovanDataResult.class, r.getClass());
        r = TovanWinSessionImpl.createDataResult("numeric(0)", true, false, false, false, false);
        assertEquals(TovanDataResult.class, r.getClass());
    }

    @Test
    public void textsCrossAsUtf8BothWays() {
        // Java to the engine: the expression's characters arrive as UTF-8
        // (an emoji four bytes, not the six of modified UTF-8)
        assertEquals(0, TovanWinSessionImpl.syncParseEval("s <- \"\uD83D\uDE00\u00e9\u6f22\u5b57\"\n"));
        TovanDataResult r = TovanWinSessionImpl.createDataResult("nchar(s)", true, false, false, false, false);
        assertArrayEquals(new long[] {12}, ((TovanLongDataResult) r).values);
        r = TovanWinSessionImpl.createDataResult("s", true, false, false, false, false);
        assertArrayEquals(new String[] {"\uD83D\uDE00\u00e9\u6f22\u5b57"}, ((TovanStringDataResult) r).values);
        // the engine to Java: UTF-8 made in S, a byte of no UTF-8 sequence
        // read as its Latin-1 character, an empty string and a long one
        r = TovanWinSessionImpl.createDataResult("c(\"\\360\\237\\230\\200 x\", \"a\\351b\", \"\", paste(rep(\"\\360\\237\\230\\200\", 1e5), collapse = \"\"))",
                                                 true, false, false, false, false);
        String[] v = ((TovanStringDataResult) r).values;
        assertEquals(4, v.length);
        assertEquals("\uD83D\uDE00 x", v[0]);
        assertEquals("a\u00e9b", v[1]);
        assertEquals("", v[2]);
        assertEquals("\uD83D\uDE00".repeat(100000), v[3]);
    }

    @Test
    public void oddValuesAreResultsWithoutValues() {
        // a function and a list of lists have no typed array: the plain
        // result, with the expression asked for
        TovanDataResult r = TovanWinSessionImpl.createDataResult("function(x) x + 1", true, false, false, false, true);
        assertEquals(TovanDataResult.class, r.getClass());
        assertEquals("function(x) x + 1", r.expression);
        r = TovanWinSessionImpl.createDataResult("list(1, list(2, \"a\"), NULL)", true, false, false, false, true);
        assertEquals(TovanDataResult.class, r.getClass());
        // ten million numbers come over whole
        r = TovanWinSessionImpl.createDataResult("as.double(1:1e7)", true, false, false, false, false);
        double[] d = ((TovanDoubleDataResult) r).values;
        assertEquals(10000000, d.length);
        assertEquals(1e7, d[9999999], 0.0);
    }

    @Test
    public void nullValueIsAResult() {
        // a NULL value is answered as the result (without values), not
        // dropped for the expression that was not asked for
        TovanDataResult r = TovanWinSessionImpl.createDataResult("NULL", true, false, false, false, false);
        assertNotNull(r);
        assertEquals(TovanDataResult.class, r.getClass());
        assertNull(r.expression);
        r = TovanWinSessionImpl.createDataResult("NULL", true, true, false, false, true);
        assertEquals("NULL", r.expression);
        assertEquals("", r.output);
    }

    @Test
    public void printedOutputIsCaptured() {
        TovanDataResult r = TovanWinSessionImpl.createDataResult("print(1:3)", true, true, false, false, false);
        assertEquals("[1] 1 2 3", r.output);
    }

    @Test
    public void quotesInTheExpressionStayInsideTheString() {
        // Spliced in unquoted, this text would close the string literal of
        // the call and run `hacked <- 1` outside the capture; quoted by the
        // bridge it is one (unparsable) expression.
        TovanWinSessionImpl.syncParseEval("hacked <- 0.0\n");
        assertNull(TovanWinSessionImpl.createDataResult("1\", hacked <- 1, \"", true, false, false, false, true));
        TovanDataResult h = TovanWinSessionImpl.createDataResult("hacked", true, false, false, false, false);
        assertArrayEquals(new double[] {0.0}, ((TovanDoubleDataResult) h).values, 0.0);
        TovanDataResult r = TovanWinSessionImpl.createDataResult("nchar(\"say \\\"hi\\\"\")", true, false, false, false, true);
        assertArrayEquals(new long[] {8}, ((TovanLongDataResult) r).values);
        assertEquals("nchar(\"say \\\"hi\\\"\")", r.expression);
    }

    @Test
    public void errorsAnswerNullAndReachTheOutput() {
        clear();
        assertNull(TovanWinSessionImpl.createDataResult("stop(\"bad thing\")", true, false, false, false, false));
        assertTrue(output(), output().contains("bad thing"));
        assertEquals(-1, TovanWinSessionImpl.syncParseEval("stop(\"worse\")\n"));
        // the session goes on
        TovanDataResult r = TovanWinSessionImpl.createDataResult("2.5+3", true, false, false, false, false);
        assertArrayEquals(new double[] {5.5}, ((TovanDoubleDataResult) r).values, 0.0);
    }

    @Test
    public void parseStatus() {
        assertEquals(0, TovanWinSessionImpl.parseTest("1 + 2\n"));
        assertEquals(1, TovanWinSessionImpl.parseTest("f(1,\n"));
        assertEquals(2, TovanWinSessionImpl.parseTest("1 +* 2\n"));
    }

    @Test
    public void outputArrays() {
        clear();
        TovanWinSessionImpl.syncParseEval("cat(paste(rep(\"a\", 5000), collapse = \"\"))\n");
        TovanWinSessionImpl.syncParseEval("cat(paste(rep(\"b\", 5001), collapse = \"\"))\n");
        TovanWinSessionImpl.syncParseEval("cat(\"z\")\n");
        Write a = null, b = null, z = null;
        synchronized (SessionTest.class) {
            for (Write w : writes) {
                if (w.count == 5000) a = w;
                if (w.count == 5001) b = w;
                if (w.text.equals("z")) z = w;
            }
        }
        assertNotNull(output(), a);
        assertNotNull(output(), b);
        assertNotNull(z);
        assertEquals(5000, a.length);
        assertSame(a.array, z.array);       // the shared array
        assertEquals(5001, b.length);       // a fresh one of the exact count
        assertNotSame(a.array, b.array);
        assertEquals("b".repeat(5001), b.text);
    }

    static long evalLong(String expr) {
        TovanDataResult r = TovanWinSessionImpl.createDataResult(expr, true, false, false, false, false);
        return ((TovanLongDataResult) r).values[0];
    }

    @Test
    public void inputLinesOfEveryLength() {
        // around the engine's first buffer of 512 bytes and its grown ones
        for (int len : new int[] {1, 510, 511, 512, 513, 1024, 5000}) {
            String line = "q".repeat(len - 1) + "w";
            TovanWinSessionImpl.queueInput(line + "\n");
            assertEquals(0, TovanWinSessionImpl.syncParseEval("inl <- readline()\n"));
            assertEquals(len, evalLong("nchar(inl)"));
            assertEquals(1, evalLong("sum(substring(inl, " + len + ", " + len + ") == \"w\")"));
        }
    }

    @Test
    public void inputWaitsForALine() throws Exception {
        Thread later = new Thread(() -> {
            try { Thread.sleep(400); } catch (InterruptedException e) { return; }
            TovanWinSessionImpl.queueInput("late\n");
        });
        later.start();
        assertEquals(0, TovanWinSessionImpl.syncParseEval("inl <- readline()\n"));
        later.join();
        assertEquals(4, evalLong("nchar(inl)"));
    }

    @Test(timeout = 20000)
    public void interruptFromAnotherThread() throws Exception {
        clear();
        Thread other = new Thread(() -> {
            try { Thread.sleep(300); } catch (InterruptedException e) { return; }
            TovanWinSessionImpl.raiseInterrupt();
        });
        other.start();
        assertEquals(-1, TovanWinSessionImpl.syncParseEval("repeat {}\n"));
        other.join();
        assertTrue(output(), output().contains("User interrupt requested."));
        // the flag was taken: the next evaluation runs to its end
        assertEquals(6, evalLong("sum(1:3)"));
    }

    @Test
    public void profilerReportsCallChanges() {
        assertEquals(0, TovanWinSessionImpl.syncParseEval(
            "z <- function() 1\nh <- function() z()\ng <- function() h()\nk <- function() z()\n" +
            "f <- function() { g(); k() }\n"));
        List<String> events = new ArrayList<>();
        TovanProfileHandler.setListener(new TovanProfileHandler.Listener() {
            @Override public void makeFunctionCall(String name) { events.add("make " + name); }
            @Override public void endFunctionCall(String name) { events.add("end " + name); }
        });
        TovanProfileHandler p = new TovanProfileHandler();
        p.doStartProfiling();
        assertEquals(0, TovanWinSessionImpl.syncParseEval("f()\n"));
        p.doStopProfiling();
        TovanProfileHandler.setListener(null);
        // A report names the stack of the caller of the call that starts:
        // z called by h saves f, g, h; z called by k sees f, k, so g and h
        // end and k is made.
        int at = events.indexOf("end g");
        assertTrue(events.toString(), at > 0);
        assertEquals(List.of("end g", "end h", "make k"), events.subList(at, at + 3));
        assertEquals(List.of("make f", "make g", "make h"), events.subList(at - 3, at));
    }

    @Test(timeout = 30000)
    public void breakpointsReachSetBreakInfo() {
        assertEquals(0, TovanWinSessionImpl.syncParseEval("bp <- function() {\n a <- 1\n a + 1\n}\n"));
        List<String> hits = new ArrayList<>();
        TovanDebugHandler d = new TovanDebugHandler();
        TovanDebugHandler.setListener(new TovanDebugHandler.Listener() {
            @Override public void breakInfo(String where, long[] address) {
                hits.add(where + " " + java.util.Arrays.toString(address));
                d.doNativeResume();
            }
        });
        d.doNativeSetCommandLine(false);
        d.doNativeSetDebugMode(true);
        // the second statement of the body; a count beyond the array's
        // length takes the array's length
        d.doNativeAddBreakpoint("bp", "", new long[] {1, 2}, 5);
        assertEquals(0, TovanWinSessionImpl.syncParseEval("bp()\n"));
        d.doNativeSetDebugMode(false);
        d.doNativeSetCommandLine(true);
        TovanDebugHandler.setListener(null);
        assertEquals(hits.toString(), 1, hits.size());
        assertTrue(hits.toString(), hits.get(0).startsWith("a + 1 ["));
    }

    @Test
    public void loopsAndSeveralExpressionsInOneText() {
        // the parsed text outlives the loop's reclaiming of its frame
        clear();
        assertEquals(0, TovanWinSessionImpl.syncParseEval(
            "w <- paste(rep(\"a\", 3), collapse = \"\")\nfor(i in 1:30) cat(w, i, \"\\n\", sep = \"\")\n"));
        StringBuilder want = new StringBuilder();
        for (int i = 1; i <= 30; i++) want.append("aaa").append(i).append("\n");
        assertEquals(want.toString(), output());
    }
}
