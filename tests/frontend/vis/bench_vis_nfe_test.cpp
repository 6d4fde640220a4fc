// bench_frontend vis-nfe as an outside checker drives it: the list, a deletion answered from the
// command line, a cancellation confirmed and sent to the fake authority, a reprint and a correction
// letter, and the lines printed after each.

#include <gtest/gtest.h>

#include "tests/frontend/vis/vis_nfe_fixture.h"
#include "tests/support/run_command.h"

namespace {

// The recipient's name an NF-e of the homologation environment carries.
constexpr const char* kNomeHomologacao = "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";

class BenchVisNfeTest : public VisNfeFixture {
 protected:
  // The common options follow the action, and standard error is dropped so that exact comparisons
  // see only the printed lines. The command goes through a shell: values with spaces in args need
  // their own single quotes.
  testsupport::CommandResult rodar(const std::string& args) {
    return testsupport::runCommand(std::string(BENCH_FRONTEND) + " vis-nfe " + args + " --ini '" +
                                   componentes->arquivoIni().string() + "' --ca '" + pki("ca-rfb.pem") +
                                   "' 2>/dev/null");
  }
  // The output from the last line that starts with `inicio`.
  static std::string desde(const std::string& saida, const std::string& inicio) {
    // Finds the last occurrence of the text, wherever it stands in a line. When it is absent the
    // whole output comes back, so a failed comparison shows everything the run printed.
    const size_t p = saida.rfind(inicio);
    return p == std::string::npos ? saida : saida.substr(p);
  }
};

TEST_F(BenchVisNfeTest, ListPrintsTheRowsOfTheSearchAndDeletePrintsTheRowAndTheIssuersNumber) {
  db->executarSql("update nfe_info set NUMERO = 41 where NFE_INFO_ID = 1");
  // One row to be listed and two to be left out: row 2 lies inside March but is 'G', row 3 is 'S'
  // but dated in April.
  linha(1, 10, "2026-03-05", "S", "35260311222333000181550010000000101123456789", 1, 12.5);
  linha(2, 11, "2026-03-06", "G");
  linha(3, 12, "2026-04-01", "S");

  const auto lista = rodar("--from 01/03/2026 --to 31/03/2026 list");
  EXPECT_EQ(lista.status, 0);
  EXPECT_NE(lista.output.find("NFE_DADOS_ID=1\tNUMERO=10\tEMITIDA=S\tCANCELADA=N\tCHAVENFE="
                              "35260311222333000181550010000000101123456789\tVALOR_NF=12.5\n"),
            std::string::npos)
      << lista.output;
  EXPECT_EQ(lista.output.find("NFE_DADOS_ID=2\t"), std::string::npos) << lista.output;
  EXPECT_EQ(lista.output.find("NFE_DADOS_ID=3\t"), std::string::npos) << lista.output;

  // Row 2 is reached by --id although the list above left it out. Declining is a normal end,
  // status 0, and the row is printed unchanged.
  const auto nao = rodar("--id 2 delete --confirm no");
  EXPECT_EQ(nao.status, 0);
  EXPECT_EQ(desde(nao.output, "pergunta: "),
            "pergunta: Deseja realmente excluir a nota selecionada ? -> Não\n"
            "linha NFE_DADOS_ID=2 EMITIDA=G CANCELADA=N CHAVENFE= PROTOCOLO=\nnfe_info NUMERO=41\n")
      << nao.output;
  const auto sim = rodar("--id 2 delete --confirm yes");
  EXPECT_EQ(sim.status, 0);
  // The printed "(removida)" is backed by the table: no row with this id remains. The issuer's
  // number stays at 41, so deleting note 11 does not give a number back.
  EXPECT_EQ(coluna(2, "count(*)"), "0");
  EXPECT_EQ(desde(sim.output, "linha "), "linha NFE_DADOS_ID=2 (removida)\nnfe_info NUMERO=41\n") << sim.output;

  // Status 2 marks a command line that cannot be run: an unknown answer, a missing justification,
  // an unknown action. A well-formed command naming a row that does not exist ends with 1.
  EXPECT_EQ(rodar("--id 2 delete --confirm talvez").status, 2);
  EXPECT_EQ(rodar("cancel --file x.xml").status, 2);  // no justification
  EXPECT_EQ(rodar("voar").status, 2);
  EXPECT_EQ(rodar("--id 99 list").status, 1);
}

TEST_F(BenchVisNfeTest, CancelConfirmsSendsTheRowsNoteAndPrintsTheResultInTheShopsWords) {
  // The note's file is not put in Docs, so each run has to name it with --file.
  const Arquivo a = notaEmArquivo(101);
  linha(1, 101, "2026-01-05", "S", a.chave);
  autorizadaNaConsulta("135260000000777");
  respostaEventos();

  // "Não" to the confirmation: nothing sent.
  const auto nao = rodar("--id 1 cancel --confirm no --file '" + a.caminho + "' --just 'Venda desfeita a pedido'");
  EXPECT_EQ(nao.status, 0) << nao.output;
  EXPECT_NE(nao.output.find("pergunta: Cancelar na SEFAZ a NF-e nº 101 de " + std::string(kNomeHomologacao) + ", valor R$ 10,00? O "
                            "cancelamento não pode ser desfeito. -> Não\n"),
            std::string::npos)
      << nao.output;
  // A justification too short: the box again takes no --resposta and is cancelled.
  const auto curta = rodar("--id 1 cancel --file '" + a.caminho + "' --just 'curta'");
  EXPECT_EQ(curta.status, 0) << curta.output;
  EXPECT_NE(curta.output.find("mensagem: A justificativa deve ter de 15 a 255 caracteres (digitados: 5).\n"
                              "entrada: WebServices Eventos: Cancelamento: Justificativa -> cancelado\n"),
            std::string::npos)
      << curta.output;
  // Checked after both runs: neither the refused confirmation nor the abandoned justification
  // reached the authority.
  EXPECT_TRUE(pedidos("/ws/evento").empty());

  // The row's file is missing: --file answers the dialog; the next --resposta the box asked again.
  const auto s = rodar("--id 1 cancel --file '" + a.caminho +
                       "' --lote 12 --just 'curta' --resposta 'Venda desfeita a pedido do cliente'");
  // No --confirm here, yet the cancellation goes through, unlike the voiding below, where leaving
  // it out answers "Não".
  EXPECT_EQ(s.status, 0) << s.output;
  EXPECT_NE(s.output.find("arquivo: Selecione a NFE -> " + a.caminho + "\n"), std::string::npos) << s.output;
  EXPECT_NE(s.output.find("entrada: WebServices Eventos: Cancelamento: Justificativa -> Venda desfeita a pedido do "
                          "cliente\n"),
            std::string::npos)
      << s.output;
  EXPECT_NE(s.output.find("mensagem: Cancelamento homologado, protocolo 3"), std::string::npos) << s.output;
  EXPECT_NE(s.output.find("linha NFE_DADOS_ID=1 EMITIDA=C CANCELADA=S CHAVENFE=" + a.chave + " PROTOCOLO=\n"),
            std::string::npos)
      << s.output;
  const auto eventos = pedidos("/ws/evento");
  // One request for three runs; the ASSERT also guards the index below. The run passed --lote 12,
  // and the batch sent is still 1.
  ASSERT_EQ(eventos.size(), 1u);
  // The batch number is the program's own: the operator is not asked for one.
  EXPECT_NE(eventos[0].checks.message.find("<idLote>1</idLote>"), std::string::npos);
}

TEST_F(BenchVisNfeTest, ReprintTakesTheRowsOwnFileAndACorrectionWithoutTextSendsNothing) {
  const Arquivo a = notaEmArquivo(101);
  linha(1, 101, "2026-01-05", "S", a.chave);
  // Puts the note where the program looks for the row's own file, which is what makes --file
  // unnecessary in both runs.
  emDocs(a);
  // No file dialog: the row's own file is printed (whatever the printer of this machine answers).
  const auto r = rodar("--id 1 reprint");
  // The exit status is left unchecked, since it may depend on the machine's printer.
  EXPECT_EQ(r.output.find("arquivo: "), std::string::npos) << r.output;

  const auto c = rodar("--id 1 cce");
  EXPECT_EQ(c.status, 0) << c.output;
  EXPECT_NE(c.output.find("mensagem: A correção deve ter de 15 a 1000 caracteres (digitados: 0).\n"
                          "entrada: WebServices Eventos: Carta de Correção: Correção a ser considerada -> cancelado\n"),
            std::string::npos)
      << c.output;
  EXPECT_TRUE(pedidos("/ws/evento").empty());
}

// The NF-e numbers never sent voided from the browser as vis-nfce voids the NFC-e's, and the
// month's unused numbers listed and voided from the list, the fake authority seeing model 55.
TEST_F(BenchVisNfeTest, VoidAndHolesVoidTheNFeNumbersNeverSentWithModel55) {
  // The CNPJ and the state agree with the key of row 2 below, which starts with 35 and carries
  // 11222333000181.
  db->executarSql("update emitente set CPF_CNPJ = '11222333000181', UF = 'SP' where NFE_EMITENTE_ID = 1");
  // 30 is the last number used in the series, the limit the first voiding runs into.
  db->executarSql("update nfe_info set NUMERO = 30, SERIE = 1 where TIPOIMPRESSAO = 1 and NFE_EMITENTE_ID = 1");
  Reply autoridade;
  autoridade.authority = true;
  sefaz.script("/ws/inutilizacao", {autoridade});
  // Three rows around a gap: 24 never sent, 25 authorised, 26 without any row, 27 refused. The
  // authorised 25 splits the unused numbers into 24 to 24 and 26 to 27.
  linha(1, 24, "2026-01-05", "G");
  linha(2, 25, "2026-01-06", "S", "35260111222333000181550010000000251000000251");
  linha(3, 27, "2026-01-07", "E");
  const std::string just = " --just 'Notas recusadas antes do envio'";

  // Without --de the range starts at the row's own number, 24. Its end, 31, is past the last used
  // number, 30, so the run fails before any question is asked.
  const auto acima = rodar("--id 1 void --ate 31 --confirm yes" + just);
  EXPECT_EQ(acima.status, 1) << acima.output;
  EXPECT_NE(acima.output.find("janela: FrmInutilizarNFCe -> série 1, de 24 a 31, justificativa Notas recusadas antes "
                              "do envio\nmensagem: O número 31 da série 1 ainda não foi usado (a última NF-e da série é "
                              "a nº 30): só se inutiliza numeração pulada.\n"),
            std::string::npos)
      << acima.output;
  // Without --ate the range is the row's number alone, and without --confirm the answer is "Não",
  // which still ends with 0.
  const auto nao = rodar("--id 1 void" + just);
  EXPECT_EQ(nao.status, 0) << nao.output;
  EXPECT_NE(nao.output.find("pergunta: Inutilizar a numeração 24 a 24 da série 1? -> Não\n"), std::string::npos)
      << nao.output;
  EXPECT_TRUE(sefaz.voidings().empty());

  const std::string mes = "--from 01/01/2026 --to 31/01/2026 ";
  const auto lista = rodar(mes + "holes");
  EXPECT_EQ(lista.status, 0) << lista.output;
  EXPECT_NE(lista.output.find("livre SERIE=1\tDE=24\tATE=24\tNOTAS=1\nlivre SERIE=1\tDE=26\tATE=27\tNOTAS=3\n"),
            std::string::npos)
      << lista.output;

  // 28 and 29 are below the last used number, 30, but beyond the month's last row, 27, and in
  // neither listed range. Such a range is refused with status 1.
  const auto fora = rodar(mes + "holes --void 28-29" + just);
  EXPECT_EQ(fora.status, 1) << fora.output;
  EXPECT_NE(fora.output.find("erro: a faixa 28-29 não está na numeração não utilizada\n"), std::string::npos)
      << fora.output;

  const auto v = rodar(mes + "holes --void 26-27 --confirm yes" + just);
  EXPECT_EQ(v.status, 0) << v.output;
  EXPECT_NE(v.output.find("janela: FrmInutilizarNFCe -> série 1, de 26 a 27, justificativa Notas recusadas antes do "
                          "envio\npergunta: Inutilizar a numeração 26 a 27 da série 1? -> Sim\nmensagem: Numeração 26 a "
                          "27 da série 1 inutilizada, protocolo "),
            std::string::npos)
      << v.output;
  // Only 27 has a row to mark; 26 is voided without one.
  EXPECT_EQ(coluna(3, "EMITIDA"), "I");
  const auto voidings = sefaz.voidings();
  // Of all the void attempts in this test, only the confirmed one from the list arrived.
  ASSERT_EQ(voidings.size(), 1u);
  EXPECT_EQ(voidings[0].mod, "55");
  EXPECT_EQ(voidings[0].first, 26);
  EXPECT_EQ(voidings[0].last, 27);
  EXPECT_EQ(voidings[0].cStat, "102");
  // The search takes the last "livre " line. The range 26 to 27 was listed after 24, so if it were
  // still free the text would begin with it and the comparison would fail.
  EXPECT_EQ(desde(rodar(mes + "holes").output, "livre "), "livre SERIE=1\tDE=24\tATE=24\tNOTAS=1\n"
            "linha NFE_DADOS_ID=2 EMITIDA=S CANCELADA=N CHAVENFE=35260111222333000181550010000000251000000251 "
            "PROTOCOLO=\nnfe_info NUMERO=30\n");
  // A justification for holes without --void has nothing to apply to and counts as a wrong command
  // line.
  EXPECT_EQ(rodar("holes --just 'Notas recusadas antes do envio'").status, 2);
}

}  // namespace
