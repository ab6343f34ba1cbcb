// A stand-in embedding client for the connection tests: it records the
// client messages the engine sends and can pretend that an error message is
// being printed.  The definitions in client_fake.cpp take the place of the
// engine's own for the whole test program.
#ifndef VOREL_TESTS_CONNECTIONS_CLIENT_FAKE_H
#define VOREL_TESTS_CONNECTIONS_CLIENT_FAKE_H

#include <functional>
#include <vector>

struct client_message {
  long code;
  std::vector<void *> args;
};

namespace client_fake {
extern std::vector<client_message> messages;
extern long answer;                      // returned for every message
extern bool doing_error;                 // what doing_error_message() reports
extern std::function<void(const client_message &)> on_message;  // runs at each message
void reset();
}  // namespace client_fake

#endif
