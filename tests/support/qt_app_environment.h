#pragma once
// The Qt application object a test program needs (widgets need a QApplication; QProcess and the
// SQL models a QCoreApplication). Including this header registers, once per program, a GoogleTest
// environment that creates the object before the first test and deletes it after the last. The
// test programs run with QT_QPA_PLATFORM=offscreen.

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

namespace testsupport {

class QtAppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { app_ = std::make_unique<QApplication>(argc_, argv_); }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[16] = "vondrel-tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

inline ::testing::Environment* const qtAppEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

}  // namespace testsupport
