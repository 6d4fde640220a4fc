// The station's copies of its documents when its folder refuses them, against the stateful fake
// authority: F9, the resend of a sale left pending, the cancellation and the voiding end as they do
// with room (the row, the authority's record, the archive), the operator reads one message naming
// the folder and the log gets one row. The point of sale and the NFC-e list as the tests of each
// drive them; the components made by the program's factory.

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <algorithm>
#include <cstring>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "frontend/config/aviso_copias.h"
#include "frontend/vis/frm_vis_nfce.h"
#include "tests/frontend/pdv/pdv_fixture.h"
#include "tests/frontend/vis/vis_sefaz.h"
#include "tests/support/case_name.h"
#include "tests/support/fake_sefaz.h"
#include "tests/support/recording_preview.h"

namespace {

namespace fs = std::filesystem;
using testsupport::FakeSefaz;

constexpr const char* kCnpj = "11222333000181";
constexpr const char* kEvento = "/ws/evento";
constexpr const char* kInutilizacao = "/ws/inutilizacao";
constexpr const char* kContinuacao =
    ": as cópias locais dos XML não estão sendo gravadas; as notas continuam guardadas no banco.";

enum class Operacao { F9, Reenvio, Cancelamento, Inutilizacao };

struct Falha {
  const char* nome;
  int erro;  // the system's error the message reads; 0: the folder has room
};
const Falha kFalhas[] = {
    {"with room", 0},
    {"a full disk", ENOSPC},
    {"a read only folder", EROFS},
    {"a file where the folder should be", ENOTDIR},
    {"a dangling link where the folder should be", EEXIST},
    {"a real full disk", ENOSPC},
};

struct Caso {
  Falha falha;
  Operacao operacao;
};

std::string nomeDoCaso(const testing::TestParamInfo<Caso>& info) {
  static const char* operacoes[] = {"F9", "resend", "cancellation", "voiding"};
  return testsupport::nomeDoCaso((std::string(info.param.falha.nome) + " at " +
                                  operacoes[static_cast<int>(info.param.operacao)])
                                     .c_str());
}

class CopiasDaEstacao : public PdvFixture, public testing::WithParamInterface<Caso> {
 protected:
  FakeSefaz sefaz{sefazteste::configuracao()};
  testsupport::TempDir saida;
  testsupport::ScopedEnv impressoras{"CORVANEX_PRINTERS", ("Caixa=" + (saida.path() / "caixa.pdf").string()).c_str()};
  fs::path docs = raiz / "Docs";
  bool montado = false;
  // The lists show the receipt in the preview, as the settings' default asks.
  testsupport::RecordingPreview preview;

  void SetUp() override {
    PdvFixture::SetUp();
    componentes->setPreview(&preview);
    db->executarSql("update emitente set CPF_CNPJ = ?, UF = 'SP' where NFE_EMITENTE_ID = 1", {QString(kCnpj)});
    enviarAoFalso(sefaz);
    testsupport::writeFile(raiz / "FyxoNFeServicos.ini", sefazteste::servicosNFCe(sefaz) + "NfeInutilizacao_4.00=" +
                                                             sefaz.url(kInutilizacao) + "\nRecepcaoEvento_1.00=" +
                                                             sefaz.url(kEvento) + "\n");
    FakeSefaz::Reply a;
    a.authority = true;
    sefaz.script(kInutilizacao, {a});
    sefaz.script(kEvento, {vissefaz::eventos()});
  }
  void TearDown() override {
    if (montado) ::umount2(docs.c_str(), MNT_DETACH);
    PdvFixture::TearDown();
  }

  std::unique_ptr<FrmCadNFCeDados> caixa(bool envia) {
    auto p = std::make_unique<FrmCadNFCeDados>(*fctx, ui);
    p->impressoraInstalada = [](const std::string&) { return true; };
    if (!envia) p->substituirEnvio = envioAcertado;
    p->modoNovo = true;
    p->emit_nfce_id = 1;
    p->FormCreate();
    p->FormActivate();
    return p;
  }
  // One pen rung up and F9; the sale's row.
  int vender(FrmCadNFCeDados& p) {
    p.campopesq = 1;
    p.escolherPorDescricao(6);
    p.edtQuantidade = "1";
    p.adicionarItem();
    p.concluirVenda();
    return std::stoi(scalar("select coalesce(max(NFE_DADOS_ID), 0) from nfe_dados"));
  }
  std::string coluna(int id, const std::string& c) {
    return scalar("select coalesce(" + c + ", '') from nfe_dados where NFE_DADOS_ID = " + std::to_string(id));
  }
  // The NFC-e list on the row `id`.
  std::unique_ptr<FrmVisNFCe> lista(int id) {
    auto l = std::make_unique<FrmVisNFCe>(*fctx, ui);
    l->FormCreate();
    l->FormActivate();
    for (int r = 0; r < l->DtsModelo.rowCount(); ++r) {
      l->linhaAtual = r;
      if (l->campo("NFE_DADOS_ID").toInt() == id) return l;
    }
    ADD_FAILURE() << "no row " << id;
    return l;
  }

  // The documents folder made to refuse every copy, as the case says.
  void estragar(const Falha& f) {
    const std::string nome = f.nome;
    if (nome == "a full disk" || nome == "a read only folder") {
      const int erro = f.erro;
      componentes->setEscritaDeCopia([erro](const fs::path& arquivo, const std::string&) {
        throw std::system_error(erro, std::generic_category(), "Erro ao gravar o arquivo \"" + arquivo.string() + "\"");
      });
    } else if (nome == "a file where the folder should be") {
      fs::remove_all(docs);
      testsupport::writeFile(docs, "não é uma pasta");
    } else if (nome == "a dangling link where the folder should be") {
      fs::remove_all(docs);
      fs::create_symlink(raiz / "sumiu", docs);
    } else if (nome == "a real full disk") {
      fs::remove_all(docs);
      fs::create_directories(docs);
      if (::mount("tmpfs", docs.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
      montado = true;
      // Filled to the last byte: every copy meets ENOSPC part way or at once.
      std::ofstream cheio(docs / "enchimento", std::ios::binary);
      const std::string bloco(4096, 'x');
      while (cheio.write(bloco.data(), static_cast<std::streamsize>(bloco.size())) && cheio.flush()) {
      }
    }
  }

  int linhasDoLog() {
    return std::stoi(scalar(std::string("select count(*) from arquivolog where ACAO = '") +
                            frontend::kAcaoCopiasNaoGravadas + "'"));
  }
};

TEST_P(CopiasDaEstacao, TheOperationEndsAsWithRoomWithOneMessageAndOneLogRow) {
  const Caso& c = GetParam();

  // What the operation works on, made while the folder has room.
  int id = 0;
  if (c.operacao == Operacao::Reenvio) {
    // Recorded and signed, never sent: the sale waits 'N' with its key.
    auto semEnvio = caixa(false);
    id = vender(*semEnvio);
    ASSERT_EQ(coluna(id, "EMITIDA"), "N");
  } else if (c.operacao == Operacao::Cancelamento) {
    auto p = caixa(true);
    id = vender(*p);
    ASSERT_EQ(coluna(id, "EMITIDA"), "S");
  } else if (c.operacao == Operacao::Inutilizacao) {
    id = 901;
    db->executarSql("insert into nfe_dados (NFE_DADOS_ID, NUMERO, MODELO, SERIE, DATA_EMI, EMITIDA, CANCELADA, "
                    "TIPOIMPRESSAO, NFE_EMITENTE_ID, CADASTRO_ID, VALOR_NF, VALOR_PRODUTOS) values (901, 115, 65, "
                    "1, '2026-01-10', 'E', 'N', 4, 1, 1, 3, 3)");
  }
  const size_t autorizadasAntes = sefaz.authorisations().size();
  estragar(c.falha);
  if (IsSkipped()) return;
  ui.shown.clear();
  ui.confirms.clear();
  ui.answers.clear();

  // The operation, as its window runs it.
  std::vector<std::string> proprias;  // how the operation's own messages begin
  if (c.operacao == Operacao::F9) {
    auto p = caixa(true);
    id = vender(*p);
    proprias = {"Falha de conexao com a sefaz"};
  } else if (c.operacao == Operacao::Reenvio) {
    auto l = lista(id);
    l->transmitirParaSefaz();
    proprias = {"NFC-e nº "};
  } else if (c.operacao == Operacao::Cancelamento) {
    auto l = lista(id);
    ui.confirms = {true};
    ui.answers = {std::string("Venda cancelada a pedido do cliente")};
    l->cancelarNFCe();
    proprias = {"Cancelamento Confirmado nota: "};
  } else {
    auto l = lista(id);
    ui.windowResults.push_back({true,
                                {{"edtSerie", "1"},
                                 {"edtNumeroInicial", "115"},
                                 {"edtNumeroFinal", "115"},
                                 {"edtJustificativa", "Numeros pulados pelo caixa"}}});
    ui.confirms = {true};
    l->inutilizarNumeracao();
    proprias = {"Numeração 115 a 115 da série 1 inutilizada, protocolo "};
  }

  // The outcome as with room: the row, the authority's record and the shop's archive.
  if (c.operacao == Operacao::F9 || c.operacao == Operacao::Reenvio) {
    const std::string chave = coluna(id, "CHAVENFE");
    ASSERT_EQ(sefaz.authorisations().size(), autorizadasAntes + 1);
    EXPECT_EQ(sefaz.authorisations().back().key, chave);
    EXPECT_EQ(coluna(id, "EMITIDA"), "S");
    EXPECT_EQ(coluna(id, "PROTOCOLO"), sefaz.authorisations().back().nProt);
    EXPECT_EQ(scalar("select count(*) from nfe_xml where CHAVE = '" + chave + "' and TIPO = 'autorizada'"), "1");
  } else if (c.operacao == Operacao::Cancelamento) {
    EXPECT_EQ(coluna(id, "EMITIDA"), "C");
    EXPECT_EQ(coluna(id, "CANCELADA"), "S");
  } else {
    EXPECT_EQ(coluna(id, "EMITIDA"), "I");
    ASSERT_FALSE(sefaz.voidings().empty());
    EXPECT_EQ(sefaz.voidings().back().cStat, "102");
  }

  // One message about the copies, the rest the operation's own; one log row holding it.
  std::vector<std::string> sobreCopias;
  for (const std::string& m : ui.messages()) {
    const bool propria = std::any_of(proprias.begin(), proprias.end(),
                                     [&](const std::string& p) { return m.rfind(p, 0) == 0; });
    if (!propria) sobreCopias.push_back(m);
  }
  if (c.falha.erro == 0) {
    EXPECT_EQ(sobreCopias, std::vector<std::string>{});
    EXPECT_EQ(linhasDoLog(), 0);
    return;
  }
  std::string todas;
  for (const std::string& m : ui.messages()) todas += "\n" + m;
  ASSERT_EQ(sobreCopias.size(), 1u) << todas;
  const std::string& m = sobreCopias[0];
  // The folder named is the documents folder or one of its own.
  const std::string inicio = c.falha.erro == ENOSPC ? "Disco cheio em " : "Não foi possível gravar em ";
  ASSERT_EQ(m.rfind(inicio + docs.string(), 0), 0u) << m;
  const size_t fim = m.find(c.falha.erro == ENOSPC ? ": " : " (", inicio.size());
  ASSERT_NE(fim, std::string::npos) << m;
  const std::string pasta = m.substr(inicio.size(), fim - inicio.size());
  EXPECT_EQ(m, frontend::mensagemCopiasNaoGravadas(pasta, std::error_code(c.falha.erro, std::generic_category())));
  EXPECT_EQ(m.substr(m.size() - std::string(kContinuacao).size()), kContinuacao);
  EXPECT_EQ(linhasDoLog(), 1);
  EXPECT_EQ(scalar(std::string("select CAMPOSTRING from arquivolog where ACAO = '") +
                   frontend::kAcaoCopiasNaoGravadas + "'"),
            m);
  if (c.operacao == Operacao::F9 || c.operacao == Operacao::Reenvio) {
    // The receipt's reprint reads the archive: no file asked for, nothing refused, the receipt shown.
    ui.shown.clear();
    const size_t mostrados = preview.shown.size();
    lista(id)->reimprimirCupom();
    for (const auto& s : ui.shown) EXPECT_NE(s.kind, "open") << s.text;
    EXPECT_EQ(ui.messages(), std::vector<std::string>{});
    EXPECT_EQ(preview.shown.size(), mostrados + 1);
  }
  if (montado) {
    // No part of a copy stayed on the full disk: only the filler is there.
    std::vector<std::string> restos;
    for (const auto& e : fs::recursive_directory_iterator(docs))
      if (e.is_regular_file()) restos.push_back(fs::relative(e.path(), docs).string());
    EXPECT_EQ(restos, std::vector<std::string>{"enchimento"});
  }
}

std::vector<Caso> casos() {
  std::vector<Caso> r;
  for (const Falha& f : kFalhas)
    for (Operacao o : {Operacao::F9, Operacao::Reenvio, Operacao::Cancelamento, Operacao::Inutilizacao})
      r.push_back({f, o});
  return r;
}
INSTANTIATE_TEST_SUITE_P(Casos, CopiasDaEstacao, testing::ValuesIn(casos()), nomeDoCaso);

class AvisoDeCopias : public FiscalFixture {
 protected:
  void SetUp() override {
    FiscalFixture::SetUp();
    testsupport::TestDatabase::truncate({"arquivolog"});
  }
};

// Later failures stay silent until a copy is written again; then the next one is told again.
TEST_F(AvisoDeCopias, AfterTheFirstFailureTheCopiesAreSilentUntilOneIsWrittenAgain) {
  auto& aviso = componentes->avisoCopias();
  const fs::path pasta = raiz / "Docs";
  const std::error_code cheio(ENOSPC, std::generic_category());
  const std::error_code nome(EISDIR, std::generic_category());
  const std::error_code somenteLeitura(EROFS, std::generic_category());
  const struct Passo {
    const char* nome;
    fs::path arquivo;
    std::error_code erro;  // none: the copy was written
    int mensagens, linhas;  // told so far
  } passos[] = {
      {"the first failure is told", pasta / "a.xml", cheio, 1, 1},
      {"another in the same folder is silent", pasta / "b.xml", cheio, 1, 1},
      {"one in another folder too", raiz / "Logs" / "c.xml", cheio, 1, 1},
      {"a copy written elsewhere clears only its folder", raiz / "Outra" / "d.xml", {}, 1, 1},
      {"the first folder still failing is silent", pasta / "e.xml", cheio, 1, 1},
      {"written again in both folders", pasta / "f.xml", {}, 1, 1},
      {"", raiz / "Logs" / "g.xml", {}, 1, 1},
      {"the next failure is told again", pasta / "h.xml", somenteLeitura, 2, 2},
      {"written again", pasta / "i.xml", {}, 2, 2},
      // A folder of the file's name refuses that file alone: the files written beside it never
      // make it told at every attempt.
      {"a folder where one file should go is told", pasta / "K-nfe.xml", nome, 3, 3},
      {"the files beside it are written", pasta / "j.xml", {}, 3, 3},
      {"that file again is silent", pasta / "K-nfe.xml", nome, 3, 3},
  };
  for (const Passo& p : passos) {
    SCOPED_TRACE(p.nome);
    if (p.erro) aviso.CopiaNaoGravada(p.arquivo, p.erro, "falhou");
    else aviso.CopiaGravada(p.arquivo);
    EXPECT_EQ(static_cast<int>(ui.messages().size()), p.mensagens);
    EXPECT_EQ(scalar(std::string("select count(*) from arquivolog where ACAO = '") + frontend::kAcaoCopiasNaoGravadas +
                     "'"),
              std::to_string(p.linhas));
  }
  EXPECT_EQ(ui.messages()[1], "Não foi possível gravar em " + pasta.string() +
                                  " (pasta somente para leitura): as cópias locais dos XML não estão sendo gravadas; "
                                  "as notas continuam guardadas no banco.");
  EXPECT_EQ(ui.messages()[2], "Não foi possível gravar em " + pasta.string() +
                                  " (há uma pasta com o nome do arquivo)" + kContinuacao);
}

// A failure met inside a transaction (the till taking a new number) waits for its end: a message
// box there would hold the numbering lock while the operator reads it.
TEST_F(AvisoDeCopias, AFailureInsideATransactionIsToldAndLoggedOnlyAfterIt) {
  auto& aviso = componentes->avisoCopias();
  const std::error_code cheio(ENOSPC, std::generic_category());
  db->gravarEmTransacao([&] {
    aviso.CopiaNaoGravada(raiz / "Docs" / "a.xml", cheio, "falhou");
    EXPECT_EQ(ui.messages().size(), 0u);
  });
  EXPECT_EQ(scalar(std::string("select count(*) from arquivolog where ACAO = '") + frontend::kAcaoCopiasNaoGravadas +
                   "'"),
            "0");
  // The next word of the copies, outside it, tells.
  aviso.CopiaGravada(raiz / "Logs" / "b.xml");
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"Disco cheio em " + (raiz / "Docs").string() + kContinuacao});
  EXPECT_EQ(scalar(std::string("select count(*) from arquivolog where ACAO = '") + frontend::kAcaoCopiasNaoGravadas +
                   "'"),
            "1");
}

}  // namespace
