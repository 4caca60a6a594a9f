// The process entry of framework programs; the user program supplies KVR_Ready and
// KVR_Main. Kept in a library of its own so that libraries using the framework have no main.
#include "framework/framework_program.h"

int main(int argc, char** argv) { return RunFrameworkProgram(argc, argv); }
