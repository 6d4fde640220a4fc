// The fiscal settings window through its controller: the back-end box, "Gravar", the certificate
// buttons over the test PKI, the certificate file choice and the store list.

#include <gtest/gtest.h>

#include <cstdlib>

#include "fiscal/webservices/security/dados_certificado.h"
#include "frontend/config/frm_config_nfe.h"
#include "tests/frontend/fiscal_fixture.h"
#include "tests/support/scoped_env.h"

namespace {

// Drives the settings window through its controller, with the boxes as plain fields in controles
// and the dialogs played by a scripted ui. Opening writes the settings file and then runs
// FormCreate, which fills controles and the window's component; "Gravar" writes controles back,
// and the tests reread the file to compare. Messages and dialogs collect in ui.shown, while
// ui.answers supplies the file choices in order. Certificate tests use files from the folder named
// by VONDREL_TEST_PKI, and store tests use either a list built by hand or a SoftHSM token.
std::filesystem::path pki(const std::string& nome) {
  const char* pasta = std::getenv("VONDREL_TEST_PKI");
  return std::filesystem::path(pasta ? pasta : "") / nome;
}

class FrmConfigNfeTest : public FiscalFixture {
 protected:
  // The file has to be there before FormCreate, which reads it. A second call in the same test
  // overwrites the same file, so the new window sees just the new text.
  std::unique_ptr<FrmConfigNfe> abrir(const std::string& ini) {
    testsupport::writeFile(componentes->arquivoIni(), ini);
    auto janela = std::make_unique<FrmConfigNfe>(*fctx, ui);
    janela->FormCreate();
    return janela;
  }
};

TEST_F(FrmConfigNfeTest, ClickingTheBackEndBoxShowsTheChosenTrioAndEnablesTheTLSVersionOnlyForItsHttpBackEnds) {
  auto janela = abrir("");
  struct Caso {
    int lib;
    int crypt, http, xmlSign;
    // Expected state of the TLS version box: enabled for the WinHTTP and OpenSSL back ends,
    // disabled for WinINet and for none.
    bool sslType;
  } casos[] = {
      {fiscal::libWinCrypt, fiscal::cryWinCrypt, fiscal::httpWinHttp, fiscal::xsLibXml2, true},
      {fiscal::libCapicom, fiscal::cryCapicom, fiscal::httpWinINet, fiscal::xsMsXmlCapicom, false},
      {fiscal::libOpenSSL, fiscal::cryOpenSSL, fiscal::httpOpenSSL, fiscal::xsLibXml2, true},
      {fiscal::libNone, fiscal::cryNone, fiscal::httpNone, fiscal::xsNone, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.lib);
    // The same window goes through the rows in turn, so a row also shows that the choice of the
    // previous one is fully replaced.
    janela->escolherBibliotecaSsl(c.lib);
    EXPECT_EQ(janela->controles.SSLLib, c.lib);
    EXPECT_EQ(janela->controles.CryptLib, c.crypt);
    EXPECT_EQ(janela->controles.HttpLib, c.http);
    EXPECT_EQ(janela->controles.XmlSignLib, c.xmlSign);
    EXPECT_EQ(janela->cbSSLTypeHabilitado, c.sslType);
  }
  // No item selected: the boxes show the component's choice again.
  janela->controles.CryptLib = 2;
  // The last row left the component on libNone, so the 2 just put in the box must give way to
  // cryNone.
  janela->escolherBibliotecaSsl(-1);
  EXPECT_EQ(janela->controles.CryptLib, fiscal::cryNone);
}

TEST_F(FrmConfigNfeTest, GravarWritesEveryValueAndTheWindowKeepsItsComponent) {
  auto janela = abrir("[Certificado]\nSenha=antiga\n[WebService]\nUF=SC\n");
  EXPECT_EQ(janela->controles.Senha, "antiga");
  // An emptied password must replace "antiga" in the file. Skipping empty values when writing
  // would leave the old password in force.
  janela->controles.Senha.clear();
  janela->controles.UF = "AM";
  janela->controles.EmailMsg = {"linha 1", "linha 2"};
  janela->gravarConfiguracoes();
  const auto lido = frontend::lerArquivoConfiguracao(componentes->arquivoIni(), frontend::JanelaFiscal::ConfigNfe);
  // The whole structure is compared, so a value lost or changed between writing and reading fails
  // here, including the two-line message.
  EXPECT_EQ(lido, janela->controles);
  const std::string texto = testsupport::readFile(componentes->arquivoIni());
  // The key stays in the file with nothing after the equals sign.
  EXPECT_NE(texto.find("Senha=\n"), std::string::npos);
  // The component keeps the values read at creation.
  EXPECT_EQ(janela->FyxoNFe1->Configuracoes().WebServices().UF(), "SC");
  EXPECT_TRUE(janela->FyxoNFe1->Configuracoes().WebServices().Salvar());
}

// "Gravar" checks the whole numbers first: a refused one is named by its caption, takes the focus
// and leaves the file as it was; a file written is confirmed.
TEST_F(FrmConfigNfeTest, GravarRefusesABadWholeNumberByItsCaptionAndWritesNothing) {
  const std::string antes = "[WebService]\nUF=SC\nAguardar=15\n";
  struct Caso {
    // Lambdas without captures convert to a plain function pointer, so a row can carry the edit it
    // makes. TimeOut is a number in the structure and the other fields here are text, which is why
    // its bad value is -5 and not letters.
    void (*digitar)(frontend::ConfiguracaoFiscal&);
    const char* mensagem;
    const char* foco;
  } casos[] = {
      {[](frontend::ConfiguracaoFiscal& c) { c.Aguardar = "abc"; }, "Aguardar: valor inválido: 'abc'", "edtAguardar"},
      {[](frontend::ConfiguracaoFiscal& c) { c.Tentativas = "2,5"; }, "Tentativas: valor inválido: '2,5'", "edtTentativas"},
      {[](frontend::ConfiguracaoFiscal& c) { c.Intervalo = "-1"; }, "Intervalo: valor inválido: '-1'", "edtIntervalo"},
      {[](frontend::ConfiguracaoFiscal& c) { c.Intervalo = "99999999999"; }, "Intervalo: valor inválido: '99999999999'",
       "edtIntervalo"},
      {[](frontend::ConfiguracaoFiscal& c) { c.TimeOut = -5; }, "TimeOut: valor inválido: '-5'", "seTimeOut"},
      {[](frontend::ConfiguracaoFiscal& c) { c.ProxyPorta = "80a"; }, "Porta: valor inválido: '80a'", "edtProxyPorta"},
      {[](frontend::ConfiguracaoFiscal& c) { c.ProxyPorta = "65536"; }, "Porta: valor inválido: '65536'", "edtProxyPorta"},
  };
  // The rows cover letters, a decimal comma, a negative number, one too large for 32 bits, and
  // port 65536, one past the highest TCP port, 65535.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.mensagem);
    ui.shown.clear();
    auto janela = abrir(antes);
    c.digitar(janela->controles);
    // A valid change made along with the bad one. If the write began before the checks ended, AM
    // would show up in the file, which is compared as a whole below.
    janela->controles.UF = "AM";
    janela->gravarConfiguracoes();
    // One message and no confirmation: the refusal ends the save.
    EXPECT_EQ(ui.messages(), std::vector<std::string>{c.mensagem});
    EXPECT_EQ(janela->foco, c.foco);
    EXPECT_EQ(testsupport::readFile(componentes->arquivoIni()), antes);
  }
  ui.shown.clear();
  auto janela = abrir(antes);
  // Blanks around a number and an empty number are both accepted, so the save goes through and the
  // focus stays unset.
  janela->controles.Aguardar = " 20 ";
  janela->controles.Tentativas.clear();
  janela->controles.ProxyPorta = "3128";
  janela->gravarConfiguracoes();
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"Configurações gravadas"});
  EXPECT_EQ(janela->foco, "");
  EXPECT_EQ(frontend::lerArquivoConfiguracao(componentes->arquivoIni(), frontend::JanelaFiscal::ConfigNfe).ProxyPorta,
            "3128");
}

// What a certificate button shows: its message, or the message of its refusal.
std::string resposta(FrmConfigNfe& janela, testsupport::ScriptedUi& ui, void (FrmConfigNfe::*botao)()) {
  // Drops earlier messages so that the text returned belongs to this button.
  ui.shown.clear();
  try {
    (janela.*botao)();
  } catch (const std::exception& e) {
    // The prefix keeps a raised refusal apart from a message the window showed itself, so a test
    // can tell which of the two happened.
    return std::string("erro: ") + e.what();
  }
  // An empty result means the button neither raised nor showed anything.
  return ui.messages().empty() ? std::string() : ui.messages().back();
}

TEST_F(FrmConfigNfeTest, TheCertificateButtonsShowItsExpiryDateAndCNPJ) {
  auto janela = abrir("[Certificado]\nSSLLib=1\nCryptLib=1\nHttpLib=3\nXmlSignLib=4\nCaminho=" +
                      pki("empresa.pfx").string() + "\nSenha=senha123\n");
  janela->mostrarValidadeCertificado();
  janela->mostrarCnpjCertificado();
  EXPECT_EQ(ui.messages(), (std::vector<std::string>{"Certificado válido até 31/12/2034.", "11222333000181"}));
}

// A fresh installation: the file names no certificate when the window opens. The certificate
// chosen and its password typed answer at once, and again after "Gravar", in the same window.
TEST_F(FrmConfigNfeTest, TheCertificateButtonsReadTheCertificateTheBoxesNameBeforeAndAfterGravar) {
  // The back ends are set but neither Caminho nor NumSerie is, so the buttons have nothing to read
  // yet.
  auto janela = abrir("[Certificado]\nSSLLib=1\nCryptLib=1\nHttpLib=3\nXmlSignLib=4\n[WebService]\nUF=SP\n");
  const auto validade = &FrmConfigNfe::mostrarValidadeCertificado;
  const auto cnpj = &FrmConfigNfe::mostrarCnpjCertificado;
  const std::string informe = "erro: Informe o certificado: Caminho e Senha, ou Número de Série.";
  EXPECT_EQ(resposta(*janela, ui, cnpj), informe);
  EXPECT_EQ(resposta(*janela, ui, validade), informe);

  // The scripted reply to the file dialog that escolherArquivoCertificado opens.
  ui.answers = {pki("empresa.pfx").string()};
  janela->escolherArquivoCertificado();
  ASSERT_EQ(janela->controles.Caminho, pki("empresa.pfx").string());
  // Nothing has been saved yet, so this message can come only from the path in the box: the file
  // was found and the empty password did not open it.
  EXPECT_EQ(resposta(*janela, ui, cnpj), "erro: Senha do certificado incorreta");
  janela->controles.Senha = "senha123";
  EXPECT_EQ(resposta(*janela, ui, cnpj), "11222333000181");
  EXPECT_EQ(resposta(*janela, ui, validade), "Certificado válido até 31/12/2034.");

  janela->gravarConfiguracoes();
  EXPECT_EQ(ui.messages().back(), "Configurações gravadas");
  // The component was created without a certificate and saving does not change it, so the answer
  // must still come from the boxes after "Gravar".
  EXPECT_EQ(resposta(*janela, ui, cnpj), "11222333000181");
  EXPECT_EQ(resposta(*janela, ui, validade), "Certificado válido até 31/12/2034.");
  // Saving does not close the window.
  EXPECT_EQ(janela->modalResult, ModalResult::None);
}

TEST_F(FrmConfigNfeTest, ACertificateThatCannotBeReadIsRefusedWithItsCauseAndTheWindowStaysOpen) {
  // The four indexes name the OpenSSL back ends. Each row adds its own certificate keys to this
  // section.
  const std::string openssl = "[Certificado]\nSSLLib=1\nCryptLib=1\nHttpLib=3\nXmlSignLib=4\n";
  struct Caso {
    const char* descricao;
    std::string ini;
    std::string mensagem;
  } casos[] = {
      {"nothing named", openssl, "Informe o certificado: Caminho e Senha, ou Número de Série."},
      {"blanks only", openssl + "Caminho=  \nNumSerie= \nSenha=senha123\n",
       "Informe o certificado: Caminho e Senha, ou Número de Série."},
      {"a wrong password", openssl + "Caminho=" + pki("empresa.pfx").string() + "\nSenha=errada\n",
       "Senha do certificado incorreta"},
      {"no password", openssl + "Caminho=" + pki("empresa.pfx").string() + "\n", "Senha do certificado incorreta"},
      {"a file that is not there", openssl + "Caminho=/nao/existe/empresa.pfx\nSenha=senha123\n",
       "Arquivo: /nao/existe/empresa.pfx não encontrado"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.descricao);
    auto janela = abrir(c.ini);
    // A bad certificate is no reading error: the window opens without complaint, and the refusal
    // comes when a button needs the certificate.
    EXPECT_EQ(janela->erroLeitura, "");
    // Both buttons must refuse with the same text, so neither hides the cause behind a message of
    // its own.
    EXPECT_EQ(resposta(*janela, ui, &FrmConfigNfe::mostrarCnpjCertificado), "erro: " + c.mensagem);
    EXPECT_EQ(resposta(*janela, ui, &FrmConfigNfe::mostrarValidadeCertificado), "erro: " + c.mensagem);
    EXPECT_EQ(janela->modalResult, ModalResult::None);
  }
  // On a back-end this machine does not have, the facade says so.
  auto windows = abrir("[Certificado]\nSSLLib=2\nCryptLib=2\nNumSerie=AB12\n");
  const std::string recusa = resposta(*windows, ui, &FrmConfigNfe::mostrarCnpjCertificado);
  EXPECT_EQ(recusa.rfind("erro: ", 0), 0u) << recusa;
  // A serial number is named, so asking for a certificate would be the wrong complaint. The exact
  // text of the back end's refusal is left open.
  EXPECT_EQ(recusa.find("Informe o certificado"), std::string::npos) << recusa;
}

TEST_F(FrmConfigNfeTest, ANonNumericWaitIsReportedAndTheWindowOpensWithWhatWasRead) {
  auto janela = abrir("[WebService]\nUF=PA\nAguardar=dez\n");
  // The default in the message is taken from the box, so this test does not depend on its number
  // and also proves that the box shows the value in use.
  EXPECT_EQ(janela->erroLeitura,
            "Aguardar: valor inválido: 'dez' no arquivo de configurações; usado o padrão " + janela->controles.Aguardar);
  // One bad number does not stop the reading: the state from the same section reaches both the box
  // and the component.
  EXPECT_EQ(janela->controles.UF, "PA");
  EXPECT_EQ(janela->FyxoNFe1->Configuracoes().WebServices().UF(), "PA");
}

TEST_F(FrmConfigNfeTest, TheCertificatePagesFileChoicesFillTheirPathsAndCancelLeavesThem) {
  const struct {
    const char* chave;
    // Pointers to the field and to the button's method let one loop check both file choices by the
    // same steps.
    std::string frontend::ConfiguracaoFiscal::*campo;
    void (FrmConfigNfe::*botao)();
    const char* titulo;
  } casos[] = {
      {"Caminho", &frontend::ConfiguracaoFiscal::Caminho, &FrmConfigNfe::escolherArquivoCertificado, "Selecione o Certificado"},
      {"ArquivoCAServidor", &frontend::ConfiguracaoFiscal::ArquivoCAServidor, &FrmConfigNfe::escolherArquivoCAServidor,
       "Selecione o Arquivo CA do Servidor"},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.chave);
    ui.shown.clear();
    auto janela = abrir(std::string("[Certificado]\n") + k.chave + "=/velho.pem\n");
    EXPECT_EQ(janela->controles.*k.campo, "/velho.pem");
    // The answers are used in order: the first click gets nullopt, a cancelled dialog, and must
    // leave /velho.pem; the second gets the new path.
    ui.answers = {std::nullopt, std::string("/certs/novo.pem")};
    (janela.get()->*k.botao)();
    EXPECT_EQ(janela->controles.*k.campo, "/velho.pem");
    (janela.get()->*k.botao)();
    EXPECT_EQ(janela->controles.*k.campo, "/certs/novo.pem");
    // Both clicks opened a dialog, the cancelled one included.
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[0].text, k.titulo);
    // "Gravar" keeps the choice in the file's [Certificado].
    janela->gravarConfiguracoes();
    // Read back from the disk, not from the window, so a choice that stayed in the box alone would
    // fail.
    EXPECT_EQ(frontend::lerArquivoConfiguracao(componentes->arquivoIni(), frontend::JanelaFiscal::ConfigNfe).*k.campo,
              "/certs/novo.pem");
  }
}

TEST_F(FrmConfigNfeTest, TheStoreListShowsOnlyCertificatesWithACNPJAndOKCopiesTheSelectedSerial) {
  fiscal::webservices::ListaCertificados lista;
  // This entry has no CNPJ and must not appear in the rows expected below, although it comes first
  // in the store.
  auto& semCnpj = lista.New();
  semCnpj.NumeroSerie = "AA01";
  semCnpj.RazaoSocial = "SEM CNPJ";
  auto& comCnpj = lista.New();
  comCnpj.NumeroSerie = "BB02";
  comCnpj.RazaoSocial = "EMPRESA TESTE";
  comCnpj.CNPJ = "11222333000181";
  // The time of day is there to be dropped: the row shows just 31/12/2034.
  comCnpj.DataVenc = platform::DateTime(2034, 12, 31, 20, 59, 59);
  comCnpj.Certificadora = "AC TESTE";
  // An empty store still gives one row of five blanks, and confirming it copies an empty serial.
  fiscal::webservices::ListaCertificados vazia;

  auto janela = abrir("[Certificado]\nNumSerie=ANTIGO\n");
  std::vector<std::vector<std::string>> visto;
  struct Caso {
    fiscal::webservices::ListaCertificados* lista;
    bool ok;
    std::vector<std::vector<std::string>> linhas;
    std::string numSerie;
  } casos[] = {
      {&lista, false, {{"BB02", "EMPRESA TESTE", "11222333000181", "31/12/2034", "AC TESTE"}}, "ANTIGO"},
      {&lista, true, {{"BB02", "EMPRESA TESTE", "11222333000181", "31/12/2034", "AC TESTE"}}, "BB02"},
      {&vazia, true, {{"", "", "", "", ""}}, ""},
  };
  // The window is shared by the rows, so their order counts: cancelling keeps ANTIGO, OK then puts
  // BB02, and OK on the empty list clears BB02.
  for (const auto& c : casos) {
    // Stands in for the machine's store, so the test needs no real certificates.
    janela->lerStore = [&]() -> fiscal::webservices::ListaCertificados& { return *c.lista; };
    // Plays the dialog: it keeps the rows the operator would see and returns true for OK or false
    // for cancel.
    janela->mostrarLista = [&](FrSelecionarCertificado& l) {
      visto = l.linhas;
      return c.ok;
    };
    janela->escolherCertificadoDoRepositorio();
    EXPECT_EQ(visto, c.linhas);
    EXPECT_EQ(janela->controles.NumSerie, c.numSerie);
  }
  EXPECT_EQ(FrSelecionarCertificado::titulos(),
            (std::vector<std::string>{"Num.Série", "Razão Social", "CNPJ", "Validade", "Certificadora"}));
  // Five widths for the five titles above, in the same column order.
  EXPECT_EQ(FrSelecionarCertificado::larguras(), (std::vector<int>{220, 250, 120, 80, 150}));
}

// The machine's tokens: a SoftHSM2 token holding empresa (with a CNPJ) and the tax authority's
// server certificate (without one), or a token folder with no token at all.
class LojaDeCertificados : public FrmConfigNfeTest {
 protected:
  // Without the variable the name becomes a relative path, which is then looked up in the working
  // folder.
  static std::string token(const std::string& nome) {
    const char* pasta = std::getenv("VONDREL_TEST_TOKEN");
    return (std::filesystem::path(pasta ? pasta : "") / nome).string();
  }
  // Strips the line end from the fact file, since the value is compared with a serial that has
  // none.
  static std::string fato(const std::string& nome) {
    std::string texto = testsupport::readFile(pki(nome));
    while (!texto.empty() && (texto.back() == '\n' || texto.back() == '\r')) texto.pop_back();
    return texto;
  }
  // As a member it stays set for the whole test, so windows opened in the test body find the
  // SoftHSM2 library through it.
  testsupport::ScopedEnv modulo{"CORVANEX_PKCS11_MODULE", "/usr/lib/softhsm/libsofthsm2.so"};
};

TEST_F(LojaDeCertificados, TheStoreButtonListsTheTokensCertificatesWithACNPJOrOneEmptyRowWithoutAToken) {
  // One value per list column: serial, company name, CNPJ, expiry date and issuer.
  const std::vector<std::string> empresa = {fato("empresa.serial"), "EMPRESA AÇÚCAR TESTE LTDA", "11222333000181",
                                            "31/12/2034", "AC TESTE"};
  struct Caso {
    const char* nome;
    std::string conf;
    std::vector<std::vector<std::string>> linhas;
  } casos[] = {
      {"a token with two certificates", token("softhsm2.conf"), {empresa}},
      {"no token", token("empty.conf"), {std::vector<std::string>(5)}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // SoftHSM finds its tokens through this variable. It is set before the window opens and lasts
    // for one pass, so the second case does not see the first one's token.
    testsupport::ScopedEnv conf{"SOFTHSM2_CONF", c.conf.c_str()};
    // The Windows store, served by the token back-end.
    auto janela = abrir("[Certificado]\nSSLLib=4\nCryptLib=3\nHttpLib=2\nXmlSignLib=4\nNumSerie=ANTIGO\n");
    std::vector<std::vector<std::string>> visto;
    janela->mostrarLista = [&](FrSelecionarCertificado& l) {
      visto = l.linhas;
      return true;
    };
    janela->escolherCertificadoDoRepositorio();
    EXPECT_EQ(visto, c.linhas);
    // The serial comes from the first row in both cases, so without a token the blank row replaces
    // ANTIGO with an empty value.
    EXPECT_EQ(janela->controles.NumSerie, c.linhas[0][0]);
  }
}

TEST_F(LojaDeCertificados, TheListIsTheFacadesPickerChoosingAndLoadingOrCancelling) {
  testsupport::ScopedEnv conf{"SOFTHSM2_CONF", token("softhsm2.conf").c_str()};
  testsupport::writeFile(componentes->arquivoIni(),
                         "[Certificado]\nSSLLib=4\nCryptLib=3\nHttpLib=2\nXmlSignLib=4\nSenha=1234\n");
  struct Caso {
    const char* nome;
    bool ok;
    std::string serial;
  } casos[] = {{"OK on the listed row", true, fato("empresa.serial")}, {"cancel", false, ""}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Filled by copy inside the callback so that the title, prompt and rows can be checked once
    // the choice has returned.
    FrSelecionarCertificado vista;
    // Set on the factory before criar, so that the component it makes can ask through this
    // callback.
    componentes->setMostrarListaCertificados([&](FrSelecionarCertificado& l) {
      vista = l;
      return c.ok;
    });
    auto j = componentes->criar(frontend::JanelaFiscal::ConfigNfe);
    auto& ssl = j.componente->SSL_();
    // Returns the chosen serial, or an empty string on cancel. The facade's own NumeroSerie must
    // agree with it below.
    EXPECT_EQ(ssl.SelecionarCertificado(), c.serial);
    EXPECT_EQ(vista.caption, "Selecione um Certificado");
    EXPECT_EQ(vista.prompt, "Selecione o Certificado que deseja utilizar:");
    ASSERT_EQ(vista.linhas.size(), 1u);
    EXPECT_EQ(vista.linhas[0][2], "11222333000181");
    EXPECT_EQ(ssl.NumeroSerie(), c.serial);
    // Choosing also loads the certificate, so its CNPJ can be read at once; a cancelled choice
    // leaves nothing loaded.
    EXPECT_EQ(ssl.CertificadoLido(), c.ok);
    if (c.ok) {
      EXPECT_EQ(ssl.CertCNPJ(), "11222333000181");
    }
    // Unloads the token's certificate before this pass's component goes away.
    ssl.DescarregarCertificado();
  }
}

TEST_F(FrmConfigNfeTest, TheEnumerationBoxesListTheirMembersInOrdinalOrder) {
  // The boxes store a position that is then used as the enumeration value, so item N must be the
  // name of ordinal N. A name added out of order would make the window save a different back end
  // from the one shown.
  EXPECT_EQ(FrmConfigNfe::itens("cbSSLLib")[fiscal::libWinCrypt], "libWinCrypt");
  EXPECT_EQ(FrmConfigNfe::itens("cbCryptLib")[fiscal::cryWinCrypt], "cryWinCrypt");
  EXPECT_EQ(FrmConfigNfe::itens("cbHttpLib")[fiscal::httpWinHttp], "httpWinHttp");
  EXPECT_EQ(FrmConfigNfe::itens("cbXmlSignLib")[fiscal::xsLibXml2], "xsLibXml2");
  EXPECT_EQ(FrmConfigNfe::itens("cbSSLType")[fiscal::LT_TLSv1_2], "LT_TLSv1_2");
  EXPECT_EQ(FrmConfigNfe::itens("cbFormaEmissao")[fiscal::teOffLine], "teOffLine");
  EXPECT_EQ(FrmConfigNfe::itens("cbVersaoDF")[fiscal::ve400], "ve400");
  // The 26 states and the Federal District.
  EXPECT_EQ(FrmConfigNfe::ufs().size(), 27u);
}

}  // namespace
