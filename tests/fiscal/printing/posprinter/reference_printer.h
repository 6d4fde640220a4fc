#pragma once
// A fresh reference printer (ESC/POS, the component's default settings) without a device: the
// tagged text of one print in, the bytes that would be sent out.

#include <string>
#include <vector>

#include "fiscal/printing/posprinter/fyxo_esc_pos_epson.h"
#include "fiscal/printing/posprinter/pos_tag_translator.h"
#include "fiscal/printing/posprinter/pos_text_pipeline.h"

namespace printing_test {

struct ReferencePrinter {
  fiscal::printing::PosPrinterContext ctx;
  fiscal::printing::FyxoEscPosEpson cmd{ctx};
  fiscal::printing::PosTagTranslator tradutor{ctx, cmd};
  fiscal::printing::PosTextPipeline pipeline{ctx, tradutor};
  std::vector<std::string> log;

  ReferencePrinter() {
    tradutor.OnGravarLog = [this](const std::string& linha) { log.push_back(linha); };
  }
  // As a print of one line: code page, line feed, tags, initialisation.
  std::string imprimirLinha(const std::string& texto) {
    return pipeline.ComInicializacao(pipeline.Traduzir(texto, true, true, true));
  }
  // Only the tags of the text translated, nothing added.
  std::string traduzir(const std::string& texto) {
    return tradutor.TagProcessor().DecodificarTagsFormatacao(texto);
  }
};

}  // namespace printing_test
