#include "fiscal/printing/posprinter/pos_text_pipeline.h"

#include "fiscal/printing/posprinter/pos_code_page.h"
#include "platform/text.h"

namespace fiscal::printing {

namespace {

// Where the block that opens at `tag` ends, as the parser would cut it: the first closing tag.
std::optional<PosicaoTag> fechamento(std::string_view texto, const PosicaoTag& tag, std::string_view nome) {
  const std::string fecha = "</" + std::string(nome.substr(1));
  size_t q = tag.Fim();
  while (const auto prox = AcharProximaTag(texto, q)) {
    if (minusculasAscii(texto.substr(prox->Inicio, prox->Tamanho)) == fecha) return prox;
    q = prox->Fim();
  }
  return std::nullopt;
}

}  // namespace

std::string PosTextPipeline::CodificarPaginaCodigo(std::string_view texto, bool protegerImagens) const {
  if (!protegerImagens) return ConverterPaginaCodigo(texto, ctx_.PaginaDeCodigo);
  std::string out;
  size_t convertido = 0;  // text before this position is in `out`
  size_t p = 0;
  // As the parser does: a closing tag missing after one block is missing after every later one,
  // so it is searched for once, not once per block left open.
  bool bmpSemFim = false, ignorarSemFim = false;
  while (const auto tag = AcharProximaTag(texto, p)) {
    const std::string nome = minusculasAscii(texto.substr(tag->Inicio, tag->Tamanho));
    p = tag->Fim();
    if (nome != "<bmp>" && nome != "<ignorar_tags>") continue;
    bool& semFim = nome == "<bmp>" ? bmpSemFim : ignorarSemFim;
    if (semFim) continue;
    const auto fim = fechamento(texto, *tag, nome);
    semFim = !fim;
    if (!fim) continue;
    p = fim->Fim();
    if (nome == "<ignorar_tags>") continue;  // printed as text: converted with the rest
    out += ConverterPaginaCodigo(texto.substr(convertido, tag->Fim() - convertido), ctx_.PaginaDeCodigo);
    out += texto.substr(tag->Fim(), fim->Inicio - tag->Fim());
    convertido = fim->Inicio;
  }
  out += ConverterPaginaCodigo(texto.substr(convertido), ctx_.PaginaDeCodigo);
  return out;
}

std::string PosTextPipeline::AjustarFinsDeLinha(std::string_view bytes) const {
  // One scan: CR LF, a lone CR and a lone LF each become one line feed of the model, so a model
  // whose line feed is itself CR LF does not get it doubled by a later pass.
  const std::string& lf = tradutor_.Comandos().Cmd.PuloDeLinha;
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r') {
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      out += lf;
    } else if (c == '\n') {
      out += lf;
    } else {
      out += c;
    }
  }
  return out;
}

std::string PosTextPipeline::Traduzir(std::string_view texto, bool pularLinha, bool decodificarTags,
                                      bool codificarPagina) {
  FyxoTagProcessor& processor = tradutor_.TagProcessor();
  const bool traduz = decodificarTags && processor.TraduzirTags && !processor.IgnorarTags;
  std::string bytes = codificarPagina ? CodificarPaginaCodigo(texto, traduz) : std::string(texto);
  bytes = AjustarFinsDeLinha(bytes);
  FyxoPosPrinterClass& comandos = tradutor_.Comandos();
  if (pularLinha) bytes += comandos.Cmd.PuloDeLinha;
  if (decodificarTags) {
    comandos.AntesDecodificar(bytes);
    bytes = processor.DecodificarTagsFormatacao(bytes);
    comandos.DepoisDecodificar(bytes);
  }
  return bytes;
}

std::string PosTextPipeline::ComInicializacao(std::string bytes) {
  if (bytes.empty() || ctx_.Inicializada) return bytes;
  FyxoPosPrinterClass& comandos = tradutor_.Comandos();
  const std::string inicializa = comandos.ComandoInicializa();
  ctx_.Inicializada = inicializa.empty() || bytes.find(inicializa) != std::string::npos;
  if (!ctx_.Inicializada && bytes != comandos.Cmd.Zera) {
    bytes.insert(0, inicializa);
    ctx_.Inicializada = true;
  }
  return bytes;
}

}  // namespace fiscal::printing
