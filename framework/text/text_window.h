// Text windows: 256 console-like windows that show a backing bitmap drawn with the
// fixed-pitch console font, the current text window that printing and line input act
// on, the line-input marker and the colour stack. The windows belong to the worker
// thread; printing and line input may run on either thread.
#pragma once
#include "framework/text/text_slots.h"
#include "platform/window_id.h"

constexpr int kvr_text_default_width = 400;
constexpr int kvr_text_default_height = 300;
// The class of every text window (text_window_class.h registers it).
constexpr const char* kvr_text_window_class = "kvr_twi";

// Start-up: every window closed, current window 0, no line input, empty key queue and
// recall buffer (before any window exists).
void ClearTextWindows();

// 0 opened (now current), 1 already open (brought to the front, made current), 2 no such
// number. Negative x or y takes the platform's default position, negative width 400,
// negative height 300.
int KVR_OpenTextWindow(int n, int x, int y, int width, int height);
// printf into the current text window; nothing when it is not open.
void KVR_Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Reads one typed line into `line` (256 bytes, UTF-8, zero-terminated); leaves `line`
// alone when the current text window is not open.
void KVR_Input(char* line);
// 0 done, 1 when n is above 255 or the window is not open.
int KVR_SelectTextWindow(unsigned n);
int KVR_DestroyTextWindow(unsigned n);
// Brings the current text window to the front, or opens window 0 at the screen's centre.
void KVR_ShowTextWindow();
// Colour stack of the current text window; nothing when it is not open.
void KVR_PushTextColor(int background, int text);
void KVR_PopTextColor();

// The open text window with this window handle, or -1.
int FindTextWindow(platform::WindowId window);
