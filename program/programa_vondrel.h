#pragma once
// The program's whole run in an application object the caller made: the connection to the database
// (from the system's settings and the environment), the data modules, the window factory filled
// with every window, the fiscal windows' components made from the fiscal settings file (its
// `[Certificado]` `ArquivoCAServidor` included), the main window and its login, the window loop,
// and the exit backup. Returns the program's exit code.

class QApplication;

int executarVondrel(QApplication& app);
