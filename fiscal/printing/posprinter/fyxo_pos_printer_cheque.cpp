// Cheques on the receipt printer's cheque station: the fields placed by the bank's layout in page
// mode, free text at a position, the CMC-7 band read, the cheque ejected, and the wait for the
// cheque to reach its top of form.

#include <cmath>

#include "fiscal/printing/posprinter/e_pos_printer_exception.h"
#include "fiscal/printing/posprinter/fyxo_cmc7.h"
#include "fiscal/printing/posprinter/fyxo_extenso.h"
#include "fiscal/printing/posprinter/fyxo_pos_printer.h"
#include "platform/text.h"

namespace fiscal::printing {

namespace {

constexpr const char* kMeses[] = {"Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
                                  "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};

// Counts from the day serial, so a deadline set just before midnight still compares correctly:
// 23:59:59.900 plus 500 ms equals 00:00:00.400 of the next day.
int64_t emMilissegundos(const platform::DateTime& t) { return t.date.serial() * 86'400'000 + t.time.totalMsec(); }

// How long a wait may last when the caller gives no time: a printer that never reports the cheque
// must not hold the program.
constexpr int kEsperaPadraoSegundos = 30;

}  // namespace

// Polls the printer until it reports stTOF, and returns true only then. It returns false at once,
// with no callback and no ejection, when the port can't be read, TemCheque() is not exactly 1, or
// the first status lacks stAguardandoSlip. A timeout or a cancel from OnAguardarCheque also gives
// false, but ejects the cheque first.
bool FyxoPosPrinter::aguardarCheque(FyxoPosOperacaoCheque operacao, int segundosEspera) {
  if (!PodeLerDaPorta() || TemCheque() != 1) return false;
  FyxoPosPrinterStatus status;
  comandos_->LerStatus(status);
  if (!status.contains(stAguardandoSlip)) return false;

  cancelarEspera_ = false;
  // A wait of 5 gives a limit 5000 ms from now; zero or a negative value falls back to 30 seconds.
  // The limit is tested once per polling round, so the wait can run over by about half a second.
  const int64_t limite =
      emMilissegundos(clock_.now()) + int64_t{segundosEspera > 0 ? segundosEspera : kEsperaPadraoSegundos} * 1000;
  const auto aguardar = [&](FyxoPosOperacaoCheque op) {
    if (OnAguardarCheque) OnAguardarCheque(status, op, cancelarEspera_);
  };
  while (!cancelarEspera_ && !status.contains(stTOF)) {
    if (emMilissegundos(clock_.now()) >= limite) {
      cancelarEspera_ = true;
      break;
    }
    // Each round announces the operation once, then sends agcSleep about every 50 ms for half a
    // second before asking for the status again. The short sleeps let a cancel from the callback
    // take effect quickly without flooding the printer with status requests.
    const int64_t momento = emMilissegundos(clock_.now()) + 500;
    aguardar(operacao);
    while (!cancelarEspera_ && emMilissegundos(clock_.now()) < momento) {
      aguardar(agcSleep);
      sleeper_.sleepMs(50);
    }
    // Emptied first so that no flag from the previous round can pass for a current one.
    status.clear();
    comandos_->LerStatus(status);
  }

  // The outcome is fixed here because the final callback receives cancelarEspera_ by reference and
  // EjetarCheque sets it, so the flag can change before the return.
  const bool pronto = !cancelarEspera_;
  if (pronto) {
    aguardar(agcConcluido);
  } else {
    aguardar(agcCancelado);
    EjetarCheque();
  }
  cancelarEspera_ = false;
  return pronto;
}

// Fills the page-mode settings in the shared context before asking for the configuration command,
// which takes no arguments. The bottom-to-top direction goes together with the reversed
// coordinates in textoNaPosicao.
std::string FyxoPosPrinter::preparaModoPaginaCheque() {
  auto& m = ctx_.ConfigModoPagina;
  m.EspacoEntreLinhas = 0;
  m.Direcao = dirBaixoParaTopo;
  m.Esquerda = 0;
  m.Topo = 0;
  m.Largura = 540;
  m.Altura = 858;
  return comandos_->Cmd.LigaModoPagina + comandos_->ComandoConfiguraModoPagina();
}

// Distances are taken back from the far edge of the cheque, then scaled and truncated. A point 3
// units from both edges gives x = 16 (16.95) and y = 18 (18.6). A point on or beyond the edge
// counts as 1 unit, giving 5 and 6, so a position is never zero or negative.
std::string FyxoPosPrinter::textoNaPosicao(const FyxoPosPonto& ponto, const FyxoPosPonto& dimensao,
                                           std::string_view texto) {
  const int x = static_cast<int>(std::trunc(std::max(dimensao.X - ponto.X, 1) * 5.65));
  const int y = static_cast<int>(std::trunc(std::max(dimensao.Y - ponto.Y, 1) * 6.2));
  return comandos_->ComandoPosicionaModoPagina(x, y) + pipeline_.Traduzir(texto, false, true, true) +
         comandos_->Cmd.PuloDeLinha;
}

void FyxoPosPrinter::ImprimirCheque(int codBanco, double valor, const platform::Date& dataEmissao,
                                    const std::string& favorecido, const std::string& cidade,
                                    const std::string& complemento, bool lerCMC7, int segundosEspera) {
  GravarLog("ImprimirCheque( " + std::to_string(codBanco) + ", " + platform::floatToStr(valor) + ", " +
            platform::formatDate(dataEmissao) + ", " + favorecido + ", " + cidade + ", " + complemento + ", " +
            (lerCMC7 ? "LerCMC7" : "NaoLerCMC7") + ", " + std::to_string(segundosEspera) + " )");
  // Only a definite 0 stops the job; any other answer lets it go on.
  if (TemCheque() == 0) throw EPosPrinterException("Sem Impressora de Cheques");
  const bool lerBanda = lerCMC7 && PodeLerDaPorta() && TemMICR() == 1;
  // Drops pending lines unprinted, and does so on the vector itself, so the buffer's change
  // callback does not run.
  buffer_.linhas_.clear();
  ImprimirCmd(comandos_->ComandoCarregaCheque(lerBanda, segundosEspera));

  if (lerBanda) {
    // The band can be read only once the cheque is in place; a failed wait ends the job before any
    // field is sent.
    if (!aguardarCheque(agcImpressao, segundosEspera)) return;
    try {
      FyxoCMC7 banda;
      banda.SetCMC7(LeituraCheque());
      const auto lido = platform::parseInt(banda.Banco());
      // A band that could not be read names no bank: the caller's bank stays.
      if (lido && *lido > 0 && *lido != codBanco) {
        codBanco = static_cast<int>(*lido);
        GravarLog("   Usando CodBanco " + std::to_string(codBanco) + ", lido do CMC7");
      }
    } catch (const std::exception&) {
      // An unreadable band leaves the bank the caller gave, as the operator expects.
    }
  }

  // The layout found may belong to another bank, hence the comparison and log line below; only a
  // null result is an error.
  const FyxoPosCheque* leiaute = cheques_.FindPosCheque(codBanco, true);
  if (!leiaute) throw EPosPrinterException("Erro ao ler coordenadas do Banco: " + std::to_string(codBanco));
  if (leiaute->CodBanco != codBanco)
    GravarLog("   Banco " + std::to_string(codBanco) + " nao encontrado, usando Banco: " +
              std::to_string(leiaute->CodBanco));

  // Cheques are written in Brazilian Portuguese, with the currency named.
  FyxoExtenso extenso;
  extenso.SetIdioma(idiPortuguesBr);
  // The # marks sit tight against both ends of the amount, in figures and in words, leaving no
  // room to add to it.
  const std::string textoValor = "#" + platform::formatFloat(",0.00", valor) + "#";
  const std::string textoExtenso = "#" + extenso.ValorToTexto(valor, extPadrao) + "#";
  const std::string dia = platform::formatDateTime("dd", platform::DateTime(dataEmissao));
  // Month 3 picks index 2, "Março"; a month outside 1 to 12 leaves the field blank instead of
  // reading past the table.
  const std::string mes =
      dataEmissao.month >= 1 && dataEmissao.month <= 12 ? kMeses[dataEmissao.month - 1] : std::string();
  const std::string ano = platform::formatDateTime("yyyy", platform::DateTime(dataEmissao));

  const FyxoPosPonto d = cheques_.Dimensao;
  // Page mode has to be on before the first field is positioned. The fields then gather in one
  // string, each with its own position, and go out in a single send.
  std::string bytes = preparaModoPaginaCheque();
  bytes += textoNaPosicao(leiaute->Valor, d, textoValor);
  bytes += textoNaPosicao(leiaute->Extenso, d, textoExtenso);
  bytes += textoNaPosicao(leiaute->Favorecido, d, favorecido);
  bytes += textoNaPosicao(leiaute->Cidade, d, cidade);
  bytes += textoNaPosicao(leiaute->Dia, d, dia);
  bytes += textoNaPosicao(leiaute->Mes, d, mes);
  bytes += textoNaPosicao(leiaute->Ano, d, ano);
  bytes += textoNaPosicao(leiaute->Complemento, d, complemento);
  // The order matters: the page is printed while page mode is still on, then the mode is turned
  // off, and the page feed comes last.
  bytes += comandos_->Cmd.ImprimePagina + comandos_->Cmd.DesligaModoPagina + comandos_->Cmd.PuloDePagina;
  ImprimirCmd(bytes);
}

void FyxoPosPrinter::ImprimirTextoCheque(int x, int y, const std::string& texto, bool aguardaCheque,
                                         int segundosEspera) {
  GravarLog("ImprimirTextoCheque( " + std::to_string(x) + ", " + std::to_string(y) + ", " + texto + " )");
  if (TemCheque() == 0) throw EPosPrinterException("Sem Impressora de Cheques");
  buffer_.linhas_.clear();
  ImprimirCmd(comandos_->ComandoCarregaCheque(false, segundosEspera));
  // Without aguardaCheque, or when the port can't be read, the text is sent with no wait at all.
  if (aguardaCheque && PodeLerDaPorta() && !aguardarCheque(agcImpressao, segundosEspera)) return;
  // No bank layout is looked up on this path, so the table is loaded here if needed, before
  // Dimensao serves as the reference for the position.
  if (!cheques_.Carregado()) cheques_.Load();
  std::string bytes = preparaModoPaginaCheque();
  bytes += textoNaPosicao({x, y}, cheques_.Dimensao, texto);
  bytes += comandos_->Cmd.ImprimePagina + comandos_->Cmd.DesligaModoPagina + comandos_->Cmd.PuloDePagina;
  ImprimirCmd(bytes);
}

// Raising the flag also ends a wait in progress when this is called from inside OnAguardarCheque.
// Outside a wait it has no lasting effect, since aguardarCheque lowers it before it starts
// polling.
void FyxoPosPrinter::EjetarCheque() {
  GravarLog("EjetarCheque");
  ImprimirCmd(comandos_->ComandoEjetarCheque());
  cancelarEspera_ = true;
}

// Only starts the reading and, if asked, waits for the cheque; the outcome of the wait is not
// returned. The band's text is fetched separately through LeituraCheque.
void FyxoPosPrinter::LerCMC7(bool aguardaCheque, int segundosEspera) {
  GravarLog("LerCMC7");
  VerificaPodeLerDaPorta();
  if (TemMICR() == 0) throw EPosPrinterException("Sem leitor MICR");
  ImprimirCmd(comandos_->ComandoLerCMC7(segundosEspera));
  if (aguardaCheque) aguardarCheque(agcLerCMC7, segundosEspera);
}

std::string FyxoPosPrinter::LeituraCheque() {
  GravarLog("GetLeituraCheque");
  return comandos_->LeituraCheque();
}

}  // namespace fiscal::printing
