// The LaTeX writer's stand-alone document: the header file under SHOME is
// copied first, and a missing one is reported with its path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "conn_fixture.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/frames.h"
#include "core/databases/lookup.h"

extern "C" s_object *doc_latex(s_object *title1, s_object *title2, s_object *document, s_object *connection,
                               s_object *table, s_object *standalone);

namespace {
struct DocLatex : ConnFixture {
  void SetUp() override {
    ConnFixture::SetUp();
    // Static because the fixture is built anew for each test, while these two initializations
    // should run once per process, ahead of the first eval_init.
    static bool ready = false;
    if (!ready) {
      first_init_data(ev);
      frames_init(ev, ev);
      ready = true;
    }
    if (!ev->_eval_open) eval_init(ev);
  }
  // Closes the evaluation only if one is still open, since a test that raised an error may have
  // ended it already.
  void TearDown() override {
    if (ev->_eval_open) eval_close(1, ev);
    ConnFixture::TearDown();
  }
  s_object *table() {
    s_object *t = alcvec(S_MODE_CHARACTER, 4, ev);
    const char *v[4] = {"\\newline", "", "", ""};
    for (int i = 0; i < 4; i++) t->value.Char[i] = c_s_cpy(v[i], ev);
    return t;
  }
  s_object *doc() {
    s_object *text = str("Body.");
    // The name becomes the \Paragraph{SEC} heading above the text. It points at a string literal,
    // so nothing may write to it or free it.
    text->name = const_cast<char *>("SEC");
    s_object *l = alcvec(S_MODE_LIST, 1, ev);
    l->value.tree[0] = text;
    return l;
  }
  s_object *yes() {
    s_object *v = alcvec(S_MODE_LOGICAL, 1, ev);
    v->value.Long[0] = 1;
    return v;
  }
  std::string read(const std::string &path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
};
}  // namespace

TEST_F(DocLatex, StandaloneCopiesTheHeaderFile) {
  std::filesystem::create_directories(dir + "/texlib");
  std::ofstream(dir + "/texlib/beginDoc.tex") << "\\documentclass{article}\n\\usepackage{x}\n";
  const char *old = std::getenv("SHOME");
  // Copied because setenv may invalidate the pointer getenv returned. Afterwards old only tells
  // whether the variable was set at all, which decides between restoring and unsetting it.
  std::string saved = old ? old : "";
  setenv("SHOME", dir.c_str(), 1);
  std::string out = dir + "/out.tex";
  doc_latex(str("A"), str("B"), doc(), str(out), table(), yes());
  if (old) setenv("SHOME", saved.c_str(), 1);
  else unsetenv("SHOME");
  std::string got = read(out);
  // Searching backwards from position 0 can match only at the start, so this requires the output
  // to begin with the copied header, followed directly by the document opening.
  EXPECT_EQ(got.rfind("\\documentclass{article}\n\\usepackage{x}\n\\begin{document}\n\\begin{Helpfile}{A}{B}\n"
                      "\\Paragraph{SEC}\nBody.\n",
                      0),
            0u)
      << got;
  EXPECT_NE(got.find("\\end{Helpfile}\n\\end{document}\n"), std::string::npos) << got;
}

// The test never writes texlib/beginDoc.tex under its SHOME, so opening it fails and the message
// must name the full path.
TEST_F(DocLatex, MissingHeaderFileIsReported) {
  const char *old = std::getenv("SHOME");
  std::string saved = old ? old : "";
  setenv("SHOME", dir.c_str(), 1);
  // Stays empty if nothing is thrown, so a call that wrongly succeeds fails the comparison below.
  std::string message;
  try {
    doc_latex(str("A"), str("B"), doc(), str(dir + "/out2.tex"), table(), yes());
  } catch (...) {
    message = ev->_save_error_buf ? ev->_save_error_buf : "";
  }
  // SHOME is put back before the check, on the error path as well.
  if (old) setenv("SHOME", saved.c_str(), 1);
  else unsetenv("SHOME");
  EXPECT_EQ(message, "Problem: can't open S LaTeX header file (" + dir +
                         "/texlib/beginDoc.tex): No such file or directory\n");
}
