// The finance windows' statements on a filled database: the finance list, a person's accounts with
// each of its filters, and the routine they run first read financeiro through its indexes.
#include <QSqlQuery>

#include "app/finance/dm_financeiro.h"
#include "app/finance/frm_vis_fin_cadastro.h"
#include "app/finance/frm_vis_financeiro.h"
#include "tests/support/planos.h"

namespace {

class PlanosFinanceiro : public PlanosFixture {
 protected:
  void SetUp() override {
    PlanosFixture::SetUp();
    dm = std::make_unique<DmFinanceiro>(*db);
    ctx->dmFinanceiro = dm.get();
  }
  // The person with the most finance rows, as text.
  std::string pessoaComMaisContas() {
    return db->getCampoTabela(
        "select CADASTRO_ID from financeiro where CADASTRO_ID > 0 group by CADASTRO_ID order by count(*) desc, "
        "CADASTRO_ID limit 1");
  }
  std::unique_ptr<DmFinanceiro> dm;
};

}  // namespace

TEST_F(PlanosFinanceiro, TheFinanceListOpensAndPagesByTheDueDateIndex) {
  const auto enviados = capturar([&] {
    FrmVisFinanceiro j(*ctx, ui);
    j.FormCreate();
    j.FormShow();
    ASSERT_EQ(j.DtsModelo.rowCount(), FrmVisFinanceiro::kPagina);
    j.carregarMais();
  });
  EXPECT_TRUE(planos::semVarredura(enviados));
}

TEST_F(PlanosFinanceiro, APersonsAccountsOpenAndSearchByTheirIndexes) {
  const std::string pessoa = pessoaComMaisContas();
  ASSERT_FALSE(pessoa.empty());
  struct Busca {
    const char* data;
    const char* inicio;
    const char* fim;
    const char* situacao;
    const char* contas;
    const char* descricao;
  };
  const Busca buscas[] = {
      {"Vencimento", "  /  /    ", "  /  /    ", "Todas", "Todas", ""},
      {"Vencimento", "01/01/2000", "31/12/2999", "Aberto", "Receber", ""},
      {"Lançamento", "01/01/2000", "31/12/2999", "Todas", "Todas", ""},
      {"Pagamento", "01/01/2000", "  /  /    ", "Pago", "Todas", ""},
      {"Vencimento", "  /  /    ", "  /  /    ", "Todas", "Pagar", "parcela"},
  };
  const auto enviados = capturar([&] {
    FrmVisFinCadastro j(*ctx, ui, *dm);
    j.FormCreate();
    j.preencher({{"idcadastro", pessoa}});
    j.FormShow();
    ASSERT_GT(j.DtsModelo.rowCount(), 0);
    for (const auto& b : buscas) {
      j.cbData = b.data;
      j.edtDataInicial = b.inicio;
      j.edtDataFinal = b.fim;
      j.cbSituacao = b.situacao;
      j.cbContas = b.contas;
      j.edtDescricao = b.descricao;
      j.pesquisar();
    }
  });
  EXPECT_TRUE(planos::semVarredura(enviados));
}

TEST_F(PlanosFinanceiro, TheRoutinesUpdateReadsOnlyTheRowsMarkedStale) {
  // The log shows the CALL, not the statement inside: explain the routine's own statement as the
  // server keeps it.
  const std::string corpo = db->getCampoTabela(
      "select ROUTINE_DEFINITION from information_schema.routines where ROUTINE_SCHEMA = database() and "
      "ROUTINE_NAME = 'ATUALIZA_VALORES'");
  const auto inicio = corpo.find("UPDATE"), fim = corpo.rfind(';');
  ASSERT_NE(inicio, std::string::npos) << corpo;
  ASSERT_NE(fim, std::string::npos) << corpo;
  EXPECT_TRUE(planos::semVarredura(corpo.substr(inicio, fim - inicio)));
}
