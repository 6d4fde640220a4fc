// The read side of the receipt-printer component: the direct exchange the command sets ask the
// printer through, the status and information reads, and the device features.

#include <algorithm>

#include "fiscal/printing/posprinter/e_pos_printer_exception.h"
#include "fiscal/printing/posprinter/fyxo_pos_printer.h"
#include "fiscal/printing/posprinter/pos_log_text.h"
#include "fiscal/printing/posprinter/pos_nomes.h"
#include "platform/text.h"

namespace fiscal::printing {

namespace {

// Restores the port's time-out and byte pause when the exchange ends, also on error.
struct RestauraPorta {
  // Must stay the first member: the two below are initialised from it, in declaration order.
  platform::ports::DevicePort& device;
  int timeout = device.timeoutMs();
  int pausa = device.sendBytesInterval();
  ~RestauraPorta() {
    device.setTimeoutMs(timeout);
    device.setSendBytesInterval(pausa);
  }
};

// Runs its action when the scope ends, also on error.
template <typename F>
struct AoSair {
  F acao;
  ~AoSair() { acao(); }
};
template <typename F>
AoSair(F) -> AoSair<F>;

// Text that is no number, or one outside the int range, gives 0, so an unclear answer counts as a
// feature the printer lacks.
int inteiroDe(const std::string& texto) {
  const auto v = platform::parseInt(texto);
  return v && *v >= INT32_MIN && *v <= INT32_MAX ? static_cast<int>(*v) : 0;
}

}  // namespace

std::string FyxoPosPrinter::TxRx(std::string_view comando, uint8_t bytesToRead, int timeOutMs,
                                 bool waitForTerminator) {
  abrirPorta();
  // Bytes left over from an earlier answer would otherwise be taken as the start of this one, so
  // this must come before the send.
  device_.discardInput();
  GravarLog("TX -> " + std::string(comando), true);
  int timeout = timeOutMs;
  // Zero means the port's own time-out, raised to at least 1500 ms on TCP: 500 becomes 1500 and
  // 3000 stays. A time-out given by the caller is used as it is, on TCP too.
  if (timeout == 0) {
    timeout = device_.timeoutMs();
    if (device_.isTcpPort()) timeout = std::max(timeout, 1500);
  }
  std::string resposta;
  {
    RestauraPorta restaura{device_};
    device_.setTimeoutMs(timeout);
    // An empty command only reads. Otherwise the byte pause is switched off for the send, and the
    // printer gets 10 ms before the read begins.
    if (!comando.empty()) {
      device_.setSendBytesInterval(0);
      device_.send(comando);
      sleeper_.sleepMs(10);
    }
    // bytesToRead has two roles: normally the number of bytes to read, but with waitForTerminator
    // it is the terminator, passed after a count of 0.
    resposta = waitForTerminator ? device_.read(timeout, 0, bytesToRead) : device_.read(timeout, bytesToRead);
  }
  GravarLog("RX <- " + resposta, true);
  return resposta;
}

void FyxoPosPrinter::EnviarDireto(std::string_view bytes) {
  abrirPorta();
  GravarLog("EnviarDireto(" + std::string(bytes) + ")", true);
  device_.send(bytes);
}

// Called from the destructor of AoSair, where an escaping exception would end the program.
void FyxoPosPrinter::restaurarAtivo(bool eraAtivo) {
  try {
    SetAtivo(eraAtivo);
    if (ControlePorta) fecharPorta();
  } catch (...) {
    // Runs while the read's own result or error goes back to the caller, which is what it needs.
  }
}

bool FyxoPosPrinter::PodeLerDaPorta() const {
  const FyxoDeviceType t = DeviceType();
  return t != dtFile && t != dtParallel && t != dtRawPrinter;
}

void FyxoPosPrinter::VerificaPodeLerDaPorta() const {
  if (!PodeLerDaPorta())
    throw EPosPrinterException("Leitura de Informações não disponível na porta: " +
                               std::string(DeviceTypeNome(DeviceType())));
}

FyxoPosPrinterStatus FyxoPosPrinter::LerStatusImpressora(int tentativas) {
  tentativas = std::max(tentativas, 1);
  GravarLog("LerStatusImpressora( " + std::to_string(tentativas) + " )");
  FyxoPosPrinterStatus status;
  const auto registrar = [&] {
    if (!status.empty()) GravarLog("   " + NomesStatus(status));
  };
  // A write-only destination is a normal result here, reported without opening the port, whereas
  // LerInfoImpressora raises an error for it.
  if (!PodeLerDaPorta()) {
    status = {stApenasEscrita};
    registrar();
    return status;
  }
  try {
    // Captures ativo_ before Ativar can change it, so it must stay above that call. Being inside
    // the try, it has restored the state before the catch block logs.
    AoSair restaura{[this, eraAtivo = ativo_] { restaurarAtivo(eraAtivo); }};
    Ativar();
    abrirPorta();
    for (int i = 0; i < tentativas; ++i) {
      // Each attempt starts empty, so a read error from a failed attempt does not linger in a
      // later good one.
      status.clear();
      comandos_->LerStatus(status);
      // Only stErroLeitura leads to another attempt; an exception ends the loop at once. If the
      // last attempt also fails, the flag stays in the result.
      if (!status.contains(stErroLeitura)) break;
    }
    // Flipped once, after the attempts: a drawer the model reports as open is returned as closed,
    // and the reverse.
    if (ctx_.ConfigGaveta.SinalInvertido) status.set(stGavetaAberta, !status.contains(stGavetaAberta));
  } catch (...) {
    registrar();
    throw;
  }
  registrar();
  return status;
}

std::string FyxoPosPrinter::LerInfoImpressora() {
  GravarLog("LerInfoImpressora");
  VerificaPodeLerDaPorta();
  AoSair restaura{[this, eraAtivo = ativo_] { restaurarAtivo(eraAtivo); }};
  Ativar();
  abrirPorta();
  std::string info = comandos_->LerInfo();
  if (!info.empty()) GravarLog("   " + info, true);
  return info;
}

// One read fills all four feature fields. The value -2 marks a field not read yet, -1 a port that
// cannot be read, and 0 a name the answer lacks. If the read throws, the fields stay at -2 and the
// next query tries again.
void FyxoPosPrinter::lerRecursos() {
  if (!PodeLerDaPorta()) {
    temGuilhotina_ = temCheque_ = temAutenticacao_ = temMICR_ = -1;
    return;
  }
  const std::string info = LerInfoImpressora();
  int guilhotina = 0, cheque = 0, autenticacao = 0, micr = 0;
  size_t inicio = 0;
  while (inicio < info.size()) {
    // Splits at either character, so "\r\n" yields an extra empty line, which is skipped below for
    // having no "=".
    size_t fim = info.find_first_of("\r\n", inicio);
    if (fim == std::string::npos) fim = info.size();
    const std::string_view linha = std::string_view(info).substr(inicio, fim - inicio);
    inicio = fim + 1;
    const auto igual = linha.find('=');
    if (igual == std::string_view::npos) continue;
    const std::string_view nome = linha.substr(0, igual);
    const std::string valor(linha.substr(igual + 1));
    // Names as the command sets write them, " MICR" with its leading blank.
    if (nome == "Guilhotina") guilhotina = inteiroDe(valor);
    else if (nome == "Cheque") cheque = inteiroDe(valor);
    else if (nome == "Autenticacao") autenticacao = inteiroDe(valor);
    else if (nome == " MICR") micr = inteiroDe(valor);
  }
  temGuilhotina_ = guilhotina;
  temCheque_ = cheque;
  temAutenticacao_ = autenticacao;
  temMICR_ = micr;
}

int FyxoPosPrinter::TemGuilhotina() {
  if (temGuilhotina_ == -2) lerRecursos();
  return temGuilhotina_;
}

int FyxoPosPrinter::TemCheque() {
  if (temCheque_ == -2) lerRecursos();
  return temCheque_;
}

int FyxoPosPrinter::TemAutenticacao() {
  if (temAutenticacao_ == -2) lerRecursos();
  return temAutenticacao_;
}

int FyxoPosPrinter::TemMICR() {
  if (temMICR_ == -2) lerRecursos();
  return temMICR_;
}

}  // namespace fiscal::printing
