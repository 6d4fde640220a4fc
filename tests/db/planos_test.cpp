// The plans database and its harness: what `bench_records fill` writes (its totals holding together,
// its refusals), and that the capture sees what the code sends and the check fails a whole-table read.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include <string>
#include <vector>

#include "bench/records/modes.h"
#include "platform/db/db_session.h"
#include "tests/support/planos.h"

namespace {

using FillDoBanco = PlanosFixture;

long long n(DmDb& db, const std::string& sql) { return std::stoll(db.getCampoTabela(sql)); }

// The access key's check digit: modulus 11 over the first 43 digits, weights 2 to 9 from the right.
bool chaveValida(const std::string& c) {
  if (c.size() != 44 || c.find_first_not_of("0123456789") != std::string::npos) return false;
  int soma = 0, peso = 2;
  for (int i = 42; i >= 0; --i) {
    soma += (c[i] - '0') * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  const int dv = 11 - soma % 11;
  return c[43] - '0' == (dv >= 10 ? 0 : dv);
}

TEST_F(FillDoBanco, HoldsTheScaledCountsOverTwoYears) {
  // Scale 0.02: 400 products, 100 people, 6,000 sales and 200 purchases, 40 NF-e, 4,000 NFC-e.
  EXPECT_EQ(n(*db, "select count(*) from produto where produto_id > 5 and ativo = 'S'"), 400);
  EXPECT_EQ(n(*db, "select count(*) from cadastro where CADASTRO_ID > 4"), 100);
  EXPECT_EQ(n(*db, "select count(*) from nota where TIPONOTA = -1"), 6000);
  EXPECT_EQ(n(*db, "select count(*) from nota where TIPONOTA = 1"), 200);
  EXPECT_EQ(n(*db, "select count(*) from nfe_dados where TIPOIMPRESSAO = 1 and MODELO = 55"), 40);
  EXPECT_EQ(n(*db, "select count(*) from nfe_dados where TIPOIMPRESSAO = 4 and MODELO = 65"), 4000);
  EXPECT_EQ(n(*db, "select count(*) from financeiro where TIPO = -1"), 600);
  // Every product has its balance; every sale 1 to 10 items; dates within the two years to today.
  EXPECT_EQ(n(*db, "select count(*) from produto p left join estoque e on (e.PRODUTO_ID = p.produto_id) where "
                   "p.produto_id > 5 and e.PRODUTO_ID is null"),
            0);
  EXPECT_EQ(n(*db, "select count(*) from (select NOTA_ID, count(*) c from movimento group by NOTA_ID having c < 1 "
                   "or c > 10) x"),
            0);
  EXPECT_EQ(n(*db, "select count(*) from nota where DATA < curdate() - interval 730 day or DATA > curdate()"), 0);
  EXPECT_EQ(n(*db, "select count(distinct date_format(DATA, '%Y%m')) >= 24 from nota"), 1);
  EXPECT_EQ(n(*db, "select count(*) from nota where DATA >= curdate() - interval dayofmonth(curdate()) - 1 day") > 0,
            true);
  // The stock balances are the sums of the movements, as the triggers keep them.
  EXPECT_EQ(n(*db, "select count(*) from estoque e join (select PRODUTO_ID, round(sum(QUANTIDADE), 9) q from "
                   "movimento_estoque group by PRODUTO_ID) m on (m.PRODUTO_ID = e.PRODUTO_ID) where "
                   "abs(e.qtd_estoque - m.q) > 1e-6"),
            0);
}

TEST_F(FillDoBanco, KeepsTotalsInstalmentsNumbersAndKeysTogether) {
  // A note's total is the sum of its items; its instalments add up to it.
  EXPECT_EQ(n(*db, "select count(*) from nota n join (select NOTA_ID, sum(VALOR) v from movimento group by NOTA_ID) "
                   "m on (m.NOTA_ID = n.NOTA_ID) where abs(n.VALOR - (m.v - coalesce(n.DESCONTO, 0))) > 0.005"),
            0);
  EXPECT_EQ(n(*db, "select count(*) from nota n join (select NOTA_ID, sum(VALOR) v from financeiro where ORIGEM = "
                   "'NOTA_SAIDA' group by NOTA_ID) f on (f.NOTA_ID = n.NOTA_ID) where abs(n.VALOR - f.v) > 0.005"),
            0);
  EXPECT_EQ(n(*db, "select count(*) from nota n where not exists (select 1 from financeiro f where f.ORIGEM = "
                   "'NOTA_SAIDA' and f.NOTA_ID = n.NOTA_ID)"),
            0);
  // A document's total is the sum of its items; an NFC-e's payment and receivable are that total.
  EXPECT_EQ(n(*db, "select count(*) from nfe_dados d join (select NFE_DADOS_ID, sum(VALOR_TOTAL_COM) v from "
                   "nfe_produto_nota group by NFE_DADOS_ID) i on (i.NFE_DADOS_ID = d.NFE_DADOS_ID) where "
                   "abs(d.VALOR_NF - i.v) > 0.005"),
            0);
  EXPECT_EQ(n(*db, "select count(*) from nfe_dados d left join nfe_pagamento p on (p.NFE_DADOS_ID = d.NFE_DADOS_ID) "
                   "left join financeiro f on (f.ORIGEM = 'NFSE' and f.ORIGEM_ID = d.NFE_DADOS_ID) where "
                   "d.TIPOIMPRESSAO = 4 and (p.VALOR is null or f.VALORTOTAL is null or abs(p.VALOR - d.VALOR_NF) > "
                   "0.005 or abs(f.VALORTOTAL - d.VALOR_NF) > 0.005)"),
            0);
  // Each item's stock movement names it.
  EXPECT_EQ(n(*db, "select count(*) from nfe_produto_nota i left join movimento_estoque m on (m.ORIGEM = "
                   "'NFE_PRODUT' and m.ORIGEM_ID = cast(i.NFE_PRODUTO_NOTA_ID as char)) where m.PRODUTO_ID is "
                   "null or m.PRODUTO_ID <> i.NFE_PRODUTO_ID or m.QUANTIDADE <> -i.QUANT_COM"),
            0);
  // Numbers run 1..N per kind, the issuer's row holds the last; keys are unique and check.
  for (const char* tipo : {"1", "4"}) {
    const std::string t = tipo;
    EXPECT_EQ(n(*db, "select max(NUMERO) = count(distinct NUMERO) from nfe_dados where TIPOIMPRESSAO = " + t), 1);
    EXPECT_EQ(n(*db, "select i.NUMERO = (select max(NUMERO) from nfe_dados where TIPOIMPRESSAO = " + t +
                     ") from nfe_info i where i.TIPOIMPRESSAO = " + t),
              1);
  }
  EXPECT_EQ(n(*db, "select count(distinct CHAVENFE) = count(*) from nfe_dados"), 1);
  QSqlQuery q = db->session().query("select CHAVENFE from nfe_dados order by NFE_DADOS_ID");
  int ruins = 0;
  while (q.next())
    if (!chaveValida(q.value(0).toString().toStdString())) ++ruins;
  EXPECT_EQ(ruins, 0);
  // The routine finds nothing left to bring up to date.
  EXPECT_EQ(n(*db, "select count(*) from financeiro where not (VALORTOTAL <=> coalesce(VALOR, 0) + "
                   "coalesce(VALORJUROS, 0) + coalesce(VALORMULTA, 0) + coalesce(VALORACRESCIMO, 0))"),
            0);
}

TEST_F(FillDoBanco, RefusesADatabaseWithBusinessRowsAndAScaleOutOfRange) {
  const auto contagem = [&] {
    return db->getCampoTabela("select concat_ws(',', (select count(*) from produto), (select count(*) from nota), "
                              "(select count(*) from financeiro), (select count(*) from movimento_estoque), "
                              "(select count(*) from nfe_dados))");
  };
  const std::string antes = contagem();
  testing::internal::CaptureStderr();
  EXPECT_EQ(modoFill({"--scale", "0.001"}), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "fill: o banco já tem movimento; use um banco novo.\n");
  EXPECT_EQ(contagem(), antes);
  EXPECT_EQ(n(*db, "select count(*) from information_schema.tables where table_schema = database() and table_name "
                   "= 'fill_seq'"),
            0);

  const std::vector<std::vector<std::string>> errados = {
      {},       {"--scale"},         {"--scale", "0"},   {"--scale", "0.0009"}, {"--scale", "1.01"},
      {"--scale", "abc"}, {"--scale", "0.5x"}, {"--scale", ""}, {"--scale", "nan"},  {"--count", "1"},
      {"--scale", "0.1", "--scale", "0.2"}};
  for (const auto& args : errados) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(modoFill(args), 2) << (args.size() > 1 ? args[1] : "");
    testing::internal::GetCapturedStderr();
  }
  EXPECT_EQ(contagem(), antes);
}

TEST_F(PlanosFixture, CapturesWhatTheCodeSendsOnItsConnectionsWithTheValuesWrittenIn) {
  const auto enviados = capturar([&] {
    db->getCampoTabela("select NOTA_ID from nota where NOTA_ID = 7");
    db->session().execBound("select DATA from nota where NOTA_ID = ?", {QVariant(8)});
    // A connection the code opens itself is seen as well.
    DmDb outro(planos::configuracao());
    outro.getCampoTabela("select count(*) from produto where produto_id = 9");
  });
  const auto tem = [&](const std::string& s) {
    for (const auto& e : enviados)
      if (e.find(s) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(tem("where NOTA_ID = 7"));
  EXPECT_TRUE(tem("where NOTA_ID = 8"));
  EXPECT_TRUE(tem("where produto_id = 9"));
  EXPECT_TRUE(planos::semVarredura(enviados));
}

TEST_F(PlanosFixture, FailsAStatementThatReadsAWatchedTableWhole) {
  struct Caso {
    std::string sql;
    bool varre;
  };
  const std::vector<Caso> casos = {
      {"select * from nota where CAMPOC = 'x'", true},
      {"select n.NOTA_ID from cadastro c join nota n on (n.CAMPOC = c.NOME) where c.CADASTRO_ID = 5", true},
      {"select count(*) from NFE_DADOS as d where d.IA_INFCPL like '%x%'", true},
      {"update financeiro set VALORTOTAL = VALOR where not (VALORTOTAL <=> VALOR)", true},
      {"delete from movimento_estoque where VALORVENDA = 12345", true},
      {"select produto_id from produto order by produto_id", true},
      {"select * from nota where NOTA_ID = 5", false},
      {"select p.DESCRICAO from produto p where p.ativo = 'S' and p.DESCRICAO like 'PAR%' order by p.DESCRICAO limit 50",
       false},
      {"select * from nfe_dados where TIPOIMPRESSAO = 4 and DATA_EMI between curdate() - interval 10 day and curdate()",
       false},
      {"update financeiro set VALORPAGO = 1 where FINANCEIRO_ID = 3", false},
      {"select count(*) from cidades", false},
  };
  for (const auto& c : casos) {
    const auto r = planos::semVarredura(c.sql);
    EXPECT_EQ(static_cast<bool>(r), !c.varre) << c.sql << "\n" << r.message();
    if (c.varre) EXPECT_NE(std::string(r.message()).find(c.sql), std::string::npos);
  }
}

TEST_F(PlanosFixture, FailsACaptureThatSawNothingToExplain) {
  const auto enviados = capturar([] {});
  EXPECT_FALSE(planos::semVarredura(enviados));
  EXPECT_FALSE(planos::semVarredura(std::vector<std::string>{"set @x = 1"}));
}

}  // namespace
