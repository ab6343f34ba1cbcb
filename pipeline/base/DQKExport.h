// What libdqkbase exports: the kit classes and the factories (the library
// is built with hidden visibility, so everything else stays inside it).
#pragma once

#define DQK_API __attribute__((visibility("default")))
