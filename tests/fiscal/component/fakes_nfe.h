#pragma once
// Fakes of what the NF-e component reaches of the web-service and printing sides: a facade that
// signs with fixed values and validates with the project's schemas, a services container that
// records each call and answers as the test scripts it, an event batch of plain values, a DANFE
// printer that records what it is asked to print, and the factory that hands them to a component.

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fiscal/component/fabrica_servicos_dfe.h"
#include "fiscal/component/fyxo_dfe_danfe_report.h"
#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/nfe/validador_schema.h"
#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "fiscal/vocabulary/xml_dfe.h"
#include "platform/text.h"

namespace fiscal::teste {

inline constexpr const char* kDigestFixo = "ZGlnZXN0ZGlnZXN0ZGlnZXN0ZGk=";
inline constexpr const char* kSignatureFixa = "c2lnbmF0dXJlc2lnbmF0dXJlc2lnbmF0dXJl";
inline constexpr const char* kCertificadoFixo = "Y2VydGlmaWNhdGVjZXJ0aWZpY2F0ZQ==";

inline std::string pastaSchemas() { return std::string(VONDREL_SOURCE_ROOT) + "/schemas/nfe"; }

// Signs by appending an enveloped signature with fixed values as the NFe element's last child;
// validates with the schema file it is given; checks the signature by its fixed digest.
class FacadeFicticia : public DFeSSLValores {
 public:
  std::string cnpjCertificado;          // empty: every CNPJ belongs to the certificate
  std::vector<std::string> assinados;   // what each Assinar returned
  std::vector<std::string> chamadas;

  void ValidarCNPJCertificado(const std::string& CNPJDocumento) override {
    chamadas.push_back("ValidarCNPJCertificado " + CNPJDocumento);
    if (!cnpjCertificado.empty() && platform::onlyDigits(CNPJDocumento).substr(0, 8) != cnpjCertificado.substr(0, 8))
      throw EFyxoDFeException("O CNPJ do Documento é diferente do CNPJ do Certificado Digital");
  }

  std::string Assinar(const std::string& ConteudoXML, const std::string& docElement, const std::string& infElement,
                      const std::string&, const std::string&, const std::string&) override {
    chamadas.push_back("Assinar " + docElement + " " + infElement);
    std::string s = SignatureElement(EncontrarURI(ConteudoXML, infElement), true);
    s = platform::replaceAll(s, "<DigestValue></DigestValue>", std::string("<DigestValue>") + kDigestFixo + "</DigestValue>");
    s = platform::replaceAll(s, "<SignatureValue></SignatureValue>",
                             std::string("<SignatureValue>") + kSignatureFixa + "</SignatureValue>");
    s = platform::replaceAll(s, "<X509Certificate></X509Certificate>",
                             std::string("<X509Certificate>") + kCertificadoFixo + "</X509Certificate>");
    std::string xml = ConteudoXML;
    // Signing again replaces the old signature.
    const size_t velha = xml.find("<Signature");
    if (velha != std::string::npos) xml.erase(velha, xml.find("</Signature>", velha) + 12 - velha);
    const size_t fim = xml.rfind("</" + docElement + ">");
    xml.insert(fim, s);
    assinados.push_back(xml);
    return xml;
  }

  bool Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro) override {
    chamadas.push_back("Validar " + ArqSchema);
    auto& v = validadores_[ArqSchema];
    if (!v) v = std::make_unique<nfe::ValidadorSchema>(ArqSchema);
    return v->Validar(ConteudoXML, MsgErro);
  }

  bool VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro,
                           const std::string& infElement) override {
    chamadas.push_back("VerificarAssinatura " + infElement);
    if (ConteudoXML.find(kDigestFixo) != std::string::npos) return true;
    MsgErro = "Assinatura inválida";
    return false;
  }

 private:
  std::map<std::string, std::unique_ptr<nfe::ValidadorSchema>> validadores_;
};

// The event batch as plain values; its writer gives each event its Id and lists the events.
class LoteFicticio : public EventoNFeLote {
 public:
  std::vector<DadosEventoNFe> eventos;

  int Count() const override { return static_cast<int>(eventos.size()); }
  void Clear() override { eventos.clear(); }
  DadosEventoNFe Evento(int i) const override { return eventos.at(static_cast<size_t>(i)); }
  void SetEvento(int i, const DadosEventoNFe& d) override { eventos.at(static_cast<size_t>(i)) = d; }
  void Adicionar(const DadosEventoNFe& d) override { eventos.push_back(d); }
  std::string GerarXML() override {
    std::string xml = "<envEvento>";
    for (auto& e : eventos) {
      const int seq = e.nSeqEvento % 100;
      e.id = "ID" + TpEventoToStr(e.tpEvento) + e.chNFe + (seq < 10 ? "0" : "") + std::to_string(seq);
      xml += "<evento><infEvento Id=\"" + e.id + "\"><chNFe>" + e.chNFe + "</chNFe></infEvento></evento>";
    }
    return xml + "</envEvento>";
  }
};

class CartaCorrecaoFicticia : public CartaCorrecaoNFe {
 public:
  LoteFicticio cce;
  EventoNFeLote& CCe() override { return cce; }
};

// Records every call as one line and answers with the scripted values.
class ContainerGravador : public WebServicesNFe {
 public:
  explicit ContainerGravador(FyxoNFe& nfe) : nfe_(nfe) {}

  std::vector<std::string> chamadas;
  // Envia: the result, and what the authority did to the notes (their protocols).
  bool enviaResultado = true;
  std::function<void(FyxoNFe&)> aoEnviar;
  // Consulta: result, protocol and message, or a protocol per key.
  bool consultaResultado = true;
  std::string consultaProtocolo = "135200000000001";
  std::string consultaMsg = "Autorizado o uso da NF-e";
  // EnvEvento, AdministrarCSCNFCe, DistribuicaoDFe: result, message, and a failure to raise.
  bool eventoResultado = true;
  std::string eventoMsg = "Lote de evento processado";
  std::string eventoXMotivo;
  std::string eventoFalha;  // raised by EnvEventoExecutar when not empty
  bool cscResultado = true;
  std::string cscMsg;
  bool distResultado = true;
  std::string distMsg;

  void EnviarClear() override { chamadas.push_back("Enviar.Clear"); }
  void RetornoClear() override { chamadas.push_back("Retorno.Clear"); }
  bool Envia(const std::string& ALote, bool ASincrono, bool AZipado) override {
    chamadas.push_back("Envia " + ALote + " " + std::to_string(ASincrono) + " " + std::to_string(AZipado));
    if (aoEnviar) aoEnviar(nfe_);
    return enviaResultado;
  }
  void Inutiliza(const std::string& ACNPJ, const std::string& AJustificativa, int Ano, int Modelo, int Serie,
                 int NumeroInicial, int NumeroFinal) override {
    chamadas.push_back("Inutiliza " + ACNPJ + "|" + AJustificativa + "|" + std::to_string(Ano) + "|" +
                       std::to_string(Modelo) + "|" + std::to_string(Serie) + "|" + std::to_string(NumeroInicial) +
                       "|" + std::to_string(NumeroFinal));
  }

  void SetConsultaNFeChave(const std::string& c) override { chamadas.push_back("Consulta.NFeChave " + c); }
  void SetConsultaExtrairEventos(bool e) override {
    chamadas.push_back("Consulta.ExtrairEventos " + std::to_string(e));
  }
  bool ConsultaExecutar() override {
    chamadas.push_back("Consulta.Executar");
    return consultaResultado;
  }
  std::string ConsultaProtocolo() const override { return consultaProtocolo; }
  std::string ConsultaMsg() const override { return consultaMsg; }

  void SetEnvEventoIdLote(int64_t id) override { chamadas.push_back("EnvEvento.idLote " + std::to_string(id)); }
  bool EnvEventoExecutar() override {
    chamadas.push_back("EnvEvento.Executar");
    if (!eventoFalha.empty()) throw EFyxoDFeException(eventoFalha);
    return eventoResultado;
  }
  std::string EnvEventoMsg() const override { return eventoMsg; }
  std::string EnvEventoRetornoXMotivo() const override { return eventoXMotivo; }

  void SetAdministrarCSCNFCe(const std::string& raiz, TpcnIndOperacao op, int id, const std::string& csc) override {
    chamadas.push_back("AdministrarCSCNFCe " + raiz + "|" + std::to_string(op) + "|" + std::to_string(id) + "|" + csc);
  }
  bool AdministrarCSCNFCeExecutar() override {
    chamadas.push_back("AdministrarCSCNFCe.Executar");
    return cscResultado;
  }
  std::string AdministrarCSCNFCeMsg() const override { return cscMsg; }

  void SetDistribuicaoDFe(int uf, const std::string& doc, const std::string& ult, const std::string& nsu,
                          const std::string& chave) override {
    chamadas.push_back("DistribuicaoDFe " + std::to_string(uf) + "|" + doc + "|" + ult + "|" + nsu + "|" + chave);
  }
  bool DistribuicaoDFeExecutar() override {
    chamadas.push_back("DistribuicaoDFe.Executar");
    return distResultado;
  }
  std::string DistribuicaoDFeMsg() const override { return distMsg; }

 private:
  FyxoNFe& nfe_;
};

// A DANFE printer that records each call (operation and the note's number, "*" for every note)
// and writes a small PDF file for the PDF operations.
class ImpressoraGravadora : public FyxoDFeDANFeReport {
 public:
  std::vector<std::string> chamadas;
  std::string pastaPDF;  // where the PDF operations write "<op>.pdf"
  TpcnTipoImpressao tipo = tiRetrato;

  void ImprimirDANFE(const nfe::NFe* n) override { gravar("ImprimirDANFE", n); }
  void ImprimirDANFECancelado(const nfe::NFe* n) override { gravar("ImprimirDANFECancelado", n); }
  void ImprimirDANFEResumido(const nfe::NFe* n) override { gravar("ImprimirDANFEResumido", n); }
  void ImprimirDANFEPDF(const nfe::NFe* n) override { pdf("ImprimirDANFEPDF", n); }
  void ImprimirDANFEPDF(std::ostream& s, const nfe::NFe* n) override {
    gravar("ImprimirDANFEPDF(stream)", n);
    s << "%PDF-1.4 danfe";
  }
  void ImprimirDANFEResumidoPDF(const nfe::NFe* n) override { pdf("ImprimirDANFEResumidoPDF", n); }
  void ImprimirDANFEResumidoPDF(std::ostream& s, const nfe::NFe* n) override {
    gravar("ImprimirDANFEResumidoPDF(stream)", n);
    s << "%PDF-1.4 resumido";
  }
  void ImprimirEVENTO(const nfe::NFe* n) override { gravar("ImprimirEVENTO", n); }
  void ImprimirEVENTOPDF(const nfe::NFe* n) override { pdf("ImprimirEVENTOPDF", n); }
  void ImprimirEVENTOPDF(std::ostream&, const nfe::NFe* n) override { gravar("ImprimirEVENTOPDF(stream)", n); }
  void ImprimirINUTILIZACAO(const nfe::NFe* n) override { gravar("ImprimirINUTILIZACAO", n); }
  void ImprimirINUTILIZACAOPDF(const nfe::NFe* n) override { pdf("ImprimirINUTILIZACAOPDF", n); }
  void ImprimirINUTILIZACAOPDF(std::ostream&, const nfe::NFe* n) override {
    gravar("ImprimirINUTILIZACAOPDF(stream)", n);
  }
  std::string ArquivoPDF() const override { return arquivoPDF_; }
  TpcnTipoImpressao TipoDANFE() const override { return tipo; }

 private:
  void gravar(const std::string& op, const nfe::NFe* n) {
    chamadas.push_back(op + " " + (n ? std::to_string(n->Ide.nNF) : std::string("*")));
  }
  void pdf(const std::string& op, const nfe::NFe* n);
  std::string arquivoPDF_;
};

inline void ImpressoraGravadora::pdf(const std::string& op, const nfe::NFe* n) {
  gravar(op, n);
  arquivoPDF_ = pastaPDF + "/" + op + ".pdf";
  std::ofstream(arquivoPDF_, std::ios::binary) << "%PDF-1.4 " << op;
}

// Hands each component the fakes; keeps the last ones made so tests can script and read them.
class FabricaFicticia : public FabricaServicosDFe {
 public:
  FacadeFicticia* facade = nullptr;
  ContainerGravador* container = nullptr;
  LoteFicticio* lote = nullptr;
  CartaCorrecaoFicticia* carta = nullptr;

  std::unique_ptr<DFeSSLFacade> CriarSSL() override {
    auto f = std::make_unique<FacadeFicticia>();
    facade = f.get();
    return f;
  }
  std::unique_ptr<CartaCorrecaoNFe> CriarCartaCorrecao(FyxoNFe&) override {
    auto c = std::make_unique<CartaCorrecaoFicticia>();
    carta = c.get();
    return c;
  }
  std::unique_ptr<EventoNFeLote> CriarEventoNFe(FyxoNFe&) override {
    auto l = std::make_unique<LoteFicticio>();
    lote = l.get();
    return l;
  }
  std::unique_ptr<WebServicesNFe> CriarWebServices(FyxoNFe& nfe) override {
    auto c = std::make_unique<ContainerGravador>(nfe);
    container = c.get();
    return c;
  }
};

}  // namespace fiscal::teste
