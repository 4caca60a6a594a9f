// The application's own commands on the command line ("Cmd>"): record FILE, record stop
// and quilt NAME.
#pragma once

// True when the line is one of them (and it has been carried out).
bool RunProgramCommand(const char* line);
inline constexpr const char* kProgramCommandsHelp = "Lenti commands:record FILE, record stop, quilt NAME";
