// For the scripted user programs that the runtime tests start as child processes: a
// report file the harness reads ($KVR_SCRIPT_REPORT), a control file the harness writes
// ($KVR_SCRIPT_CONTROL), and an end hook that reports who closed the cameras.
#pragma once

// Appends one formatted line to the report file.
void ScriptReport(const char* format, ...) __attribute__((format(printf, 1, 2)));
// True once the harness has written `word` as a line of the control file.
bool ScriptToldTo(const char* word);
// Adds an end hook that reports "cameras closed on interface" or "... on worker".
void InstallReportingCameraHook();
