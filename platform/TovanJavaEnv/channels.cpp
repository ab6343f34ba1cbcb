/*
 * channels.cpp — the data channels of the Java environment stand-in.
 *
 * A Java session that drives the engine opens two descriptors, one on which
 * the engine writes structured results and one from which it reads data,
 * and announces them to the engine through the environment variables
 * TOVAN_JAVA_DATA_OUTPUT_FD and TOVAN_JAVA_DATA_INPUT_FD.  Without them (or
 * with a value that is not an open descriptor) there is no channel: -1.
 */
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>

namespace {

// The descriptor named by an environment variable, when it is open; else -1.
int channel_fd(const char *var) {
  const char *v = std::getenv(var);
  if (!v || !*v) return -1;
  char *end = nullptr;
  errno = 0;
  long fd = std::strtol(v, &end, 10);
  if (errno || *end || fd < 0 || fd > 1000000) return -1;
  return fcntl(static_cast<int>(fd), F_GETFD) == -1 ? -1 : static_cast<int>(fd);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int TovanJava_getDataOutputChanFD(void) {
  return channel_fd("TOVAN_JAVA_DATA_OUTPUT_FD");
}

extern "C" __attribute__((visibility("default"))) int TovanJava_getDataInputChanFD(void) {
  return channel_fd("TOVAN_JAVA_DATA_INPUT_FD");
}
