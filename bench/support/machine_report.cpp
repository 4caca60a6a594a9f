/*
 * Asks Linux afresh at each call and prints one line; a value that cannot be read shows as a
 * placeholder.
 */
#include "machine_report.h"

#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace kvb {

namespace {

std::string ProcessorModel() {
  std::ifstream info("/proc/cpuinfo");
  for (std::string line; std::getline(info, line);)
    if (line.rfind("model name", 0) == 0) {
      const size_t colon = line.find(':');
      // Skips the colon and the blank after it.
      return colon == std::string::npos ? line : line.substr(colon + 2);
    }
  return "unknown processor";
}

int UsableCores() {
  cpu_set_t set;
  // Counts the affinity mask, so a process pinned to two cores reports 2.
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : -1;
}

}  // namespace

void PrintMachine(const char* when) {
  // Stays -1 where getloadavg fails.
  double load[3] = {-1, -1, -1};
  getloadavg(load, 3);
  std::printf("machine at %s: %s, %d usable cores, load average %.2f %.2f %.2f\n", when, ProcessorModel().c_str(),
              UsableCores(), load[0], load[1], load[2]);
  std::fflush(stdout);
}

}  // namespace kvb
