// The landscape DANFE's own measurements: the tax row, the frames of its boxed blocks and the
// item columns, as pure functions of the settings, so the layout only places what they answer.

#include "fiscal/printing/danfe/danfe_paisagem_layout.h"

#include <algorithm>

namespace fiscal::printing::paisagem {

using platform::report::Align;

// Collects the dividers left to right and turns each neighbouring pair into a cell, the last one
// running from 760 to the band's end at 998. With the frame at 0 and the approximate taxes shown,
// 0, 182, 334, 486, 638 and 760 open six cells; without the taxes 0, 190, 380, 570 and 760 open
// five. The share takes its cell count from valoresLinhaImpostos, so cells and values stay in
// step.
std::vector<retrato::CelulaImposto> linhaImpostos(bool exibeTributos, int esquerdaQuadro, bool exibePartilha) {
  std::vector<int> divisores;
  if (exibePartilha) {
    // The destination state's share: every cell left of the products total an equal part.
    const int antes = static_cast<int>(retrato::valoresLinhaImpostos(exibeTributos, true).size()) - 1;
    for (int k = 1; k < antes; ++k)
      divisores.push_back(esquerdaQuadro + (kDivisorTotalProdutos - esquerdaQuadro) * k / antes);
  } else if (exibeTributos) {
    for (int k = 3; k >= 0; --k) divisores.push_back(kDivisorTributos - 152 * k);
  } else {
    for (int k = 4; k >= 1; --k) divisores.push_back(kDivisorTotalProdutos - 190 * k);
  }
  // A divider at or left of the frame's line is the frame itself.
  divisores.erase(std::remove_if(divisores.begin(), divisores.end(), [&](int d) { return d <= esquerdaQuadro; }),
                  divisores.end());
  // Put in front only after the erase, so the first cell starts exactly on the frame; without the
  // taxes and with the frame at 0, the computed divider 760 - 760 = 0 would otherwise add a cell
  // of no width.
  divisores.insert(divisores.begin(), esquerdaQuadro);
  divisores.push_back(kDivisorTotalProdutos);
  std::vector<retrato::CelulaImposto> celulas;
  for (size_t i = 0; i < divisores.size(); ++i) {
    const int esquerda = divisores[i];
    const int direita = i + 1 < divisores.size() ? divisores[i + 1] : int(kLarguraBanda);
    // The last number ends the value 3 short of the next divider: between 182 and 334 it starts at
    // 189 and is 142 wide, ending at 331.
    celulas.push_back({esquerda, esquerda + 3, esquerda + 7, direita - esquerda - 10});
  }
  return celulas;
}

retrato::Quadro quadroDestinatario(int h) { return {3 * h + 1, {h, 2 * h}}; }
retrato::Quadro quadroFatura(int h) { return {h + 4, {}}; }
retrato::Quadro quadroImposto(int h) { return {2 * h + 1, {h}}; }
// Extra volumes lengthen the third row only, so the dividers stay at h and 2h; with h 20, two
// extras and a volume height of 12 the frame is 62 + 24 = 86. A negative count adds nothing.
retrato::Quadro quadroTransporte(int h, int volumesExtras, int alturaVolume) {
  return {3 * h + 2 + std::max(0, volumesExtras) * alturaVolume, {h, 2 * h}};
}

namespace {

// The right panel's columns, from the panel's left; each divider stands 2 before its field but
// the total's, 3.
struct Direita {
  const char* nome;
  std::string legenda;
  double divisor, x, largura;
  Align alinhamento = Align::Right;
};

}  // namespace

// Measures the right panel first, from its own left edge, because its total width fixes where the
// panel starts; only then do code, EAN and description share what is left. The result lists the
// left panel's columns before the right's.
ColunasItens colunasItens(const OpcoesColunas& o) {
  ColunasItens c;
  const auto legendaTopo = [](bool duas) { return duas ? 3.0 : 8.0; };

  std::vector<Direita> direita{
      {"txtNCM", "NCM / SH", -1, 2, 44, Align::Centre},
      {"txtCST", o.simplesNacional ? "CSOSN\n/ CST" : "CST", 48, 50, 24, Align::Centre},
      {"txtCFOP", "CFOP", 76, 78, 22, Align::Centre},
      {"txtUnidade", "UNID.", 102, 104, 20, Align::Centre},
  };
  // The columns after the values start from 338 with or without a discount, so they do not move
  // and the panel is 664 wide in both cases, starting at 998 - 664 = 334.
  constexpr double kQuantidade = 128, kFimDesconto = 338;
  retrato::ColunasValores v = retrato::colunasValores(false, int(kQuantidade), int(kFimDesconto));
  // The discount field takes 294 to 338, so the three value columns close up: quantity 128 to 179,
  // unit price 182 to 244, total 247 to 290.
  if (o.desconto) {
    v.quantidadeLargura = 51;
    v.divisorUnitario = 180;
    v.unitarioEsquerda = 182;
    v.unitarioLargura = 62;
    v.divisorTotal = 244;
    v.totalEsquerda = 247;
    v.totalLargura = 43;
  }
  // The captions follow the portrait's width rules for the landscape's widths.
  const auto legendaValor = [](int largura, const char* linha1, const char* linha2, int limite) {
    return largura < limite ? std::string(linha1) + "\n" + linha2 : std::string(linha1) + " " + linha2;
  };
  // With the net total on, the captions shift one column: the total's column reads DESCONTO and
  // the discount's LÍQUIDO, though both keep their field names.
  const std::string segundaTotal = o.totalLiquido ? "DESCONTO" : "TOTAL";
  direita.push_back({"txtQuantidade", v.quantidadeLargura < 48 ? "QUANT." : "QUANTIDADE", kQuantidade - 2, kQuantidade,
                     double(v.quantidadeLargura)});
  direita.push_back({"txtValorUnitario", legendaValor(v.unitarioLargura, "VALOR", "UNITÁRIO", 62),
                     double(v.divisorUnitario), double(v.unitarioEsquerda), double(v.unitarioLargura)});
  direita.push_back({"txtValorTotal", legendaValor(v.totalLargura, "VALOR", segundaTotal.c_str(), 53),
                     double(v.divisorTotal), double(v.totalEsquerda), double(v.totalLargura)});
  if (o.desconto)
    direita.push_back({"txtValorDesconto",
                       std::string(o.descontoPercentual ? "PERC.(%)" : "VALOR") + "\n" +
                           (o.totalLiquido ? "LÍQUIDO" : "DESCONTO"),
                       292, 294, kFimDesconto - 294});
  const std::pair<const char*, const char*> resto[] = {
      {"txtBaseICMS", "BASE\nCÁLC. ICMS"}, {"txtValorICMS", "VALOR\nI.C.M.S."}, {"txtBaseICMSST", "BASE CALC\nICMS S.T."},
      {"txtValorICMSST", "VALOR\nICMS S.T."}, {"txtValorIPI", "VALOR\nI.P.I."}};
  const double larguras[] = {52, 46, 52, 46, 44};
  double d = kFimDesconto + 2;
  for (size_t i = 0; i < std::size(resto); ++i) {
    direita.push_back({resto[i].first, resto[i].second, d, d + 2, larguras[i]});
    d += 2 + larguras[i] + 2;
  }
  // Under the one "ALÍQUOTAS" caption the two rates keep their second line only.
  direita.push_back({"txtAliqICMS", "\nICMS", d, d + 2, 28});
  d += 32;
  direita.push_back({"txtAliqIPI", "\nIPI", d, d + 2, 28});
  const double larguraDireita = d + 2 + 28 + 2;
  c.painelDireito = kLarguraBanda - larguraDireita;

  // The left panel: code, the optional EAN, the description up to the NCM divider.
  const int lc = o.larguraCodProd;
  const retrato::ColunasCodigo cod = retrato::colunasCodigo(lc, int(c.painelDireito));
  ColunaItem codigo;
  codigo.nome = "txtCodigo";
  codigo.legenda = cod.legendaCodigo.texto;
  codigo.legendaDuasLinhas = lc < 91;
  codigo.x = codigo.legendaX = 1;
  codigo.largura = codigo.legendaLargura = lc;
  codigo.legendaTopo = 3;
  codigo.painelEsquerdo = true;
  c.colunas.push_back(codigo);
  double divisor = lc + 2;
  if (o.ean) {
    ColunaItem ean;
    ean.nome = "txtEAN";
    ean.legenda = "EAN";
    ean.divisor = divisor;
    ean.x = ean.legendaX = divisor + 2;
    ean.largura = ean.legendaLargura = 70;
    ean.alinhamento = Align::Centre;
    ean.painelEsquerdo = true;
    c.colunas.push_back(ean);
    divisor = ean.x + 70 + 2;
  }
  ColunaItem desc;
  desc.nome = "txtDescricao";
  desc.divisor = divisor;
  desc.x = desc.legendaX = divisor + 2;
  desc.legendaLargura = std::max(0.0, c.painelDireito - 1 - desc.x);
  // Ends 22 short of the panel where the caption ends 1 short. A code column of 50 with the EAN
  // puts the description at 128, with 205 for the caption and 184 for the text; max keeps an
  // overwide code column from giving a negative width.
  desc.largura = std::max(0.0, c.painelDireito - 22 - desc.x);
  desc.legenda = desc.legendaLargura >= 73 ? "DESCRIÇÃO DO PRODUTO / SERVIÇO" : "DESCR. PROD. / SERV.";
  desc.legendaDuasLinhas = desc.legendaLargura < 129;
  desc.legendaTopo = legendaTopo(desc.legendaDuasLinhas);
  desc.painelEsquerdo = true;
  c.colunas.push_back(desc);

  for (const Direita& r : direita) {
    ColunaItem col;
    col.nome = r.nome;
    col.legenda = r.legenda;
    col.legendaDuasLinhas = r.legenda.find('\n') != std::string::npos;
    // The negative mark must survive the shift: 334 - 1 would pass for a real divider on the NCM
    // column, which has none of its own at the panel's edge.
    col.divisor = r.divisor < 0 ? -1 : c.painelDireito + r.divisor;
    col.x = col.legendaX = c.painelDireito + r.x;
    col.largura = col.legendaLargura = r.largura;
    col.legendaTopo = legendaTopo(col.legendaDuasLinhas);
    col.alinhamento = r.alinhamento;
    c.colunas.push_back(col);
  }
  return c;
}

}  // namespace fiscal::printing::paisagem
