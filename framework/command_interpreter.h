// The command interpreter a text window runs from its "Command" item and its space bar:
// one line read after "Cmd>" in the current text window, compared case-sensitively.
#pragma once

// 0 for a known command, 1 otherwise. On the thread that owns the current text window.
int KVR_Command();

// Commands a program adds: `run` is tried for a line the interpreter does not know and
// answers whether it took it; `help_line` (a whole line) follows the list of `help`.
void SetProgramCommands(bool (*run)(const char* line), const char* help_line);
