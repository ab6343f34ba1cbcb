// Routines and variables that other libraries and S code reach by name are
// exported from the engine library under their plain C names.
#include <gtest/gtest.h>

#include <dlfcn.h>

TEST(Exports, StreamLayerNamesAreFoundByDlsym) {
  const char *names[] = {
      "S_newio_initialize", "S_newio_set_funs", "S_newio_fprintf", "S_newio_printf",
      "S_newio_eprintf", "S_newio_fflush", "S_newio_fwrite", "S_newio_fgets", "S_newio_getc",
      "S_newio_ungetc", "S_newio_fopen", "S_newio_fclose", "S_newio_popen", "S_newio_perror",
      "S_newio_stdout", "S_newio_stderr", "S_newio_stdin", "S_newio_audit_file",
      "S_newio_MemCheckFile", "S_newio_yyin", "S_newio_yyout", "s_set_newio_fwrite_buf_size",
      "s_set_newio_fread_buf_size", "SendOutBytes", "GetInputBytes", "S_SendOutBytes",
      "S_GetInputBytes", "S_vprintflen", "S_printflen", "S_write_log_line", "S_log_cat",
      "S_log_output_file", "S_open_logfile", "S_close_logfile"};
  for (const char *n : names) EXPECT_NE(dlsym(RTLD_DEFAULT, n), nullptr) << n;
}
