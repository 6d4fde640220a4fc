// The Sintegra file of a month of NF-e and NFC-e recorded through the NF-e window and the point of
// sale (products and people saved through their editors), their documents made by the program's
// builder and writer and filed in the documents folder as a send files them, with a cancelled
// NF-e, a cancelled NFC-e, a refused and voided NFC-e and an NFC-e whose XML is missing. Every
// register is checked against the documents read back from the folder.

#include <gtest/gtest.h>

#include <QSqlQuery>

#include <algorithm>
#include <array>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>

#include "fiscal/nfe/nfe.h"
#include "fiscal/nfe/nfe_r.h"
#include "fiscal/nfe/nfe_w.h"
#include "fiscal/vocabulary/conversao.h"
#include "frontend/dados/arquivo_xml.h"
#include "frontend/nfe/frm_cad_nfe_dados.h"
#include "frontend/nfe/documento_do_banco.h"
#include "frontend/nfe/documento_do_banco_lote.h"
#include "frontend/nfe/nfe_do_banco.h"
#include "frontend/pdv/frm_cad_nfce_dados.h"
#include "frontend/relatorios/frm_sintegra.h"
#include "frontend/importacao/dm_import_nfe.h"
#include "frontend/importacao/frm_cad_import_nota.h"
#include "tests/frontend/importacao/nota_xml.h"
#include "tests/frontend/nfe/nfe_fixture.h"

namespace {

using fiscal::nfe::NFe;
using platform::Currency;
using platform::Date;

// An amount of a register (two implied places) as the cents of the document's fixed point.
int64_t centavos(Currency c) {
  const int64_t r = c.raw();
  return (r >= 0 ? r + 50 : r - 50) / 100;
}
std::string zeros(int64_t v, size_t n) {
  std::string s = std::to_string(v);
  return std::string(n > s.size() ? n - s.size() : 0, '0') + s;
}
std::string direita(const std::string& s, size_t n) { return s + std::string(n > s.size() ? n - s.size() : 0, ' '); }
std::string campo(const std::string& linha, size_t pos, size_t tam) { return linha.substr(pos - 1, tam); }

// One filed (or unfiled) note of the month.
struct Documento {
  int id = 0;
  int modelo = 55;
  std::string chave;
  NFe nota;  // as read back from the folder, or as the builder makes it when it was not filed
};

class SintegraPeriodoTest : public NfeFixture {
 protected:
  static constexpr int kAgua = 13;

  void SetUp() override {
    NfeFixture::SetUp();
    testsupport::TestDatabase::truncate({"nfe_pagamento", "financeiro", "nfe_xml"});
    // An exempt product (CST 40), saved as the others.
    db->executarSql("update emitente set CRT = 1 where NFE_EMITENTE_ID = 1");
    const long long agua = testsupport::produtoPeloEditor(
        *ctx, ui,
        {{"cProd", "C13"},
         {"DESCRICAO", "AGUA MINERAL"},
         {"NCM", "22011000"},
         {"uCom", "GF"},
         {"uTrib", "GF"},
         {"PIS_pPIS", "1,65"},
         {"COFINS_pCOFINS", "7,6"},
         {"PRECO", "1,5"}},
        {{"ICMS_orig", "Nacional"}, {"PIS_CST", "01"}, {"COFINSNT_CST", "01"}, {"ICMS_CSON", "102"}});
    EXPECT_EQ(agua, kAgua);
    db->executarSql("update emitente set CRT = 3 where NFE_EMITENTE_ID = 1");
    testsupport::produtoPeloEditor(*ctx, ui, {{"ICMS_pICMS", "0"}},
                                   {{"ICMS_CST", "40"}, {"ICMS_modBC", "Valor da operação"}}, agua);
    testsupport::TestDatabase::truncate({"movimento_estoque"});
    // The month is issued under the normal regime.
    db->executarSql("update emitente set CRT = 3, TELEFONE = '(11) 3000-0000' where NFE_EMITENTE_ID = 1");
    db->executarSql("update nfe_info set NUMERO = 119 where TIPOIMPRESSAO = 4");
    db->LeitorCB = true;
    db->insereQuantidade = false;
    db->nomeimpressora = "Caixa";
    usuario.sUserLogin = "caixa1";
    usuario.sUserID = "3";
    ui.shown.clear();
  }

  // An NF-e of `dia` to `cliente` recorded through the NF-e window: (product, quantity, price,
  // discount %) per item.
  int nfe(int dia, int cliente, const std::vector<std::tuple<int, double, double, double>>& itens) {
    clock.set(platform::DateTime(2026, 1, dia, 10, 0, 0));
    FrmCadNfeDados janela(*fctx, ui);
    janela.novo = 0;
    janela.FormActivate();
    janela.setCampo(janela.nota(), "CADASTRO_ID", cliente);
    janela.aoMudarDestinatario();
    for (const auto& [produto, q, u, desconto] : itens) {
      janela.produtoSelecionado = produto;
      janela.edtQuant = q;
      janela.edtValorUnit = u;
      janela.edtDesconti = desconto;
      janela.inserirItem();
    }
    EXPECT_TRUE(janela.gravarNota());
    const int id = janela.idnfe;
    janela.FormDestroy();
    return id;
  }

  // A sale of `dia` recorded at the point of sale's F9: (product, quantity) per item.
  int nfce(int dia, const std::vector<std::pair<int, std::string>>& itens) {
    clock.set(platform::DateTime(2026, 1, dia, 15, 0, 0));
    FrmCadNFCeDados pdv(*fctx, ui);
    pdv.impressoraInstalada = [](const std::string&) { return true; };
    pdv.substituirEnvio = [](FrmCadNFCeDados&) {};
    pdv.modoNovo = true;
    pdv.emit_nfce_id = 1;
    pdv.FormCreate();
    pdv.FormActivate();
    pdv.novaNFCe();
    for (const auto& [produto, q] : itens) {
      pdv.campopesq = 1;
      pdv.escolherPorDescricao(produto);
      pdv.edtQuantidade = q;
      pdv.adicionarItem();
    }
    EXPECT_TRUE(pdv.concluirVenda()) << (ui.shown.empty() ? "" : ui.shown.back().text);
    return pdv.idGravado;
  }

  // The note's document as the send makes it (the program's builder and XML writer), its row
  // authorised; filed in the documents folder unless `arquivar` is false. Returns the document as
  // read back from the folder (or as built).
  Documento autorizar(int id, int modelo, bool arquivar = true) {
    const std::string data = scalar("select DATA_EMI from nfe_dados where NFE_DADOS_ID = " + std::to_string(id));
    frontend::OpcoesMontagem opcoes{platform::DateTime(*platform::parseIsoDate(data), {12, 0, 0}), {}};
    opcoes.modelo = modelo;
    Documento d;
    d.id = id;
    d.modelo = modelo;
    frontend::montarDaNota(*dmNFE, id, d.nota, opcoes);
    fiscal::nfe::NFeW escritor(d.nota);
    escritor.GerarXml();
    d.chave = escritor.ChaveNFe();
    EXPECT_EQ(d.chave.size(), 44u);
    db->executarSql(
        "update nfe_dados set EMITIDA = 'S', PROTOCOLO = '135260000000001', CHAVENFE = ? where "
        "NFE_DADOS_ID = ?",
        {QString::fromStdString(d.chave), id});
    if (arquivar) {
      const auto arquivo = raiz.path() / "Docs" / (d.chave + "-nfe.xml");
      testsupport::writeFile(arquivo, escritor.XML());
      d.nota = NFe();
      fiscal::nfe::NFeR leitor(d.nota);
      leitor.Leitor.setArquivo(testsupport::readFile(arquivo));
      EXPECT_TRUE(leitor.LerXml());
    }
    return d;
  }
  // As the browsers' cancellation leaves the row.
  void cancelar(int id) {
    db->executarSql("update nfe_dados set cancelada = 'S', EMITIDA = 'C' where NFE_DADOS_ID = ?", {id});
  }

  std::filesystem::path gerar(FrmSintegra& janela, const std::string& responsavel = "MARIA DA SILVA") {
    janela.Edit1 = responsavel;
    janela.MaskEdit1 = "01/01/2026";
    janela.MaskEdit2 = "31/01/2026";
    const auto arquivo = raiz.path() / "sintegra.txt";
    ui.answers.push_back(arquivo.string());
    janela.gerarArquivo();
    return arquivo;
  }
  std::vector<std::string> linhasDo(const std::filesystem::path& arquivo) {
    std::vector<std::string> linhas;
    std::istringstream in(testsupport::readFile(arquivo));
    for (std::string l; std::getline(in, l);) {
      EXPECT_EQ(l.back(), '\r');
      l.pop_back();
      EXPECT_EQ(l.size(), 126u) << l;
      linhas.push_back(l);
    }
    return linhas;
  }
  static std::vector<std::string> doTipo(const std::vector<std::string>& linhas, const std::string& tipo) {
    std::vector<std::string> r;
    for (const auto& l : linhas)
      if (l.compare(0, tipo.size(), tipo) == 0 && (tipo != "61" || l.compare(0, 3, "61R") != 0)) r.push_back(l);
    return r;
  }

  // The month: NF-e and NFC-e over four days.
  void mes() {
    // NF-e 1 on the 5th: 18 %, 12 % and exempt items, with a discount; NF-e 2 on the 8th to another
    // state; NF-e 3 on the 9th, cancelled.
    nfes.push_back(
        autorizar(nfe(5, kClienteSP, {{kCaneta, 40, 2.5, 10}, {kCaderno, 1, 10, 0}, {kAgua, 3, 1.5, 0}}), 55));
    nfes.push_back(
        autorizar(nfe(8, kClienteRJ, {{kCaneta, 10, 2.5, 0}, {kCaderno, 2, 10, 5}, {kCaneta, 1, 2.5, 0}}), 55));
    cancelada = autorizar(nfe(9, kClienteSP, {{kCaderno, 1, 10, 0}}), 55);
    cancelar(cancelada.id);
    // NFC-e: two sales on the 5th, one on the 6th with a cancelled one and a refused and voided one
    // between, one on the 7th whose XML never reached the folder.
    nfces.push_back(autorizar(nfce(5, {{kCaneta, "2"}, {kAgua, "4"}}), 65));
    nfces.push_back(autorizar(nfce(5, {{kCaderno, "1"}, {kCaneta, "1"}}), 65));
    const Documento cancelado = autorizar(nfce(6, {{kCaderno, "3"}}), 65);
    cancelar(cancelado.id);
    const int recusada = nfce(6, {{kAgua, "10"}});
    db->executarSql("update nfe_dados set EMITIDA = 'E' where NFE_DADOS_ID = ?", {recusada});
    db->executarSql("update nfe_dados set EMITIDA = 'I', cancelada = 'S' where NFE_DADOS_ID = ?", {recusada});
    nfces.push_back(autorizar(nfce(6, {{kAgua, "2"}, {kCaneta, "3"}}), 65));
    nfces.push_back(autorizar(nfce(7, {{kCaderno, "2"}}), 65, false));
    semXml = nfces.back().nota.Ide.nNF;
    // A note of the next month stays out.
    const Documento fevereiro = autorizar(nfce(12, {{kCaneta, "1"}}), 65);
    db->executarSql("update nfe_dados set DATA_EMI = '2026-02-01' where NFE_DADOS_ID = ?", {fevereiro.id});
    clock.set(platform::DateTime(2026, 1, 31, 18, 0, 0));
    ui.shown.clear();
  }

  std::vector<Documento> nfes, nfces;
  Documento cancelada;
  int semXml = 0;
};

// Value of an item as a share of the note's total.
Currency valorDoItem(const fiscal::nfe::DetCollectionItem& d) {
  const auto& p = d.Prod;
  return p.vProd - p.vDesc + p.vFrete + p.vSeg + p.vOutro + d.Imposto.IPI.vIPI + d.Imposto.ICMS.vICMSST;
}
bool isento(const fiscal::nfe::ICMS& icms) { return icms.CST == fiscal::cst40 || icms.CST == fiscal::cst41; }

TEST_F(SintegraPeriodoTest, AMonthOfNFeAndNFCeGivesRegistersThatMatchTheDocuments) {
  mes();
  FrmSintegra janela(*dmNFE, ui, clock);
  janela.FormCreate();
  const auto linhas = linhasDo(gerar(janela));
  ASSERT_FALSE(linhas.empty());

  // The NFC-e without its XML is reported from its rows, and named.
  ASSERT_EQ(ui.shown.size(), 3u);  // the save dialog, the warning, the end
  EXPECT_EQ(ui.shown[1].icon, Ui::Icon::Warning);
  EXPECT_EQ(ui.shown[1].text, "Documentos sem o XML no banco de dados nem na pasta Docs:\nNFC-e nº " +
                                  std::to_string(semXml) +
                                  ", série 1: XML não encontrado no banco de dados nem em Docs; informada pelos "
                                  "dados gravados.");
  EXPECT_EQ(ui.shown[2].text, "Geração concluída");

  // 50: one line per note, CFOP and rate, adding up to the note's totals; the cancelled note once.
  const auto r50 = doTipo(linhas, "50");
  std::set<std::string> codigos54;
  size_t esperados50 = 0;
  for (const Documento& d : nfes) {
    SCOPED_TRACE("NF-e " + std::to_string(d.nota.Ide.nNF));
    std::map<std::pair<std::string, int64_t>, std::array<Currency, 5>> grupos;  // valor, base, icms, isentas, outras
    for (const auto& item : d.nota.Det) {
      auto& g = grupos[{item.Prod.CFOP, item.Imposto.ICMS.pICMS.raw()}];
      const Currency v = valorDoItem(item);
      g[0] += v;
      g[1] += item.Imposto.ICMS.vBC;
      g[2] += item.Imposto.ICMS.vICMS;
      if (isento(item.Imposto.ICMS)) g[3] += v;
      else g[4] += v - item.Imposto.ICMS.vBC;
    }
    std::vector<std::string> daNota;
    for (const auto& l : r50)
      if (campo(l, 46, 6) == zeros(d.nota.Ide.nNF, 6)) daNota.push_back(l);
    ASSERT_EQ(daNota.size(), grupos.size());
    esperados50 += grupos.size();
    int64_t soma[3] = {0, 0, 0};
    for (const auto& l : daNota) {
      SCOPED_TRACE(l);
      const auto g = grupos.find({campo(l, 52, 4), Currency::fromInt(std::stoll(campo(l, 122, 4))).raw() / 100});
      ASSERT_NE(g, grupos.end());
      EXPECT_EQ(campo(l, 3, 14), zeros(std::stoll(d.nota.Dest.CNPJCPF), 14));
      EXPECT_EQ(campo(l, 17, 14), direita(d.nota.Dest.IE.empty() ? "ISENTO" : d.nota.Dest.IE, 14));
      EXPECT_EQ(campo(l, 31, 8), platform::formatDateTime("yyyymmdd", platform::DateTime(d.nota.Ide.dEmi.date)));
      EXPECT_EQ(campo(l, 39, 7), d.nota.Dest.EnderDest.UF + "551  ");
      EXPECT_EQ(campo(l, 56, 1), "P");
      EXPECT_EQ(campo(l, 57, 13), zeros(centavos(g->second[0]), 13));
      EXPECT_EQ(campo(l, 70, 13), zeros(centavos(g->second[1]), 13));
      EXPECT_EQ(campo(l, 83, 13), zeros(centavos(g->second[2]), 13));
      EXPECT_EQ(campo(l, 96, 13), zeros(centavos(g->second[3]), 13));
      EXPECT_EQ(campo(l, 109, 13), zeros(centavos(g->second[4]), 13));
      EXPECT_EQ(campo(l, 126, 1), "N");
      soma[0] += std::stoll(campo(l, 57, 13));
      soma[1] += std::stoll(campo(l, 70, 13));
      soma[2] += std::stoll(campo(l, 83, 13));
    }
    EXPECT_EQ(soma[0], centavos(d.nota.Total.ICMSTot.vNF));
    EXPECT_EQ(soma[1], centavos(d.nota.Total.ICMSTot.vBC));
    EXPECT_EQ(soma[2], centavos(d.nota.Total.ICMSTot.vICMS));
  }
  // The first note has three pairs (18 %, 12 %, exempt).
  EXPECT_EQ(std::count_if(r50.begin(), r50.end(),
                          [&](const std::string& l) { return campo(l, 46, 6) == zeros(nfes[0].nota.Ide.nNF, 6); }),
            3);
  const auto r50c = std::find_if(r50.begin(), r50.end(), [&](const std::string& l) {
    return campo(l, 46, 6) == zeros(cancelada.nota.Ide.nNF, 6);
  });
  ASSERT_NE(r50c, r50.end());
  EXPECT_EQ(campo(*r50c, 52, 5), "5102P");
  EXPECT_EQ(campo(*r50c, 57, 69), std::string(69, '0'));
  EXPECT_EQ(campo(*r50c, 126, 1), "S");
  EXPECT_EQ(r50.size(), esperados50 + 1);

  // 54: one per item of the authorised NF-e, none of the cancelled one.
  const auto r54 = doTipo(linhas, "54");
  size_t itens = 0;
  for (const Documento& d : nfes)
    for (const auto& item : d.nota.Det) {
      ++itens;
      const auto& p = item.Prod;
      SCOPED_TRACE(std::to_string(d.nota.Ide.nNF) + " item " + std::to_string(p.nItem));
      const auto l = std::find_if(r54.begin(), r54.end(), [&](const std::string& registro) {
        return campo(registro, 22, 6) == zeros(d.nota.Ide.nNF, 6) && campo(registro, 35, 3) == zeros(p.nItem, 3);
      });
      ASSERT_NE(l, r54.end());
      EXPECT_EQ(campo(*l, 3, 14), zeros(std::stoll(d.nota.Dest.CNPJCPF), 14));
      EXPECT_EQ(campo(*l, 17, 5), "551  ");
      EXPECT_EQ(campo(*l, 28, 4), p.CFOP);
      EXPECT_EQ(campo(*l, 32, 3), p.cProd == "C13" ? "040" : "000");
      EXPECT_EQ(campo(*l, 38, 14), direita(p.cProd, 14));
      EXPECT_EQ(campo(*l, 52, 11), zeros(p.qCom.raw() / 10, 11));
      EXPECT_EQ(campo(*l, 63, 12), zeros(centavos(p.vProd), 12));
      EXPECT_EQ(campo(*l, 75, 12), zeros(centavos(p.vDesc), 12));
      EXPECT_EQ(campo(*l, 87, 12), zeros(centavos(item.Imposto.ICMS.vBC), 12));
      EXPECT_EQ(campo(*l, 123, 4), zeros(centavos(item.Imposto.ICMS.pICMS), 4));
      codigos54.insert(p.cProd);
    }
  EXPECT_EQ(r54.size(), itens);
  EXPECT_GT(nfes[0].nota.Det[0].Prod.vDesc, Currency());

  // 61: per day and rate of the authorised, uncancelled NFC-e; a day's lines add up to its total.
  std::map<std::pair<std::string, int64_t>, std::array<Currency, 4>> dias;  // valor, base, icms, isentas
  std::map<std::string, std::pair<int, int>> numeros;
  std::map<std::string, Currency> totalDoDia;
  std::map<std::string, std::array<Currency, 3>> porCodigo;  // quantidade, valor, base
  std::map<std::string, Currency> aliquotaDoCodigo;
  for (const Documento& d : nfces) {
    const std::string dia = platform::formatDateTime("yyyymmdd", platform::DateTime(d.nota.Ide.dEmi.date));
    auto& n = numeros.try_emplace(dia, d.nota.Ide.nNF, d.nota.Ide.nNF).first->second;
    n.first = std::min(n.first, d.nota.Ide.nNF);
    n.second = std::max(n.second, d.nota.Ide.nNF);
    totalDoDia[dia] += d.nota.Total.ICMSTot.vNF;
    for (const auto& item : d.nota.Det) {
      auto& g = dias[{dia, item.Imposto.ICMS.pICMS.raw()}];
      const Currency v = valorDoItem(item);
      g[0] += v;
      g[1] += item.Imposto.ICMS.vBC;
      g[2] += item.Imposto.ICMS.vICMS;
      if (isento(item.Imposto.ICMS)) g[3] += v;
      auto& c = porCodigo[item.Prod.cProd];
      c[0] += item.Prod.qCom;
      c[1] += v;
      c[2] += item.Imposto.ICMS.vBC;
      aliquotaDoCodigo.try_emplace(item.Prod.cProd, item.Imposto.ICMS.pICMS);
    }
  }
  const auto r61 = doTipo(linhas, "61");
  ASSERT_EQ(r61.size(), dias.size());
  std::map<std::string, int64_t> somaDoDia;
  auto esperado = dias.begin();
  for (const auto& l : r61) {
    SCOPED_TRACE(l);
    const auto& [chave, g] = *esperado++;
    EXPECT_EQ(campo(l, 3, 28), std::string(28, ' '));
    EXPECT_EQ(campo(l, 31, 8), chave.first);
    EXPECT_EQ(campo(l, 39, 7), "651    ");
    EXPECT_EQ(campo(l, 46, 6), zeros(numeros[chave.first].first, 6));
    EXPECT_EQ(campo(l, 52, 6), zeros(numeros[chave.first].second, 6));
    EXPECT_EQ(campo(l, 58, 13), zeros(centavos(g[0]), 13));
    EXPECT_EQ(campo(l, 71, 13), zeros(centavos(g[1]), 13));
    EXPECT_EQ(campo(l, 84, 12), zeros(centavos(g[2]), 12));
    EXPECT_EQ(campo(l, 96, 13), zeros(centavos(g[3]), 13));
    EXPECT_EQ(campo(l, 122, 4), zeros(centavos(Currency::fromRaw(chave.second)), 4));
    somaDoDia[chave.first] += std::stoll(campo(l, 58, 13));
  }
  for (const auto& [dia, total] : totalDoDia) EXPECT_EQ(somaDoDia[dia], centavos(total)) << dia;
  // The 5th holds a sale at 18 % with an exempt item, the 7th only the unfiled sale at 12 %.
  EXPECT_EQ(dias.count({"20260105", 0}), 1u);
  EXPECT_EQ(numeros.count("20260107"), 1u);

  // 61R: per month and product code.
  const auto r61r = doTipo(linhas, "61R");
  ASSERT_EQ(r61r.size(), porCodigo.size());
  auto codigo = porCodigo.begin();
  for (const auto& l : r61r) {
    SCOPED_TRACE(l);
    const auto& [cProd, c] = *codigo++;
    EXPECT_EQ(campo(l, 4, 6), "012026");
    EXPECT_EQ(campo(l, 10, 14), direita(cProd, 14));
    EXPECT_EQ(campo(l, 24, 13), zeros(c[0].raw() / 10, 13));
    EXPECT_EQ(campo(l, 37, 16), zeros(centavos(c[1]), 16));
    EXPECT_EQ(campo(l, 53, 16), zeros(centavos(c[2]), 16));
    EXPECT_EQ(campo(l, 69, 4), zeros(centavos(aliquotaDoCodigo[cProd]), 4));
  }

  // 75: every code 54 and 61R name, and no other, valid for the period.
  std::set<std::string> usados = codigos54;
  for (const auto& [cProd, c] : porCodigo) usados.insert(cProd);
  const auto r75 = doTipo(linhas, "75");
  ASSERT_EQ(r75.size(), usados.size());
  const std::map<std::string, std::tuple<std::string, std::string, std::string, std::string>> produtos = {
      {"C10", {"96081000", "CANETA AZUL", "UN", "1800"}},
      {"C11", {"48202000", "CADERNO", "PC", "1200"}},
      {"C13", {"22011000", "AGUA MINERAL", "GF", "0000"}}};
  for (const auto& l : r75) {
    SCOPED_TRACE(l);
    EXPECT_EQ(campo(l, 3, 16), "2026010120260131");
    const std::string cProd = platform::trim(campo(l, 19, 14));
    EXPECT_TRUE(usados.count(cProd));
    const auto& [ncm, descricao, unidade, aliquota] = produtos.at(cProd);
    EXPECT_EQ(campo(l, 33, 8), ncm);
    EXPECT_EQ(campo(l, 41, 53), direita(descricao, 53));
    EXPECT_EQ(campo(l, 94, 6), direita(unidade, 6));
    EXPECT_EQ(campo(l, 105, 4), aliquota);
  }

  // 11 names the person typed, reached at the issuer's telephone.
  const auto r11 = doTipo(linhas, "11");
  ASSERT_EQ(r11.size(), 1u);
  EXPECT_EQ(campo(r11[0], 87, 28), direita("MARIA DA SILVA", 28));
  EXPECT_EQ(campo(r11[0], 115, 12), "001130000000");

  // No sample record: nothing of 51, 53, 60 or 70, and the file holds exactly these registers.
  const size_t total = 2 + r50.size() + r54.size() + r61.size() + r61r.size() + r75.size();
  const auto r90 = doTipo(linhas, "90");
  ASSERT_EQ(r90.size(), 2u);
  EXPECT_EQ(linhas.size(), total + 2);
  EXPECT_EQ(linhas[0].substr(0, 2), "10");
  EXPECT_EQ(linhas[1].substr(0, 2), "11");
  // 90 counts what the file holds: 50, 54, 61 (with 61R) and 75.
  EXPECT_EQ(campo(r90[0], 31, 40), "50" + zeros(static_cast<int64_t>(r50.size()), 8) + "54" +
                                       zeros(static_cast<int64_t>(r54.size()), 8) + "61" +
                                       zeros(static_cast<int64_t>(r61.size() + r61r.size()), 8) + "75" +
                                       zeros(static_cast<int64_t>(r75.size()), 8));
  EXPECT_EQ(campo(r90[0], 71, 55), std::string(55, ' '));
  EXPECT_EQ(campo(r90[1], 31, 10), "99" + zeros(static_cast<int64_t>(linhas.size()), 8));
}

// A month of NF-e of both directions with freight, insurance and other expenses, saved through the
// NF-e window with the boxes typed: each note's expenses are 54 lines of their own after its items
// (991 freight, 992 insurance, 999 other), per CFOP, with no product code and every other number
// zero; so each note's 54 lines add up to its 50 lines (values and bases), per CFOP and whole, and
// register 75 describes only the goods.
TEST_F(SintegraPeriodoTest, EachNotesExpensesAre54LinesOfTheirOwnSoIts54LinesAddUpToIts50) {
  struct Nota {
    const char* nome;
    int dia, cliente, tipoNF;
    std::vector<std::tuple<int, double, double, double>> itens;
    const char* cfopUltimo;  // typed into the CFOP box before the last item; empty: the proposed one
    const char *frete, *seguro, *outros;
    std::vector<std::pair<std::string, int>> despesas;  // CFOP and item of each expense line, in order
  };
  const Nota notas[] = {
      {"an exit with all three expenses and a second CFOP", 5, kClienteSP, 1,
       {{kCaneta, 40, 2.5, 10}, {kCaderno, 1, 10, 0}, {kAgua, 3, 1.5, 0}}, "5910", "20,00", "3,00", "1,99",
       {{"5102", 991}, {"5910", 991}, {"5102", 992}, {"5910", 992}, {"5102", 999}, {"5910", 999}}},
      {"an entry from another state with freight and other expenses", 8, kClienteRJ, 0,
       {{kCaneta, 10, 2.5, 0}, {kCaderno, 2, 10, 5}}, "", "10,00", "", "2,50", {{"2102", 991}, {"2102", 999}}},
      {"an exit without expenses", 9, kClienteSP, 1, {{kCaderno, 1, 10, 0}}, "", "", "", "", {}},
  };
  std::vector<Documento> documentos;
  for (const Nota& n : notas) {
    clock.set(platform::DateTime(2026, 1, n.dia, 10, 0, 0));
    FrmCadNfeDados janela(*fctx, ui);
    janela.FormActivate();
    janela.setCampo(janela.nota(), "CADASTRO_ID", n.cliente);
    janela.aoMudarDestinatario();
    janela.setCampo(janela.nota(), "TIPONF", n.tipoNF);
    janela.aoSairDirecao();
    for (size_t k = 0; k < n.itens.size(); ++k) {
      const auto& [produto, q, u, desconto] = n.itens[k];
      if (k + 1 == n.itens.size() && *n.cfopUltimo) janela.digitarCfop(n.cfopUltimo);
      janela.produtoSelecionado = produto;
      janela.edtQuant = q;
      janela.edtValorUnit = u;
      janela.edtDesconti = desconto;
      janela.inserirItem();
    }
    if (*n.frete) janela.digitar("Valor do Frete", n.frete);
    if (*n.seguro) janela.digitar("Seguro", n.seguro);
    if (*n.outros) janela.digitar("Outros", n.outros);
    ASSERT_TRUE(janela.gravarNota()) << n.nome << ": " << (ui.shown.empty() ? "" : ui.shown.back().text);
    const int id = janela.idnfe;
    janela.FormDestroy();
    documentos.push_back(autorizar(id, 55));
  }
  EXPECT_EQ(documentos[0].nota.Ide.tpNF, fiscal::tnSaida);
  EXPECT_EQ(documentos[1].nota.Ide.tpNF, fiscal::tnEntrada);
  EXPECT_GT(documentos[0].nota.Total.ICMSTot.vSeg, Currency());
  clock.set(platform::DateTime(2026, 1, 31, 18, 0, 0));
  ui.shown.clear();
  FrmSintegra janela(*dmNFE, ui, clock);
  janela.FormCreate();
  const auto linhas = linhasDo(gerar(janela));
  ASSERT_EQ(ui.shown.size(), 2u) << ui.shown.back().text;

  const auto r50 = doTipo(linhas, "50");
  const auto r54 = doTipo(linhas, "54");
  for (size_t k = 0; k < documentos.size(); ++k) {
    const NFe& d = documentos[k].nota;
    SCOPED_TRACE(notas[k].nome);
    const std::string numero = zeros(d.Ide.nNF, 6);
    // Per CFOP: the 54 lines' value (items less discount, plus the expenses) and base, the 50 lines'.
    std::map<std::string, std::array<int64_t, 4>> porCfop;
    int64_t total50 = 0, base50 = 0;
    for (const auto& l : r50) {
      if (campo(l, 46, 6) != numero) continue;
      porCfop[campo(l, 52, 4)][2] += std::stoll(campo(l, 57, 13));
      porCfop[campo(l, 52, 4)][3] += std::stoll(campo(l, 70, 13));
      total50 += std::stoll(campo(l, 57, 13));
      base50 += std::stoll(campo(l, 70, 13));
    }
    EXPECT_EQ(total50, centavos(d.Total.ICMSTot.vNF));
    EXPECT_EQ(base50, centavos(d.Total.ICMSTot.vBC));
    std::vector<std::pair<std::string, int>> despesas;
    int ultimoItem = 0;
    for (const auto& l : r54) {
      if (campo(l, 22, 6) != numero) continue;
      SCOPED_TRACE(l);
      const int item = std::stoi(campo(l, 35, 3));
      const std::string cfop = campo(l, 28, 4);
      if (item <= 990) {
        // The note's items come first.
        EXPECT_TRUE(despesas.empty());
        EXPECT_GT(item, ultimoItem);
        ultimoItem = item;
        porCfop[cfop][0] += std::stoll(campo(l, 63, 12)) - std::stoll(campo(l, 75, 12));
        porCfop[cfop][1] += std::stoll(campo(l, 87, 12));
        continue;
      }
      despesas.emplace_back(cfop, item);
      EXPECT_EQ(campo(l, 38, 14), std::string(14, ' '));
      EXPECT_EQ(campo(l, 52, 23), std::string(23, '0'));
      EXPECT_EQ(campo(l, 87, 40), std::string(40, '0'));
      porCfop[cfop][0] += std::stoll(campo(l, 75, 12));
      // Each expense is the sum of the items' shares of that CFOP.
      Currency soma;
      for (const auto& det : d.Det)
        if (det.Prod.CFOP == cfop)
          soma += item == 991 ? det.Prod.vFrete : item == 992 ? det.Prod.vSeg : det.Prod.vOutro;
      EXPECT_EQ(std::stoll(campo(l, 75, 12)), centavos(soma));
    }
    EXPECT_EQ(despesas, notas[k].despesas);
    for (const auto& [cfop, g] : porCfop) {
      EXPECT_EQ(g[0], g[2]) << cfop;
      EXPECT_EQ(g[1], g[3]) << cfop;
    }
  }
  // The expenses are in each note's total: 20,00 + 3,00 + 1,99 and 10,00 + 2,50.
  EXPECT_EQ(centavos(documentos[0].nota.Total.ICMSTot.vFrete + documentos[0].nota.Total.ICMSTot.vSeg +
                     documentos[0].nota.Total.ICMSTot.vOutro),
            2499);
  EXPECT_EQ(centavos(documentos[1].nota.Total.ICMSTot.vFrete + documentos[1].nota.Total.ICMSTot.vOutro), 1250);
  // 75 holds the goods only, and 90 counts every 54 line.
  for (const auto& l : doTipo(linhas, "75")) EXPECT_NE(campo(l, 19, 14), std::string(14, ' '));
  EXPECT_EQ(doTipo(linhas, "75").size(), 3u);
  const auto r90 = doTipo(linhas, "90");
  ASSERT_FALSE(r90.empty());
  EXPECT_NE(r90[0].find("54" + zeros(static_cast<int64_t>(r54.size()), 8)), std::string::npos);
  EXPECT_EQ(r54.size(), 6u + 8u);
}

// A month holding notes whose stored ICMS rate cannot fit the file's four positions (as a product
// saved before its rate was checked gave them): each is named and left out whole, and the rest of
// the month is written as a valid file, register 90 counting what it holds.
TEST_F(SintegraPeriodoTest, NotesWhoseRateCannotFitAreNamedAndTheRestOfTheMonthIsWritten) {
  const Documento nfeBoa = autorizar(nfe(5, kClienteSP, {{kCaneta, 4, 2.5, 0}}), 55);
  const Documento nfceBoa = autorizar(nfce(5, {{kCaneta, "2"}}), 65);
  const Documento nfceAlta = autorizar(nfce(6, {{kAgua, "1"}, {kCaderno, "1"}}), 65);
  const Documento nfeAlta = autorizar(nfe(8, kClienteRJ, {{kCaneta, 1, 2.5, 0}, {kCaderno, 1, 10, 0}}), 55);
  // The filed documents carry the rate of 1000 % on their first taxed item.
  for (const Documento* d : {&nfceAlta, &nfeAlta}) {
    const auto arquivo = raiz.path() / "Docs" / (d->chave + "-nfe.xml");
    const std::string xml = testsupport::readFile(arquivo);
    const std::string alterado =
        std::regex_replace(xml, std::regex("<pICMS>[0-9.]+</pICMS>"), "<pICMS>1000.0000</pICMS>",
                           std::regex_constants::format_first_only);
    ASSERT_NE(alterado, xml);
    testsupport::writeFile(arquivo, alterado);
  }
  clock.set(platform::DateTime(2026, 1, 31, 18, 0, 0));
  ui.shown.clear();

  FrmSintegra janela(*dmNFE, ui, clock);
  janela.FormCreate();
  const auto linhas = linhasDo(gerar(janela));
  ASSERT_EQ(ui.shown.size(), 3u);  // the save dialog, the notes left out, the end
  EXPECT_EQ(ui.shown[1].icon, Ui::Icon::Warning);
  EXPECT_EQ(ui.shown[1].text,
            "Notas deixadas fora do arquivo:\nNFC-e nº " + std::to_string(nfceAlta.nota.Ide.nNF) +
                " série 1 de 06/01/2026, item 2 CADERNO: alíquota do ICMS 1.000,00 não cabe no registro 61.\nNF-e nº " +
                std::to_string(nfeAlta.nota.Ide.nNF) +
                " série 1 de 08/01/2026, item 1 CANETA AZUL: alíquota do ICMS 1.000,00 não cabe no registro 54.");
  EXPECT_EQ(ui.shown[2].text, "Geração concluída");

  // The good NF-e whole in 50 and 54, nothing of the other.
  const auto r50 = doTipo(linhas, "50");
  const auto r54 = doTipo(linhas, "54");
  ASSERT_EQ(r50.size(), 1u);
  EXPECT_EQ(campo(r50[0], 46, 6), zeros(nfeBoa.nota.Ide.nNF, 6));
  EXPECT_EQ(campo(r50[0], 57, 13), zeros(centavos(nfeBoa.nota.Total.ICMSTot.vNF), 13));
  ASSERT_EQ(r54.size(), 1u);
  EXPECT_EQ(campo(r54[0], 22, 6), zeros(nfeBoa.nota.Ide.nNF, 6));
  // 61 and 61R only of the good NFC-e: the 6th has no line, its products no share.
  const auto r61 = doTipo(linhas, "61");
  ASSERT_EQ(r61.size(), 1u);
  EXPECT_EQ(campo(r61[0], 31, 8), "20260105");
  EXPECT_EQ(campo(r61[0], 46, 12), zeros(nfceBoa.nota.Ide.nNF, 6) + zeros(nfceBoa.nota.Ide.nNF, 6));
  EXPECT_EQ(campo(r61[0], 58, 13), zeros(centavos(nfceBoa.nota.Total.ICMSTot.vNF), 13));
  const auto r61r = doTipo(linhas, "61R");
  ASSERT_EQ(r61r.size(), 1u);
  EXPECT_EQ(campo(r61r[0], 10, 14), direita("C10", 14));
  EXPECT_EQ(campo(r61r[0], 37, 16), zeros(centavos(nfceBoa.nota.Total.ICMSTot.vNF), 16));
  // 75 only of the code the file names.
  const auto r75 = doTipo(linhas, "75");
  ASSERT_EQ(r75.size(), 1u);
  EXPECT_EQ(campo(r75[0], 19, 14), direita("C10", 14));

  // 90 counts exactly what the file holds.
  const auto r90 = doTipo(linhas, "90");
  ASSERT_EQ(r90.size(), 2u);
  EXPECT_EQ(linhas.size(), 2 + r50.size() + r54.size() + r61.size() + r61r.size() + r75.size() + 2);
  EXPECT_EQ(campo(r90[0], 31, 40), "50" + zeros(1, 8) + "54" + zeros(1, 8) + "61" + zeros(2, 8) + "75" + zeros(1, 8));
  EXPECT_EQ(campo(r90[1], 31, 10), "99" + zeros(static_cast<int64_t>(linhas.size()), 8));
}

// A station whose documents folder is empty (the notes were issued at another) reads the period's
// documents from the shop's archive in the database: the same file, and a warning only of the
// note whose document is nowhere. A stored document that fails its checks is named, and this
// station's copy stands in for it.
TEST_F(SintegraPeriodoTest, AStationWithoutTheFilesReadsTheArchiveAndWarnsOnlyOfTheNoteFoundNowhere) {
  mes();
  FrmSintegra comArquivos(*dmNFE, ui, clock);
  comArquivos.FormCreate();
  const auto esperadas = linhasDo(gerar(comArquivos));
  ASSERT_EQ(ui.shown.size(), 3u);
  const std::string aviso = ui.shown[1].text;

  // The documents as the issuing station stored them; this station keeps none.
  const auto docs = raiz.path() / "Docs";
  for (const auto& e : std::filesystem::directory_iterator(docs)) {
    const std::string chave = e.path().filename().string().substr(0, 44);
    frontend::arquivo::Documento d;
    d.nfeDadosId = std::stoll(scalar("select NFE_DADOS_ID from nfe_dados where CHAVENFE = '" + chave + "'"));
    d.chave = chave;
    d.tipo = frontend::arquivo::Tipo::Autorizada;
    d.protocolo = "135260000000001";
    d.xml = testsupport::readFile(e.path());
    ASSERT_EQ(frontend::arquivo::guardar(*db, d).guarda, frontend::arquivo::Guarda::Nova);
  }
  // A note the file declares (the folder also holds cancelled consumer notes and next month's).
  const std::string umaChave = nfes.front().chave;
  const std::string copia = testsupport::readFile(docs / (umaChave + "-nfe.xml"));
  std::filesystem::remove_all(docs);
  ui.shown.clear();
  FrmSintegra semArquivos(*dmNFE, ui, clock);
  semArquivos.FormCreate();
  EXPECT_EQ(linhasDo(gerar(semArquivos)), esperadas);
  ASSERT_EQ(ui.shown.size(), 3u);
  EXPECT_EQ(ui.shown[1].text, aviso);

  // One stored row corrupted, this station holding a copy of that note.
  db->executarSql("update nfe_xml set SHA256 = repeat('0', 64) where CHAVE = ?", {QString::fromStdString(umaChave)});
  testsupport::writeFile(docs / (umaChave + "-nfe.xml"), copia);
  ui.shown.clear();
  FrmSintegra comCopia(*dmNFE, ui, clock);
  comCopia.FormCreate();
  EXPECT_EQ(linhasDo(gerar(comCopia)), esperadas);
  ASSERT_EQ(ui.shown.size(), 3u);
  EXPECT_NE(ui.shown[1].text.find("O XML guardado da nota " + umaChave + " está corrompido ("), std::string::npos)
      << ui.shown[1].text;
}

// With no document anywhere every note of the month is built from its rows, read a batch at a
// time; the file is the one the program wrote when it read and built them one note at a time
// (kept from then), byte for byte.
TEST_F(SintegraPeriodoTest, BuiltFromItsRowsTheMonthsFileIsTheOneWrittenNoteByNote) {
  mes();
  std::filesystem::remove_all(raiz.path() / "Docs");
  FrmSintegra janela(*dmNFE, ui, clock);
  janela.FormCreate();
  const auto arquivo = gerar(janela);
  ASSERT_EQ(ui.shown.size(), 3u);
  // Every note the file declares is named, in the list's order.
  std::vector<std::string> nomeadas;
  std::istringstream aviso(ui.shown[1].text);
  for (std::string l; std::getline(aviso, l);)
    if (l.find("informada pelos dados gravados.") != std::string::npos) nomeadas.push_back(l.substr(0, l.find(':')));
  const auto nome = [](const Documento& d) {
    return std::string(d.modelo == 65 ? "NFC-e" : "NF-e") + " nº " + std::to_string(d.nota.Ide.nNF) + ", série 1";
  };
  EXPECT_EQ(nomeadas, (std::vector<std::string>{nome(nfes[0]), nome(nfces[0]), nome(nfces[1]), nome(nfces[2]),
                                                nome(nfces[3]), nome(nfes[1]), nome(cancelada)}));
  EXPECT_EQ(testsupport::readFile(arquivo),
            testsupport::readFile(std::string(VONDREL_SOURCE_ROOT) + "/tests/fixtures/sintegra/mes_pelas_linhas.txt"));
}

// The batch read hands each note the rows, freight and payments its own read gives it.
TEST_F(SintegraPeriodoTest, TheBatchReadGivesEachNoteWhatItsOwnReadGives) {
  mes();
  // A note whose items were never written.
  db->executarSql("insert into nfe_dados (NFE_EMITENTE_ID, CADASTRO_ID, MODELO, NUMERO) values (1, ?, 55, 999)",
                  {kClienteSP});
  const int semItens = std::stoi(scalar("select max(NFE_DADOS_ID) from nfe_dados"));
  db->executarSql("insert into nfe_frete (NFE_DADOS_ID, QTD_VOL, PESOL, PESOB, NUM_VOL) values (?, 3, 1.5, 2, '7')",
                  {nfes[1].id});
  db->executarSql("insert into nfe_pagamento (NFE_DADOS_ID, NFE_TIPOPAG_ID, VALOR) values (?, 3, 0.5)", {nfces[1].id});
  std::vector<frontend::NotaDoLote> notas;
  for (const Documento& d : nfces) notas.push_back({d.id, 65});
  for (const Documento& d : nfes) notas.push_back({d.id, 55});
  notas.push_back({cancelada.id, 55});
  notas.push_back({semItens, 55});
  std::vector<int> entregues;
  frontend::lerDocumentosEmLote(*dmNFE, notas, [&](const frontend::NotaDoLote& n, frontend::LinhasDoDocumento&& l) {
    SCOPED_TRACE(n.idnfe);
    entregues.push_back(n.idnfe);
    const frontend::LinhasDoDocumento propria = frontend::lerLinhasDoDocumento(*dmNFE, n.idnfe, n.modelo);
    ASSERT_EQ(l.linhas.size(), propria.linhas.size());
    for (size_t i = 0; i < l.linhas.size(); ++i) {
      ASSERT_EQ(l.linhas[i].count(), propria.linhas[i].count());
      for (int c = 0; c < l.linhas[i].count(); ++c) {
        EXPECT_EQ(l.linhas[i].fieldName(c), propria.linhas[i].fieldName(c));
        EXPECT_EQ(l.linhas[i].value(c), propria.linhas[i].value(c)) << l.linhas[i].fieldName(c).toStdString();
      }
    }
    EXPECT_EQ(l.frete.has_value(), propria.frete.has_value());
    if (l.frete && propria.frete) {
      ASSERT_EQ(l.frete->count(), propria.frete->count());
      for (int c = 0; c < l.frete->count(); ++c) EXPECT_EQ(l.frete->value(c), propria.frete->value(c)) << c;
    }
    ASSERT_EQ(l.pagamentos.size(), propria.pagamentos.size());
    for (size_t i = 0; i < l.pagamentos.size(); ++i) {
      EXPECT_EQ(l.pagamentos[i].NFE_TIPOPAG_ID, propria.pagamentos[i].NFE_TIPOPAG_ID);
      EXPECT_EQ(l.pagamentos[i].VALOR, propria.pagamentos[i].VALOR);
    }
  });
  std::vector<int> esperados;
  for (const auto& n : notas) esperados.push_back(n.idnfe);
  std::sort(esperados.begin(), esperados.end());
  EXPECT_EQ(entregues, esperados);
}

TEST_F(SintegraPeriodoTest, WithoutTheTicksOrTheDocumentsOfAKindTheFileHoldsNoneOfItsRegisters) {
  // Only NF-e in the period: no 61 or 61R; with 50 and 54 unticked, only 61 and 61R would be read.
  autorizar(nfe(5, kClienteSP, {{kCaneta, 1, 2.5, 0}}), 55);
  FrmSintegra janela(*dmNFE, ui, clock);
  janela.FormCreate();
  auto tipos = [&] {
    std::set<std::string> t;
    for (const auto& l : linhasDo(raiz.path() / "sintegra.txt")) t.insert(l.substr(0, 2));
    return t;
  };
  gerar(janela);
  EXPECT_EQ(tipos(), (std::set<std::string>{"10", "11", "50", "54", "75", "90"}));
  // Only NFC-e: no 50 or 54.
  testsupport::TestDatabase::truncate({"nfe_dados", "nfe_produto_nota"});
  autorizar(nfce(6, {{kCaderno, "1"}}), 65);
  janela.FormCreate();
  gerar(janela);
  EXPECT_EQ(tipos(), (std::set<std::string>{"10", "11", "61", "75", "90"}));
  // 61R alone still describes its codes; 61 alone needs none.
  janela.FormCreate();
  ASSERT_TRUE(janela.marcar("61", false));
  gerar(janela);
  EXPECT_EQ(tipos(), (std::set<std::string>{"10", "11", "61", "75", "90"}));
  janela.FormCreate();
  ASSERT_TRUE(janela.marcar("61R", false));
  gerar(janela);
  EXPECT_EQ(tipos(), (std::set<std::string>{"10", "11", "61", "90"}));
}

TEST_F(SintegraPeriodoTest, AnErrorWhileReadingStopsTheFileAndKeepsNoFileUnderTheChosenName) {
  const Documento d = autorizar(nfce(5, {{kCaneta, "1"}}), 65);
  const auto arquivoXml = raiz.path() / "Docs" / (d.chave + "-nfe.xml");
  const std::string inteiro = testsupport::readFile(arquivoXml);
  std::string outraNota = inteiro;
  const auto nNF = outraNota.find("<nNF>");
  ASSERT_NE(nNF, std::string::npos);
  outraNota.replace(nNF, outraNota.find("</nNF>") - nNF, "<nNF>999");
  // A row the builder cannot read names the note (model, number, series, date) and the product.
  const std::string notaEProduto = "NFC-e nº " + std::to_string(d.nota.Ide.nNF) + ", série " +
                                   std::to_string(d.nota.Ide.serie) + ", de 05/01/2026: A situação tributária do " +
                                   "produto " + scalar("select DESCRICAO from produto where produto_id = " +
                                                       std::to_string(kCaneta)) +
                                   " não é válida: '99'";
  enum class Linhas { Gravadas, CodigoSemLista, Apagadas };
  struct Caso {
    const char* descricao;
    std::string xml;  // empty: the XML removed
    Linhas linhas;
    std::string mensagem;
  } casos[] = {
      {"a filed XML cut short", inteiro.substr(0, inteiro.size() / 2), Linhas::Gravadas, "ilegível"},
      {"another note's XML under the key", outraNota, Linhas::Gravadas, "não é o XML da NFC-e"},
      {"no XML and an item row whose code no list holds", "", Linhas::CodigoSemLista, notaEProduto},
      {"neither XML nor item rows", "", Linhas::Apagadas, "sem o XML no banco de dados ou em Docs e sem itens gravados."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.descricao);
    if (c.xml.empty())
      std::filesystem::remove(arquivoXml);
    else
      testsupport::writeFile(arquivoXml, c.xml);
    if (c.linhas == Linhas::CodigoSemLista)
      db->executarSql("update nfe_produto_nota set ICMS_CST = '99' where NFE_DADOS_ID = ?", {d.id});
    if (c.linhas == Linhas::Apagadas) db->executarSql("delete from nfe_produto_nota where NFE_DADOS_ID = ?", {d.id});
    ui.shown.clear();
    FrmSintegra janela(*dmNFE, ui, clock);
    janela.FormCreate();
    const auto arquivo = gerar(janela);
    const auto mensagens = ui.messages();
    ASSERT_EQ(mensagens.size(), 1u);
    EXPECT_EQ(mensagens[0].rfind("Erro ao gerar arquivo do sintegra!\rErro: ", 0), 0u) << mensagens[0];
    EXPECT_NE(mensagens[0].find(c.mensagem), std::string::npos) << mensagens[0];
    EXPECT_EQ(ui.shown.back().icon, Ui::Icon::Error);
    EXPECT_FALSE(std::filesystem::exists(arquivo));
    EXPECT_EQ(janela.modalResult, ModalResult::Ok);
    // The next "Gerar" starts from empty lists.
    EXPECT_EQ(janela.FyxoSintegra.Registros61.Count(), 0);
    // Reading the period writes nothing, not even onto the row it could not read.
    if (c.linhas == Linhas::CodigoSemLista) {
      EXPECT_EQ(scalar("select ICMS_CST from nfe_produto_nota where NFE_DADOS_ID = " + std::to_string(d.id)), "99");
    }
  }
}

}  // namespace

// Purchases in the month's books: supplier NF-e imported through the import window from their XML
// and taken in ("Salvar") on a day of the month, beside the shop's own notes; a purchase taken in
// the month before, one only read (the window closed without "Salvar"), and one opened again to
// take its remaining item in stay as the rules say.
class SintegraEntradasTest : public SintegraPeriodoTest {
 protected:
  void SetUp() override {
    SintegraPeriodoTest::SetUp();
    testsupport::TestDatabase::truncate({"import_nfe_dados", "import_nfe_det", "import_nfe_dup"});
    importacao = std::make_unique<DmImportNFe>(*db);
  }
  void TearDown() override {
    importacao.reset();
    SintegraPeriodoTest::TearDown();
  }

  static std::string icms00(const char* vBC, const char* pICMS, const char* vICMS) {
    return std::string("<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>") + vBC + "</vBC><pICMS>" + pICMS +
           "</pICMS><vICMS>" + vICMS + "</vICMS></ICMS00>";
  }
  static testnota::ItemXml item(const char* cProd, const char* xProd, const char* qCom, const char* vUnCom,
                                const char* vProd, std::string icms, const char* vDesc = "") {
    testnota::ItemXml i;
    i.cProd = cProd;
    i.xProd = xProd;
    i.CFOP = "5102";
    i.qCom = qCom;
    i.vUnCom = vUnCom;
    i.vProd = vProd;
    i.vDesc = vDesc;
    i.icms = std::move(icms);
    return i;
  }
  // A supplier's NF-e of `uf` (state code `cUF`).
  static testnota::NotaXml fornecedor(int nNF, const char* cnpj, int cUF, const char* uf,
                                      std::vector<testnota::ItemXml> itens) {
    testnota::NotaXml n;
    n.modelo = 55;
    n.tpImp = 1;
    n.nNF = nNF;
    n.CNPJ = cnpj;
    n.xNome = std::string("FORNECEDOR ") + uf + " LTDA";
    n.cUF = cUF;
    n.UF = uf;
    n.itens = std::move(itens);
    return n;
  }

  // Opens the note's XML in a new import window on `dia`, ticks the first `marcados` items shown
  // (all when negative) and, unless `salvar` is false (the window closed without saving), presses
  // "Salvar".
  void importar(const testnota::NotaXml& n, const platform::Date& dia, bool salvar = true, int marcados = -1) {
    clock.set(platform::DateTime(dia, {9, 0, 0}));
    const std::string arquivo = n.gravar(raiz.path());
    FrmCadImportNota janela(*ctx, *importacao, ui);
    janela.FormCreate();
    ui.answers.push_back(arquivo);
    const size_t antes = ui.shown.size();
    ui.confirms.push_front(true);  // the doubts about a note not addressed to the shop
    janela.butnAbrirXMLClick();
    bool perguntou = false;
    for (size_t i = antes; i < ui.shown.size(); ++i) perguntou |= ui.shown[i].kind == "confirm";
    if (!perguntou) ui.confirms.pop_front();
    ASSERT_FALSE(janela.produtos.empty());
    for (size_t i = 0; i < janela.produtos.size(); ++i)
      if (marcados < 0 || static_cast<int>(i) < marcados) janela.marcar(static_cast<int>(i), true);
    if (salvar) janela.BtnGravarClick();
  }

  // A register 50 of a purchase as the layout writes it.
  static std::string linha50(const std::string& cnpj, const std::string& ie, const std::string& data,
                             const std::string& uf, int nNF, const std::string& cfop, int64_t valor, int64_t base,
                             int64_t icms, int64_t isentas, int64_t outras, int aliquota) {
    return "50" + zeros(std::stoll(cnpj), 14) + direita(ie, 14) + data + uf + "55" + "1  " + zeros(nNF, 6) + cfop +
           "T" + zeros(valor, 13) + zeros(base, 13) + zeros(icms, 13) + zeros(isentas, 13) + zeros(outras, 13) +
           zeros(aliquota * 100, 4) + "N";
  }

  std::unique_ptr<DmImportNFe> importacao;
};

TEST_F(SintegraEntradasTest, TheMonthsPurchasesJoin50And54AsThirdPartyDocumentsWithTheShopsEntryCfop) {
  // The shop's own NF-e of the month.
  const Documento propria = autorizar(nfe(5, kClienteSP, {{kCaneta, 4, 2.5, 0}}), 55);
  // From a supplier of the shop's state: a taxed item at 18 % and one under substitution.
  const auto sp = fornecedor(4501, "61585865000151", 35, "SP",
                             {item("PAR-01", "PARAFUSO M8", "3.0000", "10.0000000000", "30.00",
                                   icms00("30.00", "18.00", "5.40")),
                              item("LAMP-9", "LAMPADA LED 9W", "2.0000", "10.0000000000", "20.00",
                                   "<ICMS60><orig>0</orig><CST>60</CST></ICMS60>")});
  // From another state: a taxed item at 12 % with a discount, and a Simples Nacional item under
  // substitution; taken in over two saves (the second item after opening the note again).
  const auto mg = fornecedor(778, "08123456000190", 31, "MG",
                             {item("CAM-P", "CAMISETA P", "4.0000", "25.0000000000", "100.00",
                                   icms00("98.00", "12.00", "11.76"), "2.00"),
                              item("PIL-AA", "PILHA AA", "10.0000", "1.5000000000", "15.00",
                                   "<ICMSSN500><orig>0</orig><CSOSN>500</CSOSN></ICMSSN500>")});
  // Taken in the month before, and one only read in the month.
  const auto dezembro = fornecedor(90, "61585865000151", 35, "SP",
                                   {item("PAR-02", "PORCA M8", "1.0000", "5.0000000000", "5.00",
                                         icms00("5.00", "18.00", "0.90"))});
  const auto lida = fornecedor(91, "61585865000151", 35, "SP",
                               {item("PAR-03", "ARRUELA M8", "1.0000", "2.0000000000", "2.00",
                                     icms00("2.00", "18.00", "0.36"))});
  importar(dezembro, {2025, 12, 29});
  importar(sp, {2026, 1, 15});
  importar(mg, {2026, 1, 20}, true, 1);
  importar(lida, {2026, 1, 21}, false);
  // The MG note opened again on the 22nd ("essa NF-e ja foi importada") to take its second item in:
  // still one purchase, of the 20th.
  importar(mg, {2026, 1, 22});
  EXPECT_EQ(scalar("select count(*) from movimento_estoque where ORIGEM = 'IMPORT_NFE' and ORIGEM_ID = '" +
                   mg.chave() + "'"),
            "2");
  EXPECT_EQ(scalar("select group_concat(concat(nNF, ' ', ifnull(DATA_ENTRADA, '-')) order by nNF) from "
                   "import_nfe_dados"),
            "4501 2026-01-15,778 2026-01-20,90 2025-12-29,91 -");

  clock.set(platform::DateTime(2026, 1, 31, 18, 0, 0));
  ui.shown.clear();
  FrmSintegra janela(*dmNFE, ui, clock);
  janela.FormCreate();
  const auto linhas = linhasDo(gerar(janela));
  ASSERT_EQ(ui.shown.size(), 2u) << ui.shown.back().text;  // the save dialog, the end: no warning
  EXPECT_EQ(ui.shown[1].text, "Geração concluída");

  std::vector<std::string> terceiros, proprias;
  for (const auto& l : doTipo(linhas, "50")) (campo(l, 56, 1) == "T" ? terceiros : proprias).push_back(l);
  // The shop's own note as before.
  ASSERT_EQ(proprias.size(), 1u);
  EXPECT_EQ(campo(proprias[0], 46, 6), zeros(propria.nota.Ide.nNF, 6));
  EXPECT_EQ(campo(proprias[0], 52, 4), "5102");
  // The purchases: per entry CFOP and rate, dated on their day of entry, with the supplier.
  const std::vector<std::string> esperadas = {
      linha50("61585865000151", "110042490114", "20260115", "SP", 4501, "1102", 3000, 3000, 540, 0, 0, 18),
      linha50("61585865000151", "110042490114", "20260115", "SP", 4501, "1403", 2000, 0, 0, 0, 2000, 0),
      linha50("08123456000190", "110042490114", "20260120", "MG", 778, "2102", 9800, 9800, 1176, 0, 0, 12),
      linha50("08123456000190", "110042490114", "20260120", "MG", 778, "2403", 1500, 0, 0, 0, 1500, 0),
  };
  EXPECT_EQ(terceiros, esperadas);

  // 54: one per item of the purchases, with the entry CFOP, the situation and the line's values.
  std::vector<std::string> itens;
  for (const auto& l : doTipo(linhas, "54"))
    if (campo(l, 22, 6) != zeros(propria.nota.Ide.nNF, 6)) itens.push_back(l);
  const std::vector<std::string> esperados54 = {
      "5461585865000151551  0045011102000001" + direita("PAR-01", 14) + zeros(3000, 11) + zeros(3000, 12) +
          zeros(0, 12) + zeros(3000, 12) + zeros(0, 12) + zeros(0, 12) + "1800",
      "5461585865000151551  0045011403060002" + direita("LAMP-9", 14) + zeros(2000, 11) + zeros(2000, 12) +
          zeros(0, 12) + zeros(0, 12) + zeros(0, 12) + zeros(0, 12) + "0000",
      "5408123456000190551  0007782102000001" + direita("CAM-P", 14) + zeros(4000, 11) + zeros(10000, 12) +
          zeros(200, 12) + zeros(9800, 12) + zeros(0, 12) + zeros(0, 12) + "1200",
      "5408123456000190551  0007782403000002" + direita("PIL-AA", 14) + zeros(10000, 11) + zeros(1500, 12) +
          zeros(0, 12) + zeros(0, 12) + zeros(0, 12) + zeros(0, 12) + "0000",
  };
  // (The file lists 54 in its own order.)
  std::sort(itens.begin(), itens.end());
  auto ordenados54 = esperados54;
  std::sort(ordenados54.begin(), ordenados54.end());
  EXPECT_EQ(itens, ordenados54);

  // 75 for every code the purchases use; nothing of the December purchase nor of the note only read.
  std::map<std::string, std::string> r75;
  for (const auto& l : doTipo(linhas, "75")) r75[platform::trim(campo(l, 19, 14))] = l;
  for (const char* codigo : {"PAR-01", "LAMP-9", "CAM-P", "PIL-AA"}) EXPECT_TRUE(r75.count(codigo)) << codigo;
  EXPECT_EQ(campo(r75.at("LAMP-9"), 41, 14), direita("LAMPADA LED 9W", 14));
  for (const char* fora : {"PAR-02", "PAR-03"}) EXPECT_FALSE(r75.count(fora)) << fora;
  for (const auto& l : terceiros) EXPECT_NE(campo(l, 46, 6), "000090");
}

// A purchase whose rows cannot be declared is named, and the rest of the file is written.
TEST_F(SintegraEntradasTest, APurchaseWithoutItemsOrWithAnUnreadableValueIsNamedAndTheRestWritten) {
  const auto boa = fornecedor(10, "61585865000151", 35, "SP",
                              {item("PAR-01", "PARAFUSO M8", "1.0000", "10.0000000000", "10.00",
                                    icms00("10.00", "18.00", "1.80"))});
  const auto semItens = fornecedor(11, "61585865000151", 35, "SP", {boa.itens[0]});
  const auto ilegivel = fornecedor(12, "61585865000151", 35, "SP", {boa.itens[0]});
  importar(boa, {2026, 1, 10});
  importar(semItens, {2026, 1, 11});
  importar(ilegivel, {2026, 1, 12});
  db->executarSql("delete from import_nfe_det where chNFe = ?", {QString::fromStdString(semItens.chave())});
  db->executarSql("update import_nfe_det set vProd = '10.0.0' where chNFe = ?",
                  {QString::fromStdString(ilegivel.chave())});
  clock.set(platform::DateTime(2026, 1, 31, 18, 0, 0));
  ui.shown.clear();
  FrmSintegra janela(*dmNFE, ui, clock);
  janela.FormCreate();
  const auto linhas = linhasDo(gerar(janela));
  ASSERT_EQ(ui.shown.size(), 3u);
  EXPECT_EQ(ui.shown[1].icon, Ui::Icon::Warning);
  EXPECT_EQ(ui.shown[1].text,
            "Notas de fornecedor não informadas no arquivo:\n"
            "NF-e de fornecedor nº 11, série 1 (CNPJ/CPF 61585865000151, chave " + semItens.chave() +
                ", entrada em 11/01/2026): sem itens; não informada.\n"
                "NF-e de fornecedor nº 12, série 1 (CNPJ/CPF 61585865000151, chave " + ilegivel.chave() +
                ", entrada em 12/01/2026): valor ilegível no item 1 (vProd '10.0.0'); não informada.");
  EXPECT_EQ(ui.shown[2].text, "Geração concluída");
  const auto r50 = doTipo(linhas, "50");
  ASSERT_EQ(r50.size(), 1u);
  EXPECT_EQ(r50[0], linha50("61585865000151", "110042490114", "20260110", "SP", 10, "1102", 1000, 1000, 180, 0, 0, 18));
  EXPECT_EQ(doTipo(linhas, "54").size(), 1u);
}
