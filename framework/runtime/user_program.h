// What a user program supplies to the framework, and the number that stands for the
// main window among image slots.
#pragma once

// Supplied by the user program; both run on the worker thread. KVR_Ready runs once
// first and may set kvr_start to 1; KVR_Main runs on each start and must return soon
// after kvr_stop becomes 1.
void KVR_Ready();
void KVR_Main();

// Stands for the main window where a call takes an image slot number.
constexpr int KVRMAINWINDOW = 1000;
