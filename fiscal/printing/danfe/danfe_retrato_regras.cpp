/*
 * Computes the geometry, captions and status texts of the portrait DANFE without touching a
 * report: settings and note figures go in, and plain structs, numbers or strings come out. No
 * state is kept between calls, so most functions can be called in whatever order suits the caller.
 * Two pairings matter: the tax row's value names and cells are matched by position, and the
 * protocol caption takes the result of the status decision. Text measuring comes in through
 * callbacks, which keeps fonts and rendering out of these rules.
 */
#include "fiscal/printing/danfe/danfe_retrato_regras.h"

#include "fiscal/vocabulary/chave_acesso.h"

#include <algorithm>

namespace fiscal::printing::retrato {

// Settings below 13, zero and negatives included, give 12; 13 to 180 pass unchanged.
int alturaLinhaItem(int espacoEntreProdutos) {
  return espacoEntreProdutos >= 13 ? std::min(espacoEntreProdutos, kAlturaLinhaItemMaxima) : 12;
}

ColunasCodigo colunasCodigo(int larguraCodProd, int divisorNCM) {
  ColunasCodigo c;
  c.larguraCodigo = larguraCodProd;
  c.divisorCodigo = larguraCodProd + 2;
  c.legendaDescricaoEsquerda = c.divisorCodigo + 2;
  // With a code column of 52 and the NCM divider at 232, the divider falls at 54, the text starts
  // at 56, the caption is 175 wide and the memo 154. A code column too wide for the space gives
  // zero width, not a negative one.
  c.legendaDescricaoLargura = std::max(0, divisorNCM - 1 - c.legendaDescricaoEsquerda);
  c.descricaoEsquerda = c.divisorCodigo + 2;
  c.descricaoLargura = std::max(0, divisorNCM - 22 - c.descricaoEsquerda);

  c.legendaCodigo.duasLinhas = larguraCodProd <= 90;
  c.legendaCodigoTopo = c.legendaCodigo.duasLinhas ? 14 : 18;
  c.legendaCodigoAltura = c.legendaCodigo.duasLinhas ? 14 : 7;
  // Widths up to 90 use the short caption on two lines, 91 to 113 the short one on a single line,
  // and 114 upwards the long one.
  c.legendaCodigo.texto = larguraCodProd >= 114 ? "CÓDIGO DO PRODUTO / SERVIÇO" : "CÓDIGO DO PROD. / SERV.";

  c.legendaDescricao.duasLinhas = c.legendaDescricaoLargura <= 128;
  c.legendaDescricao.texto =
      c.legendaDescricaoLargura >= 73 ? "DESCRIÇÃO DO PRODUTO / SERVIÇO" : "DESCR. PROD. / SERV.";
  return c;
}

namespace {

void legendasValores(ColunasValores& c) {
  // These captions depend on the final widths, so this runs after both branches of colunasValores.
  // The discount layout (45, 50, 52) gets "QUANT." and two broken captions; the default layout
  // without it (62, 62, 68) gets three full single-line ones.
  c.legendaQuantidade = {c.quantidadeLargura < 48 ? "QUANT." : "QUANTIDADE", false};
  c.legendaUnitario = c.unitarioLargura < 62 ? Legenda{"VALOR\nUNITÁRIO", true} : Legenda{"VALOR UNITÁRIO", false};
  c.legendaTotal = c.totalLargura < 53 ? Legenda{"VALOR\nTOTAL", true} : Legenda{"VALOR TOTAL", false};
}

}  // namespace

ColunasValores colunasValores(bool exibeDesconto, int quantidadeEsquerda, int descontoDireita) {
  ColunasValores c;
  c.descontoVisivel = exibeDesconto;
  c.quantidadeEsquerda = quantidadeEsquerda;
  if (exibeDesconto) {
    // These positions are absolute; in this branch the parameters move only the quantity's left
    // edge.
    c.quantidadeLargura = 45;
    c.divisorUnitario = 404;
    c.unitarioEsquerda = 405;
    c.unitarioLargura = 50;
    c.divisorTotal = 455;
    c.totalEsquerda = 455;
    c.totalLargura = 52;
  } else {
    // The freed width is shared in three; the total takes what the integer share leaves over.
    const int w = (descontoDireita - quantidadeEsquerda - 12) / 3;
    // With the defaults, w = (556 - 356 - 12) / 3 = 62, so the dividers fall at 420 and 486, and
    // the total runs from 488 to 556, 68 wide.
    c.quantidadeLargura = w;
    c.divisorUnitario = quantidadeEsquerda + w + 2;
    c.unitarioEsquerda = quantidadeEsquerda + w + 4;
    c.unitarioLargura = w;
    c.divisorTotal = c.unitarioEsquerda + w + 2;
    c.totalEsquerda = c.unitarioEsquerda + w + 4;
    c.totalLargura = descontoDireita - c.totalEsquerda;
  }
  legendasValores(c);
  return c;
}

Grade grade(int quantidade, int slots) {
  Grade g;
  g.preenchidos = std::clamp(quantidade, 0, slots);
  // Rounds up to rows of four and keeps one row even when empty: 0 entries give a frame of 27, and
  // 5 entries give two rows, a frame of 40 and a band of 57. Entries beyond the slots are not
  // counted.
  g.linhas = std::max(1, (g.preenchidos + 3) / 4);
  g.alturaQuadro = 27 + 13 * (g.linhas - 1);
  g.alturaBanda = g.alturaQuadro + 17;
  return g;
}

// The order and count here must match the cells of linhaImpostos for the same flags; a total added
// to one needs its cell in the other.
std::vector<std::string> valoresLinhaImpostos(bool exibeTributos, bool exibePartilha) {
  std::vector<std::string> v{"rllBaseICMS", "rllValorICMS", "rllBaseICMSST", "rllValorICMSST"};
  if (exibePartilha) v.insert(v.end(), {"rllValorICMSUFRemet", "rllValorFCPUFDest", "rllValorICMSUFDest"});
  if (exibeTributos) v.push_back("rllTotalTributos");
  v.push_back("rllTotalProdutos");
  return v;
}

std::vector<CelulaImposto> linhaImpostos(bool exibeTributos, bool exibePartilha) {
  std::vector<int> divisores{0};
  if (exibePartilha) {
    const int antes = static_cast<int>(valoresLinhaImpostos(exibeTributos, true).size()) - 1;
    // Multiplying before dividing keeps the rounding from accumulating: seven cells start at 0,
    // 82, 164, 246, 329, 411 and 493, while eight are exactly 72 apart.
    for (int k = 1; k < antes; ++k) divisores.push_back(kDivisorTotalProdutos * k / antes);
  } else if (exibeTributos) {
    divisores.insert(divisores.end(), {460 - 3 * 116, 460 - 2 * 116, 460 - 116, 460});
  } else {
    // For k = 4 the divider is 576 - 576 = 0, which would duplicate the frame's own entry. The
    // erase drops it but starts after the first element, leaving 0, 144, 288 and 432.
    for (int k = 4; k >= 1; --k) divisores.push_back(kDivisorTotalProdutos - 144 * k);
    // The four cells measured back from the products total reach the frame itself.
    divisores.erase(std::remove_if(divisores.begin() + 1, divisores.end(), [](int d) { return d <= 0; }),
                    divisores.end());
  }
  divisores.push_back(kDivisorTotalProdutos);
  std::vector<CelulaImposto> celulas;
  for (size_t i = 0; i < divisores.size(); ++i) {
    const int esquerda = divisores[i];
    // The last cell ends at the row's width, so the products total gets 742 - 576 - 10 = 156 for
    // its value.
    const int direita = i + 1 < divisores.size() ? divisores[i + 1] : kLarguraLinha;
    celulas.push_back({esquerda, esquerda + 3, esquerda + 7, direita - esquerda - 10});
  }
  return celulas;
}

Quadro quadroNatureza(int h) { return {2 * h + 1, {h}}; }
Quadro quadroDestinatario(int h) { return {3 * h + 2, {h, 2 * h}}; }
Quadro quadroFatura(int h) { return {h + 1, {}}; }
Quadro quadroImposto(int h) { return {2 * h + 1, {h}}; }
Quadro quadroTransporte(int h, int volumesExtras, int alturaVolume) {
  // Extra volumes lengthen the frame without adding row dividers, and a negative count is treated
  // as none.
  return {3 * h + 1 + std::max(0, volumesExtras) * alturaVolume, {h, 2 * h}};
}

int linhaCanhoto(bool exibeResumoCanhoto) { return exibeResumoCanhoto ? 25 : 15; }
int alturaCanhotoBarra(bool exibeResumoCanhoto) { return exibeResumoCanhoto ? 85 : 65; }

int tamanhoFonteChave(int tamanho, int larguraDisponivel, const std::function<double(int)>& larguraNoTamanho) {
  // A size of zero or less starts at 1, where the loop stops without measuring.
  tamanho = std::max(1, tamanho);
  while (tamanho > 1 && larguraNoTamanho(tamanho) > larguraDisponivel) --tamanho;
  return tamanho;
}

DivisaoObservacoes dividirObservacoes(const std::string& texto,
                                      const std::function<bool(const std::string&)>& cabe) {
  DivisaoObservacoes d;
  if (cabe(texto)) {
    d.quadro = texto;
    return d;
  }
  d.continua = true;
  std::vector<size_t> brancos;
  for (size_t i = 0; i < texto.size(); ++i)
    if (texto[i] == ' ' || texto[i] == '\r' || texto[i] == '\n') brancos.push_back(i);
  // Fitting grows with the text, so the last blank whose prefix fits is found by halving; a text
  // of thousands of words is measured a few dozen times, not once per word.
  size_t lo = 0, hi = brancos.size();  // candidates brancos[0, hi); answer is the count that fit
  while (lo < hi) {
    const size_t meio = (lo + hi) / 2;
    // A prefix that fits moves the search to later blanks, and one that doesn't moves it to
    // earlier ones. With room for 8 characters, "AAA BBB CCC" has blanks at 3 and 7; the prefix up
    // to 7 fits, so the box gets "AAA BBB" and "CCC" continues.
    if (cabe(texto.substr(0, brancos[meio])))
      lo = meio + 1;
    else
      hi = meio;
  }
  if (lo == 0) {
    // No blank lets any first part fit: the box stays empty and all of it continues.
    d.continuacao = texto;
    return d;
  }
  const size_t corte = brancos[lo - 1];
  d.quadro = texto.substr(0, corte);
  // Only the blank at the cut is dropped; any blank next to it, such as the other half of a CR LF
  // pair, stays in its part.
  d.continuacao = texto.substr(corte + 1);
  return d;
}

Situacao situacao(bool cancelada, int cStat, const std::string& xMotivo, TpcnTipoEmissao tpEmis) {
  Situacao s;
  const auto canceladaSit = [&] {
    s.rotuloVisivel = true;
    s.rotulo = "NF-e CANCELADA";
    s.barra = "NF-e CANCELADA";
    s.legendaProtocolo = "PROTOCOLO DE HOMOLOGAÇÃO DE CANCELAMENTO";
  };
  // The flag is tested first, so a note marked cancelled shows as cancelled even with cStat 100.
  // Without it, cStat 100 keeps every default: no label, no bar, protocol visible.
  if (cancelada) {
    canceladaSit();
  } else if (cStat <= 0 && (tpEmis == teNormal || tpEmis == teSCAN)) {
    s.rotuloVisivel = true;
    s.rotulo = "NF-E NÃO ENVIADA PARA SEFAZ";
    s.protocoloVisivel = false;
    s.avisoHomologacao = "NF-e NÃO PROTOCOLADA NA SEFAZ - SEM VALOR FISCAL";
  } else if (cStat <= 0) {
    s.rotuloVisivel = true;
  } else if (cStat == 100) {
  } else if (cStat == 101 || cStat == 135 || cStat == 151 || cStat == 155) {
    canceladaSit();
  } else if (cStat == 110 || cStat == 205 || cStat == 301 || cStat == 302) {
    s.rotuloVisivel = true;
    s.rotulo = "NF-e DENEGADA";
    s.barra = "NF-e DENEGADA";
    s.legendaProtocolo = "PROTOCOLO DE DENEGAÇÃO DE USO";
  } else {
    // Any other status prints its own reason text as the label and hides the protocol.
    s.rotuloVisivel = true;
    s.rotulo = xMotivo;
    s.protocoloVisivel = false;
  }
  return s;
}

std::string legendaProtocolo(TpcnTipoEmissao tpEmis, bool dpecSemProtocolo, const Situacao& s) {
  // The order of the tests is the precedence: a cancelled note issued under teFSDA still prints
  // "DADOS DA NF-E". A teDPEC note yields to the status's caption once dpecSemProtocolo is false.
  if (tpEmis == teContingencia || tpEmis == teFSDA) return "DADOS DA NF-E";
  if (tpEmis == teDPEC && dpecSemProtocolo) return "NÚMERO DE REGISTRO DO EPEC";
  if (!s.legendaProtocolo.empty()) return s.legendaProtocolo;
  return "PROTOCOLO DE AUTORIZAÇÃO DE USO";
}

std::string textoNumero(int nNF, bool formatarNumeroDocumento) {
  const std::string n = std::to_string(nNF);
  return "Nº " + (formatarNumeroDocumento ? FormatarNumeroDocumentoFiscal(n) : n);
}

std::string textoSerie(int serie) {
  std::string s = std::to_string(serie);
  // The size test also guards the subtraction, which is unsigned and would wrap for four digits or
  // more. Series 1 becomes "001", and 1000 stays whole.
  if (s.size() < 3) s.insert(0, 3 - s.size(), '0');
  return "SÉRIE " + s;
}

}  // namespace fiscal::printing::retrato
