// Runs a command and writes its peak resident set size (kB) and exit status to a file:
//   peak_rss RESULT_FILE COMMAND [ARGUMENTS...]
// A process's peak RSS counts what the process held before it ran the command, so a command
// started straight from a large process (the Python script that drives the benchmarks) would
// report that process's size. This small one starts it instead. It uses nothing of libstdc++,
// and is linked without it, to stay smaller than anything it measures.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const pid_t child = fork();
  if (child < 0) return 2;
  if (child == 0) {
    execv(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return 2;
  std::FILE* result = std::fopen(argv[1], "w");
  if (result == nullptr) return 2;
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::fprintf(result, "%ld %d\n", usage.ru_maxrss, code);
  std::fclose(result);
  return 0;
}
