package com.dalvarin.tovan;

import com.dalvarin.tovan.util.ClassUtilities;
import com.dalvarin.tovan.util.JavaPrimitive;
import java.lang.reflect.Field;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;

/**
 * Does the work of a call that the engine makes for a client session:
 * classes are found through ClassUtilities, static methods and fields are
 * reached by reflection, and primitive arguments arrive as JavaPrimitive.
 */
public class ClientUtilitiesReceiver {
    public ClientUtilitiesReceiver() {}

    private static Class<?> find(String name) throws ClassNotFoundException {
        Class<?> c = ClassUtilities.getClassForName(name);
        if (c == null) throw new ClassNotFoundException(name);
        return c;
    }

    public boolean classExists(String name) {
        return ClassUtilities.getClassForName(name) != null;
    }

    public Object invokeStaticMethod(String className, String methodName, Class<?>[] types,
                                     Object[] args) throws Throwable {
        Class<?> c = find(className);
        int n = types == null ? 0 : types.length;
        Class<?>[] params = new Class<?>[n];
        Object[] values = new Object[n];
        for (int i = 0; i < n; i++) {
            Object a = args[i];
            if (a instanceof JavaPrimitive) {
                params[i] = ((JavaPrimitive) a).getType();
                values[i] = ((JavaPrimitive) a).getValue();
            } else {
                params[i] = types[i];
                values[i] = a;
            }
        }
        Method m = c.getMethod(methodName, params);
        if (!Modifier.isStatic(m.getModifiers()))
            throw new NoSuchMethodException(className + "." + methodName + " is not static");
        try {
            return m.invoke(null, values);
        } catch (InvocationTargetException e) {
            throw e.getCause();
        }
    }

    private static Field staticField(String className, String fieldName) {
        try {
            Field f = find(className).getField(fieldName);
            return Modifier.isStatic(f.getModifiers()) ? f : null;
        } catch (ClassNotFoundException | NoSuchFieldException e) {
            return null;
        }
    }

    public boolean fieldExists(String className, String fieldName) {
        return staticField(className, fieldName) != null;
    }

    public Object getStaticFieldValue(String className, String fieldName) throws Exception {
        Field f = staticField(className, fieldName);
        if (f == null) throw new NoSuchFieldException(className + "." + fieldName);
        return f.get(null);
    }

    public void attachClassPath(String[] paths) throws Exception {
        ClassUtilities.attachClassPath(paths);
    }
}
