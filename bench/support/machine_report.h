// What a benchmark figure was measured on: the processor, the cores this process may use
// and the load average, printed at the start and the end of a run.
#pragma once

namespace kvb {

void PrintMachine(const char* when);  // when: "start" or "end"

}  // namespace kvb
