// Two stations importing supplier notes, or redirecting received notes, at the same moment, each on
// its own connection and thread: every product takes its id at its own insert, so both saves land
// whole; a save that meets another station's lock is tried again once, then refused with nothing
// written.
#include <gtest/gtest.h>

#include <barrier>
#include <fstream>
#include <thread>

#include "frontend/importacao/frm_redirecionar_nfe.h"
#include "tests/frontend/importacao/import_fixture.h"
#include "tests/frontend/importacao/nota_xml.h"
#include "tests/support/temp_dir.h"

namespace {

using testnota::ItemXml;
using testnota::NotaXml;

constexpr int kItens = 990;  // the most items a note may carry

// A supplier's note of `itens` goods, each with a code and name of its own (3,00 each).
NotaXml notaDe(const std::string& cnpj, int nNF, int itens) {
  NotaXml n;
  n.modelo = 55;
  n.tpImp = 1;
  n.nNF = nNF;
  n.CNPJ = cnpj;
  n.xNome = "FORNECEDOR " + cnpj;
  n.itens.clear();
  for (int i = 1; i <= itens; ++i) {
    ItemXml it;
    it.cProd = "N" + std::to_string(nNF) + "-" + std::to_string(i);
    it.xProd = "ITEM " + std::to_string(i) + " DA NOTA " + std::to_string(nNF);
    n.itens.push_back(it);
  }
  n.vProd = n.vNF = std::to_string(3 * itens) + ".00";
  return n;
}

// Another station: its own connection and data module, the same user and clock.
struct Estacao {
  Estacao(const UsuarioLogado& usuario, const platform::Clock& clock, WindowFactory& janelas)
      : db(std::make_unique<DmDb>()), dm(*db), ctx(AppContext{*db, usuario, clock, janelas}) {}
  std::unique_ptr<DmDb> db;
  DmImportNFe dm;
  AppContext ctx;
  UiDaImportacao ui;
};

class EstacoesImportacaoTest : public ImportFixture {
 protected:
  static constexpr const char* kFornecedorA = "33000167000101";
  static constexpr const char* kFornecedorB = "45997418000153";

  void SetUp() override {
    ImportFixture::SetUp();
    limpar();
  }
  void TearDown() override {
    limpar();
    ImportFixture::TearDown();
  }
  void limpar() {
    db->executarSql(std::string("delete from cadastro where CPF_CNPJ in ('") + kFornecedorA + "', '" + kFornecedorB +
                    "')");
    for (const NotaXml& n : {notaDe(kFornecedorA, 501, 0), notaDe(kFornecedorB, 502, 0)}) {
      db->executarSql(
          "delete from nfe_produto_nota where NFE_DADOS_ID in (select NFE_DADOS_ID from nfe_dados "
          "where CHAVENFE = '" +
          n.chave() + "')");
      db->executarSql("delete from nfe_dados where CHAVENFE = '" + n.chave() + "'");
    }
  }

  // Runs `estacao` on two threads at once, each with its own station and index (0, 1); each
  // calls `juntos` once it is ready for the step both take at the same moment. Returns what each
  // answered, or "erro: " and the text of what it raised.
  std::array<std::string, 2> aoMesmoTempo(
      const std::function<std::string(Estacao&, int, const std::function<void()>&)>& estacao) {
    std::array<std::string, 2> r;
    std::barrier prontas(2);
    const auto rodar = [&](int i) {
      bool chegou = false;
      try {
        Estacao e(usuario, clock, janelas);
        r[i] = estacao(e, i, [&] {
          chegou = true;
          prontas.arrive_and_wait();
        });
      } catch (const std::exception& ex) {
        r[i] = std::string("erro: ") + ex.what();
      }
      if (!chegou) prontas.arrive_and_drop();
    };
    std::thread a(rodar, 0), b(rodar, 1);
    a.join();
    b.join();
    return r;
  }

  // The products created for the note `nNF` (named after it) whose code is their own id, joined to
  // `juncao` (a condition on p, the product).
  int produtosDaNota(int nNF, const std::string& juncao) {
    return conta("from produto p where p.xProd like 'ITEM % DA NOTA " + std::to_string(nNF) +
                 "' and p.cProd = p.produto_id and " + juncao);
  }

  testsupport::TempDir pasta;
};

TEST_F(EstacoesImportacaoTest, TwoStationsImportingNotesOfNineHundredNinetyItemsAtOnceStoreBothWhole) {
  const NotaXml notas[] = {notaDe(kFornecedorA, 501, kItens), notaDe(kFornecedorB, 502, kItens)};
  const std::string arquivos[] = {notas[0].gravar(pasta.path()), notas[1].gravar(pasta.path())};
  const auto r = aoMesmoTempo([&](Estacao& e, int i, const std::function<void()>& juntos) {
    FrmCadImportNota c(e.ctx, e.dm, e.ui);
    c.FormCreate();
    e.ui.answers.push_back(arquivos[i]);
    e.ui.confirms.push_back(true);  // the note's doubts (it carries no signature)
    c.butnAbrirXMLClick();
    for (size_t k = 0; k < c.produtos.size(); ++k) c.marcar(static_cast<int>(k), true);
    juntos();
    c.BtnGravarClick();
    return e.ui.messages().back();
  });
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r[i], "Importação concluída: 990 produtos cadastrados, 990 entradas no estoque, 0 contas a pagar.");
    const NotaXml& n = notas[i];
    // Each item a product of its own, with its stock entry under the note's key.
    EXPECT_EQ(produtosDaNota(n.nNF,
                             "exists (select 1 from movimento_estoque m where m.PRODUTO_ID = p.produto_id and "
                             "m.ORIGEM = 'IMPORT_NFE' and m.ORIGEM_ID = '" +
                                 n.chave() + "' and m.QUANTIDADE = 2)"),
              kItens);
    EXPECT_EQ(conta("from import_nfe_det where chNFe = '" + n.chave() + "' and selecionado = 'S'"), kItens);
    EXPECT_EQ(conta(std::string("from cadastro where CPF_CNPJ = '") + n.CNPJ + "'"), 1);
  }
  EXPECT_EQ(conta("from movimento_estoque where ORIGEM = 'IMPORT_NFE'"), 2 * kItens);
  EXPECT_EQ(conta("from (select distinct PRODUTO_ID from movimento_estoque where ORIGEM = 'IMPORT_NFE') t"),
            2 * kItens);
}

TEST_F(EstacoesImportacaoTest, TwoStationsRedirectingNotesOfNineHundredNinetyItemsAtOnceRecordBoth) {
  const NotaXml notas[] = {notaDe(kFornecedorA, 501, kItens), notaDe(kFornecedorB, 502, kItens)};
  const std::string arquivos[] = {notas[0].gravar(pasta.path()), notas[1].gravar(pasta.path())};
  std::array<int, 2> ids{};
  const auto r = aoMesmoTempo([&](Estacao& e, int i, const std::function<void()>& juntos) {
    FrmRedirecionarNfe janela(e.ctx, e.ui);
    janela.edtTotalNota = platform::Currency::fromInt(3 * kItens * 2);
    e.ui.answers.push_back(arquivos[i]);
    juntos();
    // A loaded machine can keep the other station's 990 items past the wait for the numbering
    // row: the clerk is told "Outro terminal está gravando; tente de novo." and tries again,
    // which must then record the note whole.
    for (int tentativa = 1;; ++tentativa) {
      try {
        janela.butnAbrirXMLClick();
        break;
      } catch (const std::exception& x) {
        if (tentativa == 3 || std::string(x.what()).find(DmDb::kMsgOutroTerminal) == std::string::npos) throw;
        e.ui.answers.push_back(arquivos[i]);
      }
    }
    ids[i] = janela.idnfeimport;
    return std::string("ok");
  });
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r[i], "ok");
    ASSERT_GT(ids[i], 0);
    const std::string id = std::to_string(ids[i]);
    EXPECT_EQ(scalar("select concat(CHAVENFE, ' ', EMITIDA, ' ', VALOR_NF) from nfe_dados where NFE_DADOS_ID = " + id),
              notas[i].chave() + " S 2970");
    // Every item of the recorded note on a new product of its own, at the factor 2.
    EXPECT_EQ(produtosDaNota(notas[i].nNF,
                             "exists (select 1 from nfe_produto_nota n where n.NFE_PRODUTO_ID = "
                             "p.produto_id and n.NFE_DADOS_ID = " +
                                 id + " and n.VALOR_TOTAL_COM = 6)"),
              kItens);
    EXPECT_EQ(conta("from nfe_produto_nota where NFE_DADOS_ID = " + id), kItens);
  }
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_EQ(conta("from (select distinct PRODUTO_ID from movimento_estoque where ORIGEM = 'IMPORT_NFE') t"),
            2 * kItens);
}

TEST_F(EstacoesImportacaoTest, AnImportMeetingAnotherStationsLockIsRefusedWithNothingWrittenThenSavesOnceFree) {
  auto c = aberta("distribuidora_nfeproc.xml");
  for (size_t k = 0; k < c->produtos.size(); ++k) c->marcar(static_cast<int>(k), true);
  db->session().exec("set session innodb_lock_wait_timeout = 1");
  Estacao outra(usuario, clock, janelas);
  outra.db->session().begin();
  outra.db->session().query(std::string("select * from import_nfe_det where chNFe = '") + kDistribuidora +
                            "' for update");
  std::string erro;
  try {
    c->BtnGravarClick();
  } catch (const std::exception& e) {
    erro = e.what();
  }
  outra.db->session().rollback();
  EXPECT_EQ(erro.rfind(std::string(DmDb::kMsgOutroTerminal) + "\r\nDetalhes: Lock wait timeout", 0), 0u) << erro;
  EXPECT_EQ(conta("from movimento_estoque where ORIGEM = 'IMPORT_NFE'"), 0);
  EXPECT_EQ(conta("from produto where xProd like 'PARAFUSO SEXTAVADO%'"), 0);
  EXPECT_EQ(conta("from cadastro where CPF_CNPJ = '61585865000151'"), 0);
  EXPECT_EQ(conta("from financeiro where ORIGEM = 'NNF'"), 0);
  EXPECT_EQ(conta(std::string("from import_nfe_det where selecionado = 'S' and chNFe = '") + kDistribuidora + "'"), 0);
  EXPECT_NE(c->modalResult, ModalResult::Ok);

  // The other station gone, the same window saves the same choice whole.
  c->BtnGravarClick();
  EXPECT_EQ(ui.messages().back(),
            "Importação concluída: 4 produtos cadastrados, 4 entradas no estoque, 3 contas a pagar.");
  EXPECT_EQ(conta("from movimento_estoque where ORIGEM = 'IMPORT_NFE'"), 4);
  EXPECT_EQ(conta("from cadastro where CPF_CNPJ = '61585865000151'"), 1);
}

}  // namespace
