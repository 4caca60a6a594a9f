// What a benchmark figure was measured on: the processor, the cores this process may use
// and the load average, printed at the start and the end of a run.
#pragma once

namespace kvb {

void PrintMachine(const char* when);  // when: "start" or "end"

// Prints the machine line when made and again when gone, so a benchmark's main that
// returns early still says what its figures were measured on.
struct MachineLines {
  MachineLines() { PrintMachine("start"); }
  ~MachineLines() { PrintMachine("end"); }
  MachineLines(const MachineLines&) = delete;
  MachineLines& operator=(const MachineLines&) = delete;
};

}  // namespace kvb
