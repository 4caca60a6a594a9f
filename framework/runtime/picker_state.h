// Whether an image-window picker tool runs: the image windows' tools say so, the main
// window shows no menu and is no drop target meanwhile.
#pragma once

// Any thread: a picker starts (true) or ends (false).
void SetPickerRuns(bool runs);
bool APickerRuns();
