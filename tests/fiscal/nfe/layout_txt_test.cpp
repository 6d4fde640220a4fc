// The TXT layouts and the field writer's TXT output filled from them.

#include "fiscal/nfe/layout_txt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fiscal/nfe/gerador.h"

using namespace fiscal;
using namespace fiscal::nfe;

namespace {

std::vector<std::string> linhas(const std::string& texto) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < texto.size()) {
    const size_t fim = texto.find("\n\r", i);
    out.push_back(texto.substr(i, fim - i));
    i = fim + 2;
  }
  return out;
}

TEST(LayoutTXT, LineCountsPerVersion) {
  EXPECT_EQ(linhas(CarregarLayoutTXT("1.10")).size(), 87u);
  EXPECT_EQ(linhas(CarregarLayoutTXT("2.00")).size(), 105u);
  EXPECT_EQ(linhas(CarregarLayoutTXT("3.10")).size(), 118u);
  EXPECT_EQ(linhas(CarregarLayoutTXT("4.00")).size(), 130u);
  EXPECT_EQ(CarregarLayoutTXT("4.0"), "");
}

TEST(LayoutTXT, RowsOfVersion400) {
  const auto l = linhas(CarregarLayoutTXT("4.00"));
  auto tem = [&](const std::string& linha) { return std::find(l.begin(), l.end(), linha) != l.end(); };
  EXPECT_EQ(l[0], "<B>NOTA FISCAL|1");
  EXPECT_EQ(l[1], "<B01>     A|4.00|^ID^");
  EXPECT_TRUE(l[2].starts_with("<B01>     B|CUF\xC2\xA8|CNF\xC2\xA8|NATOP\xC2\xA8|MOD\xC2\xA8"));
  EXPECT_TRUE(tem("<C01>  C02A|CPF\xC2\xA8"));
  EXPECT_TRUE(tem("<N01>     N|"));
  EXPECT_TRUE(tem("<Q01>     Q"));
  EXPECT_TRUE(tem("<YA09> YA09|VTROCO\xC2\xA8"));
  EXPECT_TRUE(tem("<X26>   X33|NLACRE\xC2\xA8"));
  EXPECT_EQ(l[129], "<ZD07> ZD07|IDCSRT\xC2\xA8|HASHCSRT\xC2\xA8");
  EXPECT_EQ(linhas(CarregarLayoutTXT("1.10"))[1], "<B01>     A|1.10|^ID^");
  EXPECT_NE(CarregarLayoutTXT("2.00").find("|DSAIENT\xC2\xA8|HSAIENT\xC2\xA8|TPNF"), std::string::npos);
}

TEST(LayoutTXT, FieldWriterFillsRecordsAndDropsUnwrittenOnes) {
  Gerador g;
  g.setLayoutArquivoTXT(CarregarLayoutTXT("4.00"));
  g.wGrupo("infNFe versao=\"4.00\"", "A01");
  g.wGrupo("emit", "C01");
  g.wCampoCNPJCPF("C02", "C02a", "529.982.247-25");
  g.wCampo(tcStr, "C03", "xNome", 1, 60, 1, "LOJA");
  g.wCampo(tcStr, "C04", "xFant", 1, 60, 0, "");
  g.wGrupo("/emit");
  g.wGrupo("transp", "X01");  // a record none of whose fields is written
  g.wGrupo("/transp");
  g.gtAjustarRegistros("NFe123");
  EXPECT_EQ(g.ArquivoFormatoTXT, "C|LOJA||||||\r\nC02a|52998224725\r\n");
}

TEST(LayoutTXT, DocumentIdGoesIntoTheSecondLine) {
  Gerador g;
  g.setLayoutArquivoTXT(CarregarLayoutTXT("4.00"));
  g.gtNivel("B");
  g.gtNivel("B01");
  g.gtAjustarRegistros("NFe35");
  EXPECT_TRUE(g.ArquivoFormatoTXT.starts_with("NOTA FISCAL|1\r\nA|4.00|NFe35\r\n"));
}

// A field fills its placeholder in the latest record of its id only: an earlier item's line keeps
// what was written for it, even where that left a field empty.
TEST(LayoutTXT, AFieldFillsOnlyTheLatestRecordOfItsId) {
  Gerador g;
  g.setLayoutArquivoTXT(CarregarLayoutTXT("4.00"));
  g.wGrupo("det nItem=\"1\"", "H01");
  g.wGrupo("/det");
  g.wGrupo("det nItem=\"2\"", "H01");
  g.wGrupo("prod", "I01");
  g.wCampo(tcStr, "I02", "cProd", 1, 60, 1, "P2");
  g.wGrupo("/prod");
  g.IDNivel = "H01";  // back to the item's own record, as the item writer does
  g.wCampo(tcStr, "V01", "infAdProd", 1, 500, 0, "SO NO SEGUNDO");
  g.wGrupo("/det");
  g.gtAjustarRegistros("NFe1");
  EXPECT_EQ(g.ArquivoFormatoTXT, "H|1|\r\nH|2|SO NO SEGUNDO\r\nI|P2||||||||||||||||||||||||\r\n");
}

// Sized so that rescanning the text for every field would take minutes; each record keeps its
// own values.
TEST(LayoutTXT, ManyRecordsAreFilledEachWithItsOwnValues) {
  constexpr int kItens = 20000;
  Gerador g;
  g.setLayoutArquivoTXT(CarregarLayoutTXT("4.00"));
  std::string esperado;
  for (int i = 1; i <= kItens; ++i) {
    const std::string n = std::to_string(i);
    g.wGrupo("det nItem=\"" + n + "\"", "H01");
    g.wCampo(tcStr, "V01", "infAdProd", 1, 500, 0, "ITEM " + n);
    g.wGrupo("/det");
    esperado += "H|" + n + "|ITEM " + n + "\r\n";
  }
  g.gtAjustarRegistros("NFe1");
  EXPECT_EQ(g.ArquivoFormatoTXT, esperado);
}

// Between documents the caller clears the text; a text changed from outside while a document is
// written is followed too (its records are found again from their ids).
TEST(LayoutTXT, TheTextClearedOrChangedFromOutsideIsFollowed) {
  Gerador g;
  g.setLayoutArquivoTXT(CarregarLayoutTXT("4.00"));
  g.wGrupo("emit", "C01");
  g.wCampo(tcStr, "C03", "xNome", 1, 60, 1, "PRIMEIRA");
  g.gtAjustarRegistros("NFe1");
  g.ArquivoFormatoTXT.clear();

  g.wGrupo("det nItem=\"1\"", "H01");
  g.wGrupo("emit", "C01");
  g.ArquivoFormatoTXT.insert(0, "<X>       X|FORA\r\n");
  g.wCampo(tcStr, "C03", "xNome", 1, 60, 1, "SEGUNDA");
  g.IDNivel = "H01";
  g.wCampo(tcStr, "V01", "infAdProd", 1, 500, 0, "DEPOIS");
  g.gtAjustarRegistros("NFe2");
  EXPECT_EQ(g.ArquivoFormatoTXT, "X|FORA\r\nH|1|DEPOIS\r\nC|SEGUNDA||||||\r\n");
}

}  // namespace
