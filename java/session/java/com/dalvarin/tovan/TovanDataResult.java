package com.dalvarin.tovan;

/** What an evaluation of the session answered: its printed output, error,
 *  expression and warnings; the typed subclasses add the values. */
public class TovanDataResult {
    public final String output;
    public final String error;
    public final String expression;
    public final String[] warnings;

    public TovanDataResult(String output, String error, String expression, String[] warnings) {
        this.output = output;
        this.error = error;
        this.expression = expression;
        this.warnings = warnings;
    }
}
