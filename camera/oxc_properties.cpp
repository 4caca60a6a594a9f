// Camera properties by index 0 to 16 as percentages of the ranges the devices report,
// with their automatic modes. Relies on the backends' controls (capture_backend.h).
#include <cmath>

#include "camera/capture_backend.h"
#include "camera/oxc_module.h"

namespace {

// The checks every property call makes first, in this order; 0 when they pass.
int check(int property, int camera) {
  if (!oxc_opened || camera < 0 || camera >= oxc_count || oxc_cameras[camera].lost_error)
    return oxc_property_no_camera;
  if (static_cast<unsigned>(property) >= oxc_property_count) return oxc_property_bad_index;
  if (!oxc_cameras[camera].available[property]) return oxc_property_not_available;
  return oxc_property_done;
}

// A range whose ends meet reads as its bottom: 0 %.
double percent_of(int32_t value, kvr_camera::PropertyRange range) {
  const int64_t span = int64_t{range.max} - range.min;
  if (span == 0) return 0.0;
  return static_cast<double>(int64_t{value} - range.min) * 100.0 / static_cast<double>(span);
}

// Truncated toward zero and limited to the range; limiting first keeps huge or
// not-a-number percentages out of the integer conversion.
int32_t value_for_percent(double percent, kvr_camera::PropertyRange range) {
  const double value =
      static_cast<double>(int64_t{range.max} - range.min) * (percent / 100.0) + range.min;
  if (!(value >= range.min)) return range.min;
  if (value > range.max) return range.max;
  return static_cast<int32_t>(std::trunc(value));
}

// The camera's control for the property; check() has made sure there is one.
uint32_t control_of(int property, int camera) {
  return oxc_cameras[camera].device->control_for(property);
}

int store_result(int error) {
  oxc_last_result = error;
  return error;
}

// What both setters do around their write: the checks, then the range, which the write
// gets and which a property must report to be set.
template <typename Write>
int set_property(int property, int camera, Write write) {
  std::lock_guard lock(oxc_module_lock());
  if (const int code = check(property, camera)) return code;
  kvr_camera::CaptureCamera& device = *oxc_cameras[camera].device;
  const uint32_t control = control_of(property, camera);
  kvr_camera::PropertyRange range;
  if (store_result(device.query_range(control, range)) != 0) return oxc_property_no_range;
  if (store_result(write(device, control, range)) != 0) return oxc_property_refused;
  return oxc_property_done;
}

}  // namespace

void oxc_gather_available(oxc_Camera& camera) {
  for (int property = 0; property < oxc_property_count; ++property) {
    const uint32_t control = camera.device->control_for(property);
    kvr_camera::PropertyRange range;
    camera.available[property] = control != 0 && camera.device->query_range(control, range) == 0;
  }
}

double oxc_GetValue(int property, int camera, int* automatic) {
  std::lock_guard lock(oxc_module_lock());
  if (check(property, camera) != oxc_property_done) return -1.0;
  kvr_camera::CaptureCamera& device = *oxc_cameras[camera].device;
  const uint32_t control = control_of(property, camera);
  kvr_camera::PropertyRange range;
  if (store_result(device.query_range(control, range)) != 0) return -1.0;
  int32_t value = 0;
  bool is_automatic = false;
  if (store_result(device.read(control, value, is_automatic)) != 0) return -1.0;
  if (automatic) *automatic = is_automatic ? 1 : 0;
  return percent_of(value, range);
}

int oxc_SetValue(int property, int camera, double percent) {
  return set_property(property, camera,
                      [percent](kvr_camera::CaptureCamera& device, uint32_t control,
                                kvr_camera::PropertyRange range) {
                        return device.write_manual(control, value_for_percent(percent, range));
                      });
}

int oxc_SetAuto(int property, int camera) {
  return set_property(property, camera,
                      [](kvr_camera::CaptureCamera& device, uint32_t control,
                         kvr_camera::PropertyRange) { return device.write_auto(control, true); });
}
