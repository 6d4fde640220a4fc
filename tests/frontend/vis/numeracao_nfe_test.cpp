// The numbers of NF-e never sent voided from the NF-e browser, against the authority that keeps
// state: the dialog's range checked under the issuer's NF-e numbering, the request of model 55
// the authority sees, and what a voiding gives back.

#include <gtest/gtest.h>

#include <algorithm>

#include "app/janelas.h"
#include "frontend/dados/arquivo_xml.h"
#include "tests/frontend/vis/vis_nfe_fixture.h"

namespace {

class NumeracaoNfeTest : public VisNfeFixture {
 protected:
  void SetUp() override {
    VisNfeFixture::SetUp();
    db->executarSql("update emitente set CPF_CNPJ = '11222333000181', UF = 'SP' where NFE_EMITENTE_ID = 1");
    // The issuer's NF-e numbering passed 30; the series 1 the notes take.
    db->executarSql("update nfe_info set NUMERO = 30, SERIE = 1 where TIPOIMPRESSAO = 1 and NFE_EMITENTE_ID = 1");
    Reply autoridade;
    autoridade.authority = true;
    sefaz.script("/ws/inutilizacao", {autoridade});
  }
  // Note `id` saved with one item that took 2 units of product 1 out of stock.
  void comEstoque(int id) {
    db->executarSql("insert into nfe_produto_nota (NFE_PRODUTO_NOTA_ID, NFE_DADOS_ID, NFE_PRODUTO_ID, QUANT_COM) "
                    "values (?, ?, 1, 2)",
                    {id * 10, id});
    db->executarSql("insert into movimento_estoque (PRODUTO_ID, DATA, QUANTIDADE, ORIGEM, ORIGEM_ID) values "
                    "(1, '2026-01-05', -2, 'NFE_PRODUT', ?)",
                    {QString::number(id * 10)});
  }
  std::string letras() {
    return scalar("select group_concat(concat(NUMERO, coalesce(EMITIDA, '')) order by NUMERO separator ' ') from "
                  "nfe_dados");
  }
};

// Each range the operator types, with what the operator reads and what goes out; the rows of the
// range marked only after the authority's 102.
TEST_F(NumeracaoNfeTest, NumbersOfNotesNeverSentAreVoidedWithModel55AndEveryOtherRangeIsRefusedWithNothingSent) {
  const char* chave27 = "35260111222333000181550010000000271000000270";
  linha(1, 24, "2026-01-05", "G");
  linha(2, 25, "2026-01-05", "G");
  linha(3, 26, "2026-01-06", "E");
  linha(4, 27, "2026-01-06", "S", chave27);
  linha(5, 28, "2026-01-07", "N", "35260111222333000181550010000000281000000281");
  linha(6, 29, "2026-01-07", "C", "35260111222333000181550010000000291000000292");
  linha(7, 30, "2026-01-08", "G");
  comEstoque(1);
  const std::string just = "Notas recusadas antes do envio";
  const std::string inicial = "24G 25G 26E 27S 28N 29C 30G";
  const auto ocupado = [](int n) {
    return "O número " + std::to_string(n) +
           " da série 1 pertence a uma NF-e autorizada ou pendente e não pode ser inutilizado.";
  };
  const struct Caso {
    const char* nome;
    std::string de, ate, just;
    bool responde;
    std::string mensagem;  // what the operator reads; empty: the question, then the voiding
    std::string letras;    // the rows after it
  } casos[] = {
      {"above the issuer's last NF-e number", "29", "31", just, true,
       "O número 31 da série 1 ainda não foi usado (a última NF-e da série é a nº 30): só se inutiliza numeração "
       "pulada.",
       inicial},
      {"held by an authorised note", "26", "27", just, true, ocupado(27), inicial},
      {"held by a pending note with its key", "28", "28", just, true, ocupado(28), inicial},
      {"held by a cancelled note", "29", "30", just, true, ocupado(29), inicial},
      {"reversed", "26", "24", just, true, "O número final não pode ser menor que o inicial.", inicial},
      {"more than 10.000 numbers", "1", "10001", just, true,
       "Inutilize no máximo 10.000 números de cada vez (a faixa tem 10.001).", inicial},
      {"a justification too short", "24", "26", "Recusada", true,
       "A justificativa deve ter de 15 a 255 caracteres (digitados: 8).", inicial},
      {"a justification too long", "24", "26", std::string(256, 'x'), true,
       "A justificativa deve ter de 15 a 255 caracteres (digitados: 256).", inicial},
      {"answered No", "24", "26", just, false, "", inicial},
      {"never sent and refused notes", "24", "26", just, true, "", "24I 25I 26I 27S 28N 29C 30G"},
      {"the same range again, refused by the authority", "24", "26", just, true,
       "Inutilização rejeitada pela SEFAZ: 256 - Rejeicao: Uma NF-e da faixa ja esta inutilizada na Base de dados "
       "da SEFAZ",
       "24I 25I 26I 27S 28N 29C 30G"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    ui.shown.clear();
    ui.windows.clear();
    const size_t enviados = sefaz.voidings().size();
    auto& j = abrir();
    selecionar(1);
    ui.windowResults.push_back({true,
                                {{"edtSerie", "1"}, {"edtNumeroInicial", c.de}, {"edtNumeroFinal", c.ate},
                                 {"edtJustificativa", c.just}}});
    ui.confirms = {c.responde};
    j.inutilizarNumeracao();
    // The NFC-e list's dialog, on the selected row's series and number, with the NF-e's model.
    ASSERT_EQ(ui.windows.size(), 1u);
    EXPECT_EQ(ui.windows[0].window, ::janela::FrmInutilizarNFCe);
    EXPECT_EQ(ui.windows[0].args, (WindowArgs{{"edtSerie", "1"}, {"edtNumeroInicial", "24"}, {"edtNumeroFinal", "24"},
                                              {"edtJustificativa", ""}, {"emitente", "1"}, {"modelo", "55"}}));
    const auto v = sefaz.voidings();
    if (!c.mensagem.empty() && c.mensagem.rfind("Inutilização rejeitada", 0) != 0) {
      EXPECT_EQ(ui.messages(), std::vector<std::string>{c.mensagem});
      EXPECT_EQ(v.size(), enviados);
      EXPECT_EQ(j.recusaInutilizacao, c.mensagem);
    } else if (!c.responde) {
      EXPECT_TRUE(ui.messages().empty());
      EXPECT_EQ(v.size(), enviados);
    } else {
      const auto pergunta =
          std::find_if(ui.shown.begin(), ui.shown.end(), [](const auto& m) { return m.kind == "confirm"; });
      ASSERT_NE(pergunta, ui.shown.end());
      EXPECT_EQ(pergunta->text, "Inutilizar a numeração 24 a 26 da série 1?");
      ASSERT_EQ(v.size(), enviados + 1);
      EXPECT_EQ(v.back().mod, "55");
      EXPECT_EQ(v.back().cnpj, "11222333000181");
      EXPECT_EQ(v.back().serie, "1");
      EXPECT_EQ(v.back().first, 24);
      EXPECT_EQ(v.back().last, 26);
      EXPECT_EQ(v.back().xJust, just);
      if (c.mensagem.empty()) {
        EXPECT_EQ(v.back().cStat, "102");
        ASSERT_EQ(ui.messages().size(), 1u);
        EXPECT_EQ(ui.messages()[0].rfind("Numeração 24 a 26 da série 1 inutilizada, protocolo ", 0), 0u)
            << ui.messages()[0];
        // The memo keeps the reply and its lines, the protocol last.
        ASSERT_FALSE(j.Memo1.empty());
        EXPECT_EQ(j.Memo1.back().rfind("Protocolo: ", 0), 0u) << j.Memo1.back();
      } else {
        EXPECT_EQ(ui.messages(), std::vector<std::string>{c.mensagem});
      }
    }
    EXPECT_EQ(letras(), c.letras);
  }
  for (const auto& p : pedidos("/ws/inutilizacao")) EXPECT_NE(p.body.find("<mod>55</mod>"), std::string::npos);
  // The voided rows are cancelled, the goods of the never sent note back on the shelf once.
  EXPECT_EQ(scalar("select group_concat(CANCELADA order by NUMERO separator '') from nfe_dados"), "SSSNNNN");
  EXPECT_EQ(scalar("select concat_ws('|', PRODUTO_ID, QUANTIDADE, ORIGEM_ID) from movimento_estoque where ORIGEM = "
                   "'CANC_NFE'"),
            "1|2|10");
  EXPECT_EQ(scalar("select group_concat(CAMPOCHAR separator ', ') from arquivolog where ACAO = 'Inutilizar numeracao'"),
            "24 - 26");
  // The processed voiding kept in the shop's archive, the NF-e numbering as it was.
  EXPECT_EQ(scalar("select count(*) from nfe_xml where TIPO = 'inutilizacao' and CHAVE like '%55001000000024000000026'"),
            "1");
  EXPECT_EQ(scalar("select NUMERO from nfe_info where TIPOIMPRESSAO = 1 and NFE_EMITENTE_ID = 1"), "30");
}

// "Numeração não utilizada" of the NF-e browser over the month: the numbers between the month's
// lowest and highest that nothing holds (a row of another month holding one counts, an accepted
// voiding the archive keeps too), with the notes never sent or refused in them; a level-1 user
// voids a range from the list, any other reads it and is refused the voiding.
TEST_F(NumeracaoNfeTest, TheMonthsUnusedNumbersAreListedPerSeriesAndARangeIsVoidedFromTheList) {
  linha(1, 20, "2026-01-02", "S", "35260111222333000181550010000000201000000206");
  linha(2, 21, "2025-12-30", "S", "35251211222333000181550010000000211000000211");
  linha(3, 22, "2026-01-05", "G");
  linha(4, 23, "2026-01-05", "E");
  linha(5, 24, "2026-01-06", "S", "35260111222333000181550010000000241000000240");
  linha(6, 26, "2026-01-07", "I");
  linha(7, 27, "2026-01-07", "N", "35260111222333000181550010000000271000000270");
  linha(8, 30, "2026-01-08", "S", "35260111222333000181550010000000301000000309");
  db->executarSql("update nfe_dados set SERIE = 2 where NFE_DADOS_ID = 8");
  linha(9, 28, "2026-01-09", "S", "35260111222333000181550020000000281000000280");
  db->executarSql("update nfe_dados set SERIE = 2 where NFE_DADOS_ID = 9");
  linha(10, 31, "2026-01-10", "");
  linha(11, 25, "2026-01-10", "E", "", 4);  // an NFC-e: another model's numbers
  // 28 and 29 of series 1 voided at the authority and kept in the archive.
  frontend::arquivo::Documento d;
  d.chave = "35261122233300018155001000000028000000029";
  d.tipo = frontend::arquivo::Tipo::Inutilizacao;
  d.protocolo = "135260000000001";
  d.xml = "<procInutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"/>";
  frontend::arquivo::guardar(*db, d);
  db->executarSql("update nfe_info set NUMERO = 31 where TIPOIMPRESSAO = 1 and NFE_EMITENTE_ID = 1");

  const std::vector<std::string> antes = {"Série 1: 22 a 23 (nota nunca enviada nº 22; nota recusada nº 23)",
                                          "Série 1: 25", "Série 1: 30", "Série 2: 29"};
  const auto listar = [&](const std::string& permissao, WindowResult escolha, std::vector<WindowResult> depois = {}) {
    usuario.sPermiID = permissao;
    ui.shown.clear();
    ui.windows.clear();
    ui.windowResults.push_back(std::move(escolha));
    for (auto& r : depois) ui.windowResults.push_back(std::move(r));
    auto& j = abrir();
    j.numeracaoNaoUtilizada();
    return std::ref(j);
  };
  // Read only: the list closed.
  auto& j = listar("2", {}).get();
  ASSERT_EQ(ui.windows.size(), 1u);
  EXPECT_EQ(ui.windows[0].window, ::janela::FrmNumeracaoLivre);
  EXPECT_EQ(ui.windows[0].args.text("titulo"), "Numeração não utilizada de 01/01/2026 a 31/01/2026");
  EXPECT_EQ(ui.windows[0].args.text("linhas"), antes[0] + "\n" + antes[1] + "\n" + antes[2] + "\n" + antes[3]);
  ASSERT_EQ(j.faixasLivres.size(), 4u);
  EXPECT_EQ(j.faixasLivres[0].notas.size(), 2u);
  EXPECT_EQ(j.faixasLivres[0].notas[0].id, 3);
  EXPECT_EQ(j.faixasLivres[0].notas[1].id, 4);
  EXPECT_TRUE(ui.messages().empty());

  // A user of another level picks a range: the program's level text, nothing sent.
  listar("2", {true, {{"faixa", "0"}}});
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"Inutilizar Numeração: acesso permitido somente ao nível 1."});
  EXPECT_EQ(ui.windows.size(), 1u);
  EXPECT_TRUE(sefaz.voidings().empty());

  // Level 1: the voiding dialog on the range picked, the question, the request of model 55.
  ui.confirms = {true};
  listar("1", {true, {{"faixa", "0"}}},
         {{true, {{"edtSerie", "1"}, {"edtNumeroInicial", "22"}, {"edtNumeroFinal", "23"},
                  {"edtJustificativa", "Notas recusadas antes do envio"}}}});
  ASSERT_EQ(ui.windows.size(), 2u);
  EXPECT_EQ(ui.windows[1].window, ::janela::FrmInutilizarNFCe);
  EXPECT_EQ(ui.windows[1].args, (WindowArgs{{"edtSerie", "1"}, {"edtNumeroInicial", "22"}, {"edtNumeroFinal", "23"},
                                            {"edtJustificativa", ""}, {"emitente", "1"}, {"modelo", "55"}}));
  const auto v = sefaz.voidings();
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].mod, "55");
  EXPECT_EQ(v[0].first, 22);
  EXPECT_EQ(v[0].last, 23);
  EXPECT_EQ(v[0].cStat, "102");
  EXPECT_EQ(coluna(3, "EMITIDA"), "I");
  EXPECT_EQ(coluna(4, "EMITIDA"), "I");

  // After: the voided range is gone from the list.
  auto& depois = listar("2", {}).get();
  EXPECT_EQ(ui.windows[0].args.text("linhas"), antes[1] + "\n" + antes[2] + "\n" + antes[3]);
  EXPECT_EQ(depois.faixasLivres.size(), 3u);

  // A month without gaps says so.
  auto& vazio = abrir();
  ui.shown.clear();
  ui.windows.clear();
  vazio.dataini = {2026, 2, 1};
  vazio.datafim = {2026, 2, 28};
  vazio.numeracaoNaoUtilizada();
  EXPECT_TRUE(ui.windows.empty());
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"Não há numeração não utilizada de 01/02/2026 a 28/02/2026."});
}

}  // namespace
