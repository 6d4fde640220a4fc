/*
 * Drives a receipt printer: it collects tagged lines, has them translated into the current model's
 * bytes and sends those to the port. Printing and direct commands both end in enviarStringDevice,
 * which opens the port if needed, adds the initialization bytes when the context says they are due
 * and offers the data to a handler before the device. The command set, the translator and the
 * pipeline work on one shared context, ctx_, which also holds the font, spacing and logo settings.
 * Changing the model must update comandos_ and the translator together. When ControlePorta is set,
 * the port is closed again after each send.
 */
#include "fiscal/printing/posprinter/fyxo_pos_printer.h"

#include <cmath>
#include <fstream>

#include "fiscal/printing/posprinter/e_pos_printer_exception.h"
#include "fiscal/printing/posprinter/fyxo_image.h"
#include "fiscal/printing/posprinter/pos_log_text.h"
#include "fiscal/printing/posprinter/pos_nomes.h"
#include "fiscal/printing/posprinter/pos_printer_modelos.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace fiscal::printing {

namespace {

constexpr std::string_view kQuebra = "\r\n";
const std::string kTracos(80, '-');

// The hardware kind a USB port reports: anything past a receipt printer is another device.
constexpr int kHardwarePosPrinter = 0;

// Drops the two-character prefix of the type's name, so dtSerial is logged as Serial.
std::string nomeTipoSemPrefixo(FyxoDeviceType tipo) { return std::string(DeviceTypeNome(tipo).substr(2)); }

// Attributes that a reset takes off; font B and the alignment stay.
void tirarAtributos(FyxoPosFonteStatus& fonte) {
  for (auto ft : {ftCondensado, ftExpandido, ftNegrito, ftSublinhado, ftInvertido, ftItalico, ftAlturaDupla})
    fonte.exclude(ft);
}

}  // namespace

// --- FyxoPosBuffer ---

void FyxoPosBuffer::Add(std::string linha) {
  // The line is stored before the callback runs, so the printer counts it when it decides whether
  // to flush.
  linhas_.push_back(std::move(linha));
  if (aoMudar_) aoMudar_();
}

void FyxoPosBuffer::Clear() {
  linhas_.clear();
  if (aoMudar_) aoMudar_();
}

// --- Construction ---

FyxoPosPrinter::FyxoPosPrinter() : FyxoPosPrinter(Dependencias{}) {}

// A null dependency falls back to the shared default and an empty folder to the install folder.
// Members are initialised in the order the class declares them, so sleeper_ must come before
// device_, proprio_ before comandos_ and tradutor_, and pastaPrograma_ before cheques_.
FyxoPosPrinter::FyxoPosPrinter(Dependencias d)
    : clock_(d.clock ? *d.clock : platform::SystemClock::instance()),
      sleeper_(d.sleeper ? *d.sleeper : platform::ports::SystemSleeper::instance()),
      hooks_(d.hooks ? *d.hooks : HooksPadrao()),
      pastaPrograma_(d.pastaPrograma.empty() ? platform::paths::installFolder() : d.pastaPrograma),
      device_(sleeper_),
      proprio_(CriarComandos(ppTexto, ctx_, this)),
      comandos_(proprio_.get()),
      tradutor_(ctx_, *proprio_),
      pipeline_(ctx_, tradutor_),
      cheques_(pastaPrograma_) {
  device_.setTimeoutMs(300);
  tradutor_.OnGravarLog = [this](const std::string& linha) { GravarLog(linha); };
  // This callback and the log one capture this, so they are bound to the object's address and a
  // copied or moved printer would need its own.
  buffer_.aoMudar_ = [this] { aoMudarBuffer(); };
}

FyxoPosPrinter::~FyxoPosPrinter() {
  try {
    // The port is closed while the maker library is still loaded, because closing may go through
    // the deactivate callback that uses hook_. An exception must not leave a destructor, hence the
    // catch.
    device_.close();
  } catch (...) {
    // Going away: a port that fails to close has nobody left to report to.
  }
  device_.hooks = {};
  hook_.reset();
}

// --- Log ---

void FyxoPosPrinter::GravarLog(std::string_view linha, bool traduzir, bool comPrefixo) {
  // Without a listener and a file the line is dropped before any translation work.
  if (!OnGravarLog && ArqLOG.empty()) return;
  std::string texto = traduzir ? TraduzirNaoImprimiveis(linha) : std::string(linha);
  if (OnGravarLog) {
    bool tratado = false;
    // A listener that sets the flag takes the line over and keeps it out of the file. It receives
    // the text without the time prefix, which is added for the file alone.
    OnGravarLog(texto, tratado);
    if (tratado) return;
  }
  if (ArqLOG.empty()) return;
  if (comPrefixo) texto = "-- " + platform::formatDateTime("dd/mm hh:nn:ss:zzz", clock_.now()) + " - " + texto;
  texto += kQuebra;
  // A log that cannot be written must not stop the printing it records.
  std::ofstream out(ArqLOG, std::ios::binary | std::ios::app);
  if (out) out.write(texto.data(), static_cast<std::streamsize>(texto.size()));
}

// --- Lifecycle ---

void FyxoPosPrinter::SetAtivo(bool ativo) {
  if (ativo == ativo_) return;
  ativo ? Ativar() : Desativar();
}

void FyxoPosPrinter::Ativar() {
  if (ativo_) return;
  const FyxoDeviceType tipo = DeviceType();
  std::string bloco = std::string(kQuebra) + kTracos + std::string(kQuebra) + "ATIVAR - " +
                      platform::formatDateTime("dd/mm/yy hh:nn:ss:zzz", clock_.now()) + std::string(kQuebra) +
                      "  - Modelo.: " + comandos_->ModeloStr + std::string(kQuebra) +
                      "  - TimeOut: " + std::to_string(device_.timeoutMs()) + " milissegundos" +
                      std::string(kQuebra) + "  - Porta..: " + Porta() + std::string(kQuebra) +
                      "  - Tipo...: " + nomeTipoSemPrefixo(tipo);
  if (tipo == dtSerial) bloco += std::string(kQuebra) + "  - Params.: " + device_.paramsToString();
  bloco += std::string(kQuebra) + kTracos + std::string(kQuebra);
  GravarLog(bloco, false, false);

  // This comes before the port is opened, since a hook port needs its callbacks in place. It may
  // also change the model, which is harmless here because ativo_ is still false and SetModelo
  // therefore does not deactivate.
  detectarHook();

  int hardware = kHardwarePosPrinter;
  int modeloUsb = 0;
  // The starting values stand for a receipt printer of unknown model, so a detection that leaves
  // them alone changes nothing.
  device_.detectUsbDevice(hardware, modeloUsb);
  if (hardware > kHardwarePosPrinter)
    throw EPosPrinterException("Porta: " + Porta() + " não está conectada a uma Impressora");
  // Zero means that no model was recognised, and the external model is excluded because it cannot
  // be created from a number.
  if (modeloUsb > 0 && modeloUsb < ppExterno) SetModelo(static_cast<FyxoPosPrinterModelo>(modeloUsb));

  device_.open();
  // Set after the open, so a port that fails to open leaves the printer inactive.
  ativo_ = true;
  comandos_->Configurar();
  // Makes the next send carry the initialization again, since nothing is known of the printer's
  // state on a new connection.
  ctx_.Inicializada = false;
  esquecerRecursos();
}

void FyxoPosPrinter::Desativar() {
  if (!ativo_) return;
  GravarLog(std::string(kQuebra) + kTracos + std::string(kQuebra) + "DESATIVAR - " +
                platform::formatDateTime("dd/mm/yy hh:nn:ss:zzz", clock_.now()) + std::string(kQuebra) + kTracos +
                std::string(kQuebra),
            false, false);
  // The state is cleared before the close, so the object counts as inactive even if closing the
  // port throws.
  ativo_ = false;
  ctx_.Inicializada = false;
  esquecerRecursos();
  device_.close();
}

// Puts the four remembered answers about the hardware back to -2, so that those of one connection
// are not used for the next.
void FyxoPosPrinter::esquecerRecursos() { temGuilhotina_ = temCheque_ = temAutenticacao_ = temMICR_ = -2; }

void FyxoPosPrinter::SetModelo(FyxoPosPrinterModelo modelo) {
  if (modelo == modelo_) return;
  // Changing the model closes an active printer, and the caller or the next print with
  // ControlePorta has to activate it again. The checks below come after this, so a refused model
  // also leaves the printer inactive.
  if (ativo_) Desativar();
  GravarLog("SetModelo(" + std::string(NomeModelo(modelo)) + ")");
  if (modelo == ppExterno && !externo_) throw EPosPrinterException("Nenhum Modelo Externo atribuído");
  std::unique_ptr<FyxoPosPrinterClass> novo;
  if (modelo != ppExterno) {
    // The new set is created before the old one is released, so a model that cannot be created
    // leaves the current commands in use.
    novo = CriarComandos(modelo, ctx_, this);
    if (!novo) throw EPosPrinterException("Modelo " + std::string(NomeModelo(modelo)) + " não disponível");
  }
  if (comandos_ != proprio_.get()) OnEnviarStringDevice = enviarPadrao_;  // leaving an external model
  // This destroys the previous own set, to which comandos_ and the translator still refer; both
  // must be redirected right after, before anything else uses them.
  proprio_ = std::move(novo);
  comandos_ = proprio_ ? proprio_.get() : externo_;
  tradutor_.SetComandos(*comandos_);
  modelo_ = modelo;
}

// The external set is not owned and must outlive its use here. Passing null removes it and returns
// to ppTexto, while another set becomes current at once, without going through SetModelo.
void FyxoPosPrinter::SetModeloExterno(FyxoPosPrinterClass* modelo) {
  if (modelo == externo_) return;
  GravarLog("SetModeloExterno()");
  if (!modelo) {
    externo_ = nullptr;
    if (modelo_ == ppExterno) {
      // The external set is still the current one: go back to plain text without it.
      OnEnviarStringDevice = enviarPadrao_;
      proprio_ = CriarComandos(ppTexto, ctx_, this);
      comandos_ = proprio_.get();
      tradutor_.SetComandos(*comandos_);
      modelo_ = ppTexto;
      GravarLog("SetModelo(ppTexto)");
    } else {
      SetModelo(ppTexto);
    }
    return;
  }
  proprio_.reset();
  externo_ = modelo;
  comandos_ = modelo;
  tradutor_.SetComandos(*comandos_);
  modelo_ = ppExterno;
  comandos_->Configurar();
}

// --- Maker libraries ---

void FyxoPosPrinter::liberarHook() {
  // The callbacks use hook_, so they are removed before the library object is destroyed.
  device_.hooks = {};
  hook_.reset();
}

// Loads the maker library that a hook port needs and releases it for other port kinds. The brand
// is the text after the first colon of the port name, trimmed and in upper case, so a port ending
// in ":abc" asks for ABC. Without a brand, the first registered class that reports it can
// initialise is taken.
void FyxoPosPrinter::detectarHook() {
  if (device_.kind() != platform::ports::PortKind::Hook) {
    liberarHook();
    return;
  }
  std::string marca;
  if (const auto doisPontos = Porta().find(':'); doisPontos != std::string::npos)
    marca = platform::upper(platform::trim(std::string_view(Porta()).substr(doisPontos + 1)));
  if (marca.empty()) {
    for (const auto& c : hooks_.Classes())
      if (c.CanInitilize(pastaPrograma_)) {
        marca = c.Brand;
        break;
      }
    if (marca.empty()) throw EPosPrinterException("Nenhuma biblioteca de modo USB encontrada");
  }
  // The library already loaded for this brand is kept across activations.
  if (hook_ && hook_->PrinterName == marca) return;
  liberarHook();

  const FyxoPosPrinterHookClasse* classe = nullptr;
  // The loop does not stop at a match, so of two classes with the same brand the one registered
  // last is used.
  for (const auto& c : hooks_.Classes())
    if (c.Brand == marca) classe = &c;
  if (!classe) throw EPosPrinterException("Marca " + marca + ", não tem suporte em modo USB");
  hook_ = classe->Criar(pastaPrograma_);
  try {
    // The library decides the printer model, and the model is set before the library is
    // initialised. If either step fails the library is released, and the device has no callbacks
    // because liberarHook removed them.
    SetModelo(static_cast<FyxoPosPrinterModelo>(hook_->PosPrinterModel));
    hook_->Init();
  } catch (...) {
    hook_.reset();
    throw;
  }
  // The callbacks look hook_ up when they are called, so it must stay set for as long as they are
  // installed.
  device_.hooks.activate = [this](const std::string& porta, const std::string&) { hook_->Open(porta); };
  device_.hooks.deactivate = [this](const std::string&) { hook_->Close(); };
  device_.hooks.send = [this](std::string_view bytes) { hook_->WriteData(bytes); };
  device_.hooks.read = [this](int count, int timeOut) { return hook_->ReadData(count, timeOut); };
}

// --- Printing ---

void FyxoPosPrinter::aoMudarBuffer() {
  // A LinhasBuffer of zero or less turns automatic flushing off. The limit itself may be reached:
  // with 10, the eleventh line sends all eleven. The esvaziando_ flag stops lines added during a
  // flush, for instance by a log handler, from starting another one.
  if (esvaziando_ || LinhasBuffer <= 0 || buffer_.Count() <= static_cast<size_t>(LinhasBuffer)) return;
  GravarLog("Esvaziando Buffer: " + std::to_string(buffer_.Count()) + " linhas");
  esvaziando_ = true;
  try {
    Imprimir("", false, true, true, 1);
  } catch (...) {
    esvaziando_ = false;
    throw;
  }
  esvaziando_ = false;
}

void FyxoPosPrinter::Imprimir(std::string_view texto, bool pularLinha, bool decodificarTags, bool codificarPagina,
                              int copias) {
  try {
    // Without ControlePorta the caller must have activated the printer; with it, printing
    // activates on demand.
    if (!ControlePorta && !ativo_) throw EPosPrinterException("Não está Ativo");
    if (!ativo_) Ativar();
    if (VerificarImpressora) {
      // The first matching state gives the message, so a printer with its cover open and no paper
      // is reported as open.
      const FyxoPosPrinterStatus st = LerStatusImpressora(1);
      if (st.contains(stTampaAberta)) throw EPosPrinterException("Impressora com Tampa Aberta");
      if (st.contains(stSemPapel)) throw EPosPrinterException("Impressora Sem Papel");
      if (st.contains(stOffLine)) throw EPosPrinterException("Impressora Desligada");
      if (st.contains(stErro)) throw EPosPrinterException("Impressora em Erro");
    }
  } catch (...) {
    // The pending lines are dropped so that they do not come out with a later receipt. Clearing
    // the vector directly avoids the change callback.
    buffer_.linhas_.clear();
    throw;
  }

  std::string bytes;
  for (size_t i = 0; i < buffer_.linhas_.size(); ++i) {
    // Line feeds go between the buffered lines and not after the last, so lines A and B with the
    // text C give A, a feed and then BC.
    if (i > 0) bytes += comandos_->Cmd.PuloDeLinha;
    bytes += buffer_.linhas_[i];
  }
  bytes += texto;
  // Emptied before translating and sending, so a failure there does not keep the lines for another
  // attempt.
  buffer_.linhas_.clear();

  GravarLog("Imprimir, Copias:" + std::to_string(copias) + ", DecodificarTags:" + (decodificarTags ? "SIM" : "NAO") +
            ", TraduzirTags:" + (TraduzirTags() ? "SIM" : "NAO"));
  GravarLog(bytes, true);

  const std::string saida = pipeline_.Traduzir(bytes, pularLinha, decodificarTags, codificarPagina);
  // The translation is done once and the same bytes are sent for each copy. With zero copies
  // nothing is sent, though the buffer has already been emptied.
  for (int i = 0; i < copias; ++i) enviarStringDevice(saida);
}

void FyxoPosPrinter::ImprimirCmd(std::string_view bytes) {
  // Lines still waiting are printed first, so that the command takes effect after them. Empty
  // bytes thus still flush the buffer.
  if (buffer_.Count() > 0) Imprimir("", false, true, true, 1);
  enviarStringDevice(std::string(bytes));
}

void FyxoPosPrinter::ImprimirTags() {
  GravarLog("ImprimirTags");
  std::vector<std::string> linhas;
  tradutor_.RetornarTags(linhas, true);
  linhas.insert(linhas.begin(), "</zera><c><ignorar_tags>");
  linhas.emplace_back("</ignorar_tags>");
  linhas.emplace_back("</corte_total>");
  // Replaces lines that were waiting, and assigns the vector directly so that a long list is not
  // split by the automatic flush.
  buffer_.linhas_ = std::move(linhas);
  Imprimir("", false, true, true, 1);
}

void FyxoPosPrinter::abrirPorta() {
  if (device_.isOpen()) return;
  GravarLog("Ativando a porta: " + Porta());
  device_.open();
}

void FyxoPosPrinter::fecharPorta() {
  if (!device_.isOpen()) return;
  GravarLog("Desativando a porta: " + Porta());
  // Another program may use a closed port; only a serial port keeps what it was sent.
  if (!device_.isSerialPort()) ctx_.Inicializada = false;
  device_.close();
}

void FyxoPosPrinter::enviarStringDevice(std::string bytes) {
  // Nothing to send means that the port is not even opened, which is what happens for a command
  // the model lacks.
  if (bytes.empty()) return;
  abrirPorta();
  try {
    if (!ctx_.Inicializada) {
      // The size before and after tells whether initialization bytes were really added, so the log
      // mentions them only then.
      const size_t antes = bytes.size();
      const std::string inicializa = comandos_->ComandoInicializa();
      bytes = pipeline_.ComInicializacao(std::move(bytes));
      if (bytes.size() != antes) GravarLog("EnviarStringDevice - Inicializando: " + inicializa, true);
    }
    bool tratado = false;
    // The handler sees the final bytes, initialization included, and setting the flag replaces the
    // device's own send.
    if (OnEnviarStringDevice) OnEnviarStringDevice(bytes, tratado);
    if (tratado) {
      GravarLog("OnEnviarStringDevice(" + bytes + ")", true);
    } else {
      GravarLog("EnviarStringDevice(" + bytes + ")", true);
      device_.send(bytes);
    }
  } catch (...) {
    // The port is released on failure too, as it would be after a successful send.
    if (ControlePorta) {
      try {
        fecharPorta();
      } catch (...) {
        // The send's own error is the one the caller needs to see.
      }
    }
    throw;
  }
  if (ControlePorta) fecharPorta();
}

// --- Commands ---

void FyxoPosPrinter::enviarComando(std::string_view nomeLog, std::string_view bytes) {
  GravarLog(nomeLog);
  ImprimirCmd(bytes);
}

void FyxoPosPrinter::Zerar() {
  // The order matters: the reset command goes out first, then the remembered state is brought back
  // to the normal font, and Inicializar sends the setup at once.
  enviarComando("Zerar", comandos_->Cmd.Zera);
  ctx_.Inicializada = false;
  ctx_.FonteStatus = {ftNormal};
  Inicializar();
}

void FyxoPosPrinter::Inicializar() {
  enviarComando("Inicializar", comandos_->ComandoInicializa());
  // Set after the send succeeded, so that later data goes out without the initialization prefix.
  ctx_.Inicializada = true;
}

// Unlike Zerar, this leaves the initialization to the next send and keeps font B and the alignment
// in the remembered font state.
void FyxoPosPrinter::Reset() {
  enviarComando("Reset", comandos_->Cmd.Zera);
  ctx_.Inicializada = false;
  tirarAtributos(ctx_.FonteStatus);
}

void FyxoPosPrinter::PularLinhas(int linhas) {
  GravarLog("PularLinhas(" + std::to_string(linhas) + ")");
  // Zero lines means the configured distance between receipts, LinhasEntreCupons.
  ImprimirCmd(comandos_->ComandoPuloLinhas(linhas == 0 ? ctx_.LinhasEntreCupons : linhas));
}

void FyxoPosPrinter::CortarPapel(bool parcial) {
  enviarComando(parcial ? "CortarPapel(Parcial)" : "CortarPapel(Total)",
                parcial ? comandos_->Cmd.CorteParcial : comandos_->Cmd.CorteTotal);
  // Blocks the caller for half a second after the command, even when the model has no cutting
  // command.
  sleeper_.sleepMs(500);
}

void FyxoPosPrinter::AbrirGaveta(int gaveta) {
  enviarComando("AbrirGaveta", comandos_->ComandoGaveta(gaveta));
  sleeper_.sleepMs(500);
}

// --- Pictures and logos ---

void FyxoPosPrinter::ImprimirImagemArquivo(const std::string& arquivo) {
  // Only the header is needed to tell a monochrome BMP.
  std::string cabecalho(30, '\0');
  std::ifstream in(platform::paths::findAnyCase(arquivo), std::ios::binary);
  in.read(cabecalho.data(), static_cast<std::streamsize>(cabecalho.size()));
  // A file shorter than 30 bytes fails the read, so the header shrinks to what was read: 12 bytes
  // for a 12-byte file and none for one that did not open. The BMP test then does not see padding.
  cabecalho.resize(in ? cabecalho.size() : static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  // An unsuitable file is logged and skipped without an exception, so the rest of the receipt can
  // still be printed.
  if (arquivo.empty() || !IsBMP(cabecalho, true)) {
    GravarLog("ImprimirImagemArquivo( " + arquivo + " ) é inválido");
    return;
  }
  GravarLog("ImprimirImagemArquivo( " + arquivo + " )");
  ImprimirCmd(comandos_->ComandoImprimirImagemArquivo(platform::paths::findAnyCase(arquivo).string()));
}

void FyxoPosPrinter::ImprimirImagemStream(std::string_view bmp) {
  GravarLog("ImprimirImagemStream( " + std::to_string(bmp.size()) + " bytes )");
  ImprimirCmd(comandos_->ComandoImprimirImagemStream(bmp));
}

void FyxoPosPrinter::ImprimirImagemRasterStr(std::string_view raster, int width, int height) {
  GravarLog("ImprimirImagemRasterStr( " + std::to_string(raster.size()) + " bytes, " + std::to_string(width) + ", " +
            std::to_string(height) + " )");
  ImprimirCmd(comandos_->ComandoImprimirImagemRasterStr(raster, width, height));
}

void FyxoPosPrinter::ImprimirLogo(int kc1, int kc2, int fatorX, int fatorY) {
  GravarLog("ImprimirLogo( " + std::to_string(kc1) + ", " + std::to_string(kc2) + ", " + std::to_string(fatorX) +
            ", " + std::to_string(fatorY) + " )");
  // ComandoLogo takes no arguments, so the values have to be in the shared settings before it is
  // called. A negative argument keeps the stored value, and others stay in force for later logos.
  // Each is kept in one byte, so the range is 0 to 255.
  auto& l = ctx_.ConfigLogo;
  if (kc1 >= 0) l.KeyCode1 = static_cast<uint8_t>(kc1);
  if (kc2 >= 0) l.KeyCode2 = static_cast<uint8_t>(kc2);
  if (fatorX >= 0) l.FatorX = static_cast<uint8_t>(fatorX);
  if (fatorY >= 0) l.FatorY = static_cast<uint8_t>(fatorY);
  ImprimirCmd(comandos_->ComandoLogo());
}

void FyxoPosPrinter::GravarLogoStream(std::string_view bmp, int kc1, int kc2) {
  GravarLog("GravarLogoStream( " + std::to_string(bmp.size()) + " bytes, " + std::to_string(kc1) + ", " +
            std::to_string(kc2) + " )");
  // Negative codes keep the configured ones, and the codes given here remain configured for later
  // logo commands.
  if (kc1 >= 0) ctx_.ConfigLogo.KeyCode1 = static_cast<uint8_t>(kc1);
  if (kc2 >= 0) ctx_.ConfigLogo.KeyCode2 = static_cast<uint8_t>(kc2);
  ImprimirCmd(comandos_->ComandoGravarLogoStream(bmp));
}

void FyxoPosPrinter::GravarLogoArquivo(const std::string& arquivo, int kc1, int kc2) {
  GravarLog("GravarLogoArquivo( " + arquivo + ", " + std::to_string(kc1) + ", " + std::to_string(kc2) + " )");
  if (kc1 >= 0) ctx_.ConfigLogo.KeyCode1 = static_cast<uint8_t>(kc1);
  if (kc2 >= 0) ctx_.ConfigLogo.KeyCode2 = static_cast<uint8_t>(kc2);
  ImprimirCmd(comandos_->ComandoGravarLogoArquivo(arquivo));
}

void FyxoPosPrinter::ApagarLogo(int kc1, int kc2) {
  GravarLog("ApagarLogo( " + std::to_string(kc1) + ", " + std::to_string(kc2) + " )");
  // The codes select the logo to erase and stay configured afterwards, so a later ImprimirLogo
  // without codes refers to the same one.
  if (kc1 >= 0) ctx_.ConfigLogo.KeyCode1 = static_cast<uint8_t>(kc1);
  if (kc2 >= 0) ctx_.ConfigLogo.KeyCode2 = static_cast<uint8_t>(kc2);
  ImprimirCmd(comandos_->ComandoApagarLogo());
}

// --- Layout calculations ---

int FyxoPosPrinter::CalcularAlturaTexto(int linhas) const {
  // A spacing of 0 counts as 60 here, so 10 lines give 620; with a spacing of 30 they give 320.
  const int espaco = ctx_.EspacoEntreLinhas == 0 ? 60 : ctx_.EspacoEntreLinhas;
  return linhas * (espaco + 2);
}

int FyxoPosPrinter::CalcularLinhasAltura(int altura) const {
  // Rounds to the nearest line, with halves going up for positive heights: at spacing 30, a height
  // of 100 is 3.125 and gives 3, while 112 is 3.5 and gives 4.
  return static_cast<int>(std::lround(static_cast<double>(altura) / (ctx_.EspacoEntreLinhas + 2)));
}

int FyxoPosPrinter::CalcularAlturaQRCodeAlfaNumM(std::string_view dados) const {
  // Characters a QR symbol of each size holds (alphanumeric, level M): below the limit, that size.
  static constexpr struct {
    size_t abaixoDe;
    int modulos;
  } kTamanhos[] = {{20, 21},  {38, 25},  {61, 29},  {90, 33},  {122, 37}, {154, 41}, {178, 45}, {221, 49},
                   {262, 53}, {311, 57}, {366, 61}, {419, 65}, {483, 69}, {528, 73}, {600, 77}};
  // The sizes must stay in ascending order, because the first limit above the length wins. A text
  // of 100 characters passes 90 but is below 122, so it takes 37 modules and gives (37 + 10) * 8 =
  // 376. From 600 characters on, the exception is raised.
  for (const auto& t : kTamanhos)
    if (dados.size() < t.abaixoDe) return (t.modulos + 10) * 8;
  throw EPosPrinterException("QRCode muito grande");
}

std::string FyxoPosPrinter::ConfigurarRegiaoModoPagina(int esquerda, int topo, int altura, int largura,
                                                       FyxoPosDirecao direcao) const {
  // The spacing comes from the shared context, the other values from the arguments. The result is
  // tagged text for the caller to print; nothing is sent and no setting changes here.
  const std::pair<std::string_view, int> valores[] = {
      {"mp_direcao", static_cast<int>(direcao)}, {"mp_esquerda", esquerda}, {"mp_topo", topo},
      {"mp_altura", altura},                     {"mp_largura", largura},   {"mp_espaco", ctx_.EspacoEntreLinhas}};
  std::string out;
  for (const auto& [tag, valor] : valores)
    out += "<" + std::string(tag) + ">" + std::to_string(valor) + "</" + std::string(tag) + ">";
  // The configuring tag closes the text, after the values it is meant to apply.
  return out + "</mp_configurar>";
}

}  // namespace fiscal::printing
