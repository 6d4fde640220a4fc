// The Qt application object of the shell's test program (QProcess and the SQL models need one).
#include "tests/support/qt_app_environment.h"
