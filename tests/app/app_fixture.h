#pragma once
// A database module on the test program's database, a scripted operator, a fixed clock and a
// window context, for driving the application shell's controllers.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/app_context.h"
#include "app/dm_db.h"
#include "app/window_factory.h"
#include "platform/clock.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/test_database.h"

class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::TestDatabase::programDatabase();
    db = std::make_unique<DmDb>();
    ctx = std::make_unique<AppContext>(AppContext{*db, usuario, clock, janelas});
  }

  std::string scalar(const std::string& sql) { return db->getCampoTabela(sql); }

  std::unique_ptr<DmDb> db;
  testsupport::ScriptedUi ui;
  UsuarioLogado usuario;
  platform::FixedClock clock{platform::DateTime(2026, 1, 12, 15, 30, 45)};
  WindowFactory janelas;
  std::unique_ptr<AppContext> ctx;
};
