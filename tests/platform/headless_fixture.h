// A fresh headless window system for each test, with the demo's resources.
#pragma once

#include <gtest/gtest.h>

#include "platform/window.h"
#include "tools/platform_demo/demo_dialog.h"

namespace dz {

class Headless : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitPlatform(Backend::Headless));
    RegisterResources(DemoResources());
  }
  void TearDown() override { ShutdownPlatform(); }
};

}  // namespace dz
