// The stand-in client of client_fake.h.
#include "client_fake.h"

#include <cstdarg>

namespace client_fake {
std::vector<client_message> messages;
long answer = 0;
bool doing_error = false;
std::function<void(const client_message &)> on_message;

void reset() {
  messages.clear();
  answer = 0;
  doing_error = false;
  on_message = nullptr;
}
}  // namespace client_fake

extern "C" __attribute__((visibility("default"))) long S_SendClientMessageVargs(long code,
                                                                                long count, ...) {
  client_message m{code, {}};
  va_list ap;
  va_start(ap, count);
  for (long i = 0; i < count; i++) m.args.push_back(va_arg(ap, void *));
  va_end(ap);
  client_fake::messages.push_back(m);
  if (client_fake::on_message) client_fake::on_message(m);
  return client_fake::answer;
}

extern "C" __attribute__((visibility("default"))) int doing_error_message(void) {
  return client_fake::doing_error;
}
