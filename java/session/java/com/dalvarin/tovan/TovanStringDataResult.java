package com.dalvarin.tovan;

/** A result whose value is a vector of String values. */
public class TovanStringDataResult extends TovanDataResult {
    public final String[] values;

    public TovanStringDataResult(String expression, String output, String[] warnings, String error, String[] values) {
        super(output, error, expression, warnings);
        this.values = values;
    }
}
