/*
 * java_jni.h — the engine's side of calling Java: the type codes of JNI
 * descriptors, the class and method caches, and the conversions of values
 * between S and Java that the calling routines share.
 */
#ifndef VOREL_CORE_CONNECTIONS_JAVA_JNI_H
#define VOREL_CORE_CONNECTIONS_JAVA_JNI_H

#include <jni.h>

#include <string>
#include <unordered_map>

#include "core/memory/object.h"

/* Java type codes: 0 void, 1-8 the primitives (Z B C S I J F D), 9 String,
 * 10 any other object, 11-18 primitive arrays, 19 String[], 20 Object[]. */
enum {
  JAVA_VOID = 0, JAVA_BOOLEAN = 1, JAVA_BYTE, JAVA_CHAR, JAVA_SHORT, JAVA_INT, JAVA_LONG,
  JAVA_FLOAT, JAVA_DOUBLE, JAVA_STRING, JAVA_OBJECT, JAVA_BOOLEAN_ARRAY, JAVA_BYTE_ARRAY,
  JAVA_CHAR_ARRAY, JAVA_SHORT_ARRAY, JAVA_INT_ARRAY, JAVA_LONG_ARRAY, JAVA_FLOAT_ARRAY,
  JAVA_DOUBLE_ARRAY, JAVA_STRING_ARRAY, JAVA_OBJECT_ARRAY
};

extern const char *javaSigs[22];
extern int strlenJavaSig[21];

/* A class found once: a global reference and the methods looked up on it,
 * keyed by the method's name followed by its descriptor. */
struct java_class_struct {
  jclass class_ref;
  std::unordered_map<std::string, jmethodID> *method_table;
};

/* The class cache, by the name the caller wrote; emptied (null) when the
 * class path is extended. */
using java_class_table_type = std::unordered_map<std::string, java_class_struct *>;
extern java_class_table_type *java_class_table;

java_class_struct *get_java_class(JNIEnv *env, const char *name);
jmethodID get_instance_method(JNIEnv *env, java_class_struct *record, const char *name,
                              const char *descriptor);
jmethodID get_static_method(JNIEnv *env, java_class_struct *record, const char *name,
                            const char *descriptor);
/* Raises a pending Java exception as an engine error carrying its text. */
void tovan_error_if_exception(JNIEnv *env);

/* S to Java. */
jvalue *makeJavaArgs(JNIEnv *env, const int *codes, s_object **elements, long count);
jbooleanArray create_jbooleanArray(JNIEnv *env, s_object *value);
jbyteArray create_jbyteArray(JNIEnv *env, s_object *value);
jcharArray create_jcharArray(JNIEnv *env, s_object *value);
jshortArray create_jshortArray(JNIEnv *env, s_object *value);
jintArray create_jintArray(JNIEnv *env, s_object *value);
jlongArray create_jlongArray(JNIEnv *env, s_object *value);
jfloatArray create_jfloatArray(JNIEnv *env, s_object *value);
jdoubleArray create_jdoubleArray(JNIEnv *env, s_object *value);
jobjectArray create_javaStringArray(JNIEnv *env, s_object *value);
jobjectArray create_javaObjectArray(JNIEnv *env, s_object *value);

/* Java to S. */
s_object *call_static_java_method(JNIEnv *env, jclass class_ref, jmethodID method_id,
                                  int result_code, jvalue *args);
s_object *get_static_java_field(JNIEnv *env, jclass class_ref, jfieldID field_id, int code);
s_object *javaString_to_character(JNIEnv *env, jstring string);
s_object *javaStringArray_to_characterVector(JNIEnv *env, jobjectArray array);
s_object *jbooleanArray_to_logicalVector(JNIEnv *env, jbooleanArray array);
s_object *jbyteArray_to_rawVector(JNIEnv *env, jbyteArray array);
s_object *jcharArray_to_characterVector(JNIEnv *env, jcharArray array);
s_object *jshortArray_to_integerVector(JNIEnv *env, jshortArray array);
s_object *jintArray_to_integerVector(JNIEnv *env, jintArray array);
s_object *jlongArray_to_integerVector(JNIEnv *env, jlongArray array);
s_object *jfloatArray_to_singleVector(JNIEnv *env, jfloatArray array);
s_object *jdoubleArray_to_numericVector(JNIEnv *env, jdoubleArray array);
s_object *javaObjectArray_to_list(JNIEnv *env, jobjectArray array);
s_object *jobject_to_s_object(JNIEnv *env, jobject object);

#endif
