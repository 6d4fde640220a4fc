#pragma once
// The landscape A4 DANFE: the portrait form's blocks laid across a page turned sideways, with the
// differences of its own: the stub as a vertical strip at the page's side (first page only, the
// later pages taking its width), turned block titles, the five-column grids of fifteen
// instalments and payments, the long tax captions, the series without leading zeros, and the
// item block split in two panels with the EAN and ICMS ST columns.

#include "fiscal/nfe/nfe.h"
#include "fiscal/printing/danfe/danfe_retrato_layout.h"
#include "fiscal/printing/danfe/danfe_retrato_regras.h"
#include "fiscal/printing/danfe/fyxo_nfe_danfe_rl.h"
#include "platform/report/band_report.h"
#include "platform/report/font_table.h"

#include <memory>
#include <string>
#include <vector>

namespace fiscal::printing {

namespace paisagem {

inline constexpr double kLarguraBanda = 998;
inline constexpr double kLarguraCanhoto = 57;
inline constexpr double kLarguraDivisao = 16;

// An item line: 10 high under Courier New, else 11, unless the item spacing asks for more than
// two units beyond that.
int alturaLinhaItem(TNomeFonte fonte, int espacoEntreProdutos);

// The five-column grids of at most fifteen slots: rows, frame and band heights, and whether the
// turned title takes its short form (fewer than six slots filled).
struct GradePaisagem {
  int preenchidos = 0;
  int linhas = 0;
  int alturaQuadro = 0;
  int alturaBanda = 0;
  bool tituloCurto = false;
};
GradePaisagem grade(int quantidade);

// Where the stub strip and the cut-line strip stand (page units from the page's left edge), and
// where the bands start from the left margin.
struct PosicaoCanhoto {
  double canhoto = 0, divisao = 0;
  double deslocamentoBandas = 0;
};
PosicaoCanhoto posicaoCanhoto(TPosRecibo pos, double margemEsquerda);

// The first row of the tax block, from the band's left: the approximate-taxes cell stands at 638
// with three cells of 152 before it, or without it four cells of 190 reach back from the
// products total; the first cell starts at the frame's left line.
inline constexpr int kDivisorTributos = 638;
inline constexpr int kDivisorTotalProdutos = 760;
std::vector<retrato::CelulaImposto> linhaImpostos(bool exibeTributos, int esquerdaQuadro, bool exibePartilha = false);

// Frame heights of the boxed blocks for a common line height h; bands stand the frame + 2 high
// (the taxes' + 1), and each turned title 1 below its frame's top, 3 shorter than the frame.
retrato::Quadro quadroDestinatario(int h);
retrato::Quadro quadroFatura(int h);
retrato::Quadro quadroImposto(int h);
retrato::Quadro quadroTransporte(int h, int volumesExtras, int alturaVolume);

// One column of the item block, from the band's left: its divider (none at the frame's edge),
// the item field and the caption with the top of its first line inside the caption panel.
struct ColunaItem {
  std::string nome;
  std::string legenda;  // "\n" between the lines of a caption of two
  bool legendaDuasLinhas = false;
  double divisor = -1;
  double x = 0, largura = 0;
  double legendaX = 0, legendaLargura = 0, legendaTopo = 8;
  platform::report::Align alinhamento = platform::report::Align::Left;
  bool painelEsquerdo = false;
};
struct ColunasItens {
  double painelDireito = 0;  // left edge of the right panel, the NCM divider
  std::vector<ColunaItem> colunas;
};
struct OpcoesColunas {
  int larguraCodProd = 0;
  bool ean = false;
  bool desconto = false;
  bool simplesNacional = false;
  bool descontoPercentual = false;
  bool totalLiquido = false;
};
ColunasItens colunasItens(const OpcoesColunas& o);

}  // namespace paisagem

class DanfePaisagemLayout {
 public:
  DanfePaisagemLayout(const FyxoNFeDANFeRL& printer, const nfe::NFe& nfe, const fiscal::FyxoNFe* componente,
                      const platform::report::FontTable& fonts, bool pdf);
  void montar(platform::report::BandReport& report);

 private:
  void espalhar(platform::report::BandReport& r);
  void titulosGirados(platform::report::BandReport& r);
  void textos(platform::report::BandReport& r);
  void grades(platform::report::BandReport& r);
  void itens(platform::report::BandReport& r);
  void canhoto(platform::report::BandReport& r);
  void paginasSeguintes(platform::report::BandReport& r);
  void impostos(platform::report::BandReport& r);
  void alturas(platform::report::BandReport& r);
  void fontes(platform::report::BandReport& r);
  void logo(platform::report::BandReport& r);
  void dadosAdicionaisExpandidos(platform::report::BandReport& r);
  // Widens (or narrows, with a negative difference) the left-aligned values.
  void larguraPDF(platform::report::BandReport& r, double diferenca) const;
  void textoItem(platform::report::Band& band) const;

  const FyxoNFeDANFeRL& p_;
  const nfe::NFe& n_;
  const platform::report::FontTable& fonts_;
  DanfeRetratoLayout retrato_;
  paisagem::PosicaoCanhoto canhoto_;
  bool pdf_ = false;
  double painelDireito_ = 0;  // the item block's right panel, from the band's left
  // The net total of the settings for this print: a percentage discount column turns it off
  // here, never on the printer, so the next print keeps the operator's setting.
  bool totalLiquido_ = false;
  int numItem_ = -1;
  bool destaque_ = false;
};

}  // namespace fiscal::printing
