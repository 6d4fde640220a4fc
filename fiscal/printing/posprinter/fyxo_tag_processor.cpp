#include "fiscal/printing/posprinter/fyxo_tag_processor.h"

#include <unordered_set>

namespace fiscal::printing {

namespace {

bool mesmaTag(std::string_view achada, std::string_view minuscula) {
  if (achada.size() != minuscula.size()) return false;
  for (size_t i = 0; i < achada.size(); ++i) {
    char c = achada[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    if (c != minuscula[i]) return false;
  }
  return true;
}

class Profundidade {
 public:
  explicit Profundidade(int& p) : p_(p) { ++p_; }
  ~Profundidade() { --p_; }
  Profundidade(const Profundidade&) = delete;
  Profundidade& operator=(const Profundidade&) = delete;

 private:
  int& p_;
};

}  // namespace

std::optional<PosicaoTag> AcharProximaTag(std::string_view texto, size_t de) {
  const size_t abre = texto.find('<', de);
  if (abre == std::string_view::npos) return std::nullopt;
  const size_t fecha = texto.find('>', abre + 1);
  if (fecha == std::string_view::npos) return std::nullopt;
  const size_t inicio = texto.rfind('<', fecha);
  return PosicaoTag{inicio, fecha - inicio + 1};
}

void FyxoTagProcessor::AddTags(std::span<const std::string_view> nomes, std::span<const std::string_view> ajudas,
                               bool bloco) {
  for (size_t i = 0; i < nomes.size(); ++i) Tags.New(nomes[i], i < ajudas.size() ? ajudas[i] : "", bloco);
}

void FyxoTagProcessor::emitir(std::string& saida, std::string_view pedaco) const {
  if (pedaco.empty()) return;
  saida += pedaco;
  if (profundidade_ <= 1 && OnAdicionarBlocoResposta) OnAdicionarBlocoResposta(pedaco);
}

std::string FyxoTagProcessor::DecodificarTagsFormatacao(std::string_view texto) {
  if (!TraduzirTags) return std::string(texto);
  Profundidade guarda(profundidade_);

  std::string saida;
  saida.reserve(texto.size() + texto.size() / 2);
  // Closing tags searched for in vain. The search only moves forward, through the same tags the
  // decoding meets, so one missing from here on is missing for every later block of its name:
  // a text full of unclosed blocks is then searched to its end once per name, not once per block.
  std::unordered_set<std::string> semFechamento;
  size_t p = 0;
  while (const auto achada = AcharProximaTag(texto, p)) {
    emitir(saida, texto.substr(p, achada->Inicio - p));
    const std::string tag = minusculasAscii(texto.substr(achada->Inicio, achada->Tamanho));
    size_t consumido = achada->Fim();

    const FyxoTag* registrada = Tags.AcharTag(tag);
    if (!registrada) {
      emitir(saida, tag);
    } else if (registrada->EhBloco) {
      // The first closing tag ends the block: blocks of one name do not nest. Without a closing tag
      // the opening tag vanishes and what follows is decoded as ordinary text.
      std::string fechamento = "</" + tag.substr(1);
      if (!semFechamento.contains(fechamento)) {
        bool achou = false;
        size_t q = consumido;
        while (const auto prox = AcharProximaTag(texto, q)) {
          if (mesmaTag(texto.substr(prox->Inicio, prox->Tamanho), fechamento)) {
            emitir(saida, TraduzirTagBloco(tag, texto.substr(consumido, prox->Inicio - consumido)));
            consumido = prox->Fim();
            achou = true;
            break;
          }
          q = prox->Fim();
        }
        if (!achou) semFechamento.insert(std::move(fechamento));
      }
    } else {
      emitir(saida, TraduzirTag(tag));
    }
    p = consumido;
  }
  emitir(saida, texto.substr(p));
  return saida;
}

std::string FyxoTagProcessor::TraduzirTag(std::string_view tag) {
  std::string traduzida;
  if (tag.empty() || IgnorarTags || !OnTraduzirTag) return traduzida;
  OnTraduzirTag(tag, traduzida);
  return traduzida;
}

std::string FyxoTagProcessor::TraduzirTagBloco(std::string_view tag, std::string_view conteudoBloco) {
  std::string resultado(conteudoBloco);
  if (tag.empty() || IgnorarTags || tag == "<ignorar_tags>") return resultado;
  // The content is translated first, so the block's handler sees command bytes, not inner tags.
  const std::string traduzido = DecodificarTagsFormatacao(conteudoBloco);
  if (OnTraduzirTagBloco) OnTraduzirTagBloco(tag, traduzido, resultado);
  return resultado;
}

void FyxoTagProcessor::RetornarTags(std::vector<std::string>& lista, bool comAjuda) const {
  lista.clear();
  for (size_t i = 0; i < Tags.Count(); ++i) {
    const FyxoTag& t = Tags[i];
    std::string linha = t.Nome();
    if (comAjuda) {
      if (t.EhBloco) linha += " - Bloco";
      linha += " - " + t.Ajuda;
    }
    lista.push_back(std::move(linha));
  }
}

}  // namespace fiscal::printing
