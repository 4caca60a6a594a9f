// The framework started for a user program: the image and text windows joined to the
// runtime, then the runtime's start-up. For programs that need a main of their own (test
// rigs that set up simulated devices first).
#pragma once

int RunFrameworkProgram(int argc, char** argv);
