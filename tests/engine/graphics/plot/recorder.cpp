// The recording stand-in of the GR-Z tests, shared by this program.
#include "../grz/recorder.cpp"
