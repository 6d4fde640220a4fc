// A stand-in of Epson's receipt-printer library, built by the tests under its file name
// "InterfaceEpsonNF.dll" (and, without LeMICR, as a library missing one of its functions). Results
// are scripted through FakeEpson_Configurar; what the program sent and the port it opened are kept
// for the test to read.

#include <algorithm>
#include <cstring>
#include <string>

namespace {

int gInicia = 1, gFecha = 1, gTx = 1, gStatus = 0, gGaveta = 0;
std::string gSlip = "0000", gModelo, gSerie, gEnviado, gPorta;
int gChamadasStatus = 0;

void preencher(char* buffer, const std::string& texto) {
  // The caller's buffer holds 32 blanks.
  std::memcpy(buffer, texto.data(), std::min<size_t>(texto.size(), 32));
}

}  // namespace

extern "C" {

int IniciaPorta(const char* porta) {
  gPorta = porta ? porta : "";
  return gInicia;
}
int FechaPorta() { return gFecha; }
int ComandoTX(const char* bytes, int tamanho) {
  gEnviado.append(bytes, static_cast<size_t>(tamanho));
  return gTx;
}
int Le_Status() {
  ++gChamadasStatus;
  return gStatus;
}
int Le_Status_Gaveta() { return gGaveta; }
int Le_Status_Slip(char* buffer) {
  std::memcpy(buffer, gSlip.data(), std::min<size_t>(gSlip.size(), 4));
  return 1;
}
int LeModelo(char* buffer) {
  if (gModelo.empty()) return 0;
  preencher(buffer, gModelo);
  return 1;
}
int LeNumeroSerie(char* buffer) {
  if (gSerie.empty()) return 0;
  preencher(buffer, gSerie);
  return 1;
}
#ifndef FAKE_SEM_LEMICR
int LeMICR(char*) { return 1; }
#endif

void FakeEpson_Configurar(int inicia, int fecha, int tx, int status, int gaveta, const char* slip, const char* modelo,
                          const char* serie) {
  gInicia = inicia;
  gFecha = fecha;
  gTx = tx;
  gStatus = status;
  gGaveta = gaveta;
  gSlip = slip;
  gModelo = modelo;
  gSerie = serie;
  gEnviado.clear();
  gPorta.clear();
  gChamadasStatus = 0;
}

int FakeEpson_Enviado(char* destino, int maximo) {
  const int n = static_cast<int>(std::min<size_t>(gEnviado.size(), static_cast<size_t>(maximo)));
  std::memcpy(destino, gEnviado.data(), static_cast<size_t>(n));
  return n;
}

const char* FakeEpson_Porta() { return gPorta.c_str(); }
int FakeEpson_ChamadasStatus() { return gChamadasStatus; }
}
