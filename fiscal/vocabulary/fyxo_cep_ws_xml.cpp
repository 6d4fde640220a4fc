// Providers whose services answer in XML: Republica Virtual, KingHost, DevMedia, RN Soluções,
// WSCEP, Bases4you and the postal service's SOAP service. A reply that is not well-formed XML
// gives no address.

#include <exception>

#include "fiscal/vocabulary/fyxo_cep.h"
#include "fiscal/vocabulary/fyxo_cep_exception.h"
#include "fiscal/vocabulary/fyxo_cep_ws.h"
#include "fiscal/vocabulary/leitor_xml.h"
#include "fiscal/vocabulary/texto_xml.h"
#include "platform/text.h"

namespace fiscal {

namespace {

// Callers pass `de` to read one record of a list, or to step below a root that has the same name
// as the field.
std::string campo(const LeitorXml& x, std::string_view nome, LeitorXml::No de = nullptr) {
  return platform::trim(x.texto(nome, de));
}

// Runs `enviar`; any error of the request comes out as EFyxoCEPException with its message.
template <typename F>
void comoErroCEP(F&& enviar) {
  // An EFyxoCEPException goes on unchanged; any other standard exception keeps only its message.
  // The specific handler has to stand first, or the general one could catch it and rebuild it.
  try {
    enviar();
  } catch (const EFyxoCEPException&) {
    throw;
  } catch (const std::exception& e) {
    throw EFyxoCEPException(e.what());
  }
}

}  // namespace

// ---- Republica Virtual and KingHost ----

FyxoWSRepublicaVirtual::FyxoWSRepublicaVirtual(FyxoCEP& AOwner)
    : FyxoWSRepublicaVirtual(AOwner, wsRepublicaVirtual, "http://cep.republicavirtual.com.br", "/") {}

// Lets a service with the same reply format bring its own identifier, host and path.
// FyxoWSKingHost builds on it and reuses ProcessaResposta.
FyxoWSRepublicaVirtual::FyxoWSRepublicaVirtual(FyxoCEP& AOwner, TFyxoCEPWebService servico,
                                               std::string_view servidor, std::string_view caminho)
    : FyxoCEPWSServico(AOwner, servico, servidor, caminho) {}

void FyxoWSRepublicaVirtual::BuscarPorCEP(const std::string& ACEP) {
  // Must be set before ProcessaResposta, which takes the CEP of the address from here and not from
  // the reply.
  FCepBusca = ACEP;
  fOwner.HTTPGet(URL() + "web_cep.php?cep=" + ACEP + "&formato=xml");
  ProcessaResposta();
}

void FyxoWSRepublicaVirtual::ProcessaResposta() {
  const LeitorXml x(Resposta());
  // Only a positive number announces an address: "1" is read, while "0", a negative number or a
  // text that is not a number gives none. The search still ends with BuscaEfetuada.
  if (platform::parseInt(campo(x, "resultado")).value_or(0) > 0) {
    FyxoCEPEndereco e;
    e.CEP = FCepBusca;
    e.Tipo_Logradouro = campo(x, "tipo_logradouro");
    e.Logradouro = campo(x, "logradouro");
    e.Complemento = campo(x, "complemento");
    e.Bairro = campo(x, "bairro");
    e.Municipio = campo(x, "cidade");
    e.UF = campo(x, "uf");
    Adicionar(e);
  }
  BuscaEfetuada();
}

FyxoWSKingHost::FyxoWSKingHost(FyxoCEP& AOwner)
    : FyxoWSRepublicaVirtual(AOwner, wsKingHost, "http://webservice.kinghost.net", "/") {}

// Differs from the base class only in the request: the access key is added and the CEP is reduced
// to its digits.
void FyxoWSKingHost::BuscarPorCEP(const std::string& ACEP) {
  FCepBusca = ACEP;
  fOwner.HTTPGet(URL() + "web_cep.php?auth=" + Par(fOwner.ChaveAcesso) + "&formato=xml&cep=" +
                 platform::onlyDigits(ACEP));
  ProcessaResposta();
}

// ---- DevMedia ----

FyxoWSDevMedia::FyxoWSDevMedia(FyxoCEP& AOwner)
    : FyxoCEPWSServico(AOwner, wsDevMedia, "http://www.devmedia.com.br", "/api/cep/service/") {}

void FyxoWSDevMedia::BuscarPorCEP(const std::string& ACEP) {
  TestarChave();
  FCepBusca = ACEP;
  fOwner.HTTPGet(URL() + "?cep=" + platform::onlyDigits(ACEP) + "&chave=" + Par(fOwner.ChaveAcesso) +
                 "&formato=xml");
  const LeitorXml x(Resposta());
  const std::string resultado = campo(x, "resultado_txt");
  // Any result other than "sucesso" is the service's own explanation and becomes the exception's
  // message. The throw comes before an address is built or BuscaEfetuada is called.
  if (resultado != "sucesso") throw EFyxoCEPException(resultado);
  FyxoCEPEndereco e;
  e.CEP = FCepBusca;
  e.Tipo_Logradouro = campo(x, "tipo_logradouro");
  e.Logradouro = campo(x, "logradouro");
  e.Complemento = campo(x, "complemento");
  e.Bairro = campo(x, "bairro");
  e.Municipio = campo(x, "cidade");
  e.UF = campo(x, "uf");
  e.IBGE_Municipio = campo(x, "codigomunicipio");
  Adicionar(e);
  BuscaEfetuada();
}

// ---- RN Soluções ----

FyxoWSRNSolucoes::FyxoWSRNSolucoes(FyxoCEP& AOwner)
    : FyxoCEPWSServico(AOwner, wsRNSolucoes, "http://www.rnsolucoes.com.br", "/wsRN.php?type=xml") {}

void FyxoWSRNSolucoes::BuscarPorCEP(const std::string& ACEP) {
  // The path already carries "?type=xml", so the parameters continue with "&".
  Enviar(URL() + "&userkey=" + Par(fOwner.ChaveAcesso) + "&method=RetornaInfoCEP" + "&orig=FYXO" + "&cep=" +
         platform::onlyDigits(ACEP));
}

// Type and neighbourhood are not sent; state, city and street are encoded and passed on without a
// check for blanks.
void FyxoWSRNSolucoes::BuscarPorLogradouro(const std::string& AMunicipio, const std::string&,
                                           const std::string& ALogradouro, const std::string& AUF,
                                           const std::string&) {
  Enviar(URL() + "&userkey=" + Par(fOwner.ChaveAcesso) + "&method=RetornaInfoEndereco" + "&orig=FYXO" + "&uf=" +
         Par(AUF) + "&cidade=" + Par(AMunicipio) + "&endereco=" + Par(ALogradouro));
}

// Sends the request and reads the reply for both searches. A failed request leaves through
// comoErroCEP without reaching BuscaEfetuada, while a failure in reading calls it first and then
// raises.
void FyxoWSRNSolucoes::Enviar(const std::string& url) {
  comoErroCEP([&] {
    fOwner.LimparRequisicao();
    fOwner.HTTPPost(url);
  });
  try {
    const LeitorXml x(Resposta());
    for (LeitorXml::No dado : x.todos("dado")) {
      // A "dado" element without a "cep" holds no address and is passed over; the others each
      // become one address.
      if (!x.primeiro("cep", dado)) continue;
      FyxoCEPEndereco e;
      e.CEP = campo(x, "cep", dado);
      e.Logradouro = campo(x, "endereco", dado);
      e.Complemento = campo(x, "complemento", dado);
      e.Bairro = campo(x, "bairro", dado);
      e.Municipio = campo(x, "cidade", dado);
      e.UF = campo(x, "uf", dado);
      Adicionar(e);
    }
  } catch (const std::exception& e) {
    // The call after the try block is reached only when reading succeeds, and it stands outside so
    // that an error it raises does not lead to a second call here.
    BuscaEfetuada();
    throw EFyxoCEPException(e.what());
  }
  BuscaEfetuada();
}

// ---- WSCEP ----

FyxoWSWSCEP::FyxoWSWSCEP(FyxoCEP& AOwner)
    : FyxoCEPWSServico(AOwner, wsWSCep, "http://www.wscep.com.br", "/cep?key=%s&val=%s") {}

void FyxoWSWSCEP::BuscarPorCEP(const std::string& ACEP) {
  const std::string digitos = platform::onlyDigits(ACEP);
  // The CEP is checked before the key, so a search without digits gets this message first.
  if (digitos.empty()) throw EFyxoCEPException("CEP é obrigatório e deve ser informado!");
  TestarChave();
  std::string url = URL();
  // The path has two "%s" markers, filled in order: key "K1" and CEP 12345678 give
  // "/cep?key=K1&val=12345678". Both must stay in the constructor's path, since replace throws
  // when find comes back with nothing.
  const size_t chave = url.find("%s");
  url.replace(chave, 2, Par(fOwner.ChaveAcesso));
  url.replace(url.find("%s", chave), 2, digitos);
  fOwner.HTTPGet(url);

  // The reply's root is itself named "cep": the address is read below it.
  const LeitorXml x(Resposta());
  const LeitorXml::No raiz = x.raiz();
  // The root is tested first because a null node is campo's default, which means no starting
  // element. A blank "cep" below the root gives no address.
  if (raiz && !campo(x, "cep", raiz).empty()) {
    FyxoCEPEndereco e;
    e.CEP = campo(x, "cep", raiz);
    e.Logradouro = campo(x, "logradouro", raiz);
    e.Bairro = campo(x, "bairro", raiz);
    e.Municipio = campo(x, "cidade", raiz);
    e.UF = campo(x, "uf", raiz);
    e.IBGE_Municipio = campo(x, "cod_ibge_municipio", raiz);
    e.Altitude = campo(x, "alt", raiz);
    e.Latitude = campo(x, "lat", raiz);
    e.Longitude = campo(x, "lng", raiz);
    Adicionar(e);
  }
  BuscaEfetuada();
}

// ---- Bases4you ----

FyxoWSBases4you::FyxoWSBases4you(FyxoCEP& AOwner)
    : FyxoCEPWSServico(AOwner, wsBases4you, "http://www.bases4you.com", "/wscep.php") {}

void FyxoWSBases4you::BuscarPorCEP(const std::string& ACEP) {
  // The key is escaped because a "&" or "<" in it would break the XML; the CEP is reduced to
  // digits and needs no escaping.
  const std::string envelope =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>"
      "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
      "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" xmlns:wsdl=\"http://schemas.xmlsoap.org/wsdl/\">"
      "<SOAP-ENV:Body><mns:ConsultaCEP xmlns:mns=\"urn:cepwsdl\" "
      "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
      "<userkey xsi:type=\"xsd:string\">" + EscaparXml(platform::trim(fOwner.ChaveAcesso)) + "</userkey>"
      "<cep xsi:type=\"xsd:string\">" + platform::onlyDigits(ACEP) + "</cep>"
      "</mns:ConsultaCEP></SOAP-ENV:Body></SOAP-ENV:Envelope>";
  comoErroCEP([&] {
    // Clearing comes before the headers and the body are set; done later, it would discard them.
    fOwner.LimparRequisicao();
    fOwner.AdicionarCabecalho("Content-Type", "text/xml; charset=utf-8");
    fOwner.AdicionarCabecalho("SoapAction", "\"urn:cepwsdl#ConsultaCEP\"");
    fOwner.setCorpoRequisicao(envelope);
    fOwner.HTTPPost(URL());
  });
  // What the service answers is not documented: it is not read.
}

// ---- the postal service (SIGEP) ----

FyxoWSCorreiosSIGEP::FyxoWSCorreiosSIGEP(FyxoCEP& AOwner)
    : FyxoCEPWSServico(AOwner, wsCorreiosSIGEP, "https://apps.correios.com.br",
                       "/SigepMasterJPA/AtendeClienteService/AtendeCliente?wsdl") {}

void FyxoWSCorreiosSIGEP::BuscarPorCEP(const std::string& ACEP) {
  // User and password travel inside the body, not in headers. All three values are escaped so that
  // markup characters in them stay plain text.
  const std::string envelope =
      "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
      "xmlns:cli=\"http://cliente.bean.master.sigep.bsb.correios.com.br/\">"
      "<soapenv:Header/><soapenv:Body><cli:consultaCEP>"
      "<cep>" + EscaparXml(ACEP) + "</cep>"
      "<usuario>" + EscaparXml(platform::trim(fOwner.Usuario)) + "</usuario>"
      "<senha>" + EscaparXml(platform::trim(fOwner.Senha)) + "</senha>"
      "</cli:consultaCEP></soapenv:Body></soapenv:Envelope>";
  try {
    fOwner.LimparRequisicao();
    fOwner.AdicionarCabecalho("Content-Type", "text/xml; charset=utf-8");
    fOwner.setCorpoRequisicao(envelope);
    fOwner.HTTPPost(URL());
  } catch (const std::exception& e) {
    const std::string msg = e.what();
    // An unknown CEP shows up here as a failed request whose message contains this text, and it
    // gets a short message of its own. Other errors keep their message behind a fixed
    // introduction.
    if (msg.find("CEP NAO ENCONTRADO") != std::string::npos) throw EFyxoCEPException("CEP Não foi encontrado.");
    throw EFyxoCEPException("Ocorreu o seguinte erro ao consumir o WebService dos correios:\n  - " + msg);
  }
  // Stands outside the try block, so an error in reading the reply is not reported with the
  // introduction meant for request errors.
  ProcessaResposta();
}

void FyxoWSCorreiosSIGEP::ProcessaResposta() {
  // The city-code lookup makes requests of its own, so it needs the component's proxy and time
  // limit. They are copied for each reply, which lets a setting changed between searches take
  // effect.
  ibge_.ProxyHost = fOwner.ProxyHost;
  ibge_.ProxyPort = fOwner.ProxyPort;
  ibge_.ProxyUser = fOwner.ProxyUser;
  ibge_.ProxyPass = fOwner.ProxyPass;
  ibge_.TimeOut = fOwner.TimeOut;
  // Without a server set on the component, the lookup uses the default CIBGE_SERVIDOR.
  ibge_.Servidor = fOwner.ServidorIBGE.empty() ? std::string(CIBGE_SERVIDOR) : fOwner.ServidorIBGE;
  try {
    const LeitorXml x(Resposta());
    if (x.primeiro("cep")) {
      FyxoCEPEndereco e;
      e.CEP = campo(x, "cep");
      e.Logradouro = campo(x, "end");
      e.Complemento = campo(x, "complemento");
      e.Bairro = campo(x, "bairro");
      e.Municipio = campo(x, "cidade");
      e.UF = campo(x, "uf");
      const std::string complemento2 = campo(x, "complemento2");
      // The second complement is appended after a space: "até 100" and "lado par" give "até 100
      // lado par". When the first is empty, the second takes its place without a leading space.
      if (!complemento2.empty())
        e.Complemento = e.Complemento.empty() ? complemento2 : e.Complemento + " " + complemento2;
      // Done before Adicionar, because the list stores a copy and a code set later would not reach
      // it. An error in the lookup goes to the handler below, and the address is then not added.
      if (fOwner.PesquisarIBGE && !e.Municipio.empty()) e.IBGE_Municipio = CodigoIBGE(e.Municipio, e.UF);
      Adicionar(e);
    }
  } catch (...) {
    // BuscaEfetuada is called on failure too, before the error goes on with its type unchanged.
    BuscaEfetuada();
    throw;
  }
  BuscaEfetuada();
}

std::string FyxoWSCorreiosSIGEP::CodigoIBGE(const std::string& cidade, const std::string& uf) {
  // A count of zero returns "" before the list is indexed. Otherwise the first city found supplies
  // the code, written as decimal text.
  if (ibge_.BuscarPorNome(cidade, uf, true) == 0) return {};
  return std::to_string(ibge_.Cidades()[0].CodMunicipio);
}

}  // namespace fiscal
