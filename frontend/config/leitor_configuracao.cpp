#include "frontend/config/leitor_configuracao.h"

#include <cstdint>
#include <limits>

#include "fiscal/component/settings/arquivos_conf.h"
#include "fiscal/vocabulary/conversao.h"
#include "platform/conversion_error.h"
#include "platform/printers/printers.h"
#include "platform/printers/receipt_printer.h"
#include "platform/text.h"

namespace frontend {

namespace {

// A whole number as the edits' conversion reads it: blanks around it allowed, nothing else, and
// within the 32-bit range the settings hold.
long long inteiro(const std::string& texto) {
  try {
    return platform::parseIntStrict(texto);
  } catch (const platform::ConversionError& e) {
    throw ErroConversao(e.what());
  }
}

// Aguardar and Intervalo: a number above 999 is milliseconds, otherwise seconds.
uint32_t milissegundos(const std::string& texto) {
  const long long n = inteiro(texto);
  const long long ms = n > 999 ? n : n * 1000;
  if (ms < 0) return 0;
  return static_cast<uint32_t>(std::min<long long>(ms, std::numeric_limits<uint32_t>::max()));
}

// A combo index outside its list selects nothing, and the setting then stays as it was.
bool dentro(int indice, int maximo) { return indice >= 0 && indice <= maximo; }

bool ligaReciboDoBanco(JanelaFiscal janela) {
  return janela == JanelaFiscal::CadNFSe || janela == JanelaFiscal::VisNFCe;
}

}  // namespace

std::string msgNumeroDoArquivo(const std::string& chave, const std::string& texto, const std::string& padrao) {
  return chave + ": valor inválido: '" + texto + "' no arquivo de configurações; usado o padrão " + padrao;
}

std::filesystem::path pastaSchemasDoPrograma() { return fiscal::PastaSchemasDoPrograma(); }

CombosSSL AtualizaSSLLibsCombo(const ComponenteFiscal& componente) {
  const auto& g = componente.Configuracoes().Geral();
  const bool habilitado = g.SSLHttpLib() == fiscal::httpWinHttp || g.SSLHttpLib() == fiscal::httpOpenSSL;
  return {g.SSLLib(), g.SSLCryptLib(), g.SSLHttpLib(), g.SSLXmlSignLib(), habilitado};
}

void aplicarConfiguracao(JanelaFiscal janela, ComponenteFiscal& componente, ConfiguracaoFiscal& c,
                         const ImpressoraBanco& impressoraBanco) {
  auto& cfg = componente.Configuracoes();
  // 1. Certificate.
  cfg.Certificados().setArquivoPFX(c.Caminho);
  cfg.Certificados().setSenha(c.Senha);
  cfg.Certificados().setNumeroSerie(c.NumSerie);

  // 2. The window's printer, and the database module's receipt printer where the window uses it.
  componente.ligarDANFE();
  if (auto* recibo = componente.reciboDaJanela(); recibo && ligaReciboDoBanco(janela)) {
    // The receipt printer's rule of every receipt: an empty name is the default printer. A name
    // that leads nowhere stays as written, so printing says which printer is missing.
    const auto impressora =
        platform::printers::receiptPrinter(impressoraBanco.nome, platform::printers::Printers::fromEnvironment());
    recibo->Impressora = impressora.ready() ? impressora.name : impressoraBanco.nome;
    recibo->LarguraBobina = impressoraBanco.largura;
  }

  // 3. New back-ends take effect only on a certificate loaded afresh.
  componente.DescarregarCertificado();

  // 4. SSLLib picks a matching trio, which the three explicit values then override.
  auto& g = cfg.Geral();
  if (dentro(c.SSLLib, fiscal::libCustom)) g.setSSLLib(static_cast<fiscal::TSSLLib>(c.SSLLib));
  if (dentro(c.CryptLib, fiscal::cryWinCrypt)) g.setSSLCryptLib(static_cast<fiscal::TSSLCryptLib>(c.CryptLib));
  if (dentro(c.HttpLib, fiscal::httpIndy)) g.setSSLHttpLib(static_cast<fiscal::TSSLHttpLib>(c.HttpLib));
  if (dentro(c.XmlSignLib, fiscal::xsLibXml2))
    g.setSSLXmlSignLib(static_cast<fiscal::TSSLXmlSignLib>(c.XmlSignLib));
  const CombosSSL combos = AtualizaSSLLibsCombo(componente);
  c.SSLLib = combos.SSLLib;
  c.CryptLib = combos.CryptLib;
  c.HttpLib = combos.HttpLib;
  c.XmlSignLib = combos.XmlSignLib;

  // 5. General options; the NF-e window always issues NF-e of layout 4.00.
  g.setAtualizarXMLCancelado(c.AtualizarXML);
  g.setExibirErroSchema(c.ExibirErroSchema);
  g.setRetirarAcentos(c.RetirarAcentos);
  g.setFormatoAlerta(c.FormatoAlerta);
  if (dentro(c.FormaEmissao, fiscal::teOffLine))
    g.setFormaEmissao(static_cast<fiscal::TpcnTipoEmissao>(c.FormaEmissao));
  if (janela == JanelaFiscal::CadNfe) {
    g.setModeloDF(fiscal::moNFe);
    g.setVersaoDF(fiscal::ve400);
  } else {
    if (dentro(c.ModeloDF, fiscal::moNFCe)) g.setModeloDF(static_cast<fiscal::TpcnModeloDF>(c.ModeloDF));
    if (dentro(c.VersaoDF, fiscal::ve400)) g.setVersaoDF(static_cast<fiscal::TpcnVersaoDF>(c.VersaoDF));
  }
  g.setIdCSC(c.IdToken);
  g.setCSC(c.Token);
  g.setSalvar(c.Salvar);
  if (janela != JanelaFiscal::ConfigNfe) g.setVersaoQRCode(fiscal::veqr200);

  // 6. Web services; a state outside the 27 leaves the component's state.
  auto& ws = cfg.WebServices();
  ws.setUF(c.UF);
  bool ok = false;
  const auto ambiente = fiscal::StrToTpAmb(ok, std::to_string(c.Ambiente + 1));
  if (ok) ws.setAmbiente(ambiente);
  ws.setVisualizar(c.Visualizar);
  ws.setSalvar(c.SalvarSOAP);
  ws.setAjustaAguardaConsultaRet(c.AjustarAut);

  // 7. Waits and attempts; an empty edit shows the component's value instead. A value that is no
  // whole number is taken as empty (the component's value stays) and named in one message raised
  // once everything else is applied, so the window opens with every other setting as the file has it.
  std::string recusados;
  const auto numero = [&](std::string& texto, const char* chave, auto aplicar, auto atual) {
    if (!platform::trim(texto).empty()) {
      try {
        aplicar(texto);
        return;
      } catch (const ErroConversao&) {
        if (!recusados.empty()) recusados += "\n";
        recusados += msgNumeroDoArquivo(chave, texto, std::to_string(atual()));
      }
    }
    texto = std::to_string(atual());
  };
  numero(c.Aguardar, "Aguardar", [&](const std::string& t) { ws.setAguardarConsultaRet(milissegundos(t)); },
         [&] { return ws.AguardarConsultaRet(); });
  numero(c.Tentativas, "Tentativas", [&](const std::string& t) { ws.setTentativas(static_cast<int>(inteiro(t))); },
         [&] { return ws.Tentativas(); });
  numero(c.Intervalo, "Intervalo", [&](const std::string& t) { ws.setIntervaloTentativas(milissegundos(t)); },
         [&] { return ws.IntervaloTentativas(); });

  // 8. Time-out, proxy, TLS version.
  ws.setTimeOut(c.TimeOut);
  ws.setProxyHost(c.ProxyHost);
  ws.setProxyPort(c.ProxyPorta);
  ws.setProxyUser(c.ProxyUser);
  ws.setProxyPass(c.ProxyPass);
  if (c.SSLType >= fiscal::LT_all && c.SSLType <= fiscal::LT_SSHv2)
    ws.setSSLType(static_cast<fiscal::TSSLType>(c.SSLType));

  // 9. Folders.
  auto& a = cfg.Arquivos();
  a.setSalvar(c.ArqSalvar);
  a.setSepararPorMes(c.PastaMensal);
  a.setAdicionarLiteral(c.AddLiteral);
  a.setEmissaoPathNFe(c.EmissaoPathNFe);
  a.setSalvarEvento(c.SalvarPathEvento);
  a.setSepararPorCNPJ(c.SepararPorCNPJ);
  a.setSepararPorModelo(c.SepararPorModelo);
  a.setPathSalvar(c.PathSalvar);
  // No folder named: the schemas that come with the program, so a fresh installation validates.
  a.setPathSchemas(c.PathSchemas.empty() ? pastaSchemasDoPrograma().string() : c.PathSchemas);
  a.setPathNFe(c.PathNFe);
  a.setPathInu(c.PathInu);
  a.setPathEvento(c.PathEvento);

  // 11. The linked printer's layout and logo.
  if (fiscal::printing::FyxoDFeDANFeReport* danfe = componente.DANFE()) {
    bool tipoOk = false;
    const auto tipo = fiscal::StrToTpImp(tipoOk, std::to_string(c.TipoDanfe + 1));
    if (tipoOk) danfe->SetTipoDANFE(tipo);
    danfe->Logo = c.LogoMarca;
  }
  if (!recusados.empty()) throw ErroConversao(recusados);
}

void LerConfiguracao(const std::filesystem::path& arquivo, JanelaFiscal janela, ComponenteFiscal& componente,
                     ConfiguracaoFiscal& controles, const ImpressoraBanco& impressoraBanco) {
  controles = lerArquivoConfiguracao(arquivo, janela);
  aplicarConfiguracao(janela, componente, controles, impressoraBanco);
}

}  // namespace frontend

namespace frontend {

ComponenteDaJanela abrirComponenteDaJanela(JanelaFiscal janela, const std::filesystem::path& arquivo,
                                           const ImpressoraBanco& impressoraBanco, const std::string& arquivoCA) {
  ComponenteDaJanela r;
  r.controles = lerArquivoConfiguracao(arquivo, janela);
  // The facade's trusted CA file is fixed when the component is made: the one the caller names
  // (a checker's loopback authority) or else the settings file's.
  r.componente = criarComponenteFiscal(janela, arquivoCA.empty() ? r.controles.ArquivoCAServidor : arquivoCA);
  try {
    aplicarConfiguracao(janela, *r.componente, r.controles, impressoraBanco);
  } catch (const ErroConversao& e) {
    r.erro = e.what();
  }
  r.componente->Configuracoes().WebServices().setSalvar(true);
  return r;
}

}  // namespace frontend
