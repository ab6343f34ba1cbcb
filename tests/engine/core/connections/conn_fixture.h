// The set-up the connection tests share: a started engine with its
// standard connections, a private temporary directory removed afterwards,
// and a one-element character vector maker.
#ifndef VOREL_TESTS_CONN_FIXTURE_H
#define VOREL_TESTS_CONN_FIXTURE_H

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

#include "core/connections/connection.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"

struct ConnFixture : testing::Test {
  s_evaluator *ev = nullptr;
  std::string dir;
  void SetUp() override {
    S_newio_initialize();
    S_init(0, nullptr);
    ev = S_evaluator;
    connections_ready(ev);
    char t[] = "/tmp/vorel_conn_XXXXXX";
    ASSERT_NE(mkdtemp(t), nullptr);
    dir = t;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  s_object *str(const std::string &s) {
    s_object *v = alcvec(S_MODE_CHARACTER, 1, ev);
    v->value.Char[0] = c_s_cpy(s.c_str(), ev);
    return v;
  }
};

#endif
