/** The resident size of this process, for the drivers' loops that must not grow it. */
final class Resident {
    private Resident() {}

    static long bytes() {
        try {
            String[] f = new String(java.nio.file.Files.readAllBytes(java.nio.file.Paths.get("/proc/self/statm"))).split(" ");
            return Long.parseLong(f[1]) * 4096;
        } catch (java.io.IOException e) {
            return 0;
        }
    }
}
