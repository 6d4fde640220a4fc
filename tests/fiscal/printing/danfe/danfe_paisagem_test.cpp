// The landscape A4 DANFE read from its prepared pages: the page, the stub strip and its place,
// the turned titles, the grids, the item columns and line heights, and what printing leaves on
// the printer.

#include "tests/fiscal/printing/danfe/danfe_retrato_paginas.h"

#include "fiscal/printing/danfe/danfe_paisagem_layout.h"
#include "tests/support/qt_app_environment.h"

#include <gtest/gtest.h>

namespace {

using namespace fiscal;
using namespace fiscal::printing;
using fiscal::nfe::NFe;
using platform::Currency;
using platform::report::DrawItem;
using testsupport::Pagina;

struct Paisagem : testsupport::DanfeRetratoFixture {
  Paisagem() { danfe.SetTipoDANFE(tiPaisagem); }
  platform::report::PreparedReport preparado(const NFe& n) { return danfe.Preparar({&n}); }
};

// Every turned text of a page, and the rectangle of the first item of an element.
std::vector<std::string> girados(const platform::report::PreparedPage& p) {
  std::vector<std::string> t;
  for (const auto& it : p.items)
    if (it.kind == DrawItem::Kind::TurnedText) t.push_back(it.text);
  return t;
}
const DrawItem* item(const platform::report::PreparedPage& p, const std::string& nome) {
  for (const auto& it : p.items)
    if (it.element == nome || (it.kind == DrawItem::Kind::Band && it.band.find(nome) != std::string::npos)) return &it;
  return nullptr;
}
bool contem(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

void duplicatas(NFe& n, int quantas) {
  for (int i = 0; i < quantas; ++i) {
    auto& d = n.Cobr.Dup.New();
    d.nDup = std::to_string(i + 1);
    d.dVenc = platform::DateTime(2024, 2, 10);
    d.vDup = Currency::fromDouble(10);
  }
}

TEST(DanfePaisagem, PrintsOnALandscapePageWithTurnedTitlesTheShortSeriesAndLongCaptions) {
  Paisagem f;
  NFe n = testsupport::notaNFe();
  n.Ide.serie = 1;
  const auto r = f.preparado(n);
  ASSERT_EQ(r.pages.size(), 1u);
  EXPECT_NEAR(r.pages[0].width, 1123, 0.5);
  EXPECT_NEAR(r.pages[0].height, 794, 0.5);
  const Pagina p = testsupport::ler(r)[0];
  EXPECT_EQ(p["rllSERIE1"], "SÉRIE 1");
  const auto t = girados(r.pages[0]);
  for (const char* titulo : {"DESTINATÁRIO", "/ REMETENTE", "CÁLCULO", "DO IMPOSTO", "TRANSPORTADOR", "VOL. TRANSP.",
                             "DADOS", "ADICIONAIS", "NF-e", "SÉRIE 1", "DATA DE RECEBIMENTO"})
    EXPECT_TRUE(contem(t, titulo)) << titulo;
  EXPECT_FALSE(p.textos.count("rllTituloDestinatario")) << "no horizontal block title";
  EXPECT_EQ(p["lblDadosDoProduto"], "DADOS DO PRODUTO / SERVIÇOS");
  EXPECT_EQ(p["rllMsgAutenticidade2"], "www.nfe.fazenda.gov.br/portal ou no site da Sefaz autorizadora");
  EXPECT_FALSE(p.textos.count("rllMsgAutenticidade3"));
  EXPECT_NE(p["rlmEndereco"].find(" CEP:"), std::string::npos);
  EXPECT_EQ(p["rlmEndereco"].find("- CEP:"), std::string::npos);
  for (const char* l : {"BASE CÁLC. ICMS SUBSTITUIÇÃO", "VALOR DO ICMS SUBSTITUIÇÃO", "OUTRAS DESPESAS ACESSÓRIAS"}) {
    bool achou = false;
    for (const auto& [nome, texto] : p.textos) achou = achou || texto == l;
    EXPECT_TRUE(achou) << l;
  }
}

TEST(DanfePaisagem, TheEanColumnPrintsOnlyInLandscapeWhenAsked) {
  const NFe n = testsupport::notaNFe(2);
  Paisagem f;
  EXPECT_FALSE(testsupport::ler(f.preparado(n))[0].textos.count("txtEAN"));
  f.danfe.SetExibeEAN(true);
  const Pagina p = testsupport::ler(f.preparado(n))[0];
  EXPECT_EQ(p["txtEANTitulo"], "EAN");
  EXPECT_EQ(p.vezes.at("txtEAN"), 2);
  // The description moves right past the EAN column.
  EXPECT_GT(p.posicoes.at("txtDescricao").left(), p.posicoes.at("txtEAN").right());

  f.danfe.SetTipoDANFE(tiRetrato);
  f.danfe.SetExibeEAN(true);
  EXPECT_FALSE(testsupport::ler(f.preparado(n))[0].textos.count("txtEANTitulo")) << "never in portrait";
}

TEST(DanfePaisagem, InstalmentGridsHaveFiveColumnsOfFifteenSlots) {
  const struct {
    int quantas;
    int quadro, banda;
    const char* titulo;
  } casos[] = {{3, 27, 28, "DUPL"}, {7, 39, 40, "DUPLICATA"}, {16, 51, 52, "DUPLICATA"}};
  for (const auto& c : casos) {
    const auto g = paisagem::grade(c.quantas);
    EXPECT_EQ(g.alturaQuadro, c.quadro) << c.quantas;
    EXPECT_EQ(g.alturaBanda, c.banda) << c.quantas;
    Paisagem f;
    NFe n = testsupport::notaNFe(1);
    duplicatas(n, c.quantas);
    const auto r = f.preparado(n);
    const Pagina p = testsupport::ler(r)[0];
    EXPECT_EQ(p.posicoes.at("rlbFatura").height(), c.banda) << c.quantas;
    EXPECT_EQ(p.posicoes.at("rlbFaturaQuadro").height(), c.quadro) << c.quantas;
    EXPECT_TRUE(contem(girados(r.pages[0]), c.titulo)) << c.quantas;
    EXPECT_EQ(p["rllFatNum" + std::to_string(std::min(c.quantas, 15))], std::to_string(std::min(c.quantas, 15)));
    EXPECT_FALSE(p.textos.count("rllFatNum16")) << "a 16th instalment is not printed";
  }
  EXPECT_TRUE(paisagem::grade(5).tituloCurto);
  EXPECT_FALSE(paisagem::grade(6).tituloCurto);
}

TEST(DanfePaisagem, TheStubStripStandsByPosCanhotoOnPageOneOnly) {
  Paisagem f;
  f.danfe.PosCanhoto = fiscal::printing::prRodape;
  const NFe n = testsupport::notaNFe(90);
  const auto r = f.preparado(n);
  ASSERT_GT(r.pages.size(), 1u);
  const DrawItem* frase = item(r.pages[0], "rllRecebemosDe");
  ASSERT_NE(frase, nullptr);
  EXPECT_GT(frase->rect.left(), 1024) << "right of the cut line";
  EXPECT_NE(item(r.pages[0], "rliDivisao"), nullptr);
  EXPECT_EQ(item(r.pages[1], "rllRecebemosDe"), nullptr);
  EXPECT_EQ(item(r.pages[1], "rliDivisao"), nullptr);
  // Without the strip the header spans the width the strip left.
  const DrawItem* chave1 = item(r.pages[0], "rliChave");
  const DrawItem* chave2 = item(r.pages[1], "rliChave");
  ASSERT_TRUE(chave1 && chave2);
  EXPECT_GT(chave2->rect.right(), chave1->rect.right() + 40);

  Paisagem esquerda;
  const auto l = esquerda.preparado(testsupport::notaNFe(1));
  EXPECT_LT(item(l.pages[0], "rllRecebemosDe")->rect.left(), item(l.pages[0], "rliEmitente")->rect.left());
}

TEST(DanfePaisagem, ItemLinesAreTenHighUnderCourierAndElevenOtherwise) {
  const struct {
    TNomeFonte fonte;
    int espaco, altura;
  } casos[] = {{nfCourierNew, 7, 10}, {nfArial, 7, 11}, {nfTimesNewRoman, 7, 11}, {nfArial, 13, 11}, {nfArial, 14, 14}};
  for (const auto& c : casos) {
    EXPECT_EQ(paisagem::alturaLinhaItem(c.fonte, c.espaco), c.altura) << c.fonte << " " << c.espaco;
    Paisagem f;
    f.danfe.Fonte.Nome = c.fonte;
    f.danfe.EspacoEntreProdutos = c.espaco;
    const Pagina p = testsupport::ler(f.preparado(testsupport::notaNFe(2)))[0];
    EXPECT_EQ(p.posicoes.at("rlbItens").height(), c.altura);
  }
}

TEST(DanfePaisagem, APercentageDiscountLeavesTheNetTotalSettingAsItWas) {
  Paisagem f;
  f.danfe.ImprimeDescPorPercentual = true;
  f.danfe.ImprimeTotalLiquido = true;
  NFe n = testsupport::notaNFe(1);
  n.Det[0].Prod.qCom = Currency::fromDouble(2);
  n.Det[0].Prod.vUnCom = 50;
  n.Det[0].Prod.vProd = Currency::fromDouble(100);
  n.Det[0].Prod.vDesc = Currency::fromDouble(10);
  n.Total.ICMSTot.vDesc = Currency::fromDouble(10);
  const Pagina p = testsupport::ler(f.preparado(n))[0];
  EXPECT_EQ(p["txtValorDescontoTitulo"], "PERC.(%) DESCONTO");
  EXPECT_EQ(p["txtValorDesconto"], "10,00");
  EXPECT_EQ(p["txtValorTotal"], "100,00");
  EXPECT_TRUE(f.danfe.ImprimeTotalLiquido) << "the next print keeps the net total";

  f.danfe.ImprimeDescPorPercentual = false;
  const Pagina q = testsupport::ler(f.preparado(n))[0];
  EXPECT_EQ(q["txtValorTotalTitulo"], "VALOR DESCONTO");
  EXPECT_EQ(q["txtValorDescontoTitulo"], "VALOR LÍQUIDO");
  EXPECT_EQ(q["txtValorTotal"], "10,00");
  EXPECT_EQ(q["txtValorDesconto"], "90,00");
}

}  // namespace

namespace {

TEST(DanfePaisagem, CancelledCodesShowNoGreyBarUnlessTheNoteIsMarkedCancelled) {
  const struct {
    bool cancelada;
    int cStat;
    bool barra;
  } casos[] = {{false, 101, false}, {false, 135, false}, {false, 155, false}, {true, 100, true}, {false, 110, true}};
  for (const auto& c : casos) {
    Paisagem f;
    f.danfe.Cancelada = c.cancelada;
    NFe n = testsupport::notaNFe(1);
    n.procNFe.cStat = c.cStat;
    const Pagina p = testsupport::ler(f.preparado(n))[0];
    EXPECT_EQ(p.bandas.count("rlbCanceladaDenegada"), c.barra ? 1u : 0u) << c.cStat << " " << c.cancelada;
  }
  Paisagem f;
  NFe n = testsupport::notaNFe(1);
  n.procNFe.cStat = 0;
  EXPECT_FALSE(testsupport::ler(f.preparado(n))[0].textos.count("rllHomologacao"))
      << "no not-protocolled warning in the additional data";
}

}  // namespace

namespace {

TEST(DanfePaisagem, OlderLayoutsPrintCashPaymentWithItsAccent) {
  Paisagem f;
  NFe n = testsupport::notaNFe(1);
  n.infNFe.Versao = 3.10;
  n.Ide.indPag = ipVista;
  const Pagina p = testsupport::ler(f.preparado(n))[0];
  EXPECT_EQ(p["rllFaturaDados"], "PAGAMENTO À VISTA");
}

}  // namespace

namespace {

TEST(DanfePaisagem, ValuesPrintOnePointAboveTheOtherFieldsInEveryFace) {
  for (TNomeFonte nome : {nfTimesNewRoman, nfCourierNew, nfArial}) {
    Paisagem f;
    f.danfe.Fonte.Nome = nome;
    f.danfe.Fonte.Negrito = true;
    const Pagina p = testsupport::ler(f.preparado(testsupport::notaNFe(1)))[0];
    const auto fonte = p.fontes.at("rllDestNome");
    EXPECT_EQ(fonte.points, 9) << nome;
    EXPECT_TRUE(fonte.bold) << nome;
    EXPECT_EQ(fonte.name, nomeDaFonte(nome));
  }
}

}  // namespace
