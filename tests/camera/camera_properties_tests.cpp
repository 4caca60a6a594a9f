// Camera properties through oxc_GetValue, oxc_SetValue and oxc_SetAuto on simulated V4L2
// devices: the percent rules, the checks and their codes, the index-to-control map, and
// the automatic companions including the exposure menu, and the listing of every control
// a camera offers.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "camera/capture_backend.h"
#include "camera_test_support.h"

namespace {

using namespace kvr_camera::simulated;
using camera_test::camera_node;

// Replaces whatever controls camera_node gives the device with exactly the list passed in, so a
// test knows everything its camera offers.
DeviceSetup camera_with(std::vector<ControlSetup> controls, int node = 0) {
  DeviceSetup setup = camera_node(node);
  setup.controls = std::move(controls);
  return setup;
}

class Properties : public camera_test::SimulatedCameraTest {
 protected:
  // Returns the simulated kernel so that a test can read a control on the device side,
  // independently of oxc_GetValue. The open is checked with EXPECT because gtest's ASSERT macros
  // cannot be used in a function that returns a value.
  SimulatedV4l2& open_with(std::vector<ControlSetup> controls) {
    SimulatedV4l2& kernel = devices({camera_with(std::move(controls))});
    EXPECT_EQ(oxc_Open(30.0), oxc_open_done);
    return kernel;
  }
};

// One write: a control with range min to max gets percent through oxc_SetValue and must then hold
// expected.
struct SetCase {
  int32_t min, max;
  double percent;
  int32_t expected;
};

class SetValuePercent : public Properties, public testing::WithParamInterface<SetCase> {};

TEST_P(SetValuePercent, SetsTheValueOfThePercentage) {
  const SetCase& c = GetParam();
  // The control starts at its minimum, and the result is read from the simulated kernel, so the
  // percent conversion of oxc_GetValue plays no part in this check.
  SimulatedV4l2& kernel = open_with({{Control::brightness, c.min, c.max, c.min}});
  EXPECT_EQ(oxc_SetValue(oxc_Brightness, 0, c.percent), oxc_property_done);
  EXPECT_EQ(kernel.control(0, Control::brightness), c.expected);
}

// The rule is min + (max - min) * percent / 100, cut to a whole number. For -13 to -1, 50 percent
// gives -13 + 6 = -7, and 30 percent gives -13 + 3.6 = -9.4, stored as -9. Percentages outside 0
// to 100 are clamped, even 1e300, and NaN counts as 0. The last row spans 4294967294 steps, more
// than a 32-bit integer holds, so the span has to be computed in a wider type.
INSTANTIATE_TEST_SUITE_P(Rules, SetValuePercent,
                         testing::Values(SetCase{0, 255, 0.0, 0}, SetCase{0, 255, 100.0, 255},
                                         SetCase{0, 255, 150.0, 255}, SetCase{0, 255, -20.0, 0},
                                         SetCase{-13, -1, 50.0, -7}, SetCase{-13, -1, 30.0, -9},
                                         SetCase{-13, -1, 1e300, -1},
                                         SetCase{0, 255, std::nan(""), 0},
                                         SetCase{-2147483647, 2147483647, 100.0, 2147483647}));

struct GetCase {
  int32_t min, max, value;
  double expected;
};

class GetValuePercent : public Properties, public testing::WithParamInterface<GetCase> {};

// The flag starts at -1, so reading 0 afterwards shows that the call wrote it for a control
// without an automatic mode.
TEST_P(GetValuePercent, GivesThePercentageOfTheRange) {
  const GetCase& c = GetParam();
  open_with({{Control::brightness, c.min, c.max, c.value}});
  int automatic = -1;
  EXPECT_DOUBLE_EQ(oxc_GetValue(oxc_Brightness, 0, &automatic), c.expected);
  EXPECT_EQ(automatic, 0);
}

// The inverse rule is (value - min) * 100 / (max - min): 128 in 0 to 255 gives 12800 / 255, about
// 50.2, and -7 in -13 to -1 gives 6 / 12, or 50. A range of a single value, 5 to 5, must answer 0
// instead of dividing by zero, and the full 32-bit range must not overflow.
INSTANTIATE_TEST_SUITE_P(Rules, GetValuePercent,
                         testing::Values(GetCase{0, 255, 0, 0.0}, GetCase{0, 255, 255, 100.0},
                                         GetCase{0, 255, 128, 12800.0 / 255.0},
                                         GetCase{-13, -1, -7, 50.0},
                                         GetCase{-2147483647, 2147483647, 2147483647, 100.0},
                                         GetCase{5, 5, 5, 0.0}));

// One faulty pair of property and camera, with the code that both oxc_SetValue and oxc_SetAuto
// must return for it.
struct CheckCase {
  const char* name;
  int property;
  int camera;  // -2 stands for oxc_count
  int expected_code;
};

class Checks : public Properties, public testing::WithParamInterface<CheckCase> {};

TEST_P(Checks, EveryCallAnswersWithTheCheckThatFails) {
  const CheckCase& c = GetParam();
  // Offers everything the two unmapped indices could be confused with.
  open_with({{Control::brightness, 0, 255, 10},
             {Control::saturation, 0, 255, 10},
             {Control::zoom_absolute, 0, 255, 10},
             {Control::pan_absolute, 0, 255, 10},
             {Control::tilt_absolute, 0, 255, 10}});
  // The count is known only once the cameras are open, so the table holds a marker that is
  // resolved here. The count itself is the first index past the last camera.
  const int camera = c.camera == -2 ? oxc_count.load() : c.camera;
  int automatic = -1;
  // oxc_GetValue has no room for a code: whichever check fails, it answers -1.0 and leaves the
  // caller's flag untouched, which is why the flag still holds its starting -1.
  EXPECT_EQ(oxc_GetValue(c.property, camera, &automatic), -1.0);
  EXPECT_EQ(automatic, -1);
  EXPECT_EQ(oxc_SetValue(c.property, camera, 50.0), c.expected_code);
  EXPECT_EQ(oxc_SetAuto(c.property, camera), c.expected_code);
}

// These rows also fix the order of the checks: with property 17 and camera -1 both wrong, the
// camera's code wins. Focus has a control in the map but this device lacks it, while ColorEnable
// and Roll have no control at all; both situations give the same "not available" code.
INSTANTIATE_TEST_SUITE_P(
    Codes, Checks,
    testing::Values(CheckCase{"IndexSeventeen", 17, 0, oxc_property_bad_index},
                    CheckCase{"IndexMinusOne", -1, 0, oxc_property_bad_index},
                    CheckCase{"CameraCount", oxc_Brightness, -2, oxc_property_no_camera},
                    CheckCase{"CameraMinusOne", oxc_Brightness, -1, oxc_property_no_camera},
                    CheckCase{"CameraChecksComeFirst", 17, -1, oxc_property_no_camera},
                    CheckCase{"NotOffered", oxc_Focus, 0, oxc_property_not_available},
                    CheckCase{"ColourEnableHasNoControl", oxc_ColorEnable, 0,
                              oxc_property_not_available},
                    CheckCase{"RollHasNoControl", oxc_Roll, 0, oxc_property_not_available}),
    [](const testing::TestParamInfo<CheckCase>& param) { return std::string(param.param.name); });

// Closing must make a camera index that was valid a moment ago fail the camera check. The null
// flag pointer also shows that callers may leave out the automatic result.
TEST_F(Properties, ClosedCamerasAnswerCodeOne) {
  open_with({{Control::brightness, 0, 255, 10}});
  oxc_Close();
  EXPECT_EQ(oxc_GetValue(oxc_Brightness, 0, nullptr), -1.0);
  EXPECT_EQ(oxc_SetValue(oxc_Brightness, 0, 50.0), oxc_property_no_camera);
  EXPECT_EQ(oxc_SetAuto(oxc_Brightness, 0), oxc_property_no_camera);
}

struct MapCase {
  int property;
  Control control;
};

class ControlMap : public Properties, public testing::WithParamInterface<MapCase> {};

// All fifteen controls are offered together, each from 0 to 1000 and starting at 0. A property
// mapped to the wrong control would therefore still succeed, but leave 0 where 420, 42 percent of
// 1000, is expected.
TEST_P(ControlMap, IndexSteersItsControl) {
  std::vector<ControlSetup> all;
  for (const Control id :
       {Control::brightness, Control::contrast, Control::hue, Control::saturation,
        Control::sharpness, Control::gamma, Control::white_balance_temperature,
        Control::backlight_compensation, Control::gain, Control::pan_absolute,
        Control::tilt_absolute, Control::zoom_absolute, Control::exposure_absolute,
        Control::iris_absolute, Control::focus_absolute})
    all.push_back({id, 0, 1000, 0});
  SimulatedV4l2& kernel = open_with(all);
  EXPECT_EQ(oxc_cameras[0].available[GetParam().property], 1);
  EXPECT_EQ(oxc_SetValue(GetParam().property, 0, 42.0), oxc_property_done);
  EXPECT_EQ(kernel.control(0, GetParam().control), 420);
  // Reading back through the same index shows that the read path uses the same map as the write
  // path.
  EXPECT_DOUBLE_EQ(oxc_GetValue(GetParam().property, 0, nullptr), 42.0);
}

INSTANTIATE_TEST_SUITE_P(
    Indices, ControlMap,
    testing::Values(MapCase{oxc_Brightness, Control::brightness},
                    MapCase{oxc_Contrast, Control::contrast}, MapCase{oxc_Hue, Control::hue},
                    MapCase{oxc_Saturation, Control::saturation},
                    MapCase{oxc_Sharpness, Control::sharpness}, MapCase{oxc_Gamma, Control::gamma},
                    MapCase{oxc_WhiteBalance, Control::white_balance_temperature},
                    MapCase{oxc_BacklightCompensation, Control::backlight_compensation},
                    MapCase{oxc_Gain, Control::gain}, MapCase{oxc_Pan, Control::pan_absolute},
                    MapCase{oxc_Tilt, Control::tilt_absolute},
                    MapCase{oxc_Zoom, Control::zoom_absolute},
                    MapCase{oxc_Exposure, Control::exposure_absolute},
                    MapCase{oxc_Iris, Control::iris_absolute},
                    MapCase{oxc_Focus, Control::focus_absolute}));

// A property, the control holding its value, and the on/off control that hands that value to the
// camera.
struct CompanionCase {
  int property;
  Control control, companion;
};

class AutoCompanion : public Properties, public testing::WithParamInterface<CompanionCase> {};

// The simulated camera, like UVC cameras, refuses a value while its automatic mode is on.
TEST_P(AutoCompanion, ManualValuesSwitchItOffAndSetAutoOn) {
  const CompanionCase& c = GetParam();
  // The companion starts at 1, so the automatic mode is on, and 50 out of 200 reads as 25 percent.
  SimulatedV4l2& kernel = open_with({{c.control, 0, 200, 50}, {c.companion, 0, 1, 1}});
  int automatic = -1;
  EXPECT_DOUBLE_EQ(oxc_GetValue(c.property, 0, &automatic), 25.0);
  EXPECT_EQ(automatic, 1);

  // With the companion on, the device would refuse the value, so oxc_SetValue has to switch it off
  // first and only then write 75 percent of 200, which is 150.
  EXPECT_EQ(oxc_SetValue(c.property, 0, 75.0), oxc_property_done);
  EXPECT_EQ(kernel.control(0, c.companion), 0);
  EXPECT_EQ(kernel.control(0, c.control), 150);
  EXPECT_DOUBLE_EQ(oxc_GetValue(c.property, 0, &automatic), 75.0);
  EXPECT_EQ(automatic, 0);

  EXPECT_EQ(oxc_SetAuto(c.property, 0), oxc_property_done);
  EXPECT_EQ(kernel.control(0, c.companion), 1);
  // Writes from the kernel side, past the property calls. Reading 120 / 200 = 60 percent next
  // shows that oxc_GetValue asks the device again and does not repeat the 75 it was last given.
  kernel.set_control(0, c.control, 120);  // what the camera's automatic finds
  EXPECT_DOUBLE_EQ(oxc_GetValue(c.property, 0, &automatic), 60.0);
  EXPECT_EQ(automatic, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, AutoCompanion,
    testing::Values(
        CompanionCase{oxc_WhiteBalance, Control::white_balance_temperature,
                      Control::auto_white_balance},
        CompanionCase{oxc_Focus, Control::focus_absolute, Control::focus_auto},
        CompanionCase{oxc_Gain, Control::gain, Control::autogain},
        CompanionCase{oxc_Hue, Control::hue, Control::hue_auto}));

// One change to the shared exposure mode: the modes the device offers, the mode it starts in, the
// property being switched to automatic or manual, and the mode it must end in.
struct ExposureCase {
  const char* name;
  std::vector<int32_t> menu;
  int32_t mode_before;
  int property;
  bool set_auto;  // else oxc_SetValue
  int expected_code;
  int32_t mode_after;
};

class ExposureMenu : public Properties, public testing::WithParamInterface<ExposureCase> {};

// One menu holds two settings, whether the exposure time and whether the iris are automatic, so
// changing one must keep the other. From mode 0, both automatic, a manual exposure goes to 2,
// where the iris stays automatic; if the menu is only {0, 1}, it falls back to 1. Automatic
// exposure from 1 goes to 3 to keep the iris manual, but from 2 it goes to 0. An automatic iris
// with the menu {1, 3} has no mode to go to, so the call is refused and mode 1 stays.
TEST_P(ExposureMenu, ChangesOnlyThePartOfTheProperty) {
  const ExposureCase& c = GetParam();
  SimulatedV4l2& kernel = open_with({{Control::exposure_absolute, 3, 2047, 250},
                                     {Control::iris_absolute, 0, 10, 5},
                                     {Control::exposure_auto, 0, 3, c.mode_before, c.menu}});
  // A manual change is made by writing a value, here 0 percent; only the mode is checked
  // afterwards, not the value.
  const int code = c.set_auto ? oxc_SetAuto(c.property, 0) : oxc_SetValue(c.property, 0, 0.0);
  EXPECT_EQ(code, c.expected_code);
  EXPECT_EQ(kernel.control(0, Control::exposure_auto), c.mode_after);
}

// Modes: 0 auto, 1 manual, 2 shutter priority (iris automatic), 3 aperture priority
// (exposure time automatic).
INSTANTIATE_TEST_SUITE_P(
    Modes, ExposureMenu,
    testing::Values(
        ExposureCase{"UvcAutoIsAperturePriority", {1, 3}, 1, oxc_Exposure, true, 0, 3},
        ExposureCase{"UvcManual", {1, 3}, 3, oxc_Exposure, false, 0, 1},
        ExposureCase{"AutoKeepsManualIris", {0, 1, 2, 3}, 1, oxc_Exposure, true, 0, 3},
        ExposureCase{"AutoKeepsAutomaticIris", {0, 1, 2, 3}, 2, oxc_Exposure, true, 0, 0},
        ExposureCase{"ManualKeepsAutomaticIris", {0, 1, 2, 3}, 0, oxc_Exposure, false, 0, 2},
        ExposureCase{"ManualWithoutShutterPriority", {0, 1}, 0, oxc_Exposure, false, 0, 1},
        ExposureCase{"IrisAutoKeepsManualTime", {0, 1, 2, 3}, 1, oxc_Iris, true, 0, 2},
        ExposureCase{"IrisAutoNotOffered", {1, 3}, 1, oxc_Iris, true, oxc_property_refused, 1},
        ExposureCase{"ManualIrisFromAuto", {0, 1, 2, 3}, 0, oxc_Iris, false, 0, 3}),
    [](const testing::TestParamInfo<ExposureCase>& param) { return std::string(param.param.name); });

// Both properties read the same menu at mode 3, where the exposure time is automatic and the iris
// is manual, so the flag must be 1 for one and 0 for the other.
TEST_F(Properties, ExposureReadsAutomaticOnlyForItsPart) {
  open_with({{Control::exposure_absolute, 3, 2047, 250},
             {Control::iris_absolute, 0, 10, 5},
             {Control::exposure_auto, 0, 3, 3, {1, 3}}});
  int automatic = -1;
  oxc_GetValue(oxc_Exposure, 0, &automatic);
  EXPECT_EQ(automatic, 1);
  oxc_GetValue(oxc_Iris, 0, &automatic);
  EXPECT_EQ(automatic, 0);
}

// The control exists but has no companion, so the answer is "refused" and not "not available".
TEST_F(Properties, PropertyWithoutAutomaticModeRefusesSetAuto) {
  open_with({{Control::brightness, 0, 255, 10}});
  EXPECT_EQ(oxc_SetAuto(oxc_Brightness, 0), oxc_property_refused);
}

TEST_F(Properties, RefusedValueGivesFiveAndTheError) {
  // After the empty menu come two flags: the first disables the control, the second makes the
  // device fail writes to it with EIO.
  SimulatedV4l2& kernel = open_with({{Control::brightness, 0, 255, 10, {}, false, true}});
  EXPECT_EQ(oxc_SetValue(oxc_Brightness, 0, 50.0), oxc_property_refused);
  // The code only says that the device refused; the errno behind it is left in oxc_last_result.
  // The control must keep its old value of 10.
  EXPECT_EQ(oxc_last_result, EIO);
  EXPECT_EQ(kernel.control(0, Control::brightness), 10);
}

// The device still lists a disabled control, but it must count as missing: its available entry
// stays 0, and a write stops at that check before reaching the device.
TEST_F(Properties, DisabledControlIsNotAvailable) {
  open_with({{Control::brightness, 0, 255, 10, {}, true}});
  EXPECT_EQ(oxc_cameras[0].available[oxc_Brightness], 0);
  EXPECT_EQ(oxc_SetValue(oxc_Brightness, 0, 50.0), oxc_property_not_available);
}

// The call that meets the unplugged device answers "no range" with its errno; once the
// capture thread has seen the loss first, the camera is not there. Either may come first.
TEST_F(Properties, UnpluggedCameraReportsNoRangeOrIsLost) {
  SimulatedV4l2& kernel = open_with({{Control::brightness, 0, 255, 10}});
  kernel.unplug(0);
  // This answer is the same whichever side notices the loss first, so it needs no branch.
  EXPECT_EQ(oxc_GetValue(oxc_Brightness, 0, nullptr), -1.0);
  const int result = oxc_SetValue(oxc_Brightness, 0, 50.0);
  // The capture thread runs alongside this test, so both outcomes are valid; each must still carry
  // ENODEV, in oxc_last_result here or in the camera's lost_error below.
  if (result == oxc_property_no_range) {
    EXPECT_EQ(oxc_last_result, ENODEV);
  } else {
    EXPECT_EQ(result, oxc_property_no_camera);
    EXPECT_EQ(oxc_cameras[0].lost_error.load(), ENODEV);
  }
}

// What the application does to copy camera 0's settings to camera 1.
TEST_F(Properties, PercentCarriesTheRelativePositionToAnotherRange) {
  // The value 128 in 0 to 255 is about 50.196 percent. In the second camera's range of -13 to -1
  // that is -13 + 12 * 0.50196 = -6.976. Rounding to the nearest, or down, would give -7, so this
  // case pins down truncation towards zero.
  SimulatedV4l2& kernel = devices({camera_with({{Control::exposure_absolute, 0, 255, 128}}, 0),
                                   camera_with({{Control::exposure_absolute, -13, -1, -13}}, 1)});
  ASSERT_EQ(oxc_Open(30.0), oxc_open_done);
  const double percent = oxc_GetValue(oxc_Exposure, 0, nullptr);
  EXPECT_EQ(oxc_SetValue(oxc_Exposure, 1, percent), oxc_property_done);
  EXPECT_EQ(kernel.control(1, Control::exposure_absolute), -6);  // -6.976 truncated
}

// What one row of a camera's listing must contain; the id is left out, because the tests that need
// it look it up by name.
struct ListedRow {
  std::string name;
  kvr_camera::ControlKind kind;
  int32_t min, max, value;
  bool has_auto, automatic;
  std::vector<std::string> menu;  // entry names, for values min, min + 1, ... offered
};

// Rows are compared by position, so their order is part of what is expected. The size check comes
// first because the loop indexes both lists; as an ASSERT it leaves only this helper, not the
// calling test.
void expect_listing(const std::vector<kvr_camera::ControlListing>& listing,
                    const std::vector<ListedRow>& expected) {
  ASSERT_EQ(listing.size(), expected.size());
  for (size_t i = 0; i < listing.size(); ++i) {
    // Adds the expected row's name to any failure inside the loop, where the line number alone
    // would not tell the rows apart.
    SCOPED_TRACE(expected[i].name);
    const kvr_camera::ControlListing& row = listing[i];
    EXPECT_EQ(row.name, expected[i].name);
    EXPECT_EQ(row.kind, expected[i].kind);
    EXPECT_EQ(row.range.min, expected[i].min);
    EXPECT_EQ(row.range.max, expected[i].max);
    EXPECT_EQ(row.value, expected[i].value);
    EXPECT_EQ(row.has_auto, expected[i].has_auto);
    EXPECT_EQ(row.automatic, expected[i].automatic);
    std::vector<std::string> names;
    for (const kvr_camera::MenuEntry& entry : row.menu) names.push_back(entry.name);
    EXPECT_EQ(names, expected[i].menu);
  }
}

// Returns a reference into the listing, so the listing must outlive its use; callers copy the id
// out at once. An unknown name throws, which gtest reports as a failure of the test, so no wrong
// row is ever used.
const kvr_camera::ControlListing& row_named(const std::vector<kvr_camera::ControlListing>& listing,
                                            const std::string& name) {
  for (const kvr_camera::ControlListing& row : listing)
    if (row.name == name) return row;
  throw std::out_of_range(name);
}

using kvr_camera::ControlKind;

// Companions fold into the controls they take over; one whose control is missing, and
// menus that are not companions, keep rows of their own. Disabled controls are left out.
TEST_F(Properties, ListingShowsEveryControlTheDeviceOffers) {
  // Eight controls go in and five rows come out. Contrast is disabled, and the white balance and
  // exposure switches fold into the rows of their values. The hue switch has no hue control to
  // fold into, so it stays as a boolean row.
  open_with({{Control::brightness, 0, 255, 10},
             {Control::contrast, 0, 255, 10, {}, true},
             {Control::white_balance_temperature, 2800, 6500, 4000},
             {Control::auto_white_balance, 0, 1, 1},
             {Control::hue_auto, 0, 1, 0},
             {Control::exposure_absolute, 3, 2047, 250},
             {Control::exposure_auto, 0, 3, 3, {1, 3}},
             {Control::power_line_frequency, 0, 2, 1, {0, 1, 2}}});
  // The rows are not in the order of the setup above: they follow the ascending standard V4L2
  // control ids, with the camera-class exposure control last.
  expect_listing(
      oxc_cameras[0].device->list_controls(),
      {{"Brightness", ControlKind::integer, 0, 255, 10, false, false, {}},
       {"Power Line Frequency", ControlKind::menu, 0, 2, 1, false, false,
        {"Disabled", "50 Hz", "60 Hz"}},
       {"Hue, Auto", ControlKind::boolean, 0, 1, 0, false, false, {}},
       {"White Balance Temperature", ControlKind::integer, 2800, 6500, 4000, true, true, {}},
       {"Exposure Time, Absolute", ControlKind::integer, 3, 2047, 250, true, true, {}}});
}

TEST_F(Properties, ExposureMenuWithoutExposureTimeIsARowOfItsOwn) {
  open_with({{Control::exposure_auto, 0, 3, 1, {1, 3}}});
  // With no exposure time to attach to, the mode becomes a plain menu row with has_auto false. Its
  // range is still 0 to 3, but only the offered entries 1 and 3 have names.
  expect_listing(oxc_cameras[0].device->list_controls(),
                 {{"Auto Exposure", ControlKind::menu, 0, 3, 1, false, false,
                   {"Manual Mode", "Aperture Priority Mode"}}});
}

TEST_F(Properties, ListedIdsSwitchTheAutomaticCompanionsBothWays) {
  SimulatedV4l2& kernel = open_with({{Control::white_balance_temperature, 2800, 6500, 4000},
                                     {Control::auto_white_balance, 0, 1, 1},
                                     {Control::exposure_absolute, 3, 2047, 250},
                                     {Control::exposure_auto, 0, 3, 3, {1, 3}},
                                     {Control::brightness, 0, 255, 10}});
  // The listing and write_auto belong to the device behind the property calls, so this test goes
  // round the percent rules and property indices.
  kvr_camera::CaptureCamera& camera = *oxc_cameras[0].device;
  // The listing is kept in a variable because row_named returns references into it.
  const auto listing = camera.list_controls();
  const uint32_t balance = row_named(listing, "White Balance Temperature").id;
  const uint32_t exposure = row_named(listing, "Exposure Time, Absolute").id;
  // write_auto takes the id of the value's control, not that of its companion, and finds the
  // companion itself. For white balance that is a 0/1 switch; for exposure it is the mode menu,
  // where off selects 1 and on selects 3. It returns 0 or an errno value.
  EXPECT_EQ(camera.write_auto(balance, false), 0);
  EXPECT_EQ(kernel.control(0, Control::auto_white_balance), 0);
  EXPECT_EQ(camera.write_auto(exposure, false), 0);
  EXPECT_EQ(kernel.control(0, Control::exposure_auto), 1);
  EXPECT_EQ(camera.write_auto(exposure, true), 0);
  EXPECT_EQ(kernel.control(0, Control::exposure_auto), 3);
  // Brightness has no companion to switch, so the id is valid but the request is not.
  EXPECT_EQ(camera.write_auto(row_named(listing, "Brightness").id, true), EINVAL);
}

TEST_F(Properties, SyntheticCamerasListTheirOwnControls) {
  // The variable selects the synthetic cameras, so it must be set before oxc_Open; no simulated
  // device is set up here.
  setenv("KOVRAL_CAMERAS", "synthetic", 1);
  ASSERT_EQ(oxc_Open(30.0), oxc_open_done);
  // Uses the second camera, so the synthetic set must open at least two.
  kvr_camera::CaptureCamera& camera = *oxc_cameras[1].device;
  expect_listing(camera.list_controls(),
                 {{"Brightness", ControlKind::integer, -64, 64, 0, false, false, {}},
                  {"Contrast", ControlKind::integer, 0, 64, 32, false, false, {}},
                  {"White Balance", ControlKind::integer, 2800, 6500, 5200, true, true, {}},
                  {"Gain", ControlKind::integer, 0, 100, 0, false, false, {}},
                  {"Exposure", ControlKind::integer, 1, 1001, 251, true, true, {}},
                  {"Focus", ControlKind::integer, 0, 250, 100, true, true, {}}});
  // Leaving automatic mode keeps the value it found; the property calls see the same controls.
  const uint32_t focus = row_named(camera.list_controls(), "Focus").id;
  // Focus is listed as automatic at 100 in a range of 0 to 250. Turning the automatic mode off
  // must not move it, so the property call below reads 100 / 250 = 40 percent with the flag at 0.
  EXPECT_EQ(camera.write_auto(focus, false), 0);
  int automatic = -1;
  EXPECT_DOUBLE_EQ(oxc_GetValue(oxc_Focus, 1, &automatic), 40.0);
  EXPECT_EQ(automatic, 0);
}

}  // namespace
