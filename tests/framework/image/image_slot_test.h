// Base of the tests that make real image slots on the test's X server: the image window
// class registered, every slot free and the store at its start-up state before each
// test, everything destroyed after it, and a pump of the test thread's messages.
#pragma once
#include <gtest/gtest.h>

#include "framework/image/image_store.h"
#include "framework/image/image_window.h"
#include "framework/image/image_window_class.h"
#include "platform/message.h"
#include "platform/window.h"

class ImageSlotTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RegisterImageWindowClass() || platform::is_class_registered("kvr_iw"));
    destroy_all();
    ClearImageStore();
    kvr_current_image = 0;
    last_x = last_y = 0;
  }
  void TearDown() override { destroy_all(); }

  static void pump() {
    platform::Message m;
    while (platform::peek_message(m)) platform::dispatch_message(m);
  }

 private:
  static void destroy_all() {
    for (unsigned s = 0; s < KVR_IMAGE_SLOTS; ++s) KVR_DestroyImage(s);
    pump();
  }
};
