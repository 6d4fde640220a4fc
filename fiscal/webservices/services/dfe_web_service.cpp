#include "fiscal/webservices/services/dfe_web_service.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <future>
#include <optional>
#include <system_error>

#include "fiscal/component/fyxo_dfe.h"
#include "fiscal/nfe/fyxo_xml_writer.h"
#include "fiscal/nfe/gerador_opcoes.h"
#include "fiscal/vocabulary/time_zone_conf.h"
#include "fiscal/vocabulary/base64_dfe.h"
#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "fiscal/vocabulary/xml_original.h"
#include "fiscal/webservices/security/dfe_ssl.h"
#include "fiscal/webservices/security/dfe_ssl_componente.h"
#include "fiscal/webservices/services/leitura_resposta.h"
#include "fiscal/webservices/transport/dfe_ssl_http_class.h"

namespace fiscal::webservices {

namespace {

const char* const kDeclaracaoUTF8 = R"(<?xml version="1.0" encoding="UTF-8"?>)";

std::string minusculas(std::string_view s) {
  std::string r(s);
  std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return r;
}

bool ehEspaco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string aparar(std::string_view s) {
  size_t i = 0, f = s.size();
  while (i < f && ehEspaco(s[i])) ++i;
  while (f > i && ehEspaco(s[f - 1])) --f;
  return std::string(s.substr(i, f - i));
}

bool ehXmlAssinado(const std::string& texto) { return minusculas(texto).find("<signature") != std::string::npos; }

}  // namespace

DFeWebService::DFeWebService(FyxoDFe& AOwner) : FPDFeOwner(AOwner) {
  SoapEnvelopeAtributtes =
      R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:xsd="http://www.w3.org/2001/XMLSchema" )"
      R"(xmlns:soap12="http://www.w3.org/2003/05/soap-envelope")";
  // The most-derived Clear runs in each derived constructor; here only the base's own.
  DFeWebService::Clear();
}

Configuracoes& DFeWebService::FPConfiguracoes() { return FPDFeOwner.Configuracoes(); }

DFeSSL* DFeWebService::SSL() {
  auto* componente = dynamic_cast<DFeSSLComponente*>(&FPDFeOwner.SSL());
  return componente ? &componente->SSL() : nullptr;
}

const platform::Clock& DFeWebService::Relogio() {
  if (relogio_) return *relogio_;
  if (auto* ssl = SSL()) return ssl->Relogio();
  return platform::SystemClock::instance();
}

bool DFeWebService::TemIntegrador() const { return FPDFeOwner.Integrador() != nullptr; }

void DFeWebService::AjustarOpcoes(nfe::GeradorOpcoes& Opcoes) {
  auto& geral = FPConfiguracoes().Geral();
  Opcoes.FormatoAlerta = geral.FormatoAlerta();
  Opcoes.RetirarAcentos = geral.RetirarAcentos();
  Opcoes.RetirarEspacos = geral.RetirarEspacos();
  Opcoes.IdentarXML = geral.IdentarXML();
  Opcoes.QuebraLinha = FPConfiguracoes().WebServices().QuebradeLinha();
  TimeZoneConfGlobal().Assign(FPConfiguracoes().WebServices().TimeZoneConf());
}

void DFeWebService::AjustarOpcoes(xmlbase::FyxoXmlWriterOptions& Options) {
  auto& geral = FPConfiguracoes().Geral();
  Options.FormatoAlerta = geral.FormatoAlerta();
  Options.RetirarAcentos = geral.RetirarAcentos();
  Options.RetirarEspacos = geral.RetirarEspacos();
  Options.IdentarXML = geral.IdentarXML();
  Options.QuebraLinha = FPConfiguracoes().WebServices().QuebradeLinha();
}

void DFeWebService::Clear() {
  DadosMsg.clear();
  RetornoWS.clear();
  RetWS.clear();
  Msg.clear();
  if (auto* integrador = FPDFeOwner.Integrador()) integrador->Clear();
}

void DFeWebService::DefinirDadosIntegrador() {
  auto* integrador = FPDFeOwner.Integrador();
  if (!integrador) return;
  integrador->Clear();
  integrador->DefinirParametro("versaoDados", VersaoServico);
  integrador->DefinirParametro("cUF", std::to_string(FPConfiguracoes().WebServices().UFCodigo()));
}

void DFeWebService::FazerLog(const std::string& AMsg, bool Exibir) {
  if (AMsg.empty()) return;
  bool tratado = false;
  FPDFeOwner.FazerLog(AMsg, tratado);
  if (!tratado && Exibir && FPConfiguracoes().WebServices().Visualizar()) ExibirMensagem(AMsg);
}

bool DFeWebService::ExibirMensagem(const std::string& AMsg) {
  if (!OnExibirMensagem) return false;
  OnExibirMensagem(AMsg);
  return true;
}

void DFeWebService::GerarException(const std::string& AMsg, const std::exception* E) {
  FPDFeOwner.GerarException(AMsg, E);
}

void DFeWebService::InicializarServico() {
  Clear();
  DefinirURL();
  if (URL.empty()) GerarException("URL não definida para: " + NomeClasse());
  DefinirServicoEAction();
  if (Servico.empty()) GerarException("Servico não definido para: " + NomeClasse());
  if (SoapAction.empty()) GerarException("SoapAction não definido para: " + NomeClasse());
  // The address table's way to say "no action".
  if (SoapAction == "*") SoapAction.clear();
}

void DFeWebService::DefinirServicoEAction() {
  Servico.clear();
  SoapAction.clear();
  GerarException("DefinirServicoEAction não implementado para: " + NomeClasse());
}

void DFeWebService::DefinirURL() { GerarException("DefinirURL não implementado para: " + NomeClasse()); }

void DFeWebService::DefinirDadosMsg() {
  DadosMsg.clear();
  GerarException("DefinirDadosMsg não implementado para: " + NomeClasse());
}

std::string DFeWebService::SemDeclaracaoXml(const std::string& Xml) {
  size_t i = 0;
  if (Xml.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;
  while (i < Xml.size() && ehEspaco(Xml[i])) ++i;
  if (Xml.compare(i, 5, "<?xml") != 0 || (i + 5 < Xml.size() && !ehEspaco(Xml[i + 5]) && Xml[i + 5] != '?'))
    return Xml;
  size_t fim = Xml.find("?>", i);
  if (fim == std::string::npos) return Xml;
  fim += 2;
  while (fim < Xml.size() && ehEspaco(Xml[fim])) ++fim;
  return Xml.substr(fim);
}

void DFeWebService::DefinirEnvelopeSoap() {
  std::string texto;
  texto.reserve(DadosMsg.size() + 512);
  texto += "<" + SoapVersion + ":Envelope " + SoapEnvelopeAtributtes + ">";
  if (!HeaderElement.empty()) {
    texto += "<" + SoapVersion + ":Header>";
    texto += "<" + HeaderElement + " xmlns=\"" + Servico + "\">";
    texto += GerarCabecalhoSoap();
    texto += "</" + HeaderElement + ">";
    texto += "</" + SoapVersion + ":Header>";
  }
  texto += "<" + SoapVersion + ":Body>";
  texto += "<" + BodyElement + " xmlns=\"" + Servico + "\">";
  texto += SemDeclaracaoXml(DadosMsg);
  texto += "</" + BodyElement + ">";
  texto += "</" + SoapVersion + ":Body>";
  texto += "</" + SoapVersion + ":Envelope>";
  EnvelopeSoap = std::move(texto);
}

std::string DFeWebService::GerarCabecalhoSoap() {
  std::string versao = GerarVersaoDadosSoap();
  return GerarUFSoap() + versao;
}

std::string DFeWebService::GerarVersaoDadosSoap() {
  GerarException("GerarVersaoDadosSoap não implementado para: " + NomeClasse());
  return {};
}

std::string DFeWebService::GerarUFSoap() {
  return "<cUF>" + std::to_string(FPConfiguracoes().WebServices().UFCodigo()) + "</cUF>";
}

std::string DFeWebService::GerarPrefixoArquivo() {
  platform::DateTime agora = Relogio().now();
  char texto[32];
  std::snprintf(texto, sizeof texto, "%04d%02d%02d%02d%02d%02d", agora.date.year, agora.date.month,
                agora.date.day, agora.time.hour, agora.time.minute, agora.time.second);
  return texto;
}

std::vector<CopiaAparte> DFeWebService::CopiasDoEnvio() {
  std::vector<CopiaAparte> copias;
  if (ArqEnv.empty()) return copias;
  std::string prefixo = GerarPrefixoArquivo();
  const auto juntar = [&](std::optional<CopiaAparte> c) {
    if (c) copias.push_back(std::move(*c));
  };
  if (FPConfiguracoes().Geral().Salvar())
    juntar(FPDFeOwner.PrepararCopia(prefixo + "-" + ArqEnv + ".xml", DadosMsg, ehXmlAssinado(DadosMsg)));
  if (FPConfiguracoes().WebServices().Salvar())
    juntar(FPDFeOwner.PrepararCopia(prefixo + "-" + ArqEnv + "-soap.xml", EnvelopeSoap, ehXmlAssinado(EnvelopeSoap)));
  return copias;
}

void DFeWebService::SalvarResposta() {
  if (ArqResp.empty()) return;
  // Evaluated first: a service may change ArqResp while it makes the prefix.
  std::string prefixo = GerarPrefixoArquivo();
  if (FPConfiguracoes().Geral().Salvar()) FPDFeOwner.Gravar(prefixo + "-" + ArqResp + ".xml", RetWS, {}, true);
  if (FPConfiguracoes().WebServices().Salvar())
    FPDFeOwner.Gravar(prefixo + "-" + ArqResp + "-soap.xml", RetornoWS, {}, true);
}

std::string DFeWebService::PrepararUTF8(const std::string& Envelope, const std::string& MimeType) {
  if (!(MimeType.empty() || minusculas(MimeType).find("xml") != std::string::npos)) return Envelope;
  if (Envelope.empty() || ehXmlAssinado(Envelope)) return Envelope;
  std::string inicio = minusculas(std::string_view(Envelope).substr(0, 50));
  size_t encoding = inicio.find("encoding");
  if (encoding != std::string::npos && inicio.find("utf-8", encoding) != std::string::npos) return Envelope;
  // Text is held as UTF-8 inside the program, so only the declaration is missing.
  return kDeclaracaoUTF8 + Envelope;
}

void DFeWebService::verificarValidadeCertificado() {
  auto& certificados = FPConfiguracoes().Certificados();
  bool configurado =
      !certificados.NumeroSerie().empty() || !certificados.DadosPFX().empty() || !certificados.ArquivoPFX().empty();
  if (!configurado || !certificados.VerificarValidade()) return;
  auto* ssl = SSL();
  if (!ssl) return;
  platform::DateTime venc = ssl->CertDataVenc();
  if (Relogio().now() > venc) {
    char data[16];
    std::snprintf(data, sizeof data, "%02d/%02d/%04d", venc.date.day, venc.date.month, venc.date.year);
    throw EFyxoDFeException(std::string("Data de Validade do Certificado já expirou: ") + data);
  }
}

void DFeWebService::transmitir() {
  if (FPDFeOwner.OnTransmit) {
    FPDFeOwner.OnTransmit(EnvelopeSoap, URL, SoapAction, MimeType, RetornoWS, httpResultCode_, internalErrorCode_);
    if (internalErrorCode_ != 0) throw EFyxoDFeException("Erro ao Transmitir");
    return;
  }
  if (auto* integrador = FPDFeOwner.Integrador()) {
    transmitirPeloIntegrador(*integrador);
    return;
  }
  auto* ssl = SSL();
  if (!ssl) throw EFyxoDFeException("Erro ao Transmitir");
  // The codes are read whether the send succeeds or fails.
  struct LerCodigos {
    DFeSSL& ssl;
    DFeWebService& servico;
    ~LerCodigos() {
      servico.httpResultCode_ = ssl.HTTPResultCode();
      servico.internalErrorCode_ = ssl.InternalErrorCode();
    }
  } lerCodigos{*ssl, *this};
  RetornoWS = ssl->Enviar(EnvelopeSoap, URL, SoapAction, MimeType, AuthorizationHeader, ValidateReturnCode);
}

void DFeWebService::transmitirPeloIntegrador(IntegradorDFe& integrador) {
  // The envelope declares UTF-8, so its UTF-8 bytes are what the integrator passes on.
  integrador.DefinirParametro("dados", EncodeBase64(EnvelopeSoap));
  integrador.Enviar(true);
  const auto& respostas = integrador.Respostas();
  // A full reply carries the authority's reply in its seventh field; a shorter one of at least
  // three fields is the integrator's error, told in the third.
  if (respostas.size() >= 7) {
    auto decodificado = DecodeBase64(respostas[6]);
    RetornoWS = decodificado ? *decodificado : respostas[6];
  } else if (respostas.size() >= 3) {
    throw EFyxoDFeException(respostas[2]);
  } else {
    throw EFyxoDFeException("Resposta do Integrador inválida");
  }
}

void DFeWebService::classificarFalhaDaEntrega(const std::exception& e) {
  // Codes of a request that never reached the service: the name not resolved, no connection, the
  // TLS handshake refused or the server's certificate not trusted.
  static const int kNaoChegou[] = {1, 2, 3, 4, 5, 6, 7, 35, 53, 54, 58, 59, 60, 66, 77, 80, 83, 90, 91};
  const bool naoChegou =
      std::find(std::begin(kNaoChegou), std::end(kNaoChegou), internalErrorCode_) != std::end(kNaoChegou) ||
      (internalErrorCode_ == 0 && httpResultCode_ >= 300 && httpResultCode_ < 500);
  entrega_ = naoChegou ? Entrega::NaoEnviada : Entrega::Perdida;
  if (internalErrorCode_ == 0 && httpResultCode_ >= 300) {
    falhaEntrega_ = "Erro HTTP " + std::to_string(httpResultCode_);
    return;
  }
  // The transport's text is its sentence for the operator ("Não foi possível comunicar com a
  // SEFAZ (...): motivo."), then the details: that sentence says it.
  std::string texto = e.what();
  if (texto.rfind(DFeSSLHttpClass::kInicioFalha, 0) == 0) {
    texto = texto.substr(0, texto.find("\r\n"));
  } else if (texto.rfind("Erro Interno:", 0) == 0) {
    size_t linha = 0;
    for (int i = 0; i < 3 && linha != std::string::npos; ++i) {
      linha = texto.find("\r\n", linha);
      if (linha != std::string::npos) linha += 2;
    }
    if (linha != std::string::npos) {
      const size_t fim = texto.find("\r\n", linha);
      texto = texto.substr(linha, fim == std::string::npos ? std::string::npos : fim - linha);
    }
  }
  falhaEntrega_ = aparar(texto);
  if (falhaEntrega_.empty()) falhaEntrega_ = "Erro ao Transmitir";
}

void DFeWebService::EnviarDados() {
  RetWS.clear();
  RetornoWS.clear();
  verificarValidadeCertificado();
  EnvelopeSoap = PrepararUTF8(EnvelopeSoap, MimeType);

  bool retentar = false;
  do {
    retentar = false;
    bool tratado = false;
    RetWS.clear();
    RetornoWS.clear();
    httpResultCode_ = 0;
    internalErrorCode_ = 0;
    try {
      entrega_ = Entrega::NaoEnviada;
      falhaEntrega_.clear();
      transmitir();
      entrega_ = Entrega::Respondida;
    } catch (const std::exception& e) {
      classificarFalhaDaEntrega(e);
      if (!FPDFeOwner.OnTransmitError) throw;
      FPDFeOwner.OnTransmitError(httpResultCode_, internalErrorCode_, URL, EnvelopeSoap, SoapAction, retentar,
                                 tratado);
      if (!retentar && !tratado) throw;
    }
  } while (retentar);
}

bool DFeWebService::TratarResposta() {
  GerarException("TratarResposta não implementado para: " + NomeClasse());
  return false;
}

void DFeWebService::VerificarSemResposta() {
  if (!RetWS.empty()) return;
  std::string texto = "Erro ao obter resposta do webservice.";
  if (!RetornoWS.empty()) texto += "\r\n" + RetornoWS;
  throw EFyxoDFeException(texto);
}

std::string DFeWebService::GetUrlWsd() { return FPDFeOwner.GetNameSpaceURI() + "/wsdl/"; }

void DFeWebService::AssinarXML(const std::string& AXML, const std::string& docElement, const std::string& infElement,
                               const std::string& MsgErro, const std::string& SignatureNode,
                               const std::string& SelectionNamespaces, const std::string& IdSignature) {
  std::string falha;
  try {
    auto* ssl = SSL();
    if (!ssl) throw EFyxoDFeException("Assinatura não disponível: o componente não tem o módulo de segurança");
    DadosMsg = ssl->Assinar(AXML, docElement, infElement, SignatureNode, SelectionNamespaces, IdSignature, {}, {});
    return;
  } catch (const std::exception& E) {
    falha = MsgErro;
    if (!falha.empty()) falha += "\r\n";
    falha += E.what();
  }
  // Raised outside the handler, so the component's error is the only one in flight.
  GerarException(falha);
}

std::string DFeWebService::ExtrairConteudo(const std::string& Texto, std::initializer_list<const char*> Nomes) {
  // The reply read as XML (from its first tag: a line break some servers send before the
  // declaration is no reason to lose the answer), so a name inside a comment, a CDATA section or an
  // attribute value is never taken for the element. Names compare in any letter case, as servers spell
  // them, and without their prefix.
  const size_t inicio = Texto.find('<');
  if (inicio == std::string::npos) return {};
  const fiscal::XmlOriginal xml(Texto.substr(inicio));
  // A reply that is no XML document at all has no element to trust: it goes whole to the service's
  // reader, which reports it as unreadable, as it would its broken content.
  if (!xml.ok()) return aparar(Texto);
  for (const char* nome : Nomes) {
    const std::string procurado = minusculas(nome);
    for (const fiscal::XmlOriginal::Elemento& e : xml.elementos()) {
      if (e.nome.size() != procurado.size() || minusculas(e.nome) != procurado) continue;
      std::string conteudo = aparar(xml.conteudoOriginal(&e));
      if (!conteudo.empty()) return conteudo;
      break;  // the first of the name decides, as an empty result falls to the next name
    }
  }
  return {};
}

bool DFeWebService::Executar() {
  entrega_ = Entrega::NaoEnviada;
  falhaEntrega_.clear();
  FazerLog("Inicio " + NomeClasse(), false);
  InicializarServico();

  bool resultado = false;
  try {
    DefinirDadosMsg();
    if (TemIntegrador()) DefinirDadosIntegrador();
    DefinirEnvelopeSoap();
    // The request's copies are written by another thread while the request travels, so the files
    // cost the sale nothing past the wait for the reply; each is told here once written, also when
    // the exchange fails.
    std::vector<CopiaAparte> copias = CopiasDoEnvio();
    std::future<void> escrita;
    const auto escreverTodas = [this, &copias] {
      for (CopiaAparte& c : copias) FPDFeOwner.EscreverAparte(c);
    };
    if (!copias.empty()) {
      try {
        escrita = std::async(std::launch::async, escreverTodas);
      } catch (const std::system_error&) {
        escreverTodas();  // no thread to be had: written before the request, as always
      }
    }
    struct ContarCopias {
      FyxoDFe& dono;
      std::vector<CopiaAparte>& copias;
      std::future<void>& escrita;
      ~ContarCopias() {
        if (escrita.valid()) escrita.wait();
        for (const CopiaAparte& c : copias) dono.ConcluirAparte(c);
      }
    };
    try {
      {
        const ContarCopias contar{FPDFeOwner, copias, escrita};
        EnviarDados();
      }
      // A reply with a document type is never read: its text would be taken as no answer at all.
      if (resposta::TemDoctype(RetornoWS)) throw EFyxoDFeException(resposta::Ilegivel(RetornoWS));
      try {
        resultado = TratarResposta();
      } catch (...) {
        FazerLog(GerarMsgLog(), true);
        SalvarResposta();
        throw;
      }
      FazerLog(GerarMsgLog(), true);
      SalvarResposta();
    } catch (const std::exception& E) {
      resultado = false;
      GerarException(GerarMsgErro(E), &E);
    }
  } catch (...) {
    FinalizarServico();
    throw;
  }
  FinalizarServico();
  return resultado;
}

}  // namespace fiscal::webservices
