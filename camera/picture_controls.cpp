// A table of picture controls behind the backend contract's control calls.
#include "camera/picture_controls.h"

#include <cerrno>

#include "camera/oxc.h"

namespace kvr_camera {

namespace {

// Serves a camera's control calls from one vector of entries. A caller turns a property into an id
// with control_for and hands that id to the range, read and write calls, which look the entry up
// with find and return an errno value when they refuse. Derived cameras read the outcome through
// value_of and tone. The mutex is not recursive, so code that holds it may call control_for and
// find, which take no lock, but none of the locking methods.
uint32_t id_of(const PictureControl& control) {
  return static_cast<uint32_t>(control.property) + 1;
}

}  // namespace

// Each start value lies inside its range, and white balance and exposure start in automatic mode
// with value equal to automatic_value, so the first tone() equals a default ToneSettings.
std::vector<PictureControl> tone_controls() {
  return {
      {oxc_Brightness, "Brightness", {-64, 64}, 0, false, false, 0},
      {oxc_Contrast, "Contrast", {0, 64}, 32, false, false, 0},
      {oxc_WhiteBalance, "White Balance", {2800, 6500}, neutral_kelvin, true, true, neutral_kelvin},
      {oxc_Gain, "Gain", {0, 100}, 0, false, false, 0},
      {oxc_Exposure, "Exposure", {1, 1001}, neutral_exposure, true, true, neutral_exposure},
  };
}

PictureControlCamera::PictureControlCamera(std::vector<PictureControl> controls)
    : controls_(std::move(controls)) {}

// The table's properties never change, so this needs no lock.
uint32_t PictureControlCamera::control_for(int property) const {
  for (const PictureControl& control : controls_)
    if (control.property == property) return id_of(control);
  // Ids are property + 1, so 0 is never the id of property 0 and can mean "not offered".
  return 0;
}

std::vector<ControlListing> PictureControlCamera::list_controls() {
  std::lock_guard hold(lock_);
  std::vector<ControlListing> listing;
  for (const PictureControl& control : controls_)
    listing.push_back({.id = id_of(control),
                       .name = control.name,
                       .range = control.range,
                       .value = control.value,
                       .has_auto = control.has_auto,
                       .automatic = control.automatic});
  return listing;
}

int PictureControlCamera::query_range(uint32_t id, PropertyRange& range) {
  std::lock_guard hold(lock_);
  const PictureControl* control = find(id);
  if (!control) return EINVAL;
  range = control->range;
  return 0;
}

int PictureControlCamera::read(uint32_t id, int32_t& value, bool& automatic) {
  std::lock_guard hold(lock_);
  const PictureControl* control = find(id);
  if (!control) return EINVAL;
  value = control->value;
  automatic = control->automatic;
  return 0;
}

int PictureControlCamera::write_manual(uint32_t id, int32_t value) {
  std::lock_guard hold(lock_);
  PictureControl* control = find(id);
  if (!control) return EINVAL;
  // Checked before anything changes: exposure 1002 returns ERANGE and leaves both the old value
  // and the automatic mode in place.
  if (value < control->range.min || value > control->range.max) return ERANGE;
  control->automatic = false;
  control->value = value;
  return 0;
}

int PictureControlCamera::write_auto(uint32_t id, bool automatic) {
  std::lock_guard hold(lock_);
  PictureControl* control = find(id);
  if (!control || !control->has_auto) return EINVAL;
  control->automatic = automatic;
  // Exposure set to 500 by hand goes back to 251 here; switching the mode off later keeps 251.
  if (automatic) control->value = control->automatic_value;
  return 0;
}

int32_t PictureControlCamera::value_of(int property) {
  std::lock_guard hold(lock_);
  // The property must be in the table, since the result of find is used without a null check.
  return find(control_for(property))->value;
}

ToneSettings PictureControlCamera::tone() {
  std::lock_guard hold(lock_);
  // Looks entries up directly because value_of would lock the mutex a second time. One hold over
  // all five reads keeps a write from falling between them.
  auto value = [&](int property) { return find(control_for(property))->value; };
  return {.brightness = value(oxc_Brightness),
          .contrast = value(oxc_Contrast),
          .white_balance = value(oxc_WhiteBalance),
          .gain = value(oxc_Gain),
          .exposure = value(oxc_Exposure)};
}

PictureControl* PictureControlCamera::find(uint32_t id) {
  for (PictureControl& control : controls_)
    if (id_of(control) == id) return &control;
  return nullptr;
}

}  // namespace kvr_camera
