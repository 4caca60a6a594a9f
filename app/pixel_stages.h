// The per-pass picture stages on image-slot memory: camera frames into "basepic" and
// "depth", the views of the strip, the stretched work image and the interlaced display.
// Each stage reads the bounds of every slot it touches on every call and skips a slot
// that is not in use, so a window the operator closed is never written.
#pragma once
#include <cstdint>

#include "lenti/interlace.h"
#include "lenti/sheet_patterns.h"
#include "lenti/stage_threads.h"

// Stereo stage copies: 76,800 pixels of blue-green-red bytes or grey bytes into words.
void BgrToWords(const uint8_t* source, uint32_t* destination);
void GreyToWords(const uint8_t* source, uint32_t* destination);

// "depth" was just filled from these 76,800 disparity bytes (grey words): the next views
// read them instead of the depth picture's words, as long as they stay alive until then.
void DepthFilledFrom(const uint8_t* disparity);

// Stage 1: view a of the strip, base pixels moved left (right) by depth * b / 256.
void SynthesiseLeftView(int a, int b);
void SynthesiseRightView(int a, int b);
// All views for view_num and shift_max: left views, the base picture in the middle,
// right views.
void SynthesiseViews();
// A calibration pattern in the strip instead of the views.
void ShowPatternInStrip(lenti::SheetPattern pattern);

// Stage 2: nearest-neighbour stretch of the strip into the work image, at once; or, when
// the stretch covers the whole work image, left to the image store as the slot's pending
// fill, run when something looks at the work image (otherwise at once).
void ResampleStrip();
void ResampleStripWhenSeen();
// A pass whose stretch will rewrite the whole work image drops the fill still pending
// from the pass before, before it rebuilds the strip: nothing can look at the work image
// until the new stretch, so that fill would be written only to be overwritten.
void DropWorkFillTheNextStretchReplaces();

// Stage 3.
using lenti::BlendColours;
void PutSubpixelTriple(int s, uint32_t c, int j);
// Interlaces the work image into "lenti-display" for pitch and view_num, then shows it.
void Interlace();
// The same without showing (for measuring and checking the stage alone).
void InterlaceIntoDisplay();

// The views, the stretch left pending and the interlacing in one dispatch of the stage
// threads, each band of the strip interlaced right after its views: the pass with "show"
// off, giving what SynthesiseViews, ResampleStripWhenSeen and InterlaceIntoDisplay give.
void SynthesiseViewsAndInterlace();

// Threads the stages split their rows across.
using lenti::SetStageThreads;
