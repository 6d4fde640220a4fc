// Every item of a note on its DANFE, in every A4 layout, whatever the first page's blocks leave for
// the items: pick-up and delivery places, many instalments, few or many items, and the notes of the
// test fixtures. Each item code prints as often as the note holds it, inside its band, and no band
// reaches into a page's footers.

#include "tests/fiscal/printing/danfe/danfe_retrato_paginas.h"

#include "platform/text.h"
#include "tests/support/qt_app_environment.h"

#include <QRectF>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

using namespace fiscal;
using fiscal::nfe::NFe;
using platform::Currency;
using platform::report::DrawItem;
using platform::report::PreparedReport;

const char* nomeDoTipo(TpcnTipoImpressao t) {
  return t == tiPaisagem ? "paisagem" : t == tiSimplificado ? "simplificado" : "retrato";
}

std::string codigoDoItem(int i) {
  char b[16];
  std::snprintf(b, sizeof b, "PRD-%03d", i + 1);
  return b;
}

NFe notaCom(int itens, int parcelas, bool locais) {
  NFe n = testsupport::notaNFe(itens);
  for (int i = 0; i < n.Det.Count(); ++i) {
    n.Det[i].Prod.nItem = i + 1;
    n.Det[i].Prod.cProd = codigoDoItem(i);
    n.Det[i].Prod.cEAN = "SEM GTIN";
  }
  if (parcelas > 0) n.Cobr.Fat.nFat = "FAT-1";
  for (int i = 0; i < parcelas; ++i) {
    auto& d = n.Cobr.Dup.New();
    d.nDup = std::to_string(i + 1);
    d.dVenc = platform::DateTime(2024, 2, 10);
    d.vDup = Currency::fromDouble(10);
  }
  if (locais) {
    for (nfe::Local* l : {&n.Retirada, &n.Entrega}) {
      l->CNPJCPF = "12345678000195";
      l->xNome = "Depósito Central";
      l->xLgr = "Rua do Porto";
      l->nro = "10";
      l->xBairro = "Centro";
      l->xMun = "Santos";
      l->UF = "SP";
    }
  }
  return n;
}

// How many times each text prints, counting only texts drawn whole inside their band as placed,
// and the bands (or their texts) that reach into the footers of their page.
struct Leitura {
  std::map<std::string, int> vezes;
  std::vector<std::string> sobrepostos;
};

Leitura ler(const PreparedReport& r) {
  Leitura out;
  for (size_t pg = 0; pg < r.pages.size(); ++pg) {
    const auto& page = r.pages[pg];
    double rodape = page.height;
    for (const auto& it : page.items)
      if (it.kind == DrawItem::Kind::Band && it.band.rfind("PageFooter ", 0) == 0)
        rodape = std::min(rodape, it.rect.top());
    for (const auto& it : page.items) {
      if (it.kind == DrawItem::Kind::Band) {
        if (it.band.rfind("PageFooter ", 0) != 0 && it.rect.bottom() > rodape + 0.01)
          out.sobrepostos.push_back("p" + std::to_string(pg + 1) + " " + it.band);
        continue;
      }
      if (it.kind != DrawItem::Kind::Text) continue;
      const bool cortado = !it.clipRect.isNull() && (it.rect.bottom() > it.clipRect.bottom() + 0.01 ||
                                                     it.rect.top() < it.clipRect.top() - 0.01);
      if (!cortado) ++out.vezes[it.text];
    }
  }
  return out;
}

struct Caso {
  TpcnTipoImpressao tipo;
  int itens;
  int parcelas;
  bool locais;
};

std::string nomeDoCaso(const ::testing::TestParamInfo<Caso>& i) {
  const Caso& c = i.param;
  return std::string(nomeDoTipo(c.tipo)) + "_" + std::to_string(c.itens) + "_itens_" + std::to_string(c.parcelas) +
         "_parcelas" + (c.locais ? "_com_retirada_e_entrega" : "");
}

std::vector<Caso> casos() {
  std::vector<Caso> v;
  for (auto tipo : {tiRetrato, tiPaisagem, tiSimplificado})
    for (int parcelas : {0, 6, 24, 36, 60})
      for (int itens : {1, 12, 60})
        for (bool locais : {false, true}) v.push_back({tipo, itens, parcelas, locais});
  return v;
}

class DanfeItens : public ::testing::TestWithParam<Caso> {};

TEST_P(DanfeItens, EveryItemCodePrintsOnceAndNoBandRunsIntoTheFooters) {
  const Caso& c = GetParam();
  testsupport::DanfeRetratoFixture f;
  f.danfe.SetTipoDANFE(c.tipo);
  const NFe n = notaCom(c.itens, c.parcelas, c.locais);
  const Leitura l = ler(f.danfe.Preparar({&n}, true));
  for (int i = 0; i < c.itens; ++i) EXPECT_EQ(l.vezes.count(codigoDoItem(i)) ? l.vezes.at(codigoDoItem(i)) : 0, 1)
      << codigoDoItem(i);
  EXPECT_TRUE(l.sobrepostos.empty()) << ::testing::PrintToString(l.sobrepostos);
}

INSTANTIATE_TEST_SUITE_P(Notas, DanfeItens, ::testing::ValuesIn(casos()), nomeDoCaso);

TEST(DanfeItensDasFixtures, EveryItemCodeOfTheFixtureNotesPrintsAsOftenAsTheNoteHoldsIt) {
  for (const char* arquivo : {"nfe_assinada.xml", "nfe_w_maxima.xml", "nfe_w_nfce.xml", "nfe_w_nota.xml"}) {
    std::ifstream in(std::string(VONDREL_SOURCE_ROOT) + "/tests/fixtures/nfe/" + arquivo, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    NFe n;
    n.SetXMLString(ss.str());
    ASSERT_GT(n.Det.Count(), 0) << arquivo;
    std::map<std::string, int> esperado;
    for (int i = 0; i < n.Det.Count(); ++i) ++esperado[n.Det[i].Prod.cProd];
    for (auto tipo : {tiRetrato, tiPaisagem, tiSimplificado}) {
      testsupport::DanfeRetratoFixture f;
      f.danfe.SetTipoDANFE(tipo);
      const Leitura l = ler(f.danfe.Preparar({&n}, true));
      for (const auto& [codigo, vezes] : esperado) {
        // A code may also stand in another text of the page (the stub, a description): at least
        // as often as the note holds it, inside its band.
        const int lidas = l.vezes.count(codigo) ? l.vezes.at(codigo) : 0;
        EXPECT_GE(lidas, vezes) << arquivo << " " << nomeDoTipo(tipo) << " " << codigo;
      }
      EXPECT_TRUE(l.sobrepostos.empty()) << arquivo << " " << nomeDoTipo(tipo) << " "
                                         << ::testing::PrintToString(l.sobrepostos);
    }
  }
}

}  // namespace

namespace {

std::string semEspacosDuplos(std::string s) {
  std::string out;
  for (char c : s)
    if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
  return std::string(platform::trimmed(out));
}

// The drawn boxes of an element's text items against its cell: from the caption's left edge less
// its inset to its right edge plus the inset, from the row's top line to the value's bottom.
struct Desenho {
  std::string texto;
  std::vector<std::string> fora;
};

Desenho desenho(const platform::report::PreparedPage& page, const std::string& valor) {
  const DrawItem* legenda = nullptr;
  for (const auto& it : page.items)
    if (it.element == valor + "Titulo" && it.kind == DrawItem::Kind::Text) legenda = &it;
  Desenho d;
  if (!legenda) {
    d.fora.push_back("sem legenda");
    return d;
  }
  double base = 0;
  for (const auto& it : page.items)
    if (it.element == valor && it.kind == DrawItem::Kind::Text) base = std::max(base, it.rect.bottom());
  const QRectF celula(legenda->rect.left() - 3, legenda->rect.top() - 1, legenda->rect.width() + 6,
                      base - legenda->rect.top() + 1);
  for (const auto& it : page.items) {
    if (it.element != valor || it.kind != DrawItem::Kind::Text) continue;
    d.texto += (d.texto.empty() ? "" : " ") + it.text;
    double x = it.rect.left();
    if (it.align == platform::report::Align::Right) x = it.rect.right() - it.textWidth;
    if (it.align == platform::report::Align::Centre) x = it.rect.left() + (it.rect.width() - it.textWidth) / 2;
    const QRectF caixa(x, it.rect.top(), it.textWidth, it.emSize);
    if (it.clip || !celula.adjusted(-0.01, -0.01, 0.01, 0.01).contains(caixa) || caixa.intersects(legenda->rect))
      d.fora.push_back(it.text);
  }
  return d;
}

TEST(DanfeValoresInteiros, LongRecipientValuesPrintWholeInsideTheirCellsInPortraitAndLandscape) {
  const std::string nome = "COMERCIO VAREJISTA E ATACADISTA DE BEBIDAS S/A FILIAL NORTE1";
  const std::string rua = "AVENIDA PRESIDENTE JUSCELINO KUBITSCHEK DE OLIVEIRA SUL ABCD";
  const std::string bairro = "JARDIM DAS ACACIAS E DOS IPES AMARELOS DO MORRO GRANDE NORTE";
  const std::string natOp = "VENDA DE MERCADORIA ADQUIRIDA OU RECEBIDA DE TERCEIROS FORA1";
  ASSERT_EQ(platform::utf8Length(nome), 60u);
  ASSERT_EQ(platform::utf8Length(rua), 60u);
  ASSERT_EQ(platform::utf8Length(bairro), 60u);
  ASSERT_EQ(platform::utf8Length(natOp), 60u);
  NFe n = testsupport::notaNFe(2);
  n.Dest.xNome = nome;
  n.Dest.EnderDest.xLgr = rua;
  n.Dest.EnderDest.nro = "12345";
  n.Dest.EnderDest.xCpl = "BLOCO B";
  n.Dest.EnderDest.xBairro = bairro;
  n.Ide.natOp = natOp;
  for (auto tipo : {tiRetrato, tiPaisagem}) {
    testsupport::DanfeRetratoFixture f;
    f.danfe.SetTipoDANFE(tipo);
    const auto r = f.danfe.Preparar({&n}, true);
    const struct {
      const char* campo;
      std::string valor;
    } campos[] = {{"rllDestNome", nome},
                  {"rllDestEndereco", rua + ", 12345 BLOCO B"},
                  {"rllDestBairro", bairro},
                  {"rllNatOperacao", natOp}};
    for (const auto& c : campos) {
      const Desenho d = desenho(r.pages.at(0), c.campo);
      EXPECT_EQ(semEspacosDuplos(d.texto), c.valor) << nomeDoTipo(tipo) << " " << c.campo;
      EXPECT_TRUE(d.fora.empty()) << nomeDoTipo(tipo) << " " << c.campo << " " << ::testing::PrintToString(d.fora);
    }
  }
}

}  // namespace

namespace {

TEST(DanfeTextosLiterais, PageFieldsInTheNotesTextsPrintAsWrittenAndTheSheetNumberIsFilled) {
  NFe n = testsupport::notaNFe(1);
  n.Emit.xNome = "Loja {page} de {lastpage}";
  n.Dest.xNome = "Cliente {now}";
  n.Det[0].Prod.xProd = "Produto {page}/{lastpage} <b>&";
  for (auto tipo : {tiRetrato, tiPaisagem, tiSimplificado}) {
    testsupport::DanfeRetratoFixture f;
    f.danfe.SetTipoDANFE(tipo);
    std::string todos;
    for (const auto& page : f.danfe.Preparar({&n}, true).pages)
      for (const auto& it : page.items)
        if (it.kind == DrawItem::Kind::Text) todos += it.text + "\n";
    EXPECT_NE(todos.find("Produto {page}/{lastpage} <b>&"), std::string::npos) << nomeDoTipo(tipo) << todos;
    if (tipo != tiSimplificado) {
      EXPECT_NE(todos.find("Cliente {now}"), std::string::npos) << nomeDoTipo(tipo);
      EXPECT_NE(todos.find("fl. 1/1"), std::string::npos) << nomeDoTipo(tipo);
    }
  }
}

}  // namespace

namespace {

// Every text field of the blocks at its schema's greatest length, in letters as wide as a text
// usually holds: the cells that still cut a value are the ones named here, and only those.
TEST(DanfeValoresInteiros, AtTheSchemaMaximumOnlyTheseCellsCutTheirValueWithAnEllipsis) {
  const auto texto = [](size_t n) {
    std::string s;
    const std::string palavras = "COMERCIAL ATACADISTA DE BEBIDAS NORTE SUL LESTE OESTE ";
    while (s.size() < n) s += palavras;
    s.resize(n);
    while (!s.empty() && s.back() == ' ') s.back() = 'X';
    return s;
  };
  NFe n = testsupport::notaNFe(1);
  n.Ide.natOp = texto(60);
  for (nfe::Endereco* e : {&n.Dest.EnderDest}) {
    e->xLgr = texto(60);
    e->nro = texto(60);
    e->xCpl = texto(60);
    e->xBairro = texto(60);
    e->xMun = texto(60);
  }
  n.Dest.xNome = texto(60);
  for (nfe::Local* l : {&n.Retirada, &n.Entrega}) {
    l->xNome = texto(60);
    l->xLgr = texto(60);
    l->nro = texto(60);
    l->xCpl = texto(60);
    l->xBairro = texto(60);
    l->xMun = texto(60);
    l->UF = "SP";
  }
  n.Transp.Transporta.xNome = texto(60);
  n.Transp.Transporta.xEnder = texto(60);
  n.Transp.Transporta.xMun = texto(60);
  auto& vol = n.Transp.Vol.New();
  vol.esp = texto(60);
  vol.marca = texto(60);
  vol.nVol = texto(60);
  n.Cobr.Fat.nFat = texto(60);
  n.Cobr.Dup.New().nDup = texto(60);
  // Street, number and complement of 60 each share one cell; an instalment number or a volume's
  // species, brand or numbering of 60 wide letters outgrows its slot even at 5 points.
  const std::map<TpcnTipoImpressao, std::string> esperados = {
      {tiRetrato,
       "{ \"rllDestEndereco\", \"rllEntregaEndereco\", \"rllFatNum1\", \"rllRetiradaEndereco\", "
       "\"rllTransEspecie\", \"rllTransMarca\", \"rllTransNumeracao\" }"},
      {tiPaisagem, "{ \"rllEntregaEndereco\", \"rllRetiradaEndereco\" }"},
  };
  for (auto tipo : {tiRetrato, tiPaisagem}) {
    testsupport::DanfeRetratoFixture f;
    f.danfe.SetTipoDANFE(tipo);
    std::set<std::string> cortados;
    for (const auto& page : f.danfe.Preparar({&n}, true).pages)
      for (const auto& it : page.items)
        if (it.kind == DrawItem::Kind::Text && it.text.find("\u2026") != std::string::npos) cortados.insert(it.element);
    EXPECT_EQ(::testing::PrintToString(cortados), esperados.at(tipo)) << nomeDoTipo(tipo);
  }
}

}  // namespace
