// The text window class, whose procedure paints, resizes, snaps, takes the keys of a
// running line input and shows the window's menu.
#pragma once

bool RegisterTextWindowClass();
