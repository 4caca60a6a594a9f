// The program on two simulated V4L2 cameras, camera 0 of which stops working after 20
// frames (its dequeue fails with EIO): the end-to-end test of a camera lost mid-run.
#include "camera/simulated_v4l2_device.h"
#include "framework/framework_program.h"

int main(int argc, char** argv) {
  using namespace kvr_camera::simulated;
  DeviceSetup failing;
  failing.node = 0;
  failing.frames_before_failure = 20;
  DeviceSetup staying;
  staying.node = 1;
  staying.pattern = 1;
  SimulatedV4l2 kernel({failing, staying});
  return RunFrameworkProgram(argc, argv);
}
