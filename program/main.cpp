// vondrel: the program's entry. Its run lives in the program library, so a test can run the same
// wiring in-process.
#include "program/programa_vondrel.h"
#include "app/vondrel_application.h"

int main(int argc, char** argv) {
  VondrelApplication app(argc, argv);
  return executarVondrel(app);
}
