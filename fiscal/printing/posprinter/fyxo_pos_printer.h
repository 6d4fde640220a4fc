#pragma once
// The receipt-printer component: tagged text in, the selected model's bytes out through a device
// port (or a maker's library when the port names one). It also reads the printer's status and
// information, prints pictures and stored logos, cuts, opens the drawer, prints cheques and keeps a
// log file. Everything runs on the caller's thread; waits go through the injected sleeper and clock.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fiscal/printing/posprinter/fyxo_device_type.h"
#include "fiscal/printing/posprinter/fyxo_pos_cheques.h"
#include "fiscal/printing/posprinter/fyxo_pos_printer_class.h"
#include "fiscal/printing/posprinter/fyxo_pos_printer_hook.h"
#include "fiscal/printing/posprinter/pos_printer_context.h"
#include "fiscal/printing/posprinter/pos_printer_io.h"
#include "fiscal/printing/posprinter/pos_tag_translator.h"
#include "fiscal/printing/posprinter/pos_text_pipeline.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/linkable.h"
#include "platform/ports/device_port.h"
#include "platform/ports/sleeper.h"

namespace fiscal::printing {

enum FyxoPosOperacaoCheque { agcCancelado, agcConcluido, agcSleep, agcImpressao, agcLerCMC7 };

// Lines waiting to be printed; every change is reported to the owner.
class FyxoPosBuffer {
 public:
  void Add(std::string linha);
  void Clear();
  size_t Count() const { return linhas_.size(); }
  const std::vector<std::string>& Linhas() const { return linhas_; }

 private:
  friend class FyxoPosPrinter;
  std::vector<std::string> linhas_;
  std::function<void()> aoMudar_;
};

class FyxoPosPrinter : public PosPrinterIO, public platform::Linkable {
 public:
  struct Dependencias {
    const platform::Clock* clock = nullptr;            // the system clock when null
    platform::ports::Sleeper* sleeper = nullptr;       // real sleeps when null
    const FyxoPosPrinterHooks* hooks = nullptr;        // Elgin, then Epson, when null
    std::filesystem::path pastaPrograma;               // the install folder when empty
  };

  FyxoPosPrinter();
  explicit FyxoPosPrinter(Dependencias dependencias);
  ~FyxoPosPrinter() override;
  FyxoPosPrinter(const FyxoPosPrinter&) = delete;
  FyxoPosPrinter& operator=(const FyxoPosPrinter&) = delete;

  // --- Lifecycle and model ---
  bool Ativo() const { return ativo_; }
  void SetAtivo(bool ativo);
  void Ativar() override;
  void Desativar();
  FyxoPosPrinterModelo Modelo() const { return modelo_; }
  void SetModelo(FyxoPosPrinterModelo modelo);
  FyxoPosPrinterClass* ModeloExterno() const { return externo_; }
  // An application's command set, not owned; null goes back to ppTexto.
  void SetModeloExterno(FyxoPosPrinterClass* modelo);
  FyxoPosPrinterClass& PosPrinter() { return *comandos_; }
  // Remembers the current OnEnviarStringDevice as the one restored when the external model goes.
  void Loaded() { enviarPadrao_ = OnEnviarStringDevice; }

  // --- Settings ---
  const std::string& Porta() const { return device_.port(); }
  void SetPorta(const std::string& porta) { device_.setPort(porta); }
  platform::ports::DevicePort& Device() { return device_; }
  FyxoDeviceType DeviceType() const { return DeviceTypeDe(device_.kind()); }
  PosPrinterContext& Contexto() { return ctx_; }
  FyxoPosPaginaCodigo& PaginaDeCodigo() { return ctx_.PaginaDeCodigo; }
  int& ColunasFonteNormal() { return ctx_.ColunasFonteNormal; }
  uint8_t& EspacoEntreLinhas() { return ctx_.EspacoEntreLinhas; }
  FyxoECFConfigBarras& ConfigBarras() { return ctx_.ConfigBarras; }
  FyxoConfigQRCode& ConfigQRCode() { return ctx_.ConfigQRCode; }
  FyxoConfigLogo& ConfigLogo() { return ctx_.ConfigLogo; }
  FyxoConfigGaveta& ConfigGaveta() { return ctx_.ConfigGaveta; }
  FyxoConfigModoPagina& ConfigModoPagina() { return ctx_.ConfigModoPagina; }
  int& LinhasEntreCupons() { return ctx_.LinhasEntreCupons; }
  bool& CortaPapel() { return ctx_.CortaPapel; }
  FyxoPosTipoCorte& TipoCorte() { return ctx_.TipoCorte; }
  bool TraduzirTags() const { return tradutor_.TagProcessor().TraduzirTags; }
  void SetTraduzirTags(bool v) { tradutor_.TagProcessor().TraduzirTags = v; }
  bool IgnorarTags() const { return tradutor_.TagProcessor().IgnorarTags; }
  void SetIgnorarTags(bool v) { tradutor_.TagProcessor().IgnorarTags = v; }
  int LinhasBuffer = 0;
  bool ControlePorta = false;
  bool VerificarImpressora = false;
  std::string ArqLOG;

  // Sees every log line first; handled = not written to the file.
  std::function<void(const std::string& linha, bool& tratado)> OnGravarLog;
  // Sees every send; handled = nothing reaches the device.
  std::function<void(const std::string& bytes, bool& tratado)> OnEnviarStringDevice;
  // Called while a cheque is awaited; setting cancelar ends the wait.
  std::function<void(FyxoPosPrinterStatus status, FyxoPosOperacaoCheque operacao, bool& cancelar)> OnAguardarCheque;

  // --- Run-time state ---
  FyxoPosBuffer& Buffer() { return buffer_; }
  FyxoTagProcessor& TagProcessor() { return tradutor_.TagProcessor(); }
  FyxoPosFonteStatus FonteStatus() const { return ctx_.FonteStatus; }
  FyxoPosTipoAlinhamento Alinhamento() const { return ctx_.Alinhamento; }
  bool ModoPagina() const { return ctx_.ModoPagina; }
  bool Inicializada() const { return ctx_.Inicializada; }
  FyxoPosPrinterHook* Hook() const { return hook_.get(); }
  FyxoPosCheques& Cheques() { return cheques_; }
  int Colunas() const { return tradutor_.Colunas(); }
  int ColunasFonteCondensada() const { return tradutor_.ColunasFonteCondensada(); }
  int ColunasFonteExpandida() const { return tradutor_.ColunasFonteExpandida(); }

  // --- Printing ---
  void Imprimir(std::string_view texto = {}, bool pularLinha = false, bool decodificarTags = true,
                bool codificarPagina = true, int copias = 1);
  void ImprimirLinha(std::string_view texto) { Imprimir(texto, true, true, true, 1); }
  void ImprimirCmd(std::string_view bytes);
  void ImprimirTags();
  void RetornarTags(std::vector<std::string>& lista, bool comAjuda = true) const {
    tradutor_.RetornarTags(lista, comAjuda);
  }

  // --- Commands ---
  void Zerar();
  void Inicializar();
  void Reset();
  void PularLinhas(int linhas = 0);
  void CortarPapel(bool parcial = false);
  void AbrirGaveta(int gaveta = 1);

  // --- Pictures and stored logos ---
  void ImprimirImagemArquivo(const std::string& arquivo);
  void ImprimirImagemStream(std::string_view bmp);
  void ImprimirImagemRasterStr(std::string_view raster, int width, int height);
  void ImprimirLogo(int kc1 = -1, int kc2 = -1, int fatorX = -1, int fatorY = -1);
  void GravarLogoStream(std::string_view bmp, int kc1 = -1, int kc2 = -1);
  void GravarLogoArquivo(const std::string& arquivo, int kc1 = -1, int kc2 = -1);
  void ApagarLogo(int kc1 = -1, int kc2 = -1);

  // --- Layout calculations of the receipt text ---
  int CalcularAlturaTexto(int linhas) const;
  int CalcularLinhasAltura(int altura) const;
  int CalcularAlturaQRCodeAlfaNumM(std::string_view dados) const;
  std::string ConfigurarRegiaoModoPagina(int esquerda, int topo, int altura, int largura,
                                         FyxoPosDirecao direcao) const;

  // --- Status and information ---
  std::string TxRx(std::string_view comando, uint8_t bytesToRead = 1, int timeOutMs = 0,
                   bool waitForTerminator = false) override;
  FyxoPosPrinterStatus LerStatusImpressora(int tentativas = 1);
  std::string LerInfoImpressora();
  int TemGuilhotina();
  int TemCheque() override;
  int TemAutenticacao();
  int TemMICR();
  bool PodeLerDaPorta() const;
  void VerificaPodeLerDaPorta() const;
  int TimeOutMilissegundos() const override { return device_.timeoutMs(); }
  FyxoDeviceType TipoDevice() const override { return DeviceType(); }
  void EnviarDireto(std::string_view bytes) override;

  // --- Cheques ---
  void ImprimirCheque(int codBanco, double valor, const platform::Date& dataEmissao, const std::string& favorecido,
                      const std::string& cidade, const std::string& complemento, bool lerCMC7 = false,
                      int segundosEspera = 5);
  void ImprimirTextoCheque(int x, int y, const std::string& texto, bool aguardaCheque = false,
                           int segundosEspera = 5);
  void EjetarCheque();
  void LerCMC7(bool aguardaCheque = true, int segundosEspera = 5);
  std::string LeituraCheque();

  // Writes a line to the log: to OnGravarLog, else to ArqLOG ("-- dd/mm hh:nn:ss:zzz - " in front
  // when comPrefixo); with traduzir, control bytes as bracketed names.
  void GravarLog(std::string_view linha, bool traduzir = false, bool comPrefixo = true);

 private:
  void criarComandos(FyxoPosPrinterModelo modelo);
  void liberarHook();
  void detectarHook();
  void esquecerRecursos();
  void enviarStringDevice(std::string bytes);
  void abrirPorta();
  void fecharPorta();
  void aoMudarBuffer();
  void lerRecursos();
  void restaurarAtivo(bool eraAtivo);
  void enviarComando(std::string_view nomeLog, std::string_view bytes);
  bool aguardarCheque(FyxoPosOperacaoCheque operacao, int segundosEspera);
  std::string preparaModoPaginaCheque();
  std::string textoNaPosicao(const FyxoPosPonto& ponto, const FyxoPosPonto& dimensao, std::string_view texto);

  const platform::Clock& clock_;
  platform::ports::Sleeper& sleeper_;
  const FyxoPosPrinterHooks& hooks_;
  std::filesystem::path pastaPrograma_;

  PosPrinterContext ctx_;
  platform::ports::DevicePort device_;
  std::unique_ptr<FyxoPosPrinterClass> proprio_;  // the owned command set (none with ppExterno)
  FyxoPosPrinterClass* comandos_ = nullptr;       // the current one
  FyxoPosPrinterClass* externo_ = nullptr;
  FyxoPosPrinterModelo modelo_ = ppTexto;
  PosTagTranslator tradutor_;
  PosTextPipeline pipeline_;
  std::unique_ptr<FyxoPosPrinterHook> hook_;
  FyxoPosBuffer buffer_;
  FyxoPosCheques cheques_;
  std::function<void(const std::string&, bool&)> enviarPadrao_;

  bool ativo_ = false;
  bool cancelarEspera_ = false;
  bool esvaziando_ = false;
  int temGuilhotina_ = -2, temCheque_ = -2, temAutenticacao_ = -2, temMICR_ = -2;
};

}  // namespace fiscal::printing
