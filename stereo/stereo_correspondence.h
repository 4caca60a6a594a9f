// The Birchfield stereo correspondence on OpenCV's C image types: pixel-to-pixel matching
// of each scanline with occlusions, then reliable disparities propagated along columns.
// Relies on OpenCV 4's C core header for CvArr, IplImage and CvMat.
#pragma once
#include <opencv2/core/core_c.h>

#define CV_DISPARITY_BIRCHFIELD 0

#ifdef __cplusplus
extern "C" {
#endif

// leftImage, rightImage and depthImage: 8-bit single-channel images (or matrices) of one
// size, at most 65535 rows; the left image is the reference. mode: CV_DISPARITY_BIRCHFIELD.
// Disparities 0 to maxDisparity are searched; disparity d is written to depthImage as
// d * 255 / maxDisparity.
// param1: occlusion penalty, param2: match reward (grey levels); param3, param4, param5:
// sizes (pixels) of a highly, a moderately and a slightly reliable region. An invalid call
// writes nothing and reports the reason on stderr.
void cvFindStereoCorrespondence(const CvArr* leftImage, const CvArr* rightImage, int mode,
                                CvArr* depthImage, int maxDisparity, double param1,
                                double param2, double param3, double param4, double param5);

// Threads that share the work of one call, the caller included; until changed, the
// usable CPUs, at most 4.
// Returns 0, or 1 (and changes nothing) when count is outside 1 to 64.
int stereo_SetThreadCount(int count);

// Steady depth for a live sequence of pairs (off until turned on): where the left picture
// did not change since the previous call, the previous call's disparity is kept, so that
// camera noise does not make the depth flicker; where it changed, the new disparity shows
// at once. Turning it on or off forgets the previous call.
void stereo_SetSteadyDepth(int on);
// Forgets the previous call, for a sequence that starts again: a new run, other cameras,
// the views swapped, a video from its start.
void stereo_ForgetHistory(void);

#ifdef __cplusplus
}
#endif
