#pragma once
// The receipt printer's side of the tag language: registers every tag with its help text and
// translates each tag the parser finds into the bytes of the current command set, keeping the
// font, alignment and page-mode state in the component's context. The printer component owns one
// and binds it to its command set whenever the model changes.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "fiscal/printing/posprinter/fyxo_pos_printer_class.h"
#include "fiscal/printing/posprinter/fyxo_tag_processor.h"
#include "fiscal/printing/posprinter/pos_printer_context.h"

namespace fiscal::printing {

class PosTagTranslator {
 public:
  // `comandos` is the current command set (not owned); the context is the component's.
  PosTagTranslator(PosPrinterContext& contexto, FyxoPosPrinterClass& comandos);
  PosTagTranslator(const PosTagTranslator&) = delete;
  PosTagTranslator& operator=(const PosTagTranslator&) = delete;

  void SetComandos(FyxoPosPrinterClass& comandos) { comandos_ = &comandos; }
  FyxoPosPrinterClass& Comandos() const { return *comandos_; }
  FyxoTagProcessor& TagProcessor() { return processor_; }
  const FyxoTagProcessor& TagProcessor() const { return processor_; }

  // Receives the log lines of the translations, unprintable bytes already written out.
  std::function<void(const std::string&)> OnGravarLog;

  // Columns of the current font: condensed when it is on, else expanded when it is on, else normal.
  int Colunas() const;
  int ColunasFonteCondensada() const;
  int ColunasFonteExpandida() const;

  // The registered tags, one line each (with help: " - Bloco" for blocks, " - " and the help).
  void RetornarTags(std::vector<std::string>& lista, bool comAjuda) const {
    processor_.RetornarTags(lista, comAjuda);
  }

  // The parser's handlers.
  void TraduzirTag(std::string_view tag, std::string& traduzida);
  void TraduzirTagBloco(std::string_view tag, std::string_view conteudo, std::string& traduzido);

 private:
  void registrarTags();
  std::string traducaoSimples(std::string_view tag);
  void atualizarEstado(std::string_view tag);
  std::string traducaoBloco(std::string_view tag, std::string_view conteudo);
  bool traduzirConfiguracao(std::string_view tag, std::string_view conteudo);
  std::string alinhar(std::string_view tag, std::string_view conteudo) const;
  std::string imagem(std::string_view conteudo);
  std::string corte(bool parcial);
  void log(const std::string& linha) const;

  PosPrinterContext& ctx_;
  FyxoPosPrinterClass* comandos_;
  FyxoTagProcessor processor_;
};

}  // namespace fiscal::printing
