// The property indices of the module mapped onto V4L2 controls and their automatic
// companions, and the listing of every control a device offers for the property page.
// Colour enable and roll have no V4L2 equivalent and are never available.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "camera/oxc.h"
#include "camera/v4l2_camera.h"

namespace kvr_camera {

namespace {

// How a property's automatic companion reads: a switch, or the exposure menu, whose modes
// make the exposure time and the iris automatic separately.
enum class Companion { none, on_off, exposure_time, iris };

struct ControlMap {
  uint32_t value_id;
  uint32_t auto_id;
  Companion companion;
};

constexpr ControlMap control_map[oxc_property_count] = {
    {V4L2_CID_BRIGHTNESS, 0, Companion::none},
    {V4L2_CID_CONTRAST, 0, Companion::none},
    {V4L2_CID_HUE, V4L2_CID_HUE_AUTO, Companion::on_off},
    {V4L2_CID_SATURATION, 0, Companion::none},
    {V4L2_CID_SHARPNESS, 0, Companion::none},
    {V4L2_CID_GAMMA, 0, Companion::none},
    {0, 0, Companion::none},  // colour enable
    {V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CID_AUTO_WHITE_BALANCE, Companion::on_off},
    {V4L2_CID_BACKLIGHT_COMPENSATION, 0, Companion::none},
    {V4L2_CID_GAIN, V4L2_CID_AUTOGAIN, Companion::on_off},
    {V4L2_CID_PAN_ABSOLUTE, 0, Companion::none},
    {V4L2_CID_TILT_ABSOLUTE, 0, Companion::none},
    {0, 0, Companion::none},  // roll
    {V4L2_CID_ZOOM_ABSOLUTE, 0, Companion::none},
    {V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_CID_EXPOSURE_AUTO, Companion::exposure_time},
    {V4L2_CID_IRIS_ABSOLUTE, V4L2_CID_EXPOSURE_AUTO, Companion::iris},
    {V4L2_CID_FOCUS_ABSOLUTE, V4L2_CID_FOCUS_AUTO, Companion::on_off},
};

bool time_automatic(int32_t mode) {
  return mode == V4L2_EXPOSURE_AUTO || mode == V4L2_EXPOSURE_APERTURE_PRIORITY;
}
bool iris_automatic(int32_t mode) {
  return mode == V4L2_EXPOSURE_AUTO || mode == V4L2_EXPOSURE_SHUTTER_PRIORITY;
}
int32_t exposure_mode(bool time_auto, bool iris_auto) {
  if (time_auto) return iris_auto ? V4L2_EXPOSURE_AUTO : V4L2_EXPOSURE_APERTURE_PRIORITY;
  return iris_auto ? V4L2_EXPOSURE_SHUTTER_PRIORITY : V4L2_EXPOSURE_MANUAL;
}

bool is_automatic(Companion companion, int32_t setting) {
  switch (companion) {
    case Companion::on_off: return setting != 0;
    case Companion::exposure_time: return time_automatic(setting);
    case Companion::iris: return iris_automatic(setting);
    case Companion::none: break;
  }
  return false;
}

// The map entry of a control a property stands for; nullptr for other controls.
const ControlMap* map_of(uint32_t control) {
  for (const ControlMap& map : control_map)
    if (map.value_id != 0 && map.value_id == control) return &map;
  return nullptr;
}

// An automatic companion shows as the check box of the control it takes over, so it has
// no row of its own while that control is offered too.
bool folded_companion(uint32_t id, const std::vector<v4l2_queryctrl>& offered) {
  for (const ControlMap& map : control_map) {
    if (map.auto_id != id) continue;
    for (const v4l2_queryctrl& other : offered)
      if (other.id == map.value_id) return true;
  }
  return false;
}

bool listed_kind(uint32_t type, ControlKind& kind) {
  switch (type) {
    case V4L2_CTRL_TYPE_INTEGER: kind = ControlKind::integer; return true;
    case V4L2_CTRL_TYPE_BOOLEAN: kind = ControlKind::boolean; return true;
    case V4L2_CTRL_TYPE_MENU:
    case V4L2_CTRL_TYPE_INTEGER_MENU: kind = ControlKind::menu; return true;
    default: return false;  // buttons, 64-bit, strings, classes, compound controls
  }
}

std::string fixed_text(const unsigned char* text, size_t size) {
  const char* chars = reinterpret_cast<const char*>(text);
  return std::string(chars, strnlen(chars, size));
}

}  // namespace

int V4l2Camera::get_control(uint32_t id, int32_t& value) {
  v4l2_control control{id, 0};
  const int error = ioctl(VIDIOC_G_CTRL, &control);
  value = control.value;
  return error;
}

int V4l2Camera::set_control(uint32_t id, int32_t value) {
  v4l2_control control{id, value};
  return ioctl(VIDIOC_S_CTRL, &control);
}

bool V4l2Camera::menu_offers(uint32_t id, int32_t value) {
  v4l2_querymenu item{};
  item.id = id;
  item.index = static_cast<uint32_t>(value);
  return ioctl(VIDIOC_QUERYMENU, &item) == 0;
}

std::vector<MenuEntry> V4l2Camera::menu_entries(const v4l2_queryctrl& menu) {
  std::vector<MenuEntry> entries;
  for (int64_t index = menu.minimum; index <= menu.maximum; ++index) {
    v4l2_querymenu item{};
    item.id = menu.id;
    item.index = static_cast<uint32_t>(index);
    if (ioctl(VIDIOC_QUERYMENU, &item) != 0) continue;  // menus may leave gaps
    entries.push_back({static_cast<int32_t>(index),
                       menu.type == V4L2_CTRL_TYPE_INTEGER_MENU
                           ? std::to_string(item.value)
                           : fixed_text(item.name, sizeof item.name)});
  }
  return entries;
}

uint32_t V4l2Camera::control_for(int property) const {
  if (property < 0 || property >= oxc_property_count) return 0;
  return control_map[property].value_id;
}

std::vector<ControlListing> V4l2Camera::list_controls() {
  std::vector<v4l2_queryctrl> offered;
  v4l2_queryctrl query{};
  query.id = V4L2_CTRL_FLAG_NEXT_CTRL;
  while (ioctl(VIDIOC_QUERYCTRL, &query) == 0) {
    if (!(query.flags & V4L2_CTRL_FLAG_DISABLED)) offered.push_back(query);
    query.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
  }

  std::vector<ControlListing> listing;
  for (const v4l2_queryctrl& control : offered) {
    ControlListing row;
    if (control.flags & V4L2_CTRL_FLAG_READ_ONLY || !listed_kind(control.type, row.kind) ||
        folded_companion(control.id, offered))
      continue;
    row.id = control.id;
    row.name = fixed_text(control.name, sizeof control.name);
    row.range = {control.minimum, control.maximum};
    if (row.kind == ControlKind::menu && (row.menu = menu_entries(control)).empty()) continue;
    const ControlMap* map = map_of(control.id);
    row.has_auto = map && map->auto_id != 0 &&
                   std::any_of(offered.begin(), offered.end(),
                               [&](const v4l2_queryctrl& other) { return other.id == map->auto_id; });
    if (read(control.id, row.value, row.automatic) != 0) continue;  // write-only controls
    listing.push_back(std::move(row));
  }
  return listing;
}

int V4l2Camera::query_range(uint32_t control, PropertyRange& range) {
  if (control == 0) return EINVAL;
  v4l2_queryctrl info{};
  info.id = control;
  if (const int error = ioctl(VIDIOC_QUERYCTRL, &info)) return error;
  if (info.flags & V4L2_CTRL_FLAG_DISABLED) return EINVAL;
  range = {info.minimum, info.maximum};
  return 0;
}

int V4l2Camera::read(uint32_t control, int32_t& value, bool& automatic) {
  if (const int error = get_control(control, value)) return error;
  automatic = false;
  const ControlMap* map = map_of(control);
  if (!map || map->auto_id == 0) return 0;
  int32_t setting = 0;
  const int error = get_control(map->auto_id, setting);
  if (error == EINVAL) return 0;  // this camera has no automatic companion
  if (error) return error;
  automatic = is_automatic(map->companion, setting);
  return 0;
}

// Switches the control's automatic companion; for the exposure menu only the part of the
// control changes, the other part staying as it was where the camera offers such a mode.
int V4l2Camera::set_automatic(uint32_t control, bool automatic) {
  const ControlMap* map = map_of(control);
  if (!map || map->auto_id == 0) return EINVAL;  // no automatic mode to switch
  if (map->companion == Companion::on_off) return set_control(map->auto_id, automatic ? 1 : 0);

  int32_t mode = 0;
  if (const int error = get_control(map->auto_id, mode)) return error;
  bool time_auto = time_automatic(mode);
  bool iris_auto = iris_automatic(mode);
  bool& changed = map->companion == Companion::exposure_time ? time_auto : iris_auto;
  bool& other = map->companion == Companion::exposure_time ? iris_auto : time_auto;
  changed = automatic;
  if (!menu_offers(map->auto_id, exposure_mode(time_auto, iris_auto))) other = !other;
  if (!menu_offers(map->auto_id, exposure_mode(time_auto, iris_auto))) return EINVAL;
  return set_control(map->auto_id, exposure_mode(time_auto, iris_auto));
}

int V4l2Camera::write_manual(uint32_t control, int32_t value) {
  const ControlMap* map = map_of(control);
  if (map && map->auto_id != 0) {
    // Cameras refuse values while their automatic control is on.
    int32_t setting = 0;
    const int error = get_control(map->auto_id, setting);
    if (error == 0 && is_automatic(map->companion, setting)) {
      if (const int switched = set_automatic(control, false)) return switched;
    } else if (error != 0 && error != EINVAL) {
      return error;
    }
  }
  return set_control(control, value);
}

int V4l2Camera::write_auto(uint32_t control, bool automatic) {
  return set_automatic(control, automatic);
}

}  // namespace kvr_camera
