package com.dalvarin.tovan.util;

/** A primitive value with its primitive type, as an argument of a remote call. */
public final class JavaPrimitive {
    private final Object value;
    private final Class<?> type;

    public JavaPrimitive(boolean v) { value = v; type = boolean.class; }
    public JavaPrimitive(byte v) { value = v; type = byte.class; }
    public JavaPrimitive(char v) { value = v; type = char.class; }
    public JavaPrimitive(short v) { value = v; type = short.class; }
    public JavaPrimitive(int v) { value = v; type = int.class; }
    public JavaPrimitive(long v) { value = v; type = long.class; }
    public JavaPrimitive(float v) { value = v; type = float.class; }
    public JavaPrimitive(double v) { value = v; type = double.class; }

    /** The value, boxed. */
    public Object getValue() { return value; }

    /** The primitive type of the value (int.class for an int). */
    public Class<?> getType() { return type; }

    @Override
    public String toString() { return String.valueOf(value); }
}
