// The NFC-e list's duplicity repair: the file of the number after the issuer's last one found by
// the key in its name, recorded once, its receipt printed and the number advanced with the row.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "frontend/dados/arquivo_xml.h"
#include "platform/text.h"
#include "tests/frontend/importacao/nota_assinada.h"
#include "tests/frontend/vis/vis_nfce_fixture.h"

namespace {

using visnfce::VisNfceFixture;

// Builds a key of 44 characters: 352601, the CNPJ, the model, series 001, the number padded to
// nine digits, then 1, the code 00001230 and a closing 7. Number 123 of model 65 gives
// 35260111222333000181650010000001231000012307. The closing 7 is a constant and is not computed
// from the rest. The buffer holds nine digits and the terminator, so a longer number would be cut.
std::string chave(const std::string& cnpj, const std::string& modelo, long long numero) {
  char n[10];
  std::snprintf(n, sizeof n, "%09lld", numero);
  return "352601" + cnpj + modelo + "001" + n + "1" + "00001230" + "7";
}

TEST(ArquivoDaNFCe, FindsTheIssuersNfceByTheNumberInsideItsKey) {
  testsupport::TempDir pasta;
  const std::string cnpj = "11222333000181";
  const std::string outroCnpj = "11444777000161";
  // The search under test goes by the file name, so a bare <NFe/> is content enough for these
  // files.
  const auto criar = [&](const std::string& nome, const std::string& conteudo = "<NFe/>") {
    testsupport::writeFile(pasta.path() / nome, conteudo);
  };
  criar(chave(cnpj, "65", 123) + "-nfe.xml");
  // The suffix differs in case from the other files, and the expected result below repeats it: the
  // match ignores case and hands back the name as it is on disk.
  criar(chave(cnpj, "65", 123456) + "-NFe.XML");
  criar(chave(cnpj, "55", 124) + "-nfe.xml");        // an NF-e of that number
  criar(chave(outroCnpj, "65", 125) + "-nfe.xml");   // another issuer
  criar(chave(cnpj, "65", 1230) + "-nfe.xml");       // "0000123" inside, another number
  // The key is whole but does not open the name, so number 126 is expected not to be found.
  criar("copia de " + chave(cnpj, "65", 126) + "-nfe.xml");
  const struct {
    long long numero;
    std::string esperado;
  } casos[] = {
      {123, chave(cnpj, "65", 123) + "-nfe.xml"},
      {123456, chave(cnpj, "65", 123456) + "-NFe.XML"},
      {1230, chave(cnpj, "65", 1230) + "-nfe.xml"},
      {124, ""},
      {125, ""},
      {126, ""},
      {12, ""},
  };
  // An empty expected name stands for no file found. Number 12 has no file although its digits
  // open 123, 123456, 1230 and others: the nine digits of the number are compared whole, so
  // 000000012 does not match 000000123.
  for (const auto& c : casos) {
    const auto achado = frontend::arquivoDaNFCe(pasta.path(), cnpj, c.numero);
    EXPECT_EQ(achado ? achado->filename().string() : "", c.esperado) << c.numero;
  }
  // A folder that does not exist gives an empty result, not an exception, so a station without one
  // behaves as one with no matching file.
  EXPECT_FALSE(frontend::arquivoDaNFCe(pasta.path() / "nenhuma", cnpj, 123));
}

TEST(ArquivoDaNFCe, PrefersTheProcessedFileThenTheNewest) {
  testsupport::TempDir pasta;
  const std::string cnpj = "11222333000181";
  std::string base = chave(cnpj, "65", 7);
  // The first 35 characters run from the state to the digit after the number. Replacing the
  // eight-digit code and the last digit after them gives distinct file names that all still belong
  // to number 7.
  const auto outra = [&](char c) { return base.substr(0, 35) + std::string(8, c) + "1"; };
  // The write time is set by hand because files written one after the other would have times too
  // close to rank.
  const auto criar = [&](const std::string& k, const std::string& conteudo, int idadeSegundos) {
    const auto p = pasta.path() / (k + "-nfe.xml");
    testsupport::writeFile(p, conteudo);
    std::filesystem::last_write_time(p, std::filesystem::file_time_type::clock::now() -
                                            std::chrono::seconds(idadeSegundos));
  };
  criar(outra('1'), "<NFe/>", 10);
  // The processed file is the oldest of the three, 300 seconds against 10 and 1, so its being
  // chosen shows that a protocol inside outranks age.
  criar(outra('2'), "<nfeProc><NFe/><protNFe><infProt><nProt>1</nProt></infProt></protNFe></nfeProc>", 300);
  criar(outra('3'), "<NFe/>", 1);
  EXPECT_EQ(frontend::arquivoDaNFCe(pasta.path(), cnpj, 7)->filename().string(), outra('2') + "-nfe.xml");
  // With the processed file gone, the two unprocessed ones are ranked by age and the one written 1
  // second ago wins over the one of 10 seconds.
  std::filesystem::remove(pasta.path() / (outra('2') + "-nfe.xml"));
  EXPECT_EQ(frontend::arquivoDaNFCe(pasta.path(), cnpj, 7)->filename().string(), outra('3') + "-nfe.xml");
}

class DuplicidadeTest : public VisNfceFixture {};

TEST_F(DuplicidadeTest, TheNoteAfterTheLastNumberIsRecordedPrintedAndTheNumberAdvanced) {
  // The repair looks for the last number plus one: 122 leads to note 123, and 123455 to 123456, a
  // number of six digits.
  const struct {
    int ultimo;
  } casos[] = {{122}, {123455}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.ultimo);
    testsupport::TestDatabase::truncate({"nfe_dados", "nfe_produto_nota"});
    db->executarSql("update nfe_info set NUMERO = ? where MODELO = 65", {c.ultimo});
    const std::string k = notaArquivada(c.ultimo + 1, true);
    auto& j = lista();
    const size_t impressos = preview.shown.size();
    // The fake authority keeps the requests of the earlier pass too; this count lets pedidos look
    // at those of the current repair alone.
    const size_t pedidosAntes = sefaz.requests().size();
    // The authority holds the note authorised as filed.
    // The authority holds the note authorised as filed, under the protocol the file carries.
    const std::string filed = testsupport::readFile(raiz / "Docs" / (k + "-nfe.xml"));
    sefaz.script(kConsulta, {visnfce::consultaComDigest(testnota::nProtDe(filed), visnfce::digest(filed))});
    j.repararDuplicidade();
    // The file holds the authority's protocol, which proves nothing by itself: the authority is
    // asked about the key, nothing sent.
    const auto consultas = pedidos(kConsulta, pedidosAntes);
    ASSERT_EQ(consultas.size(), 1u);
    EXPECT_NE(consultas[0].checks.message.find("<chNFe>" + k + "</chNFe>"), std::string::npos);
    EXPECT_TRUE(pedidos(kAutorizacao, pedidosAntes).empty());
    // A finished repair closes the list with Cancel and leaves the recovered key and row id in it.
    // The refusals tested below leave modalResult at None, so the list stays open.
    EXPECT_EQ(j.modalResult, ModalResult::Cancel);
    EXPECT_EQ(j.chavenfe, k);
    ASSERT_GT(j.idRecuperado, 0);
    EXPECT_EQ(coluna(j.idRecuperado, "CHAVENFE"), k);
    EXPECT_EQ(coluna(j.idRecuperado, "EMITIDA"), "S");
    const std::string arquivado = testsupport::readFile(raiz / "Docs" / (k + "-nfe.xml"));
    // The row's protocol is compared with the one inside the file read after the repair, so
    // database and disk must name the same authorisation.
    const std::string protocolo = coluna(j.idRecuperado, "PROTOCOLO");
    EXPECT_FALSE(protocolo.empty());
    EXPECT_NE(arquivado.find("<nProt>" + protocolo + "</nProt>"), std::string::npos);
    EXPECT_EQ(coluna(j.idRecuperado, "NUMERO"), std::to_string(c.ultimo + 1));
    EXPECT_EQ(scalar("select count(*) from nfe_produto_nota where NFE_DADOS_ID = " + std::to_string(j.idRecuperado)),
              "1");
    EXPECT_EQ(scalar("select NUMERO from nfe_info where MODELO = 65"), std::to_string(c.ultimo + 1));
    EXPECT_EQ(preview.shown.size(), impressos + 1);
    EXPECT_TRUE(ui.messages().empty());
  }
}

TEST_F(DuplicidadeTest, ASignedNoteWithoutProtocolIsRecordedAuthorisedOnlyWhenTheAuthorityHoldsItAuthorised) {
  using Reply = testsupport::FakeSefaz::Reply;
  const struct {
    const char* caso;
    std::function<Reply(const std::string&)> resposta;  // gets the signed note's digest
    std::string protocolo;  // empty: the authority does not hold it authorised, or nothing is recorded
    std::string mensagem;
    bool alterada = false;  // the file changed after signing, its digest left
  } casos[] = {
      {"authorised", [](const std::string& d) { return visnfce::consultaComDigest("135260000000901", d); },
       "135260000000901", ""},
      {"cancelled", [](const std::string&) { return visnfce::consulta("135260000000902", 101); }, "",
       "101 - Cancelamento de NF-e homologado"},
      {"authorised, the file changed after signing",
       [](const std::string& d) { return visnfce::consultaComDigest("135260000000903", d); }, "",
       "A assinatura do XML não confere: o arquivo foi alterado depois de assinado.", true},
  };
  // Each case starts with no rows, no Docs folder and last number 122, so note 123 is the one
  // looked for and nothing recorded by the case before can answer for it.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    testsupport::TestDatabase::truncate({"nfe_dados", "nfe_produto_nota", "arquivolog", "nfe_xml"});
    std::filesystem::remove_all(raiz / "Docs");
    db->executarSql("update nfe_info set NUMERO = 122 where MODELO = 65");
    const std::string k = notaArquivada(123, false);
    const auto arquivo = raiz / "Docs" / (k + "-nfe.xml");
    // This copy is taken before the repair, which on success replaces the file with the processed
    // note. It is later what both the untouched file and the archived version are compared with.
    std::string assinada = testsupport::readFile(arquivo);
    if (c.alterada) {
      const auto nome = assinada.find("<xNome>LOJA EXEMPLO LTDA</xNome>");
      ASSERT_NE(nome, std::string::npos);
      assinada.replace(nome, 31, "<xNome>LOJA EXEMPLO LTDX</xNome>");
      testsupport::writeFile(arquivo, assinada);
    }
    ui.shown.clear();
    const size_t pedidosAntes = sefaz.requests().size();
    const size_t impressos = preview.shown.size();
    sefaz.script(kConsulta, {c.resposta(visnfce::digest(assinada))});
    auto& j = lista();
    j.repararDuplicidade();

    const auto consultas = pedidos(kConsulta, pedidosAntes);
    ASSERT_FALSE(consultas.empty());
    EXPECT_NE(consultas[0].checks.message.find("<chNFe>" + k + "</chNFe>"), std::string::npos);
    EXPECT_TRUE(pedidos(kAutorizacao, pedidosAntes).empty());
    // An empty protocol selects the refused outcome: one message, the list still open, no row, no
    // archived version, the number still 122, the file byte for byte as it was and nothing
    // printed.
    if (c.protocolo.empty()) {
      EXPECT_EQ(ui.messages(), std::vector<std::string>{c.mensagem});
      EXPECT_EQ(j.idRecuperado, 0);
      EXPECT_EQ(j.modalResult, ModalResult::None);
      EXPECT_EQ(scalar("select count(*) from nfe_dados"), "0");
      EXPECT_EQ(scalar("select count(*) from nfe_xml where CHAVE = '" + k + "'"), "0");
      EXPECT_EQ(scalar("select NUMERO from nfe_info where MODELO = 65"), "122");
      EXPECT_EQ(testsupport::readFile(arquivo), assinada);
      EXPECT_EQ(preview.shown.size(), impressos);
      continue;
    }
    EXPECT_TRUE(ui.messages().empty());
    ASSERT_GT(j.idRecuperado, 0);
    EXPECT_EQ(coluna(j.idRecuperado, "CHAVENFE"), k);
    EXPECT_EQ(coluna(j.idRecuperado, "EMITIDA"), "S");
    EXPECT_EQ(coluna(j.idRecuperado, "PROTOCOLO"), c.protocolo);
    // The file's signed version, the one the protocol names, is archived with the row.
    const auto versoes = frontend::arquivo::registros(*db, k, frontend::arquivo::Tipo::Assinada);
    // One signed version is kept, tied to the recovered row and equal to the bytes read before the
    // repair. The file on disk has by now become an nfeProc, so the archive is what still holds
    // the signed form.
    ASSERT_EQ(versoes.size(), 1u);
    EXPECT_EQ(versoes[0].nfeDadosId, j.idRecuperado);
    EXPECT_EQ(frontend::arquivo::ler(*db, versoes[0].id), assinada);
    EXPECT_EQ(scalar("select NUMERO from nfe_info where MODELO = 65"), "123");
    const std::string processada = testsupport::readFile(arquivo);
    EXPECT_NE(processada.find("<nfeProc"), std::string::npos);
    EXPECT_NE(processada.find("<nProt>" + c.protocolo + "</nProt>"), std::string::npos);
    EXPECT_EQ(j.modalResult, ModalResult::Cancel);
    EXPECT_EQ(preview.shown.size(), impressos + 1);
  }
}

TEST_F(DuplicidadeTest, AFileWhoseProtocolDoesNotAuthoriseTheNoteIsNotRecorded) {
  db->executarSql("update nfe_info set NUMERO = 122 where MODELO = 65");
  const std::string k = notaArquivada(123, true);
  const auto arquivo = raiz / "Docs" / (k + "-nfe.xml");
  // Each case swaps one fragment of a good processed file: its authorisation status 100 for 110,
  // or the note's own key for that of number 9. Both must lead to the same message about a missing
  // authorisation protocol.
  const struct {
    const char* nome;
    std::string de, para;
  } casos[] = {
      {"a denial", "<cStat>100</cStat>", "<cStat>110</cStat>"},
      {"the protocol of another note", "<chNFe>" + k + "</chNFe>", "<chNFe>" + chave("11222333000181", "65", 9) + "</chNFe>"},
  };
  // Read once, so that each case is made from the untouched file and the changes do not pile up.
  const std::string original = testsupport::readFile(arquivo);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    ui.shown.clear();
    // Without this check a fragment that is not in the file would leave it unchanged, and the case
    // would test an ordinary authorised note.
    ASSERT_NE(original.find(c.de), std::string::npos);
    testsupport::writeFile(arquivo, platform::replaceAll(original, c.de, c.para));
    auto& j = lista();
    j.repararDuplicidade();
    EXPECT_EQ(ui.messages(), std::vector<std::string>{
                                 "Esta NFC-e não tem protocolo de autorização: não pode ser registrada como autorizada."});
    EXPECT_EQ(j.idRecuperado, 0);
    EXPECT_EQ(scalar("select count(*) from nfe_dados"), "0");
    EXPECT_EQ(scalar("select NUMERO from nfe_info where MODELO = 65"), "122");
  }
}

// The last number is 122, so the repair wants note 123. In the first half the only file is that of
// 125, and the repair ends without a word, a row or a close.
TEST_F(DuplicidadeTest, WithoutAFileNothingHappensAndARecordedNoteIsSaidSo) {
  db->executarSql("update nfe_info set NUMERO = 122 where MODELO = 65");
  notaArquivada(125, true);
  auto& j = lista();
  j.repararDuplicidade();
  EXPECT_EQ(j.modalResult, ModalResult::None);
  EXPECT_EQ(scalar("select count(*) from nfe_dados"), "0");
  EXPECT_TRUE(ui.shown.empty());

  const std::string k = notaArquivada(123, true);
  // Now the file of 123 exists, but a row already carries its key. The repair says so and adds no
  // second row, and it neither prints nor moves the number on from 122.
  linha(9, 123, "S", k);
  auto& k2 = lista();
  const size_t impressos = preview.shown.size();
  k2.repararDuplicidade();
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0], "essa NFC-e já existe no sistema");
  EXPECT_EQ(k2.modalResult, ModalResult::None);
  EXPECT_EQ(scalar("select count(*) from nfe_dados"), "1");
  EXPECT_EQ(scalar("select NUMERO from nfe_info where MODELO = 65"), "122");
  EXPECT_EQ(preview.shown.size(), impressos);
}

// A processed file proves nothing by its own protocol: signed again with another authority's
// certificate or a person's, or unknown to the authority, it is not recorded, the number left.
TEST_F(DuplicidadeTest, AProcessedFileIsRecordedOnlyWhenTheIssuerSignedItAndTheAuthorityConfirmsIt) {
  using Reply = testsupport::FakeSefaz::Reply;
  // The messages hold {chave} and {nProt} because the note is made inside the loop; both are
  // filled in just before the comparison.
  const struct {
    const char* caso;
    const char* pfx;  // the certificate the file is signed again with; none: as filed
    std::function<Reply(const std::string&)> resposta;  // gets the file's digest
    std::string mensagem;
  } casos[] = {
      {"signed again by another authority's certificate of the company", "outraac.pfx",
       [](const std::string& d) { return visnfce::consultaComDigest("135260000000911", d); },
       "O certificado que assinou o XML não é de uma autoridade confiável: a autoridade que o emitiu não está entre "
       "as confiáveis."},
      {"signed again by a person", "pessoa.pfx",
       [](const std::string& d) { return visnfce::consultaComDigest("135260000000912", d); },
       "O XML foi assinado por um certificado que não é do emitente 11222333000181."},
      {"unknown to the authority", nullptr, [](const std::string&) { return visnfce::consulta(""); },
       "A SEFAZ não confirma esta nota: 217 - Rejeicao: NF-e nao consta na base de dados da SEFAZ."},
      {"another version authorised", nullptr,
       [](const std::string&) { return visnfce::consultaComDigest("135260000000913", "c3QeHM2nmEBnhxKoXBVmWKM6CF5="); },
       "A SEFAZ guarda outro conteúdo para a chave {chave}: este arquivo foi alterado ou assinado de novo; nada foi "
       "registrado."},
      {"the authority's protocol number differs from the file's", nullptr,
       [](const std::string& d) { return visnfce::consultaComDigest("135260000000914", d); },
       "A SEFAZ autorizou a chave {chave} com o protocolo 135260000000914, e o arquivo traz o protocolo {nProt}: nada "
       "foi registrado."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    testsupport::TestDatabase::truncate({"nfe_dados", "nfe_produto_nota"});
    std::filesystem::remove_all(raiz / "Docs");
    db->executarSql("update nfe_info set NUMERO = 122 where MODELO = 65");
    const std::string k = notaArquivada(123, true);
    const auto arquivo = raiz / "Docs" / (k + "-nfe.xml");
    std::string xml = testsupport::readFile(arquivo);
    if (c.pfx) {
      // Cuts the signature from its opening tag to the end of its closing one, whose length is 12:
      // with i at 100 and f at 900, 812 characters go. The first match is the outer element, since
      // its children come after it. The note is then signed again with the case's certificate.
      const auto i = xml.find("<Signature");
      const auto f = xml.find("</Signature>");
      ASSERT_NE(f, std::string::npos);
      xml = testnota::autorizar(xml.erase(i, f + 12 - i), c.pfx);
      testsupport::writeFile(arquivo, xml);
    }
    // The reply is built from the digest of the file as it now stands. In the two cases signed
    // again the authority therefore confirms that very content, and the refusal can come only from
    // who signed it.
    sefaz.script(kConsulta, {c.resposta(visnfce::digest(xml))});
    ui.shown.clear();
    const size_t impressos = preview.shown.size();
    auto& j = lista();
    j.repararDuplicidade();
    const std::string mensagem = platform::replaceAll(
        platform::replaceAll(c.mensagem, "{chave}", k), "{nProt}", testnota::nProtDe(xml));
    EXPECT_EQ(ui.messages(), std::vector<std::string>{mensagem});
    EXPECT_EQ(j.idRecuperado, 0);
    EXPECT_EQ(j.modalResult, ModalResult::None);
    EXPECT_EQ(scalar("select count(*) from nfe_dados"), "0");
    EXPECT_EQ(scalar("select count(*) from nfe_produto_nota"), "0");
    EXPECT_EQ(scalar("select NUMERO from nfe_info where MODELO = 65"), "122");
    EXPECT_EQ(preview.shown.size(), impressos);
  }
}

}  // namespace
