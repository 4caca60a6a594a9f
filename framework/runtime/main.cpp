// The process entry of framework programs; the user program supplies KVR_Ready and
// KVR_Main. Kept in a library of its own so that libraries using the runtime have no main.
#include "framework/runtime/startup.h"

int main(int argc, char** argv) { return RunFramework(argc, argv); }
