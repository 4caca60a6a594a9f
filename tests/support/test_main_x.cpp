// Test entry for programs that need an X server: one private Xvfb for the whole program,
// with openbox when built with KVT_WITH_WINDOW_MANAGER.
#include <gtest/gtest.h>

#include "x_server.h"

namespace {
const kvt::PrivateXServer* program_server = nullptr;
}

const kvt::PrivateXServer& kvt::test_program_server() { return *program_server; }

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  kvt::XServerOptions options;
#ifdef KVT_WITH_WINDOW_MANAGER
  options.window_manager = true;
#endif
  kvt::PrivateXServer server(options);
  program_server = &server;
  return RUN_ALL_TESTS();
}
