/*
 * object_validate.h — what an object read from a file must hold before a
 * session may use it.
 *
 * The object file reader checks every count and offset against the file;
 * these checks go on from there to the shapes a value of each class and
 * mode must have (a structure has a data part, dimensions are whole
 * numbers that fit the data, a compact string has its slots, a function
 * has a body, ...).  A file that passes the byte checks but holds a value
 * no session could have made is refused with a "Bad object" message
 * instead of reaching code that relies on those shapes.
 */
#ifndef VOREL_CORE_DATABASES_OBJECT_VALIDATE_H
#define VOREL_CORE_DATABASES_OBJECT_VALIDATE_H

#include "core/memory/object.h"

#ifdef __cplusplus
#include <string>

/* Empty when obj (as far as it was read) has a shape a session could have
 * made; else what is wrong with it, naming the component. */
std::string validate_read_object(const s_object *obj);
#endif

#endif
