// The controls of a camera whose pictures the module makes or reads itself (the synthetic
// rig, stereo files): ranges, values and automatic modes kept in a table, and the picture
// settings they give (picture_tone.h). Relies on the backend contract.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "camera/capture_backend.h"
#include "camera/picture_tone.h"

namespace kvr_camera {

// While automatic, a control holds what the automatic mode found: automatic_value.
struct PictureControl {
  int property;
  const char* name;
  PropertyRange range;
  int32_t value;
  bool has_auto;
  bool automatic;
  int32_t automatic_value;
};

// Brightness, contrast, white balance, gain and exposure, starting at the settings that
// leave the picture as it is.
std::vector<PictureControl> tone_controls();

// The control calls of the backend contract on a table of PictureControl; a control's id
// is its property index + 1. Properties outside the table are not offered.
class PictureControlCamera : public CaptureCamera {
 public:
  explicit PictureControlCamera(std::vector<PictureControl> controls);

  uint32_t control_for(int property) const override;
  std::vector<ControlListing> list_controls() override;
  int query_range(uint32_t id, PropertyRange& range) override;
  int read(uint32_t id, int32_t& value, bool& automatic) override;
  int write_manual(uint32_t id, int32_t value) override;
  // Switched on, the automatic mode settles at once; switched off, it leaves the value it found.
  int write_auto(uint32_t id, bool automatic) override;

 protected:
  // The current value of a property the table holds.
  int32_t value_of(int property);
  // The tone settings the table holds now.
  ToneSettings tone();

 private:
  PictureControl* find(uint32_t id);

  std::mutex lock_;  // the values and modes of controls_
  std::vector<PictureControl> controls_;
};

}  // namespace kvr_camera
