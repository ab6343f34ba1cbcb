import static org.junit.Assert.*;

import com.dalvarin.tovan.*;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.atomic.AtomicReference;
import org.junit.Assume;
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
        // an interrupt pressed before the start belongs to nothing: it
        // stopped the start-up's own code ("Error during initialization")
        TovanWinSessionImpl.raiseInterrupt();
        assertNotEquals(0, TovanWinSessionImpl.createEngineConnect(new String[] {"Vorel"}));
        assertEquals(1, TovanWinSessionImpl.createEngineConnect(new String[] {"Vorel"}));
        assertEquals(0, TovanWinSessionImpl.syncParseEval("for(i in 1:100) cat(\"\")\n"));
        assertFalse(output(), output().contains("interrupt"));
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

    @Test(timeout = 30000)
    public void callsFromWithinAHandlerAreRefused() {
        // A GUI that evaluates from its output handler, while the engine
        // runs the call whose output it handles.  Before, the inner call's
        // output waited for the shared array the outer write held, for
        // ever; the inner call's text took the place of the outer call's
        // while that was still evaluated (the VM ended after a loop in the
        // inner call); an error in it closed the outer call's evaluation
        // (the VM ended).  The inner call is refused; the outer goes on.
        List<String> inner = new ArrayList<>();
        try {
            TovanWinSessionImpl.setListener((bytes, count) -> {
                synchronized (SessionTest.class) { writes.add(new Write(bytes, count)); }
                for (Runnable call : new Runnable[] {
                         () -> TovanWinSessionImpl.syncParseEval("for (j in 1:20000) y <- paste(j)\n"),
                         () -> TovanWinSessionImpl.syncParseEval("stop(\"inner\")\n"),
                         () -> TovanWinSessionImpl.parseTest("1"),
                         () -> TovanWinSessionImpl.createDataResult("1", true, false, false, false, false)}) {
                    try {
                        call.run();
                        inner.add("ran");
                    } catch (IllegalStateException e) {
                        inner.add(e.getMessage());
                    }
                }
            });
            clear();
            assertEquals(0, TovanWinSessionImpl.syncParseEval(
                "for (i in 1:3) { cat(\"outer\", i, \"\\n\"); w <- paste(rep(\"q\", 100), collapse = \"\") }\n"));
        } finally {
            listenPlain();
        }
        assertEquals("outer 1 \nouter 2 \nouter 3 \n", output());
        assertFalse(inner.isEmpty());
        for (String m : inner)
            assertEquals("The engine is busy with the call this handler was called from: the session takes one call at a time", m);
        assertEquals(100, evalLong("nchar(w)"));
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

    /** The test's listener, with flush() (sent before each input request) counting down the latch. */
    static void listenWithFlush(java.util.concurrent.CountDownLatch waiting) {
        TovanWinSessionImpl.setListener(new TovanWinSessionImpl.Listener() {
            @Override public void output(byte[] bytes, int count) {
                synchronized (SessionTest.class) { writes.add(new Write(bytes, count)); }
            }
            @Override public void flush() { waiting.countDown(); }
        });
    }

    static void listenPlain() {
        TovanWinSessionImpl.setListener((bytes, count) -> {
            synchronized (SessionTest.class) { writes.add(new Write(bytes, count)); }
        });
    }

    @Test(timeout = 20000)
    public void interruptWhileIdleStopsNothingLater() throws Exception {
        // pressed when nothing runs (or after the last poll of a call that
        // ended): the next evaluations run to their ends
        TovanWinSessionImpl.raiseInterrupt();
        clear();
        assertEquals(0, TovanWinSessionImpl.syncParseEval("for(i in 1:200) cat(\"\")\n"));
        assertEquals(0, TovanWinSessionImpl.syncParseEval("for(i in 1:200) cat(\"\")\n"));
        assertEquals(55, evalLong("sum(1:10)"));
        assertFalse(output(), output().contains("interrupt"));
    }

    @Test(timeout = 20000)
    public void interruptEndsAnInputWait() throws Exception {
        // no line will come: the interrupt ends the wait (it waited for ever)
        clear();
        java.util.concurrent.CountDownLatch waiting = new java.util.concurrent.CountDownLatch(1);
        listenWithFlush(waiting);
        Thread other = new Thread(() -> {
            try { waiting.await(); Thread.sleep(200); } catch (InterruptedException e) { return; }
            TovanWinSessionImpl.raiseInterrupt();
        });
        other.start();
        try {
            assertEquals(-1, TovanWinSessionImpl.syncParseEval("inl <- readline()\n"));
        } finally {
            listenPlain();
        }
        other.join();
        assertTrue(output(), output().contains("User interrupt requested."));
        assertEquals(6, evalLong("sum(1:3)"));
    }

    @Test(timeout = 30000)
    public void aSecondThreadIsRefusedWhileACallRuns() throws Exception {
        // thread A waits in the engine for an input line; calls of another
        // thread meanwhile are refused (both in the engine at once ended
        // the VM), and ending the session is refused too
        AtomicInteger status = new AtomicInteger(99);
        java.util.concurrent.CountDownLatch waiting = new java.util.concurrent.CountDownLatch(1);
        listenWithFlush(waiting);
        Thread a = new Thread(() -> status.set(TovanWinSessionImpl.syncParseEval("inl <- readline()\n")));
        a.start();
        waiting.await();
        String[] refused = new String[4];
        try { TovanWinSessionImpl.createDataResult("1", true, false, false, false, false); }
        catch (IllegalStateException e) { refused[0] = e.getMessage(); }
        try { TovanWinSessionImpl.syncParseEval("1\n"); }
        catch (IllegalStateException e) { refused[1] = e.getMessage(); }
        try { TovanWinSessionImpl.parseTest("1\n"); }
        catch (IllegalStateException e) { refused[2] = e.getMessage(); }
        try { TovanWinSessionImpl.destroyEngineConnect(); }
        catch (RuntimeException e) { refused[3] = e.getMessage(); }
        TovanWinSessionImpl.queueInput("given\n");
        a.join();
        listenPlain();
        for (int i = 0; i < 3; i++)
            assertEquals("The engine is busy with a call from another thread: the session takes one call at a time", refused[i]);
        assertEquals("The session cannot end while a call runs in the engine", refused[3]);
        assertEquals(0, status.get());
        assertEquals(5, evalLong("nchar(inl)"));
        // calls one after the other from several threads are fine
        AtomicReference<TovanDataResult> r = new AtomicReference<>();
        Thread b = new Thread(() -> r.set(TovanWinSessionImpl.createDataResult("sum(1:4)", true, false, false, false, false)));
        b.start();
        b.join();
        assertArrayEquals(new long[] {10}, ((TovanLongDataResult) r.get()).values);
    }

    /** Runs text on a new thread of the stack size (0: the VM's default); its status. */
    static int evalOnThread(String text, long stack) throws Exception {
        AtomicInteger status = new AtomicInteger(99);
        Thread t = new Thread(null, () -> status.set(TovanWinSessionImpl.syncParseEval(text)), "deep", stack);
        t.start();
        t.join();
        return status.get();
    }

    @Test(timeout = 60000)
    public void deepRecursionOnAnyThreadIsAnError() throws Exception {
        // The engine was started on another thread: its stack check watched
        // that thread's stack only, and a deep recursion here ran off the
        // end of this one (the VM ended with SIGSEGV).
        assertEquals(0, TovanWinSessionImpl.syncParseEval("deep <- function(n) deep(n + 1)\n"));
        try {
            for (long stack : new long[] {0, 256 * 1024, 8 << 20}) {
                clear();
                assertEquals(-1, evalOnThread("options(expressions = 1000000); deep(1)\n", stack));
                assertTrue(stack + ": " + output(), output().contains("Problem: Stack overflow (Eval)"));
                assertEquals(6, evalLong("sum(1:3)"));
            }
        } finally {
            TovanWinSessionImpl.syncParseEval("options(expressions = 256)\n");
        }
        // the engine's nesting limit reaches the GUI (it went to the
        // process's standard error, which a GUI does not show)
        clear();
        assertEquals(-1, TovanWinSessionImpl.syncParseEval("deep(1)\n"));
        assertTrue(output(), output().contains("Error: Expressions nested beyond limit (256)"));
    }

    static long residentKb() throws Exception {
        for (String l : java.nio.file.Files.readAllLines(java.nio.file.Paths.get("/proc/self/status")))
            if (l.startsWith("VmRSS:")) return Long.parseLong(l.replaceAll("[^0-9]", ""));
        return -1;
    }

    @Test
    public void evaluatedTextIsNotKeptForTheSession() throws Exception {
        // each call's parsed text stayed in permanent storage: 300 calls of
        // a 10^4-term text held about 150 MB
        String env = String.valueOf(System.getenv("LD_PRELOAD"));
        Assume.assumeFalse("the address checker keeps freed memory", env.contains("asan"));
        StringBuilder b = new StringBuilder("big <- c(1");
        for (int i = 0; i < 10000; i++) b.append(",1");
        String text = b.append(")\n").toString();
        assertEquals(0, TovanWinSessionImpl.syncParseEval(text));
        long before = residentKb();
        for (int i = 0; i < 300; i++) assertEquals(0, TovanWinSessionImpl.syncParseEval(text));
        long grown = residentKb() - before;
        assertTrue(grown + " kB", grown < 40000);
        assertEquals(10001, evalLong("length(big)"));
    }

    @Test
    public void quitIsToldOnceAndTheVmGoesOn() {
        AtomicInteger quits = new AtomicInteger();
        AtomicReference<String> ending = new AtomicReference<>("not tried");
        TovanWinSessionImpl.setListener(new TovanWinSessionImpl.Listener() {
            @Override public void output(byte[] bytes, int count) {
                synchronized (SessionTest.class) { writes.add(new Write(bytes, count)); }
            }
            @Override public void quit() {
                // a GUI ends the session from its quit handler
                if (quits.incrementAndGet() > 1) return;
                try {
                    TovanWinSessionImpl.destroyEngineConnect();
                    ending.set("ended");
                } catch (RuntimeException e) {
                    ending.set(e.getMessage());
                }
            }
        });
        try {
            assertEquals(0, TovanWinSessionImpl.syncParseEval("q()\n"));
            assertEquals(1, quits.get());
            assertEquals("ended", ending.get());
            assertTrue(TovanWinSessionImpl.getQuitFlag());
            assertEquals(-1, TovanWinSessionImpl.syncParseEval("1\n"));
            assertNotEquals(0, TovanWinSessionImpl.createEngineConnect(new String[] {"Vorel"}));
            // a GUI that goes on is not told again after every later call
            assertEquals(0, TovanWinSessionImpl.syncParseEval("qq <- 1\n"));
            assertEquals(3, evalLong("sum(1:2)"));
            assertEquals(1, quits.get());
        } finally {
            listenPlain();
        }
    }

    @Test
    public void aSessionStartedAgainReachesTheRunningEngine() {
        // after the end of a session, starting one again answered 0 and
        // every call -1 (the engine starts once in a process)
        assertEquals(0, TovanWinSessionImpl.syncParseEval("kept <- 17\n"));
        TovanWinSessionImpl.destroyEngineConnect();
        assertEquals(-1, TovanWinSessionImpl.syncParseEval("1\n"));
        assertNull(TovanWinSessionImpl.createDataResult("1", true, false, false, false, false));
        assertNotEquals(0, TovanWinSessionImpl.createEngineConnect(new String[] {"Vorel"}));
        assertEquals(17, evalLong("kept"));
        clear();
        assertEquals(0, TovanWinSessionImpl.syncParseEval("cat(\"back\\n\")\n"));
        assertEquals("back\n", output());
    }

    @Test(timeout = 30000)
    public void interruptEndsAStopAtABreakpoint() throws Exception {
        // a GUI that sends no command after a stop: the interrupt ends the
        // evaluation (it waited for ever)
        assertEquals(0, TovanWinSessionImpl.syncParseEval("bq <- function() {\n a <- 1\n a + 1\n}\n"));
        TovanDebugHandler d = new TovanDebugHandler();
        AtomicInteger stops = new AtomicInteger();
        Thread other = new Thread(() -> {
            try { Thread.sleep(300); } catch (InterruptedException e) { return; }
            TovanWinSessionImpl.raiseInterrupt();
        });
        TovanDebugHandler.setListener(new TovanDebugHandler.Listener() {
            @Override public void breakInfo(String where, long[] address) {
                if (stops.incrementAndGet() == 1) other.start();  // and send no command
            }
        });
        d.doNativeSetCommandLine(false);
        d.doNativeSetDebugMode(true);
        d.doNativeAddBreakpoint("bq", "", new long[] {1, 2}, 2);
        clear();
        int status;
        try {
            status = TovanWinSessionImpl.syncParseEval("bq()\n");
            other.join();
        } finally {
            d.doNativeRemoveBreakpoint("bq", "", new long[] {1, 2}, 2);
            d.doNativeSetDebugMode(false);
            d.doNativeSetCommandLine(true);
            TovanDebugHandler.setListener(null);
        }
        assertEquals(-1, status);
        assertEquals(1, stops.get());
        assertTrue(output(), output().contains("User interrupt requested."));
        assertEquals(0, TovanWinSessionImpl.syncParseEval("bq()\n"));
        assertEquals(1, stops.get());
    }

    // Java methods that S code calls through java.call: a sleep without end
    // and a loop without end, each saying first that it has begun.
    static volatile java.util.concurrent.CountDownLatch javaBegun;
    static volatile long spun;
    public static void sleepForever() throws InterruptedException {
        javaBegun.countDown();
        Thread.sleep(Long.MAX_VALUE);
    }
    public static long spinForever() {
        javaBegun.countDown();
        for (long k = 0; ; k++) spun = k;
    }

    // A collection of a million numbers that counts the elements taken from
    // it; at the thousandth it says it has begun and waits (up to 30 s) for
    // its thread to be interrupted, so the interrupt comes during the
    // conversion of the result, whatever the machine's speed.
    static volatile int taken;
    public static java.util.Collection<Integer> countedList() {
        taken = 0;
        final int n = 1000000;
        return new java.util.AbstractCollection<Integer>() {
            @Override public int size() { return n; }
            @Override public java.util.Iterator<Integer> iterator() {
                return new java.util.Iterator<Integer>() {
                    @Override public boolean hasNext() { return taken < n; }
                    @Override public Integer next() {
                        if (taken == 1000) {
                            javaBegun.countDown();
                            long end = System.nanoTime() + 30_000_000_000L;
                            while (!Thread.currentThread().isInterrupted() && System.nanoTime() < end)
                                java.util.concurrent.locks.LockSupport.parkNanos(1_000_000L);
                        }
                        return taken++;
                    }
                };
            }
        };
    }
    public static int taken() { return taken; }

    /** Runs text while another thread, once the Java call has begun, raises
     * the given number of interrupts (one more each 300 ms until the text's
     * evaluation has ended when `times` is 0); the evaluation's status. */
    static int evalInterruptingJava(String text, int times) throws Exception {
        javaBegun = new java.util.concurrent.CountDownLatch(1);
        java.util.concurrent.atomic.AtomicBoolean done = new java.util.concurrent.atomic.AtomicBoolean();
        Thread other = new Thread(() -> {
            try {
                javaBegun.await();
                for (int i = 0; (times == 0 || i < times) && !done.get(); i++) {
                    Thread.sleep(300);
                    if (!done.get()) TovanWinSessionImpl.raiseInterrupt();
                }
            } catch (InterruptedException e) { return; }
        });
        other.start();
        try {
            return TovanWinSessionImpl.syncParseEval(text);
        } finally {
            done.set(true);
            other.join();
        }
    }

    @Test(timeout = 60000)
    public void interruptReachesAJavaCallThatWaits() throws Exception {
        // one interrupt ends a Java sleep without end as it ends S code
        clear();
        assertEquals(-1, evalInterruptingJava(
            "{ java.call(\"SessionTest\", \"sleepForever\", \"()V\"); cat(\"not here\\n\") }\n", 1));
        assertTrue(output(), output().contains("User interrupt requested."));
        assertFalse(output(), output().contains("not here"));
        assertFalse(output(), output().contains("InterruptedException"));
        // the calling thread keeps no interrupt status: a later sleep runs
        // to its end, and so do the next evaluations
        assertEquals(0, TovanWinSessionImpl.syncParseEval(
            "java.call(\"java/lang/Thread\", \"sleep\", \"(J)V\", list(20L))\n"));
        assertEquals(6, evalLong("sum(1:3)"));
    }

    @Test(timeout = 60000)
    public void interruptsStopAJavaLoopWithoutEnd() throws Exception {
        // a loop that never looks at its interrupt status: the third
        // interrupt stops the thread's Java code, as the third Ctrl-C does
        clear();
        assertEquals(-1, evalInterruptingJava(
            "{ java.call(\"SessionTest\", \"spinForever\", \"()J\"); cat(\"not here\\n\") }\n", 0));
        assertTrue(output(), output().contains("User interrupt requested."));
        assertFalse(output(), output().contains("not here"));
        assertFalse(output(), output().contains("ThreadDeath"));
        assertEquals(0, TovanWinSessionImpl.syncParseEval(
            "java.call(\"java/lang/Thread\", \"sleep\", \"(J)V\", list(20L))\n"));
        assertEquals(10, evalLong("sum(1:4)"));
    }

    @Test(timeout = 60000)
    public void interruptStopsTheConversionOfALongJavaResult() throws Exception {
        // of a million elements, those up to the next look for an interrupt
        // are taken, not the rest
        clear();
        assertEquals(-1, evalInterruptingJava(
            "jlong <- java.call(\"SessionTest\", \"countedList\", \"()Ljava/util/Collection;\")\n", 1));
        assertTrue(output(), output().contains("User interrupt requested."));
        assertTrue("taken: " + taken, taken > 1000 && taken < 100000);
        assertEquals(0, evalLong("sum(exists(\"jlong\"))"));
    }
}
