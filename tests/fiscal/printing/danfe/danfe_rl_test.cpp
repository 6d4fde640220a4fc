// The A4 DANFE printer's own settings: the layout it chooses, the GTIN column that portrait
// refuses, its defaults, the refused summary DANFE and the information its PDFs carry.

#include "tests/fiscal/printing/danfe/nota_nfce.h"

#include "fiscal/printing/danfe/fyxo_nfe_danfe_rl.h"
#include "fiscal/vocabulary/fyxo_nfe_exception.h"

#include <gtest/gtest.h>

namespace {

using namespace fiscal;
using namespace fiscal::printing;

// Exercises an A4 printer object alone, with no fiscal component attached and no page prepared.
// The type set through SetTipoDANFE is the state most of the behaviour hangs on: it picks the
// layout and decides whether the GTIN column may be on. Tests build their own printer, so no
// setting carries over from one to the next. The PDF information comes from a free function that
// takes the note and a flag, so it needs no printer at all.
TEST(FyxoNFeDANFeRL, ChoosesTheLayoutByTipoDANFEWithPortraitForEveryOtherType) {
  const struct { TpcnTipoImpressao tipo; LayoutDANFe layout; } casos[] = {
      {tiRetrato, LayoutDANFe::Retrato},         {tiPaisagem, LayoutDANFe::Paisagem},
      {tiSimplificado, LayoutDANFe::Simplificado}, {tiSemGeracao, LayoutDANFe::Retrato},
      {tiNFCe, LayoutDANFe::Retrato},            {tiMsgEletronica, LayoutDANFe::Retrato},
  };
  for (const auto& c : casos) {
    FyxoNFeDANFeRL p;
    p.SetTipoDANFE(c.tipo);
    EXPECT_EQ(p.LayoutEscolhido(), c.layout) << c.tipo;
  }
}

// Portrait wins whichever call comes first: the flag reads false when requested under portrait and
// again after a switch back to it. The request is repeated under landscape, so nothing here
// settles whether an earlier refused one is remembered.
TEST(FyxoNFeDANFeRL, PortraitKeepsTheGtinColumnOff) {
  FyxoNFeDANFeRL p;
  p.SetExibeEAN(true);
  EXPECT_FALSE(p.ExibeEAN()) << "portrait is the default type";
  p.SetTipoDANFE(tiPaisagem);
  p.SetExibeEAN(true);
  EXPECT_TRUE(p.ExibeEAN());
  p.SetTipoDANFE(tiRetrato);
  EXPECT_FALSE(p.ExibeEAN()) << "switching to portrait clears it";
}

TEST(FyxoNFeDANFeRL, StartsWithTheDefaultsItsLayoutsExpect) {
  const FyxoNFeDANFeRL p;
  EXPECT_EQ(p.LarguraCodProd, 54);
  EXPECT_EQ(p.AltLinhaComun, 30);
  EXPECT_EQ(p.EspacoEntreProdutos, 7);
  EXPECT_EQ(p.CorDestaqueProdutos, 0xFFFFFFu);
  EXPECT_TRUE(p.MarcadAgua.empty());
  EXPECT_FALSE(p.LogoemCima);
  EXPECT_FALSE(p.ImprimeContinuacaoDadosAdicionaisPrimeiraPagina);
  EXPECT_EQ(p.Fonte.Nome, nfTimesNewRoman);
  EXPECT_FALSE(p.Fonte.Negrito);
  EXPECT_EQ(p.Fonte.TamanhoFonteRazaoSocial, 8);
  EXPECT_EQ(p.Fonte.TamanhoFonteEndereco, 0);
  EXPECT_EQ(p.Fonte.TamanhoFonteInformacoesComplementares, 8);
  EXPECT_EQ(p.Fonte.TamanhoFonteDemaisCampos, 8);
  EXPECT_EQ(nomeDaFonte(nfCourierNew), "Courier New");
  EXPECT_EQ(nomeDaFonte(nfArial), "Arial");
  EXPECT_EQ(nomeDaFonte(nfTimesNewRoman), "Times New Roman");
}

TEST(FyxoNFeDANFeRL, RefusesTheSummaryDanfe) {
  FyxoNFeDANFeRL p;
  try {
    p.ImprimirDANFEResumido();
    // Without this line a call that simply returned would pass, since the message is compared only
    // inside the handler.
    FAIL() << "the A4 printer has no summary DANFE";
  } catch (const EFyxoNFeException& e) {
    EXPECT_EQ(std::string(e.what()), "ImprimirDANFEResumido não implementado em: TFyxoNFeDANFeRL");
  }
}

TEST(FyxoNFeDANFeRL, PdfTitleAndKeywordsNameTheNote) {
  nfe::NFe n = testsupport::notaNFCe(1);
  n.Dest.xNome = "Cliente Exemplo";
  n.Dest.CNPJCPF = "98765432000110";
  // The raw value counts ten-thousandths, so 12345000 is 1234.5 and appears as 1.234,50 in the
  // keywords.
  n.Total.ICMSTot.vNF = platform::Currency::fromRaw(12345000);
  // The flag affects the note number alone: 1234 is padded to nine digits and grouped as
  // 000.001.234, or left bare. Date, CNPJ and total read the same in both cases.
  const struct { bool formatar; std::string numero; } casos[] = {{true, "000.001.234"}, {false, "1234"}};
  for (const auto& c : casos) {
    const InformacaoPDF info = AdicionaInformacaoPDF(n, c.formatar);
    EXPECT_EQ(info.titulo, "DANFE - Nota fiscal nº " + c.numero);
    EXPECT_EQ(info.palavrasChave, "Número:" + c.numero +
                                      "; Data de emissão: 15/01/2024; Destinatário: Cliente Exemplo; "
                                      "CNPJ: 98765432000110; Valor total: 1.234,50");
  }
}

}  // namespace
