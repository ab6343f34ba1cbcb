package com.dalvarin.tovan.util;

import java.io.File;
import java.net.MalformedURLException;
import java.net.URL;
import java.net.URLClassLoader;

/**
 * Finds classes for the engine: through a class loader over the VM's own
 * class path and the entries added with attachClassPath.
 */
public final class ClassUtilities {
    private static final class Loader extends URLClassLoader {
        Loader(ClassLoader parent) { super(new URL[0], parent); }
        void add(URL u) { addURL(u); }
    }

    private static final Loader loader = new Loader(ClassLoader.getSystemClassLoader());

    private ClassUtilities() {}

    /** The class of a name in slash or dotted form, or null when there is none. */
    public static Class<?> getClassForName(String name) {
        if (name == null || name.isEmpty()) return null;
        try {
            return Class.forName(name.replace('/', '.'), true, loader);
        } catch (ClassNotFoundException | LinkageError e) {
            return null;
        }
    }

    /** Adds directories and archives to the class path of getClassForName. */
    public static void attachClassPath(String[] paths) throws MalformedURLException {
        if (paths == null) return;
        for (String p : paths) {
            if (p != null && !p.isEmpty()) loader.add(new File(p).toURI().toURL());
        }
    }

    private static volatile int testValue;

    /** Stores a value for testMethodDouble: the round trip that checks a new VM. */
    public static void testMethodSetInt(int value) { testValue = value; }

    /** The value testMethodSetInt stored, as a double. */
    public static double testMethodDouble() { return testValue; }
}
