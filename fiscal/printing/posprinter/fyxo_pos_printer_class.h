#pragma once
// A printer model's command set: it turns each formatting, bar-code, QR, picture, drawer, cut,
// page-mode and cheque request into the model's bytes. It only builds byte strings; the printer
// component alone sends them. This base class is the plain-text model: a command it does not know
// gives empty bytes, never an error. Models override the operations they speak.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fiscal/printing/posprinter/fyxo_pos_comandos.h"
#include "fiscal/printing/posprinter/fyxo_pos_razao_coluna_fonte.h"
#include "fiscal/printing/posprinter/pos_modelo_diferencas.h"
#include "fiscal/printing/posprinter/pos_printer_context.h"
#include "fiscal/printing/posprinter/pos_printer_io.h"

namespace fiscal::printing {

class FyxoPosPrinterClass {
 public:
  // `posPrinter` is the component's settings and state, read anew by every operation; `io` is the
  // component's read side, needed only by the status, information and cheque reads.
  explicit FyxoPosPrinterClass(PosPrinterContext& posPrinter, PosPrinterIO* io = nullptr);
  virtual ~FyxoPosPrinterClass() = default;
  FyxoPosPrinterClass(const FyxoPosPrinterClass&) = delete;
  FyxoPosPrinterClass& operator=(const FyxoPosPrinterClass&) = delete;

  FyxoPosComandos Cmd;
  FyxoPosRazaoColunaFonte RazaoColunaFonte;
  std::vector<std::string> TagsNaoSuportadas;
  std::vector<std::pair<std::string, std::string>> Info;  // name and value, filled by LerInfo
  std::string ModeloStr = "Texto";
  PosPrinterContext& PosPrinter;
  PosPrinterIO* IO;

  bool TagNaoSuportada(std::string_view tag) const;

  // Hooks around the tag translation of one print.
  virtual void AntesDecodificar(std::string& texto);
  virtual void AdicionarBlocoResposta(std::string_view conteudoBloco);
  virtual void DepoisDecodificar(std::string& bytes);
  // A model may translate a tag itself; true when it did.
  virtual bool TraduzirTag(std::string_view tag, std::string& traducao);
  virtual bool TraduzirTagBloco(std::string_view tag, std::string_view conteudo, std::string& traducao);

  virtual std::string ComandoCodBarras(std::string_view tag, std::string_view codigo);
  virtual std::string ComandoQrCode(std::string_view dados);
  virtual std::string ComandoEspacoEntreLinhas(uint8_t espaco);
  virtual std::string ComandoPaginaCodigo(FyxoPosPaginaCodigo pagina);
  virtual std::string ComandoGaveta(int gaveta);
  virtual std::string ComandoInicializa();
  virtual std::string ComandoPuloLinhas(int linhas);
  virtual std::string ComandoFonte(FyxoPosTipoFonte tipo, bool ligar);
  virtual std::string ComandoConfiguraModoPagina();
  virtual std::string ComandoPosicionaModoPagina(int x, int y);
  virtual std::string ComandoCarregaCheque(bool lerCMC7, int segundosEspera);
  virtual std::string ComandoEjetarCheque();
  virtual void Configurar();
  virtual void LerStatus(FyxoPosPrinterStatus& status);
  virtual std::string LerInfo();
  virtual std::string ComandoLerCMC7(int segundosEspera);
  virtual std::string LeituraCheque();
  virtual std::string ComandoImprimirImagemRasterStr(std::string_view raster, int width, int height);
  virtual std::string ComandoLogo();
  virtual std::string ComandoGravarLogoRasterStr(std::string_view raster, int width, int height);
  virtual std::string ComandoApagarLogo();

  // Pictures from a BMP file or BMP bytes, printed or stored as the model's raster command.
  // A missing file raises EPosPrinterException "Arquivo: <name> não encontrado".
  std::string ComandoImprimirImagemArquivo(const std::string& arquivo);
  std::string ComandoImprimirImagemStream(std::string_view bmp);
  std::string ComandoGravarLogoArquivo(const std::string& arquivo);
  std::string ComandoGravarLogoStream(std::string_view bmp);

  // Stores a printer answer: trimmed, one leading ":" or "_" dropped, kept only when not empty.
  void AddInfo(std::string_view nome, std::string_view valor);
  void AddInfo(std::string_view nome, bool valor);
  // The Info lines as "name=value" text, one line each.
  std::string InfoTexto() const;

 protected:
  // Applies a model's differences over what it inherited.
  void Aplicar(const PosModeloDiferencas& diferencas);
  // The read side; a command set without one cannot read the printer.
  PosPrinterIO& Porta() const;
};

}  // namespace fiscal::printing
