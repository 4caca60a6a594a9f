// How the text windows and boxes join the runtime: their kinds of mailbox request, the
// interface thread's calls that make them, and their place in the snap table.
#pragma once

// Start-up, before the worker thread runs; after the image windows' registration.
void RegisterTextWindows();

// Interface thread. Each returns 0, or kvr_request_abandoned when Exit ended the worker's
// service first.
// Opens text window n at the default place and size, or only brings it to the front
// (without a request) when it is open.
int RequestOpenTextWindow(int n);
// Closes an open box and opens a new one at (0, 0).
int RequestOpenInputBox(int items);
int RequestOpenButtonBox(int nx, int ny);
