// What the shop's server refuses a person's own account over TLS, at stations whose root folder
// holds only the station files (conexao.cnf and ca.pem), against a server of scripts/dbserver.sh
// start --listen 127.0.0.1 --port <free port>: the receivables and stock movements of a sale the
// cashier's F9 sent to the stateful fake authority and had authorised, at every level, while those
// of a sale still pending change as before and an instalment is still received; the audit log's
// author, which is the session's whatever the statement says; and the product's CEST and GTINs,
// which only the partial and full levels change.
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QSqlRecord>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/dm_db.h"
#include "app/finance/dm_financeiro.h"
#include "app/records/frm_cad_produto.h"
#include "frontend/pdv/frm_cad_nfce_dados.h"
#include "platform/clock.h"
#include "tests/db/banco_de_teste.h"
#include "tests/db/servidor_em_rede.h"
#include "tests/frontend/cadastro_pelo_editor.h"
#include "tests/frontend/estacao_tls.h"
#include "tests/frontend/sefaz_teste.h"
#include "tests/support/fake_sefaz.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using estacaotls::Estacao;
using estacaotls::Pessoa;
using testsupport::ScopedEnv;
using testsupport::TempDir;

const char* const kLancamentos =
    "Nota autorizada: o valor, os vencimentos e a origem dos lançamentos não podem ser alterados nem excluídos.";
const char* const kMovimentos = "Nota autorizada: os movimentos de estoque não podem ser alterados nem excluídos.";

// A station's NFC-e settings: notes to "/ws/nfce", the protocol query to "/ws/consulta", with the
// test company's certificate and CSC.
void enviarNFCePara(Estacao& e, const testsupport::FakeSefaz& sefaz) {
  std::ofstream(e.raiz / "FyxoNFeServicos.ini")
      << "[NFCe_SP_H]\nNfeAutorizacao_4.00=" << sefaz.url("/ws/nfce") << "\nNfeRetAutorizacao_4.00="
      << sefaz.url("/ws/nfce") << "\nNfeConsultaProtocolo_4.00=" << sefaz.url("/ws/consulta")
      << "\nURL-QRCode=https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode"
         "\nURL-ConsultaNFCe=https://www.homologacao.nfce.fazenda.sp.gov.br/consulta\n";
  std::ofstream(e.raiz / "vondrel.ini") << "[Certificado]\nSSLLib=1\nCryptLib=1\nHttpLib=3\nXmlSignLib=4\nCaminho="
                                        << sefazteste::pki("empresa.pfx")
                                        << "\nSenha=senha123\n[Geral]\nModeloDF=1\nVersaoDF=3\nPathSchemas=\n"
                                           "IdToken=1\nToken=123456789012345678901234567890123456\n[WebService]\nUF=SP\n"
                                           "Ambiente=1\nAguardar=0\nIntervalo=0\nTentativas=5\nTimeOut=120000\n";
  e.componentes->setArquivoCA(sefazteste::pki("ca-rfb.pem"));
}

// What the server says to `sql` from a session: empty when it ran.
std::string recusaDe(platform::db::DbSession& s, const std::string& sql) {
  try {
    s.exec(sql);
    return "";
  } catch (const std::exception& e) {
    return e.what();
  }
}

std::string trocar(std::string s, char marca, const std::string& por) {
  for (size_t p; (p = s.find(marca)) != std::string::npos;) s.replace(p, 1, por);
  return s;
}

class EstacoesGuardasTlsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { servidor = new dbtest::ServidorEmRede(); }
  static void TearDownTestSuite() {
    delete servidor;
    servidor = nullptr;
  }

  void SetUp() override {
    gerente = std::make_unique<Estacao>(*servidor, clock, Pessoa{"gerente", 1});
    parcial = std::make_unique<Estacao>(*servidor, clock, Pessoa{"parcial", 2});
    caixa = std::make_unique<Estacao>(*servidor, clock, Pessoa{"caixa", 3});
    testsupport::FakeSefaz::Reply autoridade;
    autoridade.authority = true;
    sefaz.script("/ws/nfce", {autoridade});
    sefaz.script("/ws/consulta", {autoridade});
    enviarNFCePara(*caixa, sefaz);
    auto adm = administrador();
    for (const char* t : {"nfe_pagamento", "financeiro", "movimento_estoque", "nfe_frete", "nfe_fatura",
                          "nfe_produto_nota", "nfe_dados", "venda_temp", "arquivolog", "nfe_xml"})
      adm->exec(std::string("delete from ") + t);
    adm->exec("update nfe_info set NUMERO = 119, MODELO = 65 where TIPOIMPRESSAO = 4");
    adm->exec("update nfe_info set TIPONF = 1, TIPOPAG = 1");
    adm->exec("update emitente set CRT = 1, CEP = '01001-000' where NFE_EMITENTE_ID = 1");
    if (produto == 0) {
      // A product as its editor saves it at the manager's station, under the Simples Nacional issuer.
      produto = testsupport::produtoPeloEditor(
          *gerente->ctx, ui,
          {{"cProd", "G1"}, {"DESCRICAO", "CADERNO"}, {"NCM", "48202000"}, {"PRECO", "12,5"}, {"PIS_pPIS", "1,65"},
           {"COFINS_pCOFINS", "7,6"}, {"cEAN", "7891234567895"}, {"CEST", "1900100"}},
          {{"ICMS_orig", "Nacional"}, {"PIS_CST", "01"}, {"COFINSNT_CST", "01"}, {"ICMS_CSON", "102"}});
    }
    adm->exec("insert into estoque (PRODUTO_ID, qtd_estoque) values (" + std::to_string(produto) +
              ", 100) on duplicate key update qtd_estoque = 100");
  }

  std::unique_ptr<platform::db::DbSession> administrador() {
    return dbtest::abrir(dbtest::noServidor(servidor->socket(), caixa->db->databaseName()));
  }

  // A sale of 3 units rung up by the cashier with F9: sent to the authority (authorised, 'S'), or
  // with the send standing in as settled (the sale keeps 'N' and its key).
  int venda(bool enviar) {
    ScopedEnv raiz("CORVANEX_ROOT", caixa->raiz.path().c_str());
    FrmCadNFCeDados p(*caixa->fctx, ui);
    p.impressoraInstalada = [](const std::string&) { return true; };
    if (!enviar)
      p.substituirEnvio = [](FrmCadNFCeDados& j) {
        j.fctx.app.dmDb.executarSql("call vondrel_apagar_marca_incerta(?)", {j.idnfe});
      };
    p.modoNovo = true;
    p.emit_nfce_id = 1;
    p.FormCreate();
    p.FormActivate();
    p.campopesq = 1;
    p.escolherPorDescricao(static_cast<int>(produto));
    p.edtQuantidade = "3";
    p.adicionarItem();
    EXPECT_TRUE(p.concluirVenda());
    const int id = p.idGravado;
    p.descartarVenda();
    return id;
  }

  // Every column of every row `sql` reads, as the administrator reads it.
  std::string linhas(const std::string& sql) {
    auto adm = administrador();  // the rows are read while its connection is open
    QSqlQuery q = adm->query(sql);
    std::string out;
    while (q.next()) {
      for (int i = 0; i < q.record().count(); ++i)
        out += (q.value(i).isNull() ? std::string("NULL") : q.value(i).toString().toStdString()) + "|";
      out += "\n";
    }
    return out;
  }
  // The sale's receivables and stock movements, and the product's balance.
  std::string dinheiroEEstoque(int id) {
    const std::string i = std::to_string(id);
    return linhas("select * from financeiro where ORIGEM = 'NFSE' and ORIGEM_ID = " + i + " order by FINANCEIRO_ID") +
           linhas("select m.* from movimento_estoque m join nfe_produto_nota n on (m.ORIGEM_ID = "
                  "concat(n.NFE_PRODUTO_NOTA_ID, '')) where m.ORIGEM = 'NFE_PRODUT' and n.NFE_DADOS_ID = " +
                  i + " order by m.MOVIMENTO_ESTOQUE_ID") +
           linhas("select qtd_estoque from estoque where PRODUTO_ID = " + std::to_string(produto));
  }
  // The sale's items' ids, as its stock movements name them: "'12', '13'".
  std::string itens(int id) {
    std::string out;
    auto adm = administrador();
    QSqlQuery q = adm->query("select NFE_PRODUTO_NOTA_ID from nfe_produto_nota where NFE_DADOS_ID = " +
                                         std::to_string(id) + " order by 1");
    while (q.next()) out += (out.empty() ? "'" : ", '") + q.value(0).toString().toStdString() + "'";
    return out;
  }

  static inline dbtest::ServidorEmRede* servidor = nullptr;
  static inline long long produto = 0;
  platform::FixedClock clock{platform::DateTime(2026, 1, 12, 15, 30, 45)};
  testsupport::ScriptedUi ui;
  testsupport::FakeSefaz sefaz{sefazteste::configuracao()};
  TempDir saida;
  ScopedEnv impressoras_{"CORVANEX_PRINTERS", ("Caixa=" + (saida.path() / "caixa.pdf").string()).c_str()};
  // No database variable of the test's environment: the station files alone name the server.
  ScopedEnv socket_{"CORVANEX_DB_SOCKET", nullptr}, host_{"CORVANEX_DB_HOST", nullptr},
      port_{"CORVANEX_DB_PORT", nullptr}, user_{"CORVANEX_DB_USER", nullptr},
      password_{"CORVANEX_DB_PASSWORD", nullptr}, name_{"CORVANEX_DB_NAME", nullptr},
      queryUser_{"CORVANEX_DB_QUERY_USER", nullptr}, queryPassword_{"CORVANEX_DB_QUERY_PASSWORD", nullptr};
  std::unique_ptr<Estacao> gerente, parcial, caixa;
};

// The receivable and the stock movements of a sale F9 had authorised are neither changed nor
// deleted by the cashier's, the partial level's or the full level's own account (a DELETE of a
// receivable is level 1's grant alone: the others meet the grant first); the sale's money and stock
// stay as F9 wrote them. The same statements on a sale still pending pass.
TEST_F(EstacoesGuardasTlsTest, AnAuthorisedSalesMoneyAndStockAreRefusedToEveryPersonAndAPendingSalesAreNot) {
  const int autorizada = venda(true);
  const int pendente = venda(false);
  ASSERT_NE(autorizada, 0);
  ASSERT_EQ(caixa->valor("select EMITIDA from nfe_dados where NFE_DADOS_ID = " + std::to_string(autorizada)), "S");
  ASSERT_EQ(caixa->valor("select EMITIDA from nfe_dados where NFE_DADOS_ID = " + std::to_string(pendente)), "N");

  struct Caso {
    const char* sql;  // @: the sale's id; #: its items' ids; %: the other sale's id
    const char* recusa;
    bool soNivel1 = false;  // a grant of level 1 alone
  };
  const std::vector<Caso> casos = {
      {"update financeiro set VALOR = 0.01, DATA_PAGAMENTO = curdate(), VALORPAGO = 74 "
       "where ORIGEM = 'NFSE' and ORIGEM_ID = @",
       kLancamentos},
      {"update financeiro set DATA_VENCIMENTO = '2026-03-01', DATA_VENCIMENTO_ORI = '2026-03-01' "
       "where ORIGEM = 'NFSE' and ORIGEM_ID = @",
       kLancamentos},
      {"update financeiro set DE_ID = 1, CADASTRO_ID = 1 where ORIGEM = 'NFSE' and ORIGEM_ID = @", kLancamentos},
      {"update financeiro set PARCELA = 2, NOTA_ID = 0, TIPO = -1 where ORIGEM = 'NFSE' and ORIGEM_ID = @",
       kLancamentos},
      {"update financeiro set ORIGEM_ID = % where ORIGEM = 'NFSE' and ORIGEM_ID = @", kLancamentos},
      {"update financeiro set ORIGEM = 'MOV. CAIXA' where ORIGEM = 'NFSE' and ORIGEM_ID = @", kLancamentos},
      {"update movimento_estoque set QUANTIDADE = 0 where ORIGEM = 'NFE_PRODUT' and ORIGEM_ID in (#)", kMovimentos},
      {"update movimento_estoque set ORIGEM = 'PRODUTO_NO' where ORIGEM = 'NFE_PRODUT' and ORIGEM_ID in (#)",
       kMovimentos},
      {"delete from movimento_estoque where ORIGEM = 'NFE_PRODUT' and ORIGEM_ID in (#)", kMovimentos},
      {"delete from financeiro where ORIGEM = 'NFSE' and ORIGEM_ID = @", kLancamentos, true},
  };
  const auto para = [&](const char* sql, int id, int outra) {
    return trocar(trocar(trocar(sql, '@', std::to_string(id)), '#', itens(id)), '%', std::to_string(outra));
  };

  const std::string antes = dinheiroEEstoque(autorizada);
  ASSERT_NE(antes.find("|NFSE|"), std::string::npos) << antes;
  ASSERT_NE(antes.find("|NFE_PRODUT|"), std::string::npos) << antes;
  for (Estacao* e : {caixa.get(), parcial.get(), gerente.get()}) {
    const int nivel = std::stoi(e->usuario.sPermiID);
    for (const Caso& c : casos) {
      const std::string sql = para(c.sql, autorizada, pendente);
      SCOPED_TRACE("level " + std::to_string(nivel) + ": " + sql);
      const std::string erro = recusaDe(e->db->session(), sql);
      if (c.soNivel1 && nivel > 1)
        EXPECT_NE(erro.find("command denied"), std::string::npos) << erro;
      else
        EXPECT_EQ(erro, c.recusa);
      EXPECT_EQ(dinheiroEEstoque(autorizada), antes);
    }
  }
  // A pending sale's receivable moved onto the authorised one is refused as well.
  EXPECT_EQ(recusaDe(caixa->db->session(), para("update financeiro set ORIGEM_ID = @ where ORIGEM = 'NFSE' and "
                                                 "ORIGEM_ID = %",
                                                 autorizada, pendente)),
            kLancamentos);
  EXPECT_EQ(dinheiroEEstoque(autorizada), antes);

  // A sale still pending (each statement on a sale of its own): its rows change, as before the guards.
  for (const Caso& c : casos) {
    // The statement that moves the receivable onto another note would meet that note's guard.
    if (std::string(c.sql).find('%') != std::string::npos) continue;
    const int n = venda(false);
    const std::string sql = para(c.sql, n, autorizada);
    SCOPED_TRACE(sql);
    const std::string depois = dinheiroEEstoque(n);
    EXPECT_EQ(recusaDe((c.soNivel1 ? *gerente : *caixa).db->session(), sql), "");
    EXPECT_NE(dinheiroEEstoque(n), depois);
  }
}

// Receiving an instalment of an authorised sale's receivable changes no note: the payment's
// columns are written by the cashier, through the finance module's road and by hand, and the
// amount due stays.
TEST_F(EstacoesGuardasTlsTest, AnInstalmentOfAnAuthorisedSaleIsStillReceivedAtTheTill) {
  const int autorizada = venda(true);
  const std::string id = caixa->valor("select FINANCEIRO_ID from financeiro where ORIGEM = 'NFSE' and ORIGEM_ID = " +
                                      std::to_string(autorizada));
  ASSERT_FALSE(id.empty());
  DmFinanceiro financeiro(*caixa->db);
  financeiro.pagarParcela(std::stoll(id), 30, {2026, 1, 13});
  EXPECT_EQ(recusaDe(caixa->db->session(), "update financeiro set VALORDADO = 40, VALORJUROS = 1.5, VALORMULTA = 0.5, "
                                           "VALORDESCONTO = 0, CONTA_ID = 2, TIPOPAG_ID = 3 where FINANCEIRO_ID = " +
                                               id),
            "");
  EXPECT_EQ(linhas("select VALOR, VALORPAGO, DATA_PAGAMENTO, VALORDADO, VALORJUROS, VALORMULTA, VALORTOTAL, CONTA_ID, "
                   "TIPOPAG_ID from financeiro where FINANCEIRO_ID = " + id),
            "37.5|30|2026-01-13|40|1.5|0.5|39.5|2|3|\n");
}

// The audit log names whoever's account writes the row, whatever the row says: the cashier and the
// partial level writing the manager's id are stored under their own; the program's own road the
// same. On the server's socket the administrator keeps the id the program gives.
TEST_F(EstacoesGuardasTlsTest, TheAuditLogNamesTheSessionsOwnUserWhateverTheRowSays) {
  const std::string dono = gerente->usuario.sUserID;
  for (Estacao* e : {caixa.get(), parcial.get()}) {
    SCOPED_TRACE(e->usuario.sUserLogin);
    const std::string acao = "EXCLUIU NOTA " + e->usuario.sUserLogin;
    EXPECT_EQ(recusaDe(e->db->session(), "insert into arquivolog (AGENTE_ID, ACAO, CAMPOSTRING, DATA) values (" + dono +
                                             ", '" + acao + "', 'nota 120', '2026-01-12')"),
              "");
    e->db->InsArquivoLog(acao + " (programa)", "nota 121", "", std::stoi(dono), 121, 0, 0, clock.now(), clock.now());
    EXPECT_EQ(linhas("select AGENTE_ID from arquivolog where ACAO like '" + acao + "%' order by ARQUIVOLOG_ID"),
              e->usuario.sUserID + "|\n" + e->usuario.sUserID + "|\n");
  }
  administrador()->exec("insert into arquivolog (AGENTE_ID, ACAO) values (" + dono + ", 'REPARO NO SERVIDOR')");
  EXPECT_EQ(linhas("select AGENTE_ID from arquivolog where ACAO = 'REPARO NO SERVIDOR'"), dono + "|\n");
}

// CEST and the GTINs are the partial level's: the cashier's account may not write them (and the
// product editor at the till does not let them be typed), the partial level's may.
TEST_F(EstacoesGuardasTlsTest, OnlyThePartialAndFullLevelsChangeAProductsCestAndGtins) {
  const std::string p = std::to_string(produto);
  const std::string antes = linhas("select CEST, cEAN, cEANTrib from produto where produto_id = " + p);
  ASSERT_EQ(antes, "1900100|7891234567895|7891234567895|\n");
  for (const std::string sql : {"update produto set CEST = '9999999' where produto_id = " + p,
                                "update produto set cEAN = '7890000000000' where produto_id = " + p,
                                "update produto set cEANTrib = '7890000000000' where produto_id = " + p}) {
    SCOPED_TRACE(sql);
    EXPECT_NE(recusaDe(caixa->db->session(), sql).find("command denied"), std::string::npos);
    EXPECT_EQ(linhas("select CEST, cEAN, cEANTrib from produto where produto_id = " + p), antes);
  }
  {
    testsupport::ModulosCadastro modulos(*caixa->ctx);
    FrmCadProduto editor(*caixa->ctx, ui);
    editor.idproduto = produto;
    editor.FormCreate();
    editor.FormActivate();
    for (const char* coluna : {"CEST", "cEAN", "cEANTrib"}) EXPECT_FALSE(editor.digitar(coluna, "9999999")) << coluna;
    EXPECT_TRUE(editor.digitar("xPed", "REF-9"));
    ui.shown.clear();
    editor.BtnGravarClick();
    EXPECT_EQ(linhas("select CEST, cEAN, cEANTrib, xPed from produto where produto_id = " + p),
              "1900100|7891234567895|7891234567895|REF-9|\n");
  }
  EXPECT_EQ(recusaDe(parcial->db->session(), "update produto set CEST = '1900200', cEAN = '7890000000000', "
                                             "cEANTrib = '7890000000000' where produto_id = " + p),
            "");
  EXPECT_EQ(linhas("select CEST, cEAN, cEANTrib from produto where produto_id = " + p),
            "1900200|7890000000000|7890000000000|\n");
  administrador()->exec("update produto set CEST = '1900100', cEAN = '7891234567895', cEANTrib = '7891234567895' "
                        "where produto_id = " + p);
}

}  // namespace
