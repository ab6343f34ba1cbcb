import java.lang.management.ManagementFactory;

/** The options the running VM was started with, one a line. */
public final class VmArgs {
    private VmArgs() {}

    public static String args() {
        return String.join("\n", ManagementFactory.getRuntimeMXBean().getInputArguments());
    }
}
