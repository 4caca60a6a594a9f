// Whether an image-window picker tool runs: the image windows' tools know, the runtime
// only asks (the main window shows no menu and takes no drop meanwhile).
#pragma once

// Before the worker thread starts: the image windows' tools name their query. Until then
// no picker runs.
void SetPickerRunsQuery(bool (*query)());
bool APickerRuns();
