#include <cstdio>
#include <exception>

#include "app/run_program.h"
#include "host/posix_host.h"

// Builds the real host and runs the program. The host lives inside the try block so that its
// destructor gives the terminal back before anything is said about an escaped exception; without
// the catch-all nothing would unwind and the terminal would stay raw.
int main(int argc, char** argv, char** envp) {
  try {
    tavrin::PosixHost host(argc, argv, envp);
    return tavrin::runProgram(host);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tavrin: %s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "tavrin: the run stopped on an unexpected error\n");
  }
  return 0;
}
