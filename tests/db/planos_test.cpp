// The plans database and its harness: what `bench_records fill` writes (its totals holding together,
// its refusals), and that the capture sees what the code sends and the check fails a whole-table read.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include <cstdio>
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
  // Scale 0.1: 2,000 products, 500 people, 30,000 sales and 1,000 purchases, 200 NF-e, 20,000 NFC-e.
  EXPECT_EQ(n(*db, "select count(*) from produto where produto_id > 5 and ativo = 'S'"), 2000);
  EXPECT_EQ(n(*db, "select count(*) from cadastro where CADASTRO_ID > 4"), 500);
  EXPECT_EQ(n(*db, "select count(*) from nota where TIPONOTA = -1"), 30000);
  EXPECT_EQ(n(*db, "select count(*) from nota where TIPONOTA = 1"), 1000);
  EXPECT_EQ(n(*db, "select count(*) from nfe_dados where TIPOIMPRESSAO = 1 and MODELO = 55"), 200);
  EXPECT_EQ(n(*db, "select count(*) from nfe_dados where TIPOIMPRESSAO = 4 and MODELO = 65"), 20000);
  EXPECT_EQ(n(*db, "select count(*) from financeiro where TIPO = -1"), 3000);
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
      {},       {"--scale"},         {"--scale", "0"},   {"--scale", "0.0009"}, {"--scale", "3.01"},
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
    if (c.varre) {
      EXPECT_NE(std::string(r.message()).find(c.sql), std::string::npos);
    }
  }
}

// A page is judged by the rows it reads, measured: a LIMIT on top of a read of a whole kind or a
// whole period, or of its sort, does not make it a page.
TEST_F(PlanosFixture, FailsAPageThatReadsFarMoreRowsThanItShows) {
  const std::string ano = "DATA between curdate() - interval 365 day and curdate()";
  struct Caso {
    std::string sql;
    std::string motivo;  // empty: passes
  };
  const std::vector<Caso> casos = {
      // A ref over every sale, sorted for its first page.
      {"select * from nota force index (idx_nota_tipo_data_numero) where TIPONOTA = -1 order by VALOR desc limit 100",
       "table=nota type=ref key=idx_nota_tipo_data_numero"},
      // A range over a year, sorted on another column.
      {"select NOTA_ID from nota force index (idx_nota_data_numero) where " + ano + " order by VALOR desc limit 100",
       "table=nota type=range key=idx_nota_data_numero"},
      // The same period read in its index's order: a page of rows.
      {"select NOTA_ID from nota force index (idx_nota_data_numero) where " + ano + " order by DATA desc limit 100", ""},
      // A later page may read what comes before it.
      {"select NOTA_ID from nota force index (idx_nota_data_numero) where " + ano + " order by DATA desc limit 3000, 100", ""},
      {"select NOTA_ID from nota force index (idx_nota_data_numero) where " + ano + " order by DATA desc limit 100 offset 3000",
       ""},
      // The sort inside a derived table is seen through it.
      {"select x.NOTA_ID from (select NOTA_ID, VALOR from nota force index (idx_nota_data_numero) where " + ano +
           " order by VALOR desc limit 100) x limit 100",
       "table=nota type=range key=idx_nota_data_numero"},
      // A look-up by key.
      {"select NOME from cadastro where CADASTRO_ID = 5 limit 1", ""},
      // The newly watched tables read whole.
      {"select NOTA_ID from movimento where VALOR = 123.45", "table=movimento type=ALL"},
      {"select NOME from cadastro where EMAIL = 'x@y' limit 100", "table=cadastro type=ALL"},
      // The person search's text inside the name is the one whole read of cadastro allowed.
      {"select CADASTRO_ID, NOME from cadastro where UPPER(NOME) LIKE UPPER('%SILVA%') limit 100", ""},
      {"select c.CADASTRO_ID, c.NOME from cadastro c where locate('SILVA', c.NOME) > 0 order by c.NOME limit 100", ""},
      // An UPDATE of a month is only explained (a range), never run.
      {"update nota set CAMPOC = 'planos' where DATA between curdate() - interval 30 day and curdate()", ""},
  };
  for (const auto& c : casos) {
    const auto r = planos::semVarredura(c.sql);
    EXPECT_EQ(static_cast<bool>(r), c.motivo.empty()) << c.sql << "\n" << r.message();
    if (!c.motivo.empty()) {
      EXPECT_NE(std::string(r.message()).find(c.motivo), std::string::npos) << r.message();
    }
  }
  EXPECT_EQ(n(*db, "select count(*) from nota where CAMPOC = 'planos'"), 0);
  // A page past its bound names the rows it read and the bound.
  const auto linhas = planos::varreduras("select NOTA_ID from nota force index (idx_nota_data_numero) where " + ano +
                                         " order by VALOR desc limit 50");
  ASSERT_EQ(linhas.size(), 1u);
  EXPECT_NE(linhas[0].find(" motivo=acima_de_1500"), std::string::npos) << linhas[0];
  const auto lidas = std::stoll(linhas[0].substr(linhas[0].find("lidas=") + 6));
  EXPECT_EQ(lidas, n(*db, "select count(*) from nota where " + ano));
}

TEST_F(PlanosFixture, AStatementTheServerCannotRunFailsWithTheServersText) {
  const auto r = planos::semVarredura("select * from nota where COLUNA_QUE_NAO_HA = 1");
  EXPECT_FALSE(r);
  EXPECT_NE(std::string(r.message()).find("COLUNA_QUE_NAO_HA"), std::string::npos) << r.message();
}

TEST_F(PlanosFixture, ThePlansBenchAppliesTheSameRulesAndTellsEachStatement) {
  const std::string ano = "DATA between curdate() - interval 365 day and curdate()";
  const std::string bom = "select NOTA_ID from nota force index (idx_nota_data_numero) where " + ano + " order by DATA desc limit 100";
  const std::string ruim = "select NOTA_ID from nota force index (idx_nota_data_numero) where " + ano + " order by VALOR limit 100";
  testing::internal::CaptureStdout();
  EXPECT_EQ(modoPlans({"--sql", bom}), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "plano: ok " + bom + "\nplanos: 1 comandos, 0 falhas\n");

  const std::string arquivo = ::testing::TempDir() + "/planos.sql";
  {
    std::FILE* f = std::fopen(arquivo.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "%s\n\nselect * from tabela_que_nao_ha\n", ruim.c_str());
    std::fclose(f);
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ(modoPlans({"--sql", bom, "--file", arquivo}), 1);
  const std::string saida = testing::internal::GetCapturedStdout();
  const std::string anoLido = std::to_string(n(*db, "select count(*) from nota where " + ano));
  EXPECT_EQ(saida.substr(0, saida.find("plano: falha select * from tabela")),
            "plano: ok " + bom + "\nplano: falha " + ruim +
                "\n  leitura: table=nota type=range key=idx_nota_data_numero lidas=" + anoLido + " motivo=acima_de_2000\n");
  EXPECT_NE(saida.find("plano: falha select * from tabela_que_nao_ha\n  erro: "), std::string::npos) << saida;
  EXPECT_NE(saida.find("tabela_que_nao_ha' doesn't exist"), std::string::npos) << saida;
  EXPECT_EQ(saida.substr(saida.rfind("planos:")), "planos: 3 comandos, 2 falhas\n");

  const std::vector<std::vector<std::string>> errados = {
      {}, {"--sql"}, {"--file", ::testing::TempDir() + "/nao_ha.sql"}, {"--explain", bom}};
  for (const auto& args : errados) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(modoPlans(args), 2) << (args.empty() ? "" : args[0]);
    testing::internal::GetCapturedStderr();
  }
}

TEST_F(PlanosFixture, FailsACaptureThatSawNothingToExplain) {
  const auto enviados = capturar([] {});
  EXPECT_FALSE(planos::semVarredura(enviados));
  EXPECT_FALSE(planos::semVarredura(std::vector<std::string>{"set @x = 1"}));
}

}  // namespace
