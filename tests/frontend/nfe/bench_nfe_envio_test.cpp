// bench_frontend nfe --open ID --action send as an outside checker drives it: the NF-e browser's
// "&Consultar" road (the stored key asked about first) against the fake authority keeping state,
// the row printed after the outcome is settled, the operator's texts on its message lines, and the
// exit status 0 only when the note ends authorised.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "fiscal/vocabulary/chave_acesso.h"
#include "tests/frontend/nfe/nfe_fixture.h"
#include "tests/frontend/sefaz_teste.h"
#include "tests/support/fake_sefaz.h"
#include "tests/support/run_command.h"
#include "tests/support/scoped_env.h"

namespace {

using testsupport::FakeSefaz;
using Falta = FakeSefaz::Fault;
using Servico = FakeSefaz::Service;
using sefazteste::pki;

class BenchNfeEnvioTest : public NfeFixture {
 protected:
  FakeSefaz sefaz{sefazteste::configuracao()};
  std::filesystem::path ini = raiz / "nfe.ini";
  std::filesystem::path danfe = raiz / "danfe.pdf";
  testsupport::ScopedEnv impressoras{"CORVANEX_PRINTERS", ("A4=" + danfe.string()).c_str()};

  void SetUp() override {
    NfeFixture::SetUp();
    testsupport::writeFile(raiz / "FyxoNFeServicos.ini", sefazteste::servicosNFe(sefaz));
    testsupport::writeFile(ini, "[Certificado]\nSSLLib=1\nCryptLib=1\nHttpLib=3\nXmlSignLib=4\nCaminho=" +
                                    pki("empresa.pfx") +
                                    "\nSenha=senha123\n[Geral]\nModeloDF=0\nVersaoDF=3\nPathSchemas=\n"
                                    "[WebService]\nUF=SP\nAmbiente=1\nAguardar=0\nIntervalo=0\nTentativas=5\n"
                                    "TimeOut=120000\n");
    FakeSefaz::Reply a;
    a.authority = true;
    sefaz.script("/ws/nfe", {a});
    sefaz.script("/ws/consulta", {a});
  }

  testsupport::CommandResult nfe(const std::string& opcoes) {
    return testsupport::runCommand(std::string(BENCH_FRONTEND) + " nfe --ini " + ini.string() + " --ca " +
                                   pki("ca-rfb.pem") + " --default-printer A4 " + opcoes + " 2>/dev/null");
  }
  // A note saved with "Gravar": its key recorded, 'N', nothing sent. Its id and key.
  std::pair<std::string, std::string> notaGravada() {
    const auto r = nfe("--customer " + std::to_string(kClienteSP) + " --item " + std::to_string(kCaneta) +
                       ":3:2.5 --cfop 5102 --action save");
    std::smatch m;
    EXPECT_TRUE(std::regex_search(r.output, m, std::regex("nfe NFE_DADOS_ID=(\\d+) NUMERO=\\d+ EMITIDA=N CHAVENFE=(\\d{44})")))
        << r.output;
    return {m.size() > 2 ? m[1].str() : "", m.size() > 2 ? m[2].str() : ""};
  }
  std::string linhaDaNota(const std::string& id) {
    return scalar("select concat('nfe NFE_DADOS_ID=', NFE_DADOS_ID, ' NUMERO=', NUMERO, ' EMITIDA=', EMITIDA, "
                  "' CHAVENFE=', CHAVENFE, ' PROTOCOLO=', coalesce(PROTOCOLO, ''), ' VALOR_NF=7.50') from nfe_dados "
                  "where NFE_DADOS_ID = " + id);
  }
  std::string numero(const std::string& id) { return scalar("select NUMERO from nfe_dados where NFE_DADOS_ID = " + id); }
};

TEST_F(BenchNfeEnvioTest, OpenSendAsksTheStoredKeyFirstAndPrintsTheSettledRowAndOutcome) {
  enum class Preparo { nada, arquivoBloqueado, numeroDeOutraChave, consultaForaAposEnvio };
  const struct Caso {
    const char* nome;
    Preparo preparo;
    std::vector<std::pair<Falta, Servico>> faltas;
    int status;
    const char* emitida;
    std::string mensagem;  // the message line begins so ("" for none)
  } casos[] = {
      {"unknown to the authority: sent with the same key", Preparo::nada, {}, 0, "S", ""},
      {"answer lost, the query settles it", Preparo::nada, {{Falta::dropReply, Servico::batch}}, 0, "S", ""},
      {"answer lost and the query down", Preparo::consultaForaAposEnvio, {{Falta::http500, Servico::batch}}, 1, "N",
       "mensagem: A SEFAZ não respondeu; a NF-e nº {numero} ficou pendente. Confirme em NF-e → Consultar.\\nDetalhes: "
       "chave {chave}: "},
      {"authorised, the processed file cannot be written", Preparo::arquivoBloqueado, {}, 0, "S",
       "mensagem: Não foi possível gravar em {docs} (há uma pasta com o nome do arquivo): as cópias locais dos XML "
       "não estão sendo gravadas; as notas continuam guardadas no banco."},
      {"its number authorised under another key", Preparo::numeroDeOutraChave, {}, 1, "E",
       "mensagem: A SEFAZ recusou a nota {numero}: 539 - "},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto nota = notaGravada();
    const std::string id = nota.first, chave = nota.second;
    ASSERT_EQ(chave.size(), 44u);
    if (c.preparo == Preparo::arquivoBloqueado) std::filesystem::create_directories(raiz / "Docs" / (chave + "-nfe.xml"));
    if (c.preparo == Preparo::numeroDeOutraChave) {
      // Another station's note of the same number, under another numeric code.
      std::string outra = chave.substr(0, 35) + (chave.substr(35, 8) == "11111111" ? "22222222" : "11111111");
      int dv = 0;
      ASSERT_TRUE(fiscal::GerarDigito(dv, outra));
      sefaz.authorise(outra + std::to_string(dv), "bm90YSBkZSBvdXRyYSBlc3RhY2FvIGRlIGNhaXhhIT0=");
    }
    FakeSefaz::Reply a;
    a.authority = true;
    // The queries of "&Consultar" and of the window's "&Gravar e Enviar" answer (217); the sending's
    // own and the resend's last look do not.
    const FakeSefaz::Reply fora{500, {}, "erro interno"};
    if (c.preparo == Preparo::consultaForaAposEnvio) sefaz.script("/ws/consulta", {a, a, fora, fora, a});
    for (const auto& [falta, servico] : c.faltas) sefaz.inject(falta, servico);
    const auto r = nfe("--open " + id + " --action send");
    EXPECT_EQ(r.status, c.status) << r.output;
    // The last line is the row as it stands after the outcome.
    EXPECT_EQ(r.output.substr(r.output.rfind("nfe NFE_DADOS_ID=")), linhaDaNota(id) + "\n") << r.output;
    EXPECT_NE(r.output.find(" EMITIDA=" + std::string(c.emitida) + " CHAVENFE=" + chave + " "), std::string::npos)
        << r.output;
    std::string nProt;
    for (const auto& autorizacao : sefaz.authorisations()) {
      if (autorizacao.key == chave) nProt = autorizacao.nProt;
    }
    // Refused: never authorised; authorised: the row carries the authority's protocol (an unknown
    // outcome may be authorised at the authority, not on the row).
    if (c.emitida == std::string("E")) {
      EXPECT_EQ(nProt, "");
    }
    if (c.emitida == std::string("S")) {
      ASSERT_FALSE(nProt.empty());
      EXPECT_NE(r.output.find(" PROTOCOLO=" + nProt + " "), std::string::npos) << r.output;
    }
    std::string esperada = c.mensagem;
    for (const auto& [marca, valor] : {std::pair<std::string, std::string>{"{numero}", numero(id)},
                                       {"{chave}", chave},
                                       {"{nProt}", nProt},
                                       {"{docs}", (raiz / "Docs").string()}})
      if (const auto p = esperada.find(marca); p != std::string::npos) esperada.replace(p, marca.size(), valor);
    const auto linhaMensagem = r.output.find("mensagem: ");
    if (esperada.empty()) {
      EXPECT_EQ(linhaMensagem, std::string::npos) << r.output;
    } else {
      ASSERT_NE(linhaMensagem, std::string::npos) << r.output;
      const std::string m = r.output.substr(linhaMensagem, r.output.find('\n', linhaMensagem) - linhaMensagem);
      EXPECT_EQ(m.rfind(esperada, 0), 0u) << m;
      // The operator's words only: no accelerator marks of the buttons named.
      EXPECT_EQ(m.find('&'), std::string::npos) << m;
    }
    // Sent once more: exit `status` with `mensagem`, the row as it then stands, 'S', and no batch
    // beyond `envios` carried the key.
    const auto outraVez = [&](const std::string& mensagem, int envios, int status) {
      const auto s = nfe("--open " + id + " --action send");
      EXPECT_EQ(s.status, status) << s.output;
      EXPECT_NE(s.output.find("mensagem: " + mensagem), std::string::npos) << s.output;
      EXPECT_EQ(s.output.substr(s.output.rfind("nfe NFE_DADOS_ID=")), linhaDaNota(id) + "\n");
      EXPECT_NE(s.output.find(" EMITIDA=S CHAVENFE=" + chave + " PROTOCOLO="), std::string::npos) << s.output;
      EXPECT_EQ(sefaz.sends(chave), envios);
    };
    // The authorised note only shows itself: the window refuses the action, nothing sent.
    if (c.emitida == std::string("S")) {
      outraVez("Esta NF-e já foi emitida pela Sefaz, e não pode ser alterada.\\n", sefaz.sends(chave), 1);
      // Nor is it changed: an item, a freight and "Gravar" write nothing.
      const std::string antes = scalar("select concat_ws(' ', EMITIDA, VALOR_NF, (select count(*) from "
                                       "nfe_produto_nota), (select sum(QUANTIDADE) from movimento_estoque)) from "
                                       "nfe_dados where NFE_DADOS_ID = " + id);
      const auto g = nfe("--open " + id + " --item " + std::to_string(kCaderno) + ":1:10 --frete 10 --action save");
      EXPECT_EQ(g.status, 1) << g.output;
      EXPECT_NE(g.output.find("mensagem: Esta NF-e já foi emitida pela Sefaz, e não pode ser alterada."),
                std::string::npos)
          << g.output;
      EXPECT_EQ(scalar("select concat_ws(' ', EMITIDA, VALOR_NF, (select count(*) from nfe_produto_nota), (select "
                       "sum(QUANTIDADE) from movimento_estoque)) from nfe_dados where NFE_DADOS_ID = " + id),
                antes);
    }
    // The unknown outcome: the next "&Consultar" finds it authorised and records it, nothing sent.
    if (c.emitida == std::string("N"))
      outraVez("Esta NF-e já foi autorizada pela Sefaz; o registro foi atualizado.\n", 1, 0);
  }
}

TEST_F(BenchNfeEnvioTest, TheItemsRateBoxesAndTheRulesStopTheRunBeforeAnythingIsWrittenOrSent) {
  const std::string cliente = "--customer " + std::to_string(kClienteSP);
  const std::string caneta = " --item " + std::to_string(kCaneta) + ":2:25.90:10 --cfop 5102";
  // A refused rate stops the run before the action: nothing written.
  for (const char* texto : {"abc", "1e1", "0x10", "1.65"}) {
    SCOPED_TRACE(texto);
    const auto r = nfe(cliente + caneta + " --digitar 'Alíquota PIS=" + texto + "' --action save");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(std::string("mensagem: Alíquota PIS: valor inválido: '") + texto + "'\n"), std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("nfe NFE_DADOS_ID="), std::string::npos) << r.output;
    EXPECT_EQ(scalar("select count(*) from nfe_dados"), "0");
  }
  // Accepted, on the last item: its value over the net value 46,62, in cents.
  auto r = nfe(cliente + " --item " + std::to_string(kCaderno) + ":1:10" + caneta +
               " --digitar 'Alíquota COFINS=1,65' --digitar 'Alíquota ICMS=0' --action save");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(scalar("select group_concat(concat(COFINS_VALOR_BC, ' ', COFINS_ALIQUOTA, ' ', COFINS_VALOR, ' ', "
                   "PIS_VALOR) order by NFE_PRODUTO_NOTA_ID separator '; ') from nfe_produto_nota"),
            "10 3 0.3 0.07; 46.62 1.65 0.77 0.77");
  // Without an item the box is a wrong command line.
  EXPECT_EQ(nfe(cliente + " --digitar 'Alíquota PIS=1,65'").status, 2);

  // A 2-digit NCM (an older record: the editor no longer saves one): the product's rule refuses the
  // item, nothing is written and nothing reaches the authority.
  testsupport::produtoPeloEditor(*ctx, ui, {{"DESCRICAO", "CANETA CURTA"}, {"NCM", "96081000"}, {"PRECO", "10"}},
                                 {{"ICMS_CSON", "102"}, {"ICMS_orig", "Nacional"}});
  const std::string curta = scalar("select PRODUTO_ID from produto where DESCRICAO = 'CANETA CURTA'");
  db->executarSql("update produto set NCM = '96' where DESCRICAO = 'CANETA CURTA'");
  const std::string notas = scalar("select count(*) from nfe_dados");
  r = nfe(cliente + " --item " + curta + ":1:10 --cfop 5102 --action send");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("mensagem: O produto CANETA CURTA não pode ser vendido como está cadastrado: NCM inválido: "
                          "'96' (são 8 dígitos). Corrija o cadastro do produto.\n"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(scalar("select count(*) from nfe_dados"), notas);
  EXPECT_TRUE(sefaz.requests().empty());

  // A code the NF-e cannot carry stops the run at "Inserir".
  testsupport::produtoPeloEditor(*ctx, ui, {{"DESCRICAO", "CREDITO"}, {"NCM", "96081000"}, {"PRECO", "10"}},
                                 {{"ICMS_CSON", "101"}, {"ICMS_orig", "Nacional"}});
  const std::string credito = scalar("select PRODUTO_ID from produto where DESCRICAO = 'CREDITO'");
  r = nfe(cliente + " --item " + credito + ":1:10 --action send");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("mensagem: O produto CREDITO tem CSOSN 101 (permite crédito), mas o cadastro não tem a "
                          "alíquota de crédito do Simples Nacional. Use CSOSN 102.\n"),
            std::string::npos)
      << r.output;
  EXPECT_TRUE(sefaz.requests().empty());
}

TEST_F(BenchNfeEnvioTest, SugerirInfoPrintsTheSuggestedTextAfterTheItemsWithoutTheSuspensionOfPisAndCofins) {
  // A normal-regime shop selling within its state, where the suspension used to be proposed.
  db->executarSql("update emitente set CRT = 3, INFO_COMP = 'EMPRESA', TRIB_FED = 10, TRIB_EST = 5 "
                  "where NFE_EMITENTE_ID = 1");
  const std::string cliente = "--customer " + std::to_string(kClienteSP);
  auto r = nfe(cliente + " --item " + std::to_string(kCaneta) + ":4:2.5 --sugerir-info");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("mensagem: EMPRESA; CLIENTE SP\\nTrib aprox: 1,00 Fed.     0,50 Est.   0,00 Mun.     "
                          "Fonte: IBPT\n"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(r.output.find("11.196"), std::string::npos) << r.output;
  // The box only shows the text: nothing is written ("&Cancelar").
  EXPECT_EQ(scalar("select count(*) from nfe_dados"), "0");

  // After a refused item nothing is suggested.
  r = nfe(cliente + " --digitar-item " + std::to_string(kCaneta) + ":abc --sugerir-info");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_EQ(r.output.find("Trib aprox"), std::string::npos) << r.output;
}

// A customer's return through the mode, as an outside checker drives it: the key of a sale the
// authority authorised, every item left proposed (--itens-da-nota) at the sale's values; a unit more
// than is left, or the key of no sale of the shop, refused with its message (exit 1), nothing written.
TEST_F(BenchNfeEnvioTest, AReturnTakesTheItemsLeftOnItsSaleAndRefusesMoreThanIsLeft) {
  const std::string cliente = std::to_string(kClienteSP), caneta = std::to_string(kCaneta);
  const auto venda = nfe("--customer " + cliente + " --item " + caneta + ":2:2.5 --item " + caneta + ":1:3 --action send");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(venda.output, m, std::regex("nfe NFE_DADOS_ID=\\d+ NUMERO=(\\d+) EMITIDA=S CHAVENFE=(\\d{44})")))
      << venda.output;
  const std::string numero = m[1].str(), chave = m[2].str();
  const std::string devolucao = "--customer " + cliente + " --tiponf 0 --finnfe 3 --ref " + chave;

  const auto r = nfe(devolucao + " --itens-da-nota --action send");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find(" EMITIDA=S "), std::string::npos) << r.output;
  // The pen's two lines as one product: 3 units at the sale's mean price, 8,00 in all.
  EXPECT_EQ(scalar("select concat_ws(' ', i.QUANT_COM, i.VALOR_TOTAL_COM, i.PROD_CFOP) from nfe_produto_nota i "
                   "join nfe_dados n using (NFE_DADOS_ID) where n.FINNFE = 3"),
            "3 8 1202");

  for (const auto& [opcoes, linha] :
       {std::pair<std::string, std::string>{devolucao + " --item " + caneta + ":1",
                                            "mensagem: CANETA AZUL: a nota " + numero +
                                                " vendeu 3; já foram devolvidos 3; restam 0."},
        {"--customer " + cliente + " --tiponf 0 --finnfe 3 --ref " + chave.substr(0, 25) + "9999" + chave.substr(29) +
             " --itens-da-nota",
         ""}}) {
    SCOPED_TRACE(opcoes);
    const std::string notas = scalar("select count(*) from nfe_dados");
    const auto s = nfe(opcoes + " --action send");
    EXPECT_EQ(s.status, 1) << s.output;
    if (!linha.empty()) {
      EXPECT_NE(s.output.find(linha + "\n"), std::string::npos) << s.output;
    } else {
      EXPECT_NE(s.output.find("mensagem: A chave "), std::string::npos) << s.output;
    }
    EXPECT_EQ(scalar("select count(*) from nfe_dados"), notas);
  }
}

}  // namespace
