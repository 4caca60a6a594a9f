// The command interpreter a text window runs from its "Command" item and its space bar:
// one line read after "Cmd>" in the current text window, compared case-sensitively.
#pragma once

// 0 for a known command, 1 otherwise. On the thread that owns the current text window.
int KVR_Command();
