import static org.junit.Assert.*;

import com.dalvarin.tovan.*;
import org.junit.Test;

/** The session library in a VM where no engine has started (a VM of its own). */
public class BeforeStartTest {
    static void assertRefused(Runnable call) {
        try {
            call.run();
            fail("not refused");
        } catch (IllegalStateException e) {
            assertEquals("No engine runs in this process: start the session before setting breakpoints", e.getMessage());
        }
    }

    @Test
    public void breakpointsNeedARunningEngine() {
        // a breakpoint added and removed before the start: the removal
        // looked the function up in no engine and ended the VM
        TovanDebugHandler d = new TovanDebugHandler();
        assertRefused(() -> d.doNativeAddBreakpoint("f", null, new long[] {1}, 1));
        assertRefused(() -> d.doNativeRemoveBreakpoint("f", null, new long[] {1}, 1));
        assertRefused(() -> d.doNativeAddBreakpoint("f", "", new long[0], Long.MAX_VALUE));
        // the calls that need no engine answer as before
        assertEquals(-1, TovanWinSessionImpl.syncParseEval("1\n"));
        assertEquals(-1, TovanWinSessionImpl.parseTest("1"));
        assertNull(TovanWinSessionImpl.createDataResult("1", true, false, false, false, false));
        // and the session starts afterwards, with breakpoints that work
        assertNotEquals(0, TovanWinSessionImpl.createEngineConnect(new String[] {"Vorel"}));
        assertEquals(0, TovanWinSessionImpl.syncParseEval("f <- function() { x <- 1; x + 1 }\n"));
        d.doNativeAddBreakpoint("f", null, new long[] {2}, 1);
        d.doNativeRemoveBreakpoint("f", null, new long[] {2}, 1);
        TovanDataResult r = TovanWinSessionImpl.createDataResult("f()", true, false, false, false, false);
        assertArrayEquals(new long[] {2}, ((TovanLongDataResult) r).values);
    }
}
