// bench_frontend vis-nfce as an outside checker drives it: the list, the popup's rule, a voiding
// sent to the fake authority, and the lines printed after each action.

#include <gtest/gtest.h>

#include <QDate>

#include <ctime>
#include <filesystem>
#include <functional>
#include <regex>

#include "tests/frontend/vis/vis_nfce_fixture.h"
#include "tests/support/run_command.h"

namespace {

struct Saida {
  int status = -1;
  std::string texto;
};

class BenchVisNfceTest : public visnfce::VisNfceFixture {
 protected:
  Saida rodar(const std::string& args) {
    const auto r = testsupport::runCommand(std::string(BENCH_FRONTEND) + " vis-nfce --ca '" +
                                           visnfce::pki("ca-rfb.pem") + "' " + args + " 2>/dev/null");
    return {r.status, r.output};
  }
};

TEST_F(BenchVisNfceTest, ListsTheMonthsRowsTimesTheOpeningAndRefusesAResendThePopupHides) {
  // The program runs on the system's clock: the list opens on this month.
  const QDate hoje = QDate::currentDate();
  linha(1, 10, "S", "35260111222333000181650010000000101000000107", hoje.toString("yyyy-MM-dd").toStdString());
  linha(2, 11, "E", "", hoje.toString("yyyy-MM-dd").toStdString());
  linha(3, 9, "S", "", hoje.addMonths(-1).toString("yyyy-MM-dd").toStdString());
  const Saida lista = rodar("list");
  EXPECT_EQ(lista.status, 0);
  // The same day: the higher number first; the grid on the first row.
  EXPECT_EQ(lista.texto,
            "NFE_DADOS_ID=2\tNUMERO=11\tEMITIDA=E\tCANCELADA=N\tCHAVENFE=\tVALOR_NF=3\n"
            "NFE_DADOS_ID=1\tNUMERO=10\tEMITIDA=S\tCANCELADA=N\tCHAVENFE=35260111222333000181650010000000101000000107"
            "\tVALOR_NF=3\n"
            "linha NFE_DADOS_ID=2 EMITIDA=E CANCELADA=N CHAVENFE= PROTOCOLO=\n"
            "nfe_info NUMERO=119\n");

  // The opening's time and rows on the standard error.
  const auto abertura = testsupport::runCommand(std::string(BENCH_FRONTEND) + " vis-nfce --ca '" +
                                                visnfce::pki("ca-rfb.pem") + "' list 2>&1 >/dev/null");
  EXPECT_TRUE(std::regex_search(abertura.output, std::regex("(^|\n)abertura: [0-9]+\\.[0-9] ms, 2 linhas\n")))
      << abertura.output;

  const Saida recusado = rodar("--id 1 resend");
  EXPECT_EQ(recusado.status, 1);
  EXPECT_EQ(recusado.texto,
            "erro: menu\nlinha NFE_DADOS_ID=1 EMITIDA=S CANCELADA=N "
            "CHAVENFE=35260111222333000181650010000000101000000107 PROTOCOLO=\nnfe_info NUMERO=119\n");

  // A row without key takes its number and key before it is sent; this one has no items, so it
  // cannot be built and stays as it was.
  const Saida semChave = rodar("--id 2 resend");
  EXPECT_EQ(semChave.status, 1);
  EXPECT_NE(semChave.texto.find("Edição da NF-e não foi iniciada Corretamente."), std::string::npos) << semChave.texto;
  EXPECT_NE(semChave.texto.find("nfe_info NUMERO=119"), std::string::npos) << semChave.texto;
  EXPECT_TRUE(sefaz.requests().empty());
  EXPECT_EQ(rodar("--id 2 dance").status, 2);
}

TEST_F(BenchVisNfceTest, VoidsARangeThroughTheDialogsOptionsAndAsksFirst) {
  testsupport::FakeSefaz::Reply autoridade;
  autoridade.authority = true;
  sefaz.script(kInutilizacao, {autoridade});
  // The tills took the numbers up to 163.
  db->executarSql("update nfe_info set NUMERO = 163 where TIPOIMPRESSAO = 4");
  linha(1, 160, "E", "");
  linha(2, 162, "S", "K162");
  const std::string just = " --just 'Numero pulado pelo caixa'";
  const struct {
    std::string args;
    int status;
    std::string saida;  // the lines from the dialog's
  } casos[] = {
      // The question's default, "Não": nothing sent.
      {"--id 1 void" + just, 0,
       "janela: FrmInutilizarNFCe -> série 1, de 160 a 160, justificativa Numero pulado pelo caixa\n"
       "pergunta: Inutilizar a numeração 160 a 160 da série 1? -> Não\n"
       "linha NFE_DADOS_ID=1 EMITIDA=E CANCELADA=N CHAVENFE= PROTOCOLO=\nnfe_info NUMERO=163\n"},
      {"--id 1 void --de 160 --ate 163 --confirm yes" + just, 1,
       "janela: FrmInutilizarNFCe -> série 1, de 160 a 163, justificativa Numero pulado pelo caixa\n"
       "mensagem: O número 162 da série 1 pertence a uma NFC-e autorizada ou pendente e não pode ser inutilizado.\n"
       "linha NFE_DADOS_ID=1 EMITIDA=E CANCELADA=N CHAVENFE= PROTOCOLO=\nnfe_info NUMERO=163\n"},
      {"--id 1 void --de 163 --ate 165 --confirm yes" + just, 1,
       "janela: FrmInutilizarNFCe -> série 1, de 163 a 165, justificativa Numero pulado pelo caixa\n"
       "mensagem: O número 164 da série 1 ainda não foi usado (a última NFC-e da série é a nº 163): só se "
       "inutiliza numeração pulada.\n"
       "linha NFE_DADOS_ID=1 EMITIDA=E CANCELADA=N CHAVENFE= PROTOCOLO=\nnfe_info NUMERO=163\n"},
      {"--id 1 void --confirm yes", 1,
       "janela: FrmInutilizarNFCe -> série 1, de 160 a 160, justificativa \n"
       "mensagem: A justificativa deve ter de 15 a 255 caracteres (digitados: 0).\n"
       "linha NFE_DADOS_ID=1 EMITIDA=E CANCELADA=N CHAVENFE= PROTOCOLO=\nnfe_info NUMERO=163\n"},
      {"--id 1 void --serie 1 --de 160 --ate 161 --confirm yes" + just, 0,
       "janela: FrmInutilizarNFCe -> série 1, de 160 a 161, justificativa Numero pulado pelo caixa\n"
       "pergunta: Inutilizar a numeração 160 a 161 da série 1? -> Sim\n"
       "mensagem: Numeração 160 a 161 da série 1 inutilizada, protocolo 350000000000001.\n"
       "linha NFE_DADOS_ID=1 EMITIDA=I CANCELADA=S CHAVENFE= PROTOCOLO=\nnfe_info NUMERO=163\n"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.args);
    const Saida s = rodar(c.args);
    EXPECT_EQ(s.status, c.status) << s.texto;
    const auto inicio = s.texto.find("janela: FrmInutilizarNFCe");
    ASSERT_NE(inicio, std::string::npos) << s.texto;
    EXPECT_EQ(s.texto.substr(inicio), c.saida);
  }
  const auto v = sefaz.voidings();
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].first, 160);
  EXPECT_EQ(v[0].last, 161);
  EXPECT_EQ(v[0].xJust, "Numero pulado pelo caixa");
  valido(pedidos(kInutilizacao)[0]);
  EXPECT_EQ(rodar("--id 1 void --lote 1").status, 2);
}

// "Numeração não utilizada" of this month's NFC-e: one line a range, then a range voided from it.
TEST_F(BenchVisNfceTest, HolesListsTheMonthsSkippedNumbersAndVoidsARangeFromTheList) {
  testsupport::FakeSefaz::Reply autoridade;
  autoridade.authority = true;
  sefaz.script(kInutilizacao, {autoridade});
  db->executarSql("update nfe_info set NUMERO = 165 where TIPOIMPRESSAO = 4");
  // The program runs on the system's clock: the list opens on this month.
  const std::string hoje = QDate::currentDate().toString("yyyy-MM-dd").toStdString();
  linha(1, 160, "S", "K160", hoje);
  linha(2, 162, "E", "", hoje);
  linha(3, 165, "S", "K165", hoje);
  const Saida lista = rodar("holes");
  EXPECT_EQ(lista.status, 0) << lista.texto;
  EXPECT_EQ(lista.texto.substr(0, lista.texto.find("linha ")),
            "livre SERIE=1\tDE=161\tATE=164\tNOTAS=2\n");
  const Saida v = rodar("holes --void 161-164 --confirm yes --just 'Numeros pulados pelo caixa'");
  EXPECT_EQ(v.status, 0) << v.texto;
  EXPECT_NE(v.texto.find("janela: FrmInutilizarNFCe -> série 1, de 161 a 164, justificativa Numeros pulados pelo caixa\n"
                         "pergunta: Inutilizar a numeração 161 a 164 da série 1? -> Sim\n"),
            std::string::npos)
      << v.texto;
  EXPECT_EQ(coluna(2, "EMITIDA"), "I");
  ASSERT_EQ(sefaz.voidings().size(), 1u);
  EXPECT_EQ(sefaz.voidings()[0].mod, "65");
  EXPECT_EQ(rodar("holes").texto.find("livre "), std::string::npos);
}

}  // namespace

namespace {

class BenchVisNfceAutoridadeTest : public visnfce::VisNfceAutoridadeFixture {
 protected:
  Saida rodar(const std::string& args) {
    const auto r = testsupport::runCommand(std::string(BENCH_FRONTEND) + " vis-nfce --ca '" +
                                           visnfce::pki("ca-rfb.pem") + "' " + args + " 2>/dev/null");
    return {r.status, r.output};
  }
};

TEST_F(BenchVisNfceAutoridadeTest, AResendPrintsTheRowAsSettledAndEndsWellOnlyWhenAuthorised) {
  using Falta = testsupport::FakeSefaz::Fault;
  using Servico = testsupport::FakeSefaz::Service;
  const struct {
    const char* nome;
    const char* acao;
    std::function<void(const std::string&)> antes;  // gets the row's key
    const char* emitida;
    std::string erro;  // the start of the line telling why; none when authorised
  } casos[] = {
      {"authorised, its answer lost", "resend", [this](const std::string&) { sefaz.inject(Falta::http500); }, "S", ""},
      {"authorised from the bar, its answer unreadable", "resend-toolbar",
       [this](const std::string&) { sefaz.inject(Falta::unreadableBody); }, "S", ""},
      // The run re-dates the note with its own clock: the key of this month, whose processed
      // note's place is taken by a folder.
      {"authorised, its file not written", "resend",
       [this](const std::string& k) {
         const std::time_t agora = std::time(nullptr);
         char aamm[8];
         std::strftime(aamm, sizeof aamm, "%y%m", std::localtime(&agora));
         const std::string deste = visnfce::comDigito(k.substr(0, 2) + aamm + k.substr(6, 37));
         std::filesystem::create_directories(raiz / "Docs" / (deste + "-nfe.xml"));
       },
       "S", ""},
      {"nobody knows",
       "resend",
       [this](const std::string&) {
         sefaz.inject(Falta::http500);
         sefaz.inject(Falta::http500, Servico::queryOfAuthorised);
         sefaz.inject(Falta::http500, Servico::queryOfAuthorised);
       },
       "N", "mensagem: A SEFAZ não respondeu; a venda nº "},
      {"its number held by another key",
       "resend",
       [this](const std::string& k) {
         sefaz.authorise(visnfce::comDigito(k.substr(0, 35) + (k[35] == '9' ? "1" : "9") + k.substr(36, 7)), "x");
       },
       "E", "mensagem: NFC-e nº "},
  };
  int numero = 400;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    ++numero;
    const std::string k = notaArquivada(numero, false);
    linha(numero, numero, "N", k);
    c.antes(k);
    const Saida s = rodar("--id " + std::to_string(numero) + " " + c.acao);
    EXPECT_EQ(s.status, c.erro.empty() ? 0 : 1) << s.texto;
    EXPECT_EQ(sefaz.pendingFaults(), 0u);
    // The key the note went with (the run's own date may have moved it to another month).
    const std::string chave = coluna(numero, "CHAVENFE");
    EXPECT_EQ(coluna(numero, "EMITIDA"), c.emitida);
    const std::string protocolo = coluna(numero, "coalesce(PROTOCOLO, '')");
    if (std::string(c.nome).find("not written") != std::string::npos) {
      // The sale is authorised and recorded; the folder refusing the station's copy is told.
      EXPECT_NE(s.texto.find("mensagem: Não foi possível gravar em " + (raiz / "Docs").string() +
                             " (há uma pasta com o nome do arquivo): as cópias locais dos XML não estão sendo "
                             "gravadas; as notas continuam guardadas no banco.\n"),
                std::string::npos)
          << s.texto;
    }
    if (c.erro.empty()) {
      EXPECT_EQ(s.texto.find("erro:"), std::string::npos) << s.texto;
      EXPECT_EQ(s.texto.find("A SEFAZ não respondeu"), std::string::npos) << s.texto;
      EXPECT_EQ(protocolo.size(), 15u);
    } else {
      const std::string esperado = c.erro + std::to_string(numero);
      EXPECT_NE(s.texto.find(esperado), std::string::npos) << s.texto;
    }
    if (std::string(c.emitida) == "N") {
      EXPECT_NE(s.texto.find("Detalhes: chave " + chave + ": "), std::string::npos) << s.texto;
    }
    // The last lines: the row as the outcome left it.
    const std::string fim = "linha NFE_DADOS_ID=" + std::to_string(numero) + " EMITIDA=" + c.emitida +
                            " CANCELADA=N CHAVENFE=" + chave + " PROTOCOLO=" + protocolo + "\nnfe_info NUMERO=";
    EXPECT_NE(s.texto.find(fim), std::string::npos) << s.texto;
  }
}

// A sale left pending whose archive slot was taken by another document (a row forged into it
// before the archive took documents only through its routines): the resend asks the authority,
// which holds the sale authorised, and is refused by the settling. The clerk reads that the sale
// was not recorded as authorised, the row stays 'N' with its key, the archive keeps its row, the
// station's file is the authority's document, and the run ends with 1.
TEST_F(BenchVisNfceAutoridadeTest, AResendOverASlotHoldingAnotherDocumentIsAnErrorAndKeepsTheGenuineFile) {
  const int numero = 430;
  const std::string k = notaArquivada(numero, false);
  linha(numero, numero, "N", k);
  // The authority holds the sale authorised; the station never learnt it.
  sefaz.authorise(k, visnfce::digest(testsupport::readFile(raiz / "Docs" / (k + "-nfe.xml"))));
  const auto autorizadas = autorizacoes(k);
  ASSERT_EQ(autorizadas.size(), 1u);
  db->executarSql("insert into nfe_xml (NFE_DADOS_ID, CHAVE, TIPO, PROTOCOLO, DIGEST_VALUE, SHA256, TAMANHO, XML, "
                  "DATA_HORA, CHAVE_UNICA) values (?, ?, 'autorizada', '135200000000004', 'b3V0cm8=', sha2('x', 256), "
                  "1, 'x', now(), ?)",
                  {numero, QString::fromStdString(k), QString::fromStdString("P|" + k)});
  const std::string arquivoAntes = scalar("select concat(NFE_XML_ID, ' ', SHA256, ' ', PROTOCOLO) from nfe_xml "
                                          "where CHAVE_UNICA = 'P|" + k + "'");

  const Saida s = rodar("--id " + std::to_string(numero) + " resend");
  EXPECT_EQ(s.status, 1) << s.texto;
  EXPECT_NE(s.texto.find("A NFC-e nº " + std::to_string(numero) + " foi autorizada pela SEFAZ (protocolo " +
                         autorizadas[0].nProt +
                         "), mas o banco guarda outro documento para esta chave: a venda não foi registrada como "
                         "autorizada. Chame o responsável pelo sistema."),
            std::string::npos)
      << s.texto;
  EXPECT_EQ(s.texto.find("autorizada, protocolo"), std::string::npos) << s.texto;
  EXPECT_EQ(coluna(numero, "concat(EMITIDA, ' ', CHAVENFE, ' ', coalesce(PROTOCOLO, '-'))"), "N " + k + " -");
  EXPECT_EQ(scalar("select concat(NFE_XML_ID, ' ', SHA256, ' ', PROTOCOLO) from nfe_xml where CHAVE_UNICA = 'P|" + k +
                   "'"),
            arquivoAntes);
  // The station's copy is the authority's document: its protocol and the digest it names.
  const std::string arquivo = testsupport::readFile(raiz / "Docs" / (k + "-nfe.xml"));
  EXPECT_NE(arquivo.find("<nProt>" + autorizadas[0].nProt + "</nProt>"), std::string::npos) << arquivo;
  EXPECT_NE(arquivo.find("<digVal>" + autorizadas[0].digVal + "</digVal>"), std::string::npos);
}

}  // namespace

