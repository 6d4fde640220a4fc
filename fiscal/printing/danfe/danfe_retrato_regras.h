#pragma once
// The rules of the portrait A4 DANFE that move, resize or caption its fields, as pure functions
// of the settings and the note's figures, so the layout only places what they answer. Sizes are
// report units (1/96 inch) measured from the left edge of the band.

#include "fiscal/vocabulary/conversao.h"

#include <functional>
#include <string>
#include <vector>

namespace fiscal::printing::retrato {

// An item line is never lower than 12, so two lines of the 8-unit item font do not overlap, nor
// taller than a sixth of a page.
inline constexpr int kAlturaLinhaItemMaxima = 180;
int alturaLinhaItem(int espacoEntreProdutos);

struct Legenda {
  std::string texto;
  bool duasLinhas = false;
};

// The code and description columns of the item block for a code column of LarguraCodProd.
struct ColunasCodigo {
  int larguraCodigo = 0;
  int divisorCodigo = 0;          // caption row divider; the item line's divider follows it
  int legendaDescricaoEsquerda = 0;
  int legendaDescricaoLargura = 0;
  int descricaoEsquerda = 0;      // item description memo
  int descricaoLargura = 0;
  Legenda legendaCodigo;
  int legendaCodigoTopo = 0;
  int legendaCodigoAltura = 0;
  Legenda legendaDescricao;
};
inline constexpr int kDivisorNCM = 232;  // left edge of the "NCM / SH" column
ColunasCodigo colunasCodigo(int larguraCodProd, int divisorNCM = kDivisorNCM);

// The quantity, unit value and total columns, with or without the discount column beside them.
struct ColunasValores {
  int quantidadeEsquerda = 0, quantidadeLargura = 0;
  int divisorUnitario = 0, unitarioEsquerda = 0, unitarioLargura = 0;
  int divisorTotal = 0, totalEsquerda = 0, totalLargura = 0;
  bool descontoVisivel = false;
  Legenda legendaQuantidade, legendaUnitario, legendaTotal;
};
inline constexpr int kQuantidadeEsquerda = 356;
inline constexpr int kDescontoDireita = 556;  // right edge of the discount column
ColunasValores colunasValores(bool exibeDesconto, int quantidadeEsquerda = kQuantidadeEsquerda,
                              int descontoDireita = kDescontoDireita);

// A four-column grid of instalments (60 slots) or payments (16 slots), 13 units per extra row.
struct Grade {
  int preenchidos = 0;
  int linhas = 0;
  int alturaQuadro = 0;
  int alturaBanda = 0;
};
inline constexpr int kSlotsDuplicatas = 60;
inline constexpr int kSlotsPagamentos = 16;
Grade grade(int quantidade, int slots);

// The first row of the tax block: the divider at the left of each cell, left to right, from the
// first value's cell to the products total. The approximate-taxes cell shows only with taxes
// above zero under ImprimeTributos trbNormal.
struct CelulaImposto {
  int divisor = 0;        // left divider of the cell (0 is the frame)
  int legendaEsquerda = 0;
  int valorEsquerda = 0;
  int valorLargura = 0;
};
inline constexpr int kDivisorTotalProdutos = 576;
inline constexpr int kLarguraLinha = 742;
// Cells: ICMS base, ICMS, ST base, ST, [approximate taxes], products total. A note that declares
// the destination state's share of an interstate sale (EC 87/2015) adds its three totals after the
// substitution's, and then every cell left of the products total takes an equal part of the row.
std::vector<CelulaImposto> linhaImpostos(bool exibeTributos, bool exibePartilha = false);
// The value fields of those cells, left to right.
std::vector<std::string> valoresLinhaImpostos(bool exibeTributos, bool exibePartilha);

// Frame heights and row dividers of the boxed blocks for a common line height h.
struct Quadro {
  int altura = 0;
  std::vector<int> divisores;  // row dividers, from the frame's top
};
Quadro quadroNatureza(int h);
Quadro quadroDestinatario(int h);
Quadro quadroFatura(int h);
Quadro quadroImposto(int h);
Quadro quadroTransporte(int h, int volumesExtras, int alturaVolume);
inline int alturaBanda(int quadroTopo, const Quadro& q) { return quadroTopo + q.altura + 2; }

// The stub: its dividing line from the stub's top, and the bar-code stub's height.
int linhaCanhoto(bool exibeResumoCanhoto);
int alturaCanhotoBarra(bool exibeResumoCanhoto);

// The key label's font size: one point less while the measured width passes the box, never
// below 1 point whatever the box.
int tamanhoFonteChave(int tamanho, int larguraDisponivel, const std::function<double(int)>& larguraNoTamanho);

// The complementary information cut for its box: what stays in the box and what continues
// after the items. `cabe` tells whether a text fits the box; it must grow monotonically with the
// text. The cut falls at the last blank (space, CR or LF) that lets the first part fit.
struct DivisaoObservacoes {
  std::string quadro;
  std::string continuacao;
  bool continua = false;
};
DivisaoObservacoes dividirObservacoes(const std::string& texto, const std::function<bool(const std::string&)>& cabe);

// What the key area and the grey bar tell of the note's status.
struct Situacao {
  bool rotuloVisivel = false;
  std::string rotulo;             // the large red label
  std::string barra;              // the grey bar; empty when hidden
  bool protocoloVisivel = true;
  std::string avisoHomologacao;   // replaces the homologation warning when not empty
  std::string legendaProtocolo;   // the status's own caption; empty leaves the header's
};
Situacao situacao(bool cancelada, int cStat, const std::string& xMotivo, TpcnTipoEmissao tpEmis);

// The protocol caption printed: the header's caption by emission type, replaced by the status's
// own for cancelled and denied notes (never over a contingency caption).
std::string legendaProtocolo(TpcnTipoEmissao tpEmis, bool dpecSemProtocolo, const Situacao& s);

// "Nº 000.001.234" (or "Nº 1234") and "SÉRIE 001".
std::string textoNumero(int nNF, bool formatarNumeroDocumento);
std::string textoSerie(int serie);

}  // namespace fiscal::printing::retrato
