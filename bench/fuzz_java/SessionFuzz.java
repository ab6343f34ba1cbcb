import com.dalvarin.tovan.*;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.Random;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;

/**
 * The GUI session's native calls (TovanWinSessionImpl, TovanDebugHandler,
 * TovanProfileHandler) given hostile values.  `java SessionFuzz` prints the
 * number of cases; `java SessionFuzz K` runs case K in this VM (run.sh
 * starts one VM a case under -Xcheck:jni); `java SessionFuzz random SEED N`
 * makes N random calls in one VM.  A value that comes back wrong is printed
 * as a line starting "FLAG", which run.sh counts.
 */
public class SessionFuzz {
    static final String BIG = "x".repeat(1_000_000);
    static final String NUL = "a\u0000b";
    static final String LONE = "\uD800a\uDFFFb\uDBFF";
    static final String[] TEXTS = {null, "", NUL, LONE, BIG, "\uD83D\uDE00\u00e9", "\"", "\\", "\"); q(); (\"",
                                   "1+", "stop('boom')", "warning('w'); 1", "repeat{}", "f <- function(x) f(x); f(1)",
                                   "invisible()", "NULL", "1e309", "-0", "1:1e6", "rep(NA, 3)", "\n", "\u0000"};
    static final List<String> writes = new ArrayList<>();
    static volatile boolean listenerThrows;
    static int flags;

    static void flag(String what) {
        flags++;
        System.out.println("FLAG " + what);
    }

    static void start() {
        TovanWinSessionImpl.setListener((bytes, count) -> {
            if (count < 0 || count > bytes.length) flag("output count " + count + " of an array of " + bytes.length);
            synchronized (writes) { writes.add(new String(bytes, 0, count, StandardCharsets.UTF_8)); }
            if (listenerThrows) throw new IllegalStateException("listener refuses output");
        });
        if (TovanWinSessionImpl.createEngineConnect(new String[] {"Vorel"}) == 0) flag("the engine did not start");
    }

    static String output() {
        synchronized (writes) {
            String s = String.join("", writes);
            writes.clear();
            return s;
        }
    }

    static TovanDataResult value(String expr) {
        return TovanWinSessionImpl.createDataResult(expr, true, false, false, false, false);
    }

    // The S string literal of a Java text: what the engine must hand back unchanged.
    static String literal(String t) {
        StringBuilder b = new StringBuilder("\"");
        for (char c : t.toCharArray()) {
            if (c == '"' || c == '\\') b.append('\\');
            b.append(c);
        }
        return b.append('"').toString();
    }

    static void roundTrip(String t) {
        TovanDataResult r = value(literal(t));
        if (!(r instanceof TovanStringDataResult)) { flag("text " + show(t) + " gave " + r); return; }
        String[] v = ((TovanStringDataResult) r).values;
        if (v.length != 1 || !v[0].equals(t)) flag("text " + show(t) + " came back as " + show(v[0]));
    }

    static String show(String t) {
        if (t == null) return "null";
        StringBuilder b = new StringBuilder();
        for (char c : (t.length() > 20 ? t.substring(0, 20) : t).toCharArray())
            b.append(c < 0x20 || c > 0x7e ? String.format("\\u%04x", (int) c) : String.valueOf(c));
        return b + (t.length() > 20 ? "...(" + t.length() + ")" : "");
    }

    interface Case { Object run() throws Throwable; }


    static final TovanDebugHandler DEBUG = new TovanDebugHandler();
    static final TovanProfileHandler PROFILE = new TovanProfileHandler();

    // Calls that need no engine; run before the start, and again after its end.
    static Object debugAll() {
        DEBUG.doNativeEvaluate(null, null);
        DEBUG.doNativeEvaluate(new Object(), "1+1");
        DEBUG.doNativeAddBreakpoint(null, null, null, Long.MAX_VALUE);
        DEBUG.doNativeAddBreakpoint("f", null, new long[0], Long.MAX_VALUE);
        DEBUG.doNativeAddBreakpoint("f", LONE, new long[] {Long.MIN_VALUE, -1}, Long.MIN_VALUE);
        DEBUG.doNativeRemoveBreakpoint("f", NUL, new long[1_000_000], 1_000_000);
        DEBUG.doNativeSetCommandLine(false);
        DEBUG.doNativeStepIn(); DEBUG.doNativeStep(); DEBUG.doNativeStepOut(); DEBUG.doNativePause();
        DEBUG.doNativeResume(); DEBUG.doNativeObjects(); DEBUG.doNativeCallStack(); DEBUG.doNativeStop();
        DEBUG.doNativeSetDebugMode(true); DEBUG.doNativeSetErrorBreakpoint(true); DEBUG.doNativeSetWarningBreakpoint(true);
        DEBUG.doNativeSetDebugMode(false); DEBUG.doNativeSetErrorBreakpoint(false); DEBUG.doNativeSetWarningBreakpoint(false);
        DEBUG.doNativeSetCommandLine(true);
        PROFILE.doStartProfiling(); PROFILE.doStopProfiling();
        return "debug calls made";
    }

    static Object evalAll() {
        StringBuilder b = new StringBuilder();
        for (String t : TEXTS) {
            if ("repeat{}".equals(t) || "f <- function(x) f(x); f(1)".equals(t)) continue;
            b.append(TovanWinSessionImpl.parseTest(t)).append(' ');
            b.append(TovanWinSessionImpl.syncParseEval(t == null ? null : t + "\n")).append(' ');
            TovanDataResult r = TovanWinSessionImpl.createDataResult(t, true, true, true, true, true);
            b.append(r == null ? "null" : r.getClass().getSimpleName()).append(' ');
        }
        return b.toString();
    }

    static final Case[] CASES = {
        // 0-1: before any engine, and after its end
        () -> { debugAll(); return evalAll(); },
        () -> { start(); TovanWinSessionImpl.destroyEngineConnect(); TovanWinSessionImpl.destroyEngineConnect();
                debugAll(); return evalAll(); },
        // 2-4: start-up arguments
        () -> TovanWinSessionImpl.createEngineConnect(null) + " " + TovanWinSessionImpl.syncParseEval("1\n"),
        () -> TovanWinSessionImpl.createEngineConnect(new String[] {null}) + " "
              + TovanWinSessionImpl.createEngineConnect(new String[0]),
        () -> TovanWinSessionImpl.createEngineConnect(new String[] {"Vorel", BIG, NUL, LONE}) + " "
              + TovanWinSessionImpl.syncParseEval("1\n"),
        // 5: every text through the three calls
        () -> { start(); return evalAll(); },
        // 6: texts round trip byte for byte
        () -> { start();
                for (String t : new String[] {"", NUL, LONE, "\u0000", "\uD83D\uDE00\u00e9\u6f22", BIG, "\uFFFF\uFFFE",
                                              "\u00c0\u0080", "\\\"\\"})
                    roundTrip(t);
                return "round trips made"; },
        // 7: NA, NaN, infinities, -0 and the integer ends
        () -> { start();
                TovanDataResult r = value("c(NA, NaN, Inf, -Inf, -0.0, 4.9e-324)");
                double[] d = ((TovanDoubleDataResult) r).values;
                if (!Double.isNaN(d[0]) || !Double.isNaN(d[1]) || d[2] != Double.POSITIVE_INFINITY
                    || d[3] != Double.NEGATIVE_INFINITY || Double.doubleToRawLongBits(d[4]) != Long.MIN_VALUE
                    || d[5] != Double.MIN_VALUE)
                    flag("doubles " + java.util.Arrays.toString(d));
                r = value("c(NA, 9223372036854775807, -9223372036854775807, -2147483648)");
                return r.getClass().getSimpleName() + " " + java.util.Arrays.toString(((TovanLongDataResult) r).values); },
        // 8: a long result, many times: no local references pile up
        () -> { start();
                for (int i = 0; i < 100_000; i++) TovanWinSessionImpl.parseTest("1");
                long before = Resident.bytes();
                for (int i = 0; i < 1_000_000; i++) TovanWinSessionImpl.parseTest("1");
                long mid = Resident.bytes();
                for (int i = 0; i < 20000; i++) value("c(\"a\", \"b\", \"c\")");
                long after = Resident.bytes();
                if (mid - before > 64 << 20) flag("10^6 parseTest calls grew the process by " + ((mid - before) >> 20) + " MB");
                return "loops made, resident " + (before >> 20) + " " + (mid >> 20) + " " + (after >> 20) + " MB"; },
        // 9: the listener throws: the session goes on and says so
        () -> { start(); listenerThrows = true;
                int a = TovanWinSessionImpl.syncParseEval("print(1:10)\n");
                TovanDataResult r = TovanWinSessionImpl.createDataResult("print(2)", true, true, false, false, false);
                listenerThrows = false;
                return a + " " + (r == null ? "null" : r.getClass().getSimpleName()) + " "
                       + TovanWinSessionImpl.syncParseEval("1\n"); },
        // 10: an interrupt in the middle of a loop without end, from a second thread
        () -> { start();
                Thread t = new Thread(() -> {
                    try { Thread.sleep(500); } catch (InterruptedException e) { }
                    TovanWinSessionImpl.raiseInterrupt();
                });
                t.start();
                int a = TovanWinSessionImpl.syncParseEval("repeat{}\n");
                t.join();
                return a + " " + TovanWinSessionImpl.syncParseEval("1\n"); },
        // 11: a second thread's calls while one runs
        () -> { start();
                CountDownLatch begun = new CountDownLatch(1);
                TovanWinSessionImpl.setListener((bytes, count) -> begun.countDown());
                Thread t = new Thread(() -> TovanWinSessionImpl.syncParseEval("cat('go\\n'); sleep(2)\n"));
                t.start();
                begun.await(20, TimeUnit.SECONDS);
                StringBuilder b = new StringBuilder();
                for (Case c : new Case[] {
                         () -> TovanWinSessionImpl.syncParseEval("1\n"), () -> TovanWinSessionImpl.parseTest("1"),
                         () -> value("1"), () -> { TovanWinSessionImpl.destroyEngineConnect(); return null; },
                         () -> { DEBUG.doNativeEvaluate(null, "x <- 1"); return null; },
                         () -> { DEBUG.doNativeAddBreakpoint("f", null, new long[] {1}, 1); return null; },
                         () -> { PROFILE.doStartProfiling(); return null; },
                         () -> { DEBUG.doNativeSetDebugMode(true); return null; }}) {
                    try { b.append(c.run()); } catch (Throwable e) { b.append(e.getClass().getSimpleName()); }
                    b.append(' ');
                }
                t.join();
                return b.toString(); },
        // 12: the profiler's listener throws
        () -> { start();
                TovanProfileHandler.setListener(new TovanProfileHandler.Listener() {
                    @Override public void makeFunctionCall(String name) { throw new RuntimeException("no calls"); }
                });
                PROFILE.doStartProfiling();
                int a = TovanWinSessionImpl.syncParseEval("f <- function() 1; f()\n");
                PROFILE.doStopProfiling();
                return a + " " + TovanWinSessionImpl.syncParseEval("1\n") + " " + show(output()); },
        // 13: the debugger's listener throws at a breakpoint
        () -> { start();
                TovanDebugHandler.setListener(new TovanDebugHandler.Listener() {
                    @Override public void breakInfo(String where, long[] address) { throw new RuntimeException("no stops"); }
                });
                DEBUG.doNativeSetCommandLine(false);
                TovanWinSessionImpl.syncParseEval("f <- function() { x <- 1; x + 1 }\n");
                DEBUG.doNativeAddBreakpoint("f", null, new long[] {1, 2}, 2);
                DEBUG.doNativeSetDebugMode(true);
                int a = TovanWinSessionImpl.syncParseEval("f()\n");
                DEBUG.doNativeSetDebugMode(false);
                return a + " " + TovanWinSessionImpl.syncParseEval("1\n") + " " + show(output()); },
        // 14: the output listener calls into the engine again, and ends the session, from its callback
        () -> { start();
                StringBuilder b = new StringBuilder();
                TovanWinSessionImpl.setListener((bytes, count) -> {
                    if (b.length() > 0) return;
                    try { b.append(TovanWinSessionImpl.syncParseEval("for (j in 1:20000) y <- paste(j)\n")); }
                    catch (IllegalStateException e) { b.append("refused"); }
                    try { TovanWinSessionImpl.destroyEngineConnect(); } catch (RuntimeException e) { b.append(" refused"); }
                });
                int a = TovanWinSessionImpl.syncParseEval("for (i in 1:3) { cat('outer\\n'); w <- paste(i) }\n");
                if (!b.toString().equals("refused refused")) flag("calls from the output handler: " + b);
                return a + " " + b + " " + TovanWinSessionImpl.syncParseEval("1\n"); },
        // 15: the debugger's listener evaluates and steps from its stop
        () -> { start();
                StringBuilder b = new StringBuilder();
                TovanDebugHandler.setListener(new TovanDebugHandler.Listener() {
                    @Override public void breakInfo(String where, long[] address) {
                        b.append(where).append(java.util.Arrays.toString(address)).append(' ');
                        DEBUG.doNativeEvaluate(null, "x");
                        DEBUG.doNativeEvaluate(null, BIG);
                        DEBUG.doNativeCallStack();
                        DEBUG.doNativeObjects();
                        try { TovanWinSessionImpl.syncParseEval("stop('at the stop')\n"); b.append("ran "); }
                        catch (IllegalStateException e) { b.append("refused "); }
                        DEBUG.doNativeResume();
                    }
                    @Override public void evalInfo(String name, String[] value) { b.append("eval ").append(value.length).append(' '); }
                    @Override public void callStackInfo(String[] n, String[] o, String[] t) { throw new IllegalStateException("no stack"); }
                });
                DEBUG.doNativeSetCommandLine(false);
                TovanWinSessionImpl.syncParseEval("f <- function() { x <- 1; x + 1 }\n");
                DEBUG.doNativeSetDebugMode(true);
                DEBUG.doNativeAddBreakpoint("f", null, new long[] {1, 2}, 2);
                int a = TovanWinSessionImpl.syncParseEval("f()\n");
                DEBUG.doNativeSetDebugMode(false);
                DEBUG.doNativeSetCommandLine(true);
                return a + " " + b + TovanWinSessionImpl.syncParseEval("1\n") + " " + show(output()); },
        // 16: breakpoints with hostile addresses and counts
        () -> { start();
                TovanWinSessionImpl.syncParseEval("f <- function() { x <- 1; x + 1 }\n");
                long[][] as = {new long[0], {Long.MIN_VALUE}, {Long.MAX_VALUE}, {-1, -1}, {0}, new long[1_000_000], {2, 1, 1, 1}};
                long[] ns = {Long.MIN_VALUE, -1, 0, 1, 4, Long.MAX_VALUE};
                for (long[] a : as) for (long n : ns) for (String m : new String[] {null, "", NUL, BIG}) {
                    DEBUG.doNativeAddBreakpoint("f", m, a, n);
                    DEBUG.doNativeRemoveBreakpoint("f", m, a, n);
                    DEBUG.doNativeAddBreakpoint(LONE, m, a, n);
                }
                return TovanWinSessionImpl.syncParseEval("f()\n"); },
        // 17: the debugger's evaluation with hostile texts while nothing runs
        () -> { start();
                for (String t : TEXTS) if (!"repeat{}".equals(t) && !"f <- function(x) f(x); f(1)".equals(t)) DEBUG.doNativeEvaluate(null, t);
                return TovanWinSessionImpl.syncParseEval("1\n"); },
        // 18: deep recursion and an error inside createDataResult
        () -> { start();
                TovanDataResult r = TovanWinSessionImpl.createDataResult("f <- function(x) f(x); f(1)", true, true, true, true, true);
                return (r == null ? "null" : r.getClass().getSimpleName()) + " " + TovanWinSessionImpl.syncParseEval("1\n"); },
        // 19: results of every mode, and the flags in every combination
        () -> { start();
                StringBuilder b = new StringBuilder();
                String[] es = {"T", "1L", "as(1, \"single\")", "1", "\"a\"", "rawFromHex(\"00ff\")", "1i", "list()", "sin",
                               "structure(1:3, class = \"zz\")", "factor(c(\"a\", \"b\"))", "character(0)", "NA_character_"};
                for (String e : es) for (int f = 0; f < 32; f++) {
                    TovanDataResult r = TovanWinSessionImpl.createDataResult(e, (f & 1) != 0, (f & 2) != 0, (f & 4) != 0,
                                                                             (f & 8) != 0, (f & 16) != 0);
                    if (f == 31) b.append(r == null ? "null" : r.getClass().getSimpleName()).append(' ');
                }
                return b.toString(); },
    };

    static void random(long seed, int n) {
        Random g = new Random(seed);
        start();
        for (int i = 0; i < n; i++) {
            String t = TEXTS[g.nextInt(TEXTS.length)];
            if ("repeat{}".equals(t) || "f <- function(x) f(x); f(1)".equals(t)) continue;
            switch (g.nextInt(8)) {
                case 0: TovanWinSessionImpl.parseTest(t); break;
                case 1: TovanWinSessionImpl.syncParseEval(t); break;
                case 2: TovanWinSessionImpl.createDataResult(t, g.nextBoolean(), g.nextBoolean(), g.nextBoolean(),
                                                             g.nextBoolean(), g.nextBoolean()); break;
                case 3: DEBUG.doNativeEvaluate(null, t); break;
                case 4: DEBUG.doNativeAddBreakpoint(t, t, g.nextBoolean() ? null : new long[g.nextInt(4)], g.nextLong()); break;
                case 5: if (t != null && t.length() < 100) roundTrip(t); break;
                case 6: TovanWinSessionImpl.raiseInterrupt(); break;
                default: TovanWinSessionImpl.requestOutput(g.nextInt()); break;
            }
        }
        if (TovanWinSessionImpl.syncParseEval("1\n") != 0) flag("the session did not go on after the random calls");
    }

    public static void main(String[] a) throws Throwable {
        if (a.length == 0) { System.out.println(CASES.length); return; }
        Object r;
        String name;
        if (a[0].equals("random")) {
            name = "random " + a[1];
            random(Long.parseLong(a[1]), Integer.parseInt(a[2]));
            r = "done";
        } else {
            int k = Integer.parseInt(a[0]);
            name = "case " + k;
            try {
                r = CASES[k].run();
            } catch (Throwable e) {
                r = "threw " + e;
            }
        }
        String s = String.valueOf(r);
        System.out.println(name + ": " + (s.length() > 200 ? s.substring(0, 200) + "..." : s));
        System.exit(0);
    }
}
