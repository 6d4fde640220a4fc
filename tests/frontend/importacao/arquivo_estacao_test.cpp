// A station's document files brought into the shop's archive in the database: each kind of file
// and each way a file can fail, the run at login with its marker, list and message, and the repair
// of an authorised row whose authorised document the archive lacks.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "frontend/dados/arquivo_xml.h"
#include "frontend/importacao/arquivo_estacao.h"
#include "frontend/importacao/notas_a_recuperar.h"
#include "platform/text.h"
#include "tests/frontend/fiscal_fixture.h"
#include "tests/frontend/importacao/documentos_estacao.h"
#include "tests/frontend/importacao/nota_assinada.h"
#include "tests/frontend/importacao/nota_xml.h"

namespace fs = std::filesystem;
namespace ae = frontend::arquivo_estacao;
namespace arq = frontend::arquivo;
using testnota::NotaXml;

namespace {

std::string lerArquivo(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

NotaXml nota(int nNF) {
  NotaXml n;
  n.nNF = nNF;
  return n;
}

}  // namespace

class ArquivoEstacaoTest : public FiscalFixture {
 protected:
  void SetUp() override {
    FiscalFixture::SetUp();
    testsupport::TestDatabase::truncate({"nfe_dados", "nfe_xml"});
    // The shop's issuer is the test company, whatever an earlier test left in its row.
    db->executarSql("update emitente set CPF_CNPJ = '11222333000181' where NFE_EMITENTE_ID = 1");
    // The notes are signed by the test company, whose certificate the test CA issued.
    componentes->setArquivoCA(sefazteste::pki("ca-rfb.pem"));
    docs = raiz.path() / "Docs";
    fs::create_directories(docs);
  }

  // A row of nfe_dados for note `n` (NFC-e, series 1, issuer 1) with status `emitida`. `comoEnviada`:
  // as the till leaves a note it sent, its authorisation's protocol on the row and the signed
  // version it sent in the archive, so the shop's records vouch for its authorised file (no
  // authority is reachable from these tests).
  long long linha(const NotaXml& n, const std::string& emitida = "S", bool comoEnviada = false) {
    db->executarSql(
        "insert into nfe_dados (NFE_EMITENTE_ID, NUMERO, MODELO, SERIE, TIPOIMPRESSAO, DATA_EMI, CHAVENFE, EMITIDA, "
        "PROTOCOLO) values (1, ?, 65, 1, 4, '2024-05-10', ?, ?, ?)",
        {n.nNF, QString::fromStdString(n.chave()), QString::fromStdString(emitida),
         comoEnviada ? QVariant(QString::fromStdString(testnota::nProtDe(testnota::xmlAutorizado(n)))) : QVariant()});
    const long long id = std::stoll(scalar("select max(NFE_DADOS_ID) from nfe_dados"));
    if (comoEnviada) arq::guardar(*db, arq::documentoAssinado(id, testnota::notaAssinada(n)));
    return id;
  }
  std::string autorizados() { return scalar("select count(*) from nfe_xml where TIPO <> 'assinada'"); }

  ae::Conferencia conferencia() { return ae::conferenciaDaEstacao(*fctx); }
  std::string gravar(const fs::path& pasta, const std::string& nome, const std::string& conteudo) {
    fs::create_directories(pasta);
    return testnota::gravarArquivo(pasta, nome, conteudo);
  }

  fs::path docs;
};

TEST_F(ArquivoEstacaoTest, EachKindOfFileIsStoredByteForByteOrRefusedWithItsReason) {
  const NotaXml autorizada = nota(77), assinada = nota(78), cancelada = nota(79), semLinha = nota(90),
                alterada = nota(81), duasVezes = nota(82);
  NotaXml outroEmitente = nota(83);
  outroEmitente.CNPJ = "11444777000161";
  linha(autorizada, "S", true);
  for (const NotaXml* n : std::initializer_list<const NotaXml*>{&assinada, &cancelada, &alterada, &duasVezes, &outroEmitente})
    linha(*n);
  linha(nota(80), "I");  // a row of the voided range

  const std::string xmlAutorizada = testnota::xmlAutorizado(autorizada);
  const std::string xmlAssinada = testnota::notaAssinada(assinada);
  const std::string xmlEvento = testnota::eventoCancelamento(cancelada.chave());
  const std::string xmlInut = testnota::inutilizacao(80, 80);
  const std::string xmlDuas = testnota::xmlAutorizado(duasVezes);

  struct Caso {
    const char* nome;
    fs::path pasta;
    std::string arquivo;
    std::string conteudo;
    ae::Desfecho desfecho;
    std::string motivo;  // part of the reason, for refusals
  };
  const std::vector<Caso> casos = {
      {"authorised", docs, autorizada.chave() + "-nfe.xml", xmlAutorizada, ae::Desfecho::Importado, {}},
      {"signed only", docs / "Assinadas", assinada.chave() + "-nfe.xml", xmlAssinada, ae::Desfecho::Importado, {}},
      {"event", docs / "Evento", cancelada.chave() + "-procEventoNFe.xml", xmlEvento, ae::Desfecho::Importado, {}},
      {"voiding", docs / "Inu", testnota::chaveInutilizacao(80, 80) + "-procInutNFe.xml", xmlInut,
       ae::Desfecho::Importado, {}},
      {"tampered", docs, alterada.chave() + "-nfe.xml",
       platform::replaceAll(testnota::xmlAutorizado(alterada), "<qCom>2.0000</qCom>", "<qCom>0.2000</qCom>"),
       ae::Desfecho::Recusado, "A assinatura do XML não confere"},
      // Neither a row nor the authority (out of reach) vouches for it: left to check.
      {"no row", docs, semLinha.chave() + "-nfe.xml", testnota::xmlAutorizado(semLinha), ae::Desfecho::AConferir,
       "Não foi possível consultar a SEFAZ: "},
      {"another issuer", docs, outroEmitente.chave() + "-nfe.xml",
       testnota::autorizar(outroEmitente.xml(), "outro_emitente.pfx"), ae::Desfecho::Recusado,
       "outro emitente (CNPJ 11444777000161)"},
      {"an event signed by another issuer's certificate", docs / "Outro", cancelada.chave() + "-procEventoNFe.xml",
       testnota::eventoCancelamento(cancelada.chave(), "11222333000181", 135, "outro_emitente.pfx"),
       ae::Desfecho::Recusado, "O XML foi assinado por um certificado que não é do emitente 11222333000181."},
      {"not XML", docs, "12345-nfe.xml", "isto não é um XML", ae::Desfecho::Recusado, "não é um XML bem formado"},
      {"cut", docs, "cortada-nfe.xml", xmlAutorizada.substr(0, xmlAutorizada.size() / 2), ae::Desfecho::Recusado,
       "não é um XML bem formado"},
      {"an external entity", docs, "entidade-nfe.xml",
       "<?xml version=\"1.0\"?><!DOCTYPE nfeProc [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><nfeProc>&x;</nfeProc>",
       ae::Desfecho::Recusado, "DTD ou entidades"},
      // Another protocol number than the row's: only the authority could say which is its own.
      {"the authorised note under another protocol number", docs / "Copia", autorizada.chave() + "-nfe.xml",
       platform::replaceAll(xmlAutorizada, "<nProt>135240000012345</nProt>", "<nProt>135240000054321</nProt>"),
       ae::Desfecho::AConferir, "o arquivo fica a conferir"},
      {"the authorised note in other bytes, same signature and protocol", docs / "Mesma",
       autorizada.chave() + "-nfe.xml", xmlAutorizada.substr(xmlAutorizada.find("<nfeProc")),
       ae::Desfecho::Existente, {}},
      // The voiding as the program writes it: the schema's root name, ProcInutNFe.
      {"the voiding with its schema's root name", docs / "Programa", testnota::chaveInutilizacao(80, 80) + "-procInutNFe.xml",
       platform::replaceAll(xmlInut, "procInutNFe", "ProcInutNFe"), ae::Desfecho::Existente, {}},
      {"an authorised note whose protocol refuses it", docs, duasVezes.chave() + "-nfe.xml",
       platform::replaceAll(xmlDuas, "<cStat>100</cStat>", "<cStat>110</cStat>"), ae::Desfecho::Recusado,
       "cStat 110"},
  };
  for (const Caso& c : casos) gravar(c.pasta, c.arquivo, c.conteudo);
  // Far past any real note: never read.
  const fs::path enorme = docs / "enorme-nfe.xml";
  std::ofstream(enorme).put('<');
  fs::resize_file(enorme, arq::kTamanhoMaximo + 1);

  std::map<fs::path, ae::ResultadoArquivo> resultados;
  ae::OpcoesImportacao opcoes;
  opcoes.aCada = [&](const ae::ResultadoArquivo& r) { resultados[r.arquivo] = r; };
  const ae::Contagem n = ae::importarPastas(*db, conferencia(), {docs}, opcoes);

  // The second authorised document meets the first only when it comes second: the folders are
  // walked in name order, "Copia" after the root's own file.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto it = resultados.find(c.pasta / c.arquivo);
    ASSERT_NE(it, resultados.end());
    EXPECT_EQ(it->second.desfecho, c.desfecho) << it->second.motivo;
    if (!c.motivo.empty()) {
      EXPECT_NE(it->second.motivo.find(c.motivo), std::string::npos) << it->second.motivo;
    }
  }
  ASSERT_EQ(resultados.count(enorme), 1u);
  EXPECT_EQ(resultados[enorme].motivo, "arquivo maior que o limite de 16 MB");
  EXPECT_EQ(n.importados, 4);
  EXPECT_EQ(n.existentes, 2);
  EXPECT_EQ(n.semRegistro, 0);
  EXPECT_EQ(n.aConferir, 2);
  EXPECT_EQ(n.recusados, static_cast<int>(casos.size()) - 8 + 1);

  // Stored byte for byte, each in its slot, and nothing of the refused files.
  EXPECT_EQ(arq::lerAutorizada(*db, autorizada.chave()), xmlAutorizada);
  EXPECT_EQ(arq::lerAssinada(*db, assinada.chave(), testnota::digestDe(xmlAssinada)), xmlAssinada);
  EXPECT_EQ(arq::lerEvento(*db, cancelada.chave(), 110111, 1), xmlEvento);
  const auto inut = arq::registros(*db, testnota::chaveInutilizacao(80, 80), arq::Tipo::Inutilizacao);
  ASSERT_EQ(inut.size(), 1u);
  EXPECT_EQ(inut.front().nfeDadosId, 0);
  EXPECT_EQ(inut.front().protocolo, "135240000077777");
  EXPECT_EQ(arq::ler(*db, inut.front().id), xmlInut);
  EXPECT_EQ(autorizados(), "3");
  EXPECT_EQ(scalar("select count(*) from nfe_xml where TIPO = 'assinada'"), "2");
  const auto reg = arq::registros(*db, autorizada.chave(), arq::Tipo::Autorizada);
  ASSERT_EQ(reg.size(), 1u);
  EXPECT_EQ(reg.front().protocolo, "135240000012345");
  EXPECT_EQ(std::to_string(reg.front().nfeDadosId), scalar("select NFE_DADOS_ID from nfe_dados where NUMERO = 77"));

  // A second run stores nothing new: what is there is counted, the refused stay refused.
  const ae::Contagem outra = ae::importarPastas(*db, conferencia(), {docs});
  EXPECT_EQ(outra.importados, 0);
  EXPECT_EQ(outra.existentes, 6);
  EXPECT_EQ(outra.recusados, n.recusados);
  EXPECT_EQ(outra.aConferir, n.aConferir);
  EXPECT_EQ(scalar("select count(*) from nfe_xml"), "5");
}

TEST_F(ArquivoEstacaoTest, TheFirstLoginStoresEveryFileAndLaterLoginsOnlyTheNewerOnes) {
  const NotaXml a = nota(77), b = nota(78), semLinha = nota(90), outraEstacao = nota(91);
  linha(a, "S", true);
  linha(b, "S", true);
  linha(outraEstacao, "S");
  gravar(docs / "2024", a.chave() + "-nfe.xml", testnota::xmlAutorizado(a));
  gravar(docs, semLinha.chave() + "-nfe.xml", testnota::xmlAutorizado(semLinha));
  gravar(docs, "ruim-procEventoNFe.xml", "<procEventoNFe>");
  // A note another till sent, whose signed version this database lacks: the authority must vouch
  // for it, and is out of reach.
  const fs::path aConferir = gravar(docs, outraEstacao.chave() + "-nfe.xml", testnota::xmlAutorizado(outraEstacao));

  ae::Contagem n = ae::guardarDocumentosDaEstacao(*fctx, ui);
  EXPECT_EQ(n.importados, 1);
  ASSERT_TRUE(fs::exists(ae::marcador()));
  EXPECT_EQ(ae::marcador().parent_path(), raiz.path());
  EXPECT_FALSE(ui.progressTexts.empty());
  EXPECT_EQ(ui.progressTexts.front(), "Guardando no banco de dados os documentos fiscais desta estação…");
  // The one message, naming the list of the files that were not stored and why.
  const auto mensagens = ui.messages();
  ASSERT_EQ(mensagens.size(), 1u);
  const std::string prefixo =
      "Documentos fiscais desta estação guardados no banco: 1 novos, 0 já guardados. 0 arquivos sem nota no banco, "
      "1 recusados e 2 a conferir com a SEFAZ no próximo acesso: veja ";
  ASSERT_EQ(mensagens.front().rfind(prefixo, 0), 0u) << mensagens.front();
  const fs::path lista = mensagens.front().substr(prefixo.size(), mensagens.front().size() - prefixo.size() - 1);
  EXPECT_EQ(lista.parent_path(), raiz.path() / "Logs");
  EXPECT_TRUE(std::regex_match(lista.filename().string(), std::regex(R"(arquivo-xml-\d{8}-\d{6}\.txt)")));
  const std::string listada = lerArquivo(lista);
  for (const std::string& linha :
       {(docs / (semLinha.chave() + "-nfe.xml")).string() + ": a conferir: Não foi possível consultar a SEFAZ: ",
        aConferir.string() + ": a conferir: Não foi possível consultar a SEFAZ: ",
        (docs / "ruim-procEventoNFe.xml").string() +
            ": recusado: não é um XML bem formado (ilegível ou incompleto)\n"})
    EXPECT_NE(listada.find(linha), std::string::npos) << linha << "\n" << listada;

  // The next login reads none of the files already seen but those left to check: they are taken
  // again, and again left to check while the authority stays out of reach.
  ui.shown.clear();
  n = ae::guardarDocumentosDaEstacao(*fctx, ui);
  EXPECT_EQ(n.importados + n.existentes + n.semRegistro + n.recusados, 0);
  EXPECT_EQ(n.aConferir, 2);
  // Once the shop's records vouch for the note (its signed version filed), it is stored and no
  // longer taken again.
  ui.shown.clear();
  db->executarSql("update nfe_dados set PROTOCOLO = ? where CHAVENFE = ?",
                  {QString::fromStdString(testnota::nProtDe(testnota::xmlAutorizado(outraEstacao))),
                   QString::fromStdString(outraEstacao.chave())});
  arq::guardar(*db, arq::documentoAssinado(std::stoll(scalar("select NFE_DADOS_ID from nfe_dados where NUMERO = 91")),
                                           testnota::notaAssinada(outraEstacao)));
  n = ae::guardarDocumentosDaEstacao(*fctx, ui);
  EXPECT_EQ(n.importados, 1);
  EXPECT_EQ(n.aConferir, 1);
  EXPECT_TRUE(arq::lerAutorizada(*db, outraEstacao.chave()).has_value());
  fs::remove(docs / (semLinha.chave() + "-nfe.xml"));
  ui.shown.clear();
  n = ae::guardarDocumentosDaEstacao(*fctx, ui);
  EXPECT_EQ(n.importados + n.existentes + n.semRegistro + n.recusados + n.aConferir, 0);
  EXPECT_TRUE(ui.messages().empty());
  EXPECT_FALSE(fs::exists(ae::pendentes()));

  // A file written after the last run is taken at the next login, silently when it is stored.
  const std::string novo = gravar(docs, b.chave() + "-nfe.xml", testnota::xmlAutorizado(b));
  fs::last_write_time(novo, fs::file_time_type::clock::now() + std::chrono::seconds(2));
  n = ae::guardarDocumentosDaEstacao(*fctx, ui);
  EXPECT_EQ(n.importados, 1);
  EXPECT_EQ(n.importados + n.existentes + n.semRegistro + n.recusados, 1);
  EXPECT_TRUE(ui.messages().empty());
  EXPECT_TRUE(arq::lerAutorizada(*db, b.chave()).has_value());

  // A restore draws a new identity for the database: the next login takes every file again.
  db->executarSql("update identidade_banco set IDENTIDADE = uuid() where ID = 1");
  ui.shown.clear();
  n = ae::guardarDocumentosDaEstacao(*fctx, ui);
  EXPECT_EQ(n.existentes, 3);
  EXPECT_EQ(n.recusados, 1);
}

TEST_F(ArquivoEstacaoTest, ARunCancelledAtLoginGoesOnAtTheNextLogin) {
  const NotaXml a = nota(77), b = nota(78);
  linha(a, "S", true);
  linha(b, "S", true);
  gravar(docs, a.chave() + "-nfe.xml", testnota::xmlAutorizado(a));
  gravar(docs, b.chave() + "-nfe.xml", testnota::xmlAutorizado(b));

  ui.cancelAfter = 1;
  ae::Contagem n = ae::guardarDocumentosDaEstacao(*fctx, ui);
  EXPECT_TRUE(n.cancelada);
  EXPECT_EQ(n.importados, 1);
  EXPECT_FALSE(fs::exists(ae::marcador()));
  EXPECT_TRUE(ui.messages().empty());

  ui.cancelAfter = 0;
  n = ae::guardarDocumentosDaEstacao(*fctx, ui);
  EXPECT_FALSE(n.cancelada);
  EXPECT_EQ(n.importados, 1);
  EXPECT_EQ(n.existentes, 1);
  EXPECT_TRUE(fs::exists(ae::marcador()));
  EXPECT_EQ(scalar("select count(*) from nfe_xml where TIPO = 'autorizada'"), "2");
}

TEST_F(ArquivoEstacaoTest, AnAuthorisedRowWithoutItsDocumentIsRepairedFromAFileOfThisStation) {
  const NotaXml comArquivo = nota(77), semNada = nota(78), recusada = nota(79);
  linha(comArquivo, "S", true);
  // Vouched for only by its row: the archive has no signed version of it.
  linha(semNada, "C");
  linha(recusada);
  linha(nota(80), "E");  // refused by the authority: never listed
  gravar(docs / "Mensal", comArquivo.chave() + "-nfe.xml", testnota::xmlAutorizado(comArquivo));
  gravar(docs, recusada.chave() + "-nfe.xml",
         platform::replaceAll(testnota::xmlAutorizado(recusada), "<qCom>2.0000</qCom>", "<qCom>0.2000</qCom>"));

  const auto faltam = ae::notasSemXmlAutorizado(*db);
  ASSERT_EQ(faltam.size(), 3u);
  EXPECT_EQ(faltam[0].chave, comArquivo.chave());
  EXPECT_EQ(faltam[1].emitida, "C");
  EXPECT_EQ(ae::perguntaNotasSemXml(faltam),
            "Há 3 notas autorizadas sem o XML autorizado guardado no banco de dados (a mais antiga: NFC-e nº 77, "
            "série 1, de 10/05/2024). Completar agora, consultando a SEFAZ?");

  const ae::Conferencia c = conferencia();
  const ae::IndiceArquivos indice = ae::indiceDeNotas(ae::pastasDaEstacao(componentes->arquivoIni()));
  const ae::Reparo r1 = ae::repararNota(*fctx, c, indice, faltam[0]);
  EXPECT_TRUE(r1.reparado) << r1.motivo;
  EXPECT_EQ(r1.origem, "arquivo");
  EXPECT_EQ(arq::lerAutorizada(*db, comArquivo.chave()), testnota::xmlAutorizado(comArquivo));
  // No file and no signed version stored: the authority is not asked, nothing is rebuilt.
  const ae::Reparo r2 = ae::repararNota(*fctx, c, indice, faltam[1]);
  EXPECT_FALSE(r2.reparado);
  EXPECT_EQ(r2.motivo, "nenhuma versão assinada da nota guardada no banco");
  // A file failing the checks repairs nothing, and says why.
  const ae::Reparo r3 = ae::repararNota(*fctx, c, indice, faltam[2]);
  EXPECT_FALSE(r3.reparado);
  EXPECT_NE(r3.motivo.find("recusado: A assinatura do XML não confere"), std::string::npos) << r3.motivo;
  EXPECT_EQ(autorizados(), "1");
  EXPECT_EQ(ae::notasSemXmlAutorizado(*db).size(), 2u);
}

TEST_F(ArquivoEstacaoTest, ALevelOneLoginIsAskedOnceAndToldTheCountsOtherLevelsAreNotAsked) {
  const NotaXml comArquivo = nota(77), semNada = nota(78);
  linha(comArquivo, "S", true);
  linha(semNada);
  // The file lies outside the station's folders until the question: the login's import leaves the
  // row without its document.
  ae::completarNotasSemXml(*fctx, ui, "2");
  EXPECT_TRUE(ui.shown.empty());

  gravar(docs, comArquivo.chave() + "-nfe.xml", testnota::xmlAutorizado(comArquivo));
  ui.confirms = {true};
  ae::completarNotasSemXml(*fctx, ui, "1");
  ASSERT_EQ(ui.shown.size(), 2u);
  EXPECT_EQ(ui.shown[0].kind, "confirm");
  EXPECT_FALSE(ui.shown[0].defaultNo);
  EXPECT_EQ(ui.shown[0].text,
            "Há 2 notas autorizadas sem o XML autorizado guardado no banco de dados (a mais antiga: NFC-e nº 77, "
            "série 1, de 10/05/2024). Completar agora, consultando a SEFAZ?");
  EXPECT_EQ(ui.shown[1].text, "XML autorizado guardado no banco: 1 notas completadas, 1 ainda sem o XML autorizado.");
  EXPECT_EQ(ae::notasSemXmlAutorizado(*db).size(), 1u);

  // "Não": nothing done, nothing told.
  ui.shown.clear();
  ui.confirms = {false};
  ae::completarNotasSemXml(*fctx, ui, "1");
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].kind, "confirm");
}

// What each level is told after its login: the import's summary to levels 1 and 2 (who can act on
// its list), nothing of it to a cashier, whose list is still written; the notice of the notes the
// authority holds to level 1 alone.
TEST_F(ArquivoEstacaoTest, AfterTheLoginTheImportsSummaryIsToldToLevelsOneAndTwoAndTheNoticeToLevelOne) {
  const NotaXml semLinha = nota(90), ocupada = nota(95);
  gravar(docs, semLinha.chave() + "-nfe.xml", testnota::xmlAutorizado(semLinha));
  db->InsArquivoLog(frontend::notas_a_recuperar::kAcaoNumeroOcupado, "Número 95 da série 1 autorizado na SEFAZ",
                    ocupada.chave(), 1, 0, 95, 0, clock.now(), clock.now());
  const std::string resumo =
      "Documentos fiscais desta estação guardados no banco: 0 novos, 0 já guardados. 0 arquivos sem nota no banco, "
      "0 recusados e 1 a conferir com a SEFAZ no próximo acesso: veja ";
  const std::string aviso =
      "A SEFAZ tem 1 nota que não está no banco de dados (NFC-e nº 95, série 1). Abra NFC-e → Notas a recuperar.";
  struct Caso {
    const char* nivel;
    bool resumo, aviso;
  } casos[] = {{"1", true, true}, {"2", true, false}, {"3", false, false}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string("nível ") + c.nivel);
    ui.shown.clear();
    std::error_code ec;
    fs::remove_all(raiz.path() / "Logs", ec);
    ae::aoEntrar(*fctx, ui, c.nivel);
    const auto mensagens = ui.messages();
    size_t i = 0;
    if (c.resumo) {
      ASSERT_GT(mensagens.size(), i);
      EXPECT_EQ(mensagens[i].rfind(resumo, 0), 0u) << mensagens[i];
      ++i;
    }
    if (c.aviso) {
      ASSERT_GT(mensagens.size(), i);
      EXPECT_EQ(mensagens[i], aviso);
      ++i;
    }
    EXPECT_EQ(mensagens.size(), i);
    // The list of the files left out is written whoever logs in.
    EXPECT_FALSE(fs::is_empty(raiz.path() / "Logs", ec)) << ec.message();
  }
}
