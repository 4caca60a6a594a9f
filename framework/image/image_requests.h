// How the image windows join the runtime: their kinds of mailbox request, their place
// in the snap table and what start-up does for them.
#pragma once

// Start-up, before the worker thread runs. The image windows come first in the snap
// table, so call this before the text windows' registration.
void RegisterImageWindows();
