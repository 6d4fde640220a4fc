#pragma once
// From the tagged UTF-8 text of one print to the bytes sent to the printer: the code page, the line
// ends, the final line feed, the tag translation, and the initialisation command in front of the
// first bytes after a start or a reset. The printer component runs every print through it and then
// sends the result (as many copies as asked).

#include <string>
#include <string_view>

#include "fiscal/printing/posprinter/pos_tag_translator.h"

namespace fiscal::printing {

class PosTextPipeline {
 public:
  PosTextPipeline(PosPrinterContext& contexto, PosTagTranslator& tradutor) : ctx_(contexto), tradutor_(tradutor) {}

  // The bytes of one print, before initialisation:
  // 1. with codificarPagina, the text in the printer's code page (the content of "<bmp>" blocks
  //    stays as written when tags are translated: it may name a file, which opens by its own name);
  // 2. every CR LF, lone CR and lone LF becomes the model's line feed, in one scan;
  // 3. with pularLinha, one more line feed at the end;
  // 4. with decodificarTags, the tags translated (between the model's before and after hooks).
  std::string Traduzir(std::string_view texto, bool pularLinha, bool decodificarTags, bool codificarPagina);

  // The model's initialisation command put in front of the bytes when the printer has not had it
  // since activation or reset (unless the bytes already hold it or are exactly the reset command).
  std::string ComInicializacao(std::string bytes);

  std::string CodificarPaginaCodigo(std::string_view texto, bool protegerImagens) const;
  std::string AjustarFinsDeLinha(std::string_view bytes) const;

 private:
  PosPrinterContext& ctx_;
  PosTagTranslator& tradutor_;
};

}  // namespace fiscal::printing
