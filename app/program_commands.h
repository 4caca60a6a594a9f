// The application's own commands on the command line ("Cmd>"): record FILE, record stop,
// record-quilt FILE, record-quilt stop and quilt NAME.
#pragma once

// True when the line is one of them (and it has been carried out).
bool RunProgramCommand(const char* line);
inline constexpr const char* kProgramCommandsHelp = "Also:record|record-quilt FILE|stop, quilt NAME";
