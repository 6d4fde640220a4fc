// A stand-in of Elgin's receipt-printer library, built by the tests under its file name
// "HprtPrinter.dll". Results are scripted through the FakeHprt_ functions; what the program wrote,
// the port it opened and the model it asked for are kept for the test to read.

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>

namespace {

int gCriar = 0, gAbrir = 0, gFechar = 0;
int gObjeto = 0;
std::string gEnviado, gResposta, gPorta, gModelo;

std::string ascii(const char16_t* s) {
  std::string out;
  for (; s && *s; ++s) out += static_cast<char>(*s < 128 ? *s : '?');
  return out;
}

}  // namespace

extern "C" {

int PrtPrinterCreatorW(void** printer, const char16_t* model) {
  gModelo = ascii(model);
  if (gCriar == 0) *printer = &gObjeto;
  return gCriar;
}

int PrtPortOpenW(void*, const char16_t* port) {
  gPorta = ascii(port);
  return gAbrir;
}

int PrtPortClose(void*) { return gFechar; }

int PrtDirectIO(void*, const uint8_t* writeData, uint32_t writeNum, uint8_t* readData, uint32_t readNum,
                uint32_t* readedNum) {
  if (writeData && writeNum) gEnviado.append(reinterpret_cast<const char*>(writeData), writeNum);
  if (readData && readedNum) {
    const size_t n = std::min<size_t>(gResposta.size(), readNum);
    std::memcpy(readData, gResposta.data(), n);
    *readedNum = static_cast<uint32_t>(n);
    gResposta.erase(0, n);
  }
  return 0;
}

void FakeHprt_Configurar(int criar, int abrir, int fechar) {
  gCriar = criar;
  gAbrir = abrir;
  gFechar = fechar;
  gEnviado.clear();
  gResposta.clear();
  gPorta.clear();
  gModelo.clear();
}

void FakeHprt_Responder(const char* bytes, int tamanho) { gResposta.assign(bytes, static_cast<size_t>(tamanho)); }

int FakeHprt_Enviado(char* destino, int maximo) {
  const int n = static_cast<int>(std::min<size_t>(gEnviado.size(), static_cast<size_t>(maximo)));
  std::memcpy(destino, gEnviado.data(), static_cast<size_t>(n));
  return n;
}

const char* FakeHprt_Porta() { return gPorta.c_str(); }
const char* FakeHprt_Modelo() { return gModelo.c_str(); }
}
