// Bench driver: times two commands run by run, alternating (A B, then B A,
// so that neither side always runs second), each run a whole process.
//   StartupBench <runs> <command A...> -- <command B...>
// Prints the median and the best wall time of each side in milliseconds and
// the ratios A/B of both. Fails when a run fails. Not part of the system.
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

extern char** environ;

namespace {

double NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// One run of a command with its output discarded; its wall time, or -1.
double TimeRun(char* const* command) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const double start = NowMs();
  pid_t child;
  int status = 0;
  const bool ran = posix_spawnp(&child, command[0], &actions, nullptr, command, environ) == 0 &&
                   waitpid(child, &status, 0) == child;
  const double took = NowMs() - start;
  posix_spawn_file_actions_destroy(&actions);
  return ran && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? took : -1;
}

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  const size_t half = times.size() / 2;
  return times.size() % 2 ? times[half] : (times[half - 1] + times[half]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int separator = 2;
  while (separator < argc && strcmp(argv[separator], "--") != 0)
    ++separator;
  const int runs = argc > 1 ? atoi(argv[1]) : 0;
  if (runs < 1 || separator == 2 || separator >= argc - 1) {
    fprintf(stderr, "usage: StartupBench <runs> <command A...> -- <command B...>\n");
    return 2;
  }
  argv[separator] = nullptr;
  char* const* sides[2] = {argv + 2, argv + separator + 1};
  std::vector<double> times[2];
  for (int run = 0; run < runs; ++run) {
    for (int turn = 0; turn < 2; ++turn) {
      const int side = (run + turn) % 2;
      const double took = TimeRun(sides[side]);
      if (took < 0) {
        fprintf(stderr, "failed: %s\n", sides[side][0]);
        return 1;
      }
      times[side].push_back(took);
    }
  }
  const double medianA = Median(times[0]), medianB = Median(times[1]);
  const double bestA = *std::min_element(times[0].begin(), times[0].end());
  const double bestB = *std::min_element(times[1].begin(), times[1].end());
  printf("%10.3f %10.3f %10.3f %10.3f %8.3f %8.3f\n", medianA, bestA, medianB, bestB, medianA / medianB,
         bestA / bestB);
  return 0;
}
