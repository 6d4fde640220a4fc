// Where a window really is on the screen, asked of the X server: the same program runs offscreen
// (no server to ask) and under a virtual X display (tests/platform/CMakeLists.txt runs it twice).
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include "platform/window_system/screen_corner.h"
#include "tests/support/qt_app_environment.h"

namespace {

using platform::window_system::screenCorner;

bool underX() { return QGuiApplication::platformName() == "xcb"; }

TEST(ScreenCorner, IsFalseWithoutAnXServerAndLeavesTheCornerAlone) {
  if (underX()) GTEST_SKIP() << "runs offscreen";
  QWidget janela;
  janela.move(137, 91);
  janela.resize(200, 100);
  janela.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
  QPoint canto(-7, -7);
  EXPECT_FALSE(screenCorner(janela.winId(), canto));
  EXPECT_FALSE(screenCorner(0, canto));
  EXPECT_EQ(canto, QPoint(-7, -7));
}

TEST(ScreenCorner, TellsWhereTheXServerHasTheWindowAndItsNativeChildren) {
  if (!underX()) GTEST_SKIP() << "needs an X server";
  // No window manager runs on the virtual display: a window without a frame is where it asked to be.
  QWidget janela(nullptr, Qt::FramelessWindowHint);
  janela.move(137, 91);
  janela.resize(300, 200);
  auto* filho = new QWidget(&janela);
  filho->setGeometry(20, 30, 50, 40);
  filho->setAttribute(Qt::WA_NativeWindow);  // a window of its own on the server
  janela.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));

  QPoint canto;
  ASSERT_TRUE(screenCorner(janela.winId(), canto));
  EXPECT_EQ(canto, QPoint(137, 91));
  // The child's corner is translated by the server to the screen, not taken from the toolkit.
  ASSERT_TRUE(screenCorner(filho->winId(), canto));
  EXPECT_EQ(canto, QPoint(157, 121));

  // A window the server does not have, and no window at all: false, the corner untouched.
  canto = QPoint(-7, -7);
  EXPECT_FALSE(screenCorner(0, canto));
  EXPECT_FALSE(screenCorner(WId(0x7ffffff0), canto));
  EXPECT_EQ(canto, QPoint(-7, -7));
}

}  // namespace
