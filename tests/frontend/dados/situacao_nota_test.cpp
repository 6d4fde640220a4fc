// The note's state in one door: what each road may do to a note from each state, read from the
// rows a real database keeps, and the renumbering written alike from the till and from the list.

#include "frontend/dados/situacao_nota.h"

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QSqlRecord>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frontend/dados/dm_nfe.h"
#include "frontend/dados/vendas_nfce.h"
#include "tests/app/app_fixture.h"

namespace {

const std::string kChave = "35260111222333000181650010000000551000000550";

class SituacaoNotaTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    limpar();
  }
  void TearDown() override { limpar(); }
  void limpar() {
    db->executarSql("delete from financeiro where ORIGEM = 'NFSE' and ORIGEM_ID between 900 and 999");
    db->executarSql("delete from nfe_dados where NFE_DADOS_ID between 900 and 999");
  }
  // Note `id` in state `emitida` (NULL when empty) holding kChave, number 5, with its sale's
  // receivable "NFC-e 5".
  void nota(long long id, const std::string& emitida) {
    db->executarSql(
        "insert into nfe_dados (NFE_DADOS_ID, NFE_EMITENTE_ID, CADASTRO_ID, NUMERO, MODELO, SERIE, DATA_EMI, "
        "TIPOIMPRESSAO, VALOR_NF, EMITIDA, CHAVENFE, CANCELADA) values (?, 1, 1, 5, 65, 1, '2026-01-12', 4, 10, ?, ?, 'N')",
        {QVariant(id), emitida.empty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(QString::fromStdString(emitida)),
         QString::fromStdString(kChave)});
    db->executarSql(
        "insert into financeiro (DE_ID, DE, TIPO, DESCRICAO, ORIGEM, ORIGEM_ID, DATA_LANCAMENTO, DATA_VENCIMENTO, "
        "DATA_VENCIMENTO_ORI, VALOR) values (1, 'C', 1, 'NFC-e 5', 'NFSE', ?, '2026-01-12', '2026-01-12', '2026-01-12', 10)",
        {QVariant(id)});
  }
  std::string linha(long long id) {
    return scalar("select concat(coalesce(EMITIDA, '-'), ' ', NUMERO, ' ', coalesce(CANCELADA, '-'), ' ', "
                  "coalesce(PROTOCOLO, '-')) from nfe_dados where NFE_DADOS_ID = " + std::to_string(id));
  }
  // Every column of the note's row and its receivables but their own ids, as text.
  std::string venda(long long id) {
    std::string out;
    for (const std::string& sql : {"select * from nfe_dados where NFE_DADOS_ID = " + std::to_string(id),
                                   "select * from financeiro where ORIGEM = 'NFSE' and ORIGEM_ID = " + std::to_string(id)}) {
      QSqlQuery q = db->session().query(sql);
      while (q.next()) {
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i) {
          const std::string nome = r.fieldName(i).toUpper().toStdString();
          if (nome == "NFE_DADOS_ID" || nome == "FINANCEIRO_ID" || nome == "ORIGEM_ID") continue;
          out += nome + "=" + (q.value(i).isNull() ? std::string("NULL") : q.value(i).toString().toStdString()) + "|";
        }
        out += "\n";
      }
    }
    return out;
  }
};

using S = SituacaoNota;
using T = TransicaoNota;

TEST(SituacaoNota, EachStateKeepsItsLetterAndAnUnknownLetterIsShownAsStored) {
  const struct {
    S s;
    char letra;
    const char* nome;
  } casos[] = {{S::Gerada, 'G', "Gravada"},       {S::Enviando, 'N', "Pendente"},  {S::Recusada, 'E', "Rejeitada"},
               {S::Autorizada, 'S', "Autorizada"}, {S::Cancelada, 'C', "Cancelada"}, {S::Inutilizada, 'I', "Inutilizada"}};
  for (const auto& c : casos) {
    EXPECT_EQ(letraDaSituacao(c.s), c.letra);
    EXPECT_EQ(situacaoDaLetra(std::string(1, c.letra)), c.s);
    EXPECT_EQ(nomeDaSituacao(std::string(1, c.letra)), c.nome);
    EXPECT_EQ(sqlDaSituacao(c.s), std::string("'") + c.letra + "'");
  }
  for (const char* estranha : {"", "s", "X", "S ", "SS"}) {
    EXPECT_EQ(situacaoDaLetra(estranha), std::nullopt) << estranha;
    EXPECT_EQ(nomeDaSituacao(estranha), estranha);
  }
  EXPECT_TRUE(emitidaPelaSefaz("S"));
  EXPECT_TRUE(emitidaPelaSefaz("C"));
  for (const char* outra : {"", "G", "N", "E", "I", "x"}) EXPECT_FALSE(emitidaPelaSefaz(outra)) << outra;
}

// What each road may do from each state, as the rows show it: a transition allowed changes the
// row as it says; one not allowed leaves the row as it was and answers false. A letter this
// program does not know is never rewritten.
TEST_F(SituacaoNotaTest, EachRoadChangesANoteOnlyFromTheStatesItMayLeave) {
  const std::string protocolo = "135260000000777";
  const struct {
    T t;
    const char* nome;
    std::function<bool(DmDb&, long long)> fazer;
    std::string depois;  // the row after it: EMITIDA NUMERO CANCELADA PROTOCOLO
  } estradas[] = {
      {T::Gerar, "marcarGerada", [](DmDb& d, long long id) { return marcarGerada(d, id); }, "G 5 N -"},
      {T::Enviar, "marcarEnviando", [](DmDb& d, long long id) { return marcarEnviando(d, id, kChave); }, "N 5 N -"},
      {T::Recusar, "marcarRecusada", [](DmDb& d, long long id) { return marcarRecusada(d, id); }, "E 5 N -"},
      {T::Autorizar, "marcarAutorizadaSemDocumento",
       [&](DmDb& d, long long id) { return marcarAutorizadaSemDocumento(d, id, kChave, protocolo); }, "S 5 N " + protocolo},
      {T::Cancelar, "marcarCancelada", [](DmDb& d, long long) { return marcarCancelada(d, kChave); }, "C 5 S -"},
      {T::Inutilizar, "marcarInutilizada", [](DmDb& d, long long id) { return marcarInutilizada(d, id); }, "I 5 S -"},
      {T::Renumerar, "renumerar", [](DmDb& d, long long id) { return renumerar(d, id, 8); }, "- 8 N -"},
  };
  const std::vector<std::pair<std::string, std::optional<S>>> estados = {
      {"", std::nullopt},     {"G", S::Gerada},       {"N", S::Enviando},    {"E", S::Recusada},
      {"S", S::Autorizada},   {"C", S::Cancelada},    {"I", S::Inutilizada}, {"X", std::nullopt}};
  for (const auto& e : estradas) {
    for (const auto& [letra, estado] : estados) {
      SCOPED_TRACE(std::string(e.nome) + " from '" + letra + "'");
      limpar();
      nota(900, letra);
      const std::string antes = linha(900);
      const bool permitida = letra != "X" && transicaoPermitida(e.t, estado);
      // The answer is whether the row changed: a road that finds the row already as it would
      // leave it (marcarEnviando of a pending note with its key) answers false.
      const bool mudou = e.fazer(*db, 900);
      EXPECT_EQ(mudou, permitida && linha(900) != antes);
      if (!permitida) {
        EXPECT_EQ(linha(900), antes);
        continue;
      }
      // The row as the road leaves it ('-' where the road keeps what was there).
      std::string esperado = e.depois;
      if (esperado[0] == '-') esperado = (letra.empty() ? "-" : letra) + esperado.substr(1);
      EXPECT_EQ(linha(900), esperado);
    }
  }
  // The table itself: a note the authority settled leaves its state only by the cancellation.
  for (const T t : {T::Gerar, T::Enviar, T::Autorizar, T::Recusar, T::Inutilizar, T::Renumerar})
    for (const S s : {S::Autorizada, S::Cancelada, S::Inutilizada}) EXPECT_FALSE(transicaoPermitida(t, s));
  EXPECT_TRUE(transicaoPermitida(T::Cancelar, S::Autorizada));
  for (const S s : {S::Gerada, S::Enviando, S::Recusada, S::Cancelada, S::Inutilizada})
    EXPECT_FALSE(transicaoPermitida(T::Cancelar, s));
}

// The till's renumbering (VendasNfce::renumerarVenda) and the list's (renumerar, which the NFC-e
// list runs when it numbers a sale again before its send) leave two equal sales equal, row by
// row, the receivable's "NFC-e <n>" included; a sale already authorised is renumbered by neither.
TEST_F(SituacaoNotaTest, TheTillAndTheListRenumberASaleAlikeTheReceivablesTextIncluded) {
  nota(901, "G");
  nota(902, "G");
  ASSERT_EQ(venda(901), venda(902));
  DmNFE dm(*db);
  dm.vendas().renumerarVenda(901, 57);
  EXPECT_TRUE(renumerar(*db, 902, 57));
  EXPECT_EQ(venda(901), venda(902));
  EXPECT_EQ(scalar("select DESCRICAO from financeiro where ORIGEM = 'NFSE' and ORIGEM_ID = 902"), "NFC-e 57");
  EXPECT_EQ(scalar("select NUMERO from nfe_dados where NFE_DADOS_ID = 902"), "57");

  nota(903, "S");
  const std::string antes = venda(903);
  EXPECT_FALSE(renumerar(*db, 903, 58));
  EXPECT_EQ(venda(903), antes);
}

}  // namespace
