/*
 * Builds the NF-e component on the shared fiscal base and answers the questions its services ask:
 * names, status classes, schema files and service addresses, mostly worked out from the settings.
 * The notes are made first, then the factory supplies the service parts, which may be null and are
 * checked where they are used. The second half is the printer's end of the component-printer link.
 * Each end stores its new pointer before calling the other, so the mutual calls stop at the
 * equality test that opens each setter.
 */
#include "fiscal/component/fyxo_nfe.h"

#include "fiscal/vocabulary/fyxo_nfe_exception.h"
#include "platform/text.h"

namespace fiscal {

FyxoNFe::FyxoNFe(FabricaServicosDFe* fabrica)
    : FyxoDFe(&FyxoNFe::CriarConfiguracoesNFe, fabrica) {
  // The facade took the base's (empty) namespace while the base was being made.
  SSL().setNameSpaceURI(GetNameSpaceURI());
  notasFiscais_ = std::make_unique<fiscal::NotasFiscais>(*this);
  cartaCorrecao_ = Fabrica().CriarCartaCorrecao(*this);
  eventoNFe_ = Fabrica().CriarEventoNFe(*this);
  inutNFe_ = Fabrica().CriarInutNFe(*this);
  webServices_ = Fabrica().CriarWebServices(*this);
}

FyxoNFe::~FyxoNFe() {
  // Unlinks while this object is still whole, because the printer calls back into DANFE() and
  // SetDANFE.
  SetDANFE(nullptr);
  // Freed in the reverse of the order they were made, before the base's parts: the services
  // container refers to the notes and the event batch, so it goes first.
  webServices_.reset();
  inutNFe_.reset();
  eventoNFe_.reset();
  cartaCorrecao_.reset();
  notasFiscais_.reset();
}

// Static because it is handed to the base constructor, before this class's members and overrides
// exist. Configuracoes() casts to ConfiguracoesNFe without a check, so this must go on making that
// type.
std::unique_ptr<Configuracoes> FyxoNFe::CriarConfiguracoesNFe(FyxoDFe& dono) {
  return std::make_unique<ConfiguracoesNFe>(&dono);
}

std::string FyxoNFe::GetNomeModeloDFe() const { return ModeloDFToPrefixo(Configuracoes().Geral().ModeloDF()); }

std::string FyxoNFe::GetNameSpaceURI() const { return "http://www.portalfiscal.inf.br/nfe"; }

std::string FyxoNFe::NomeServicoToNomeSchema(const std::string& NomeServico) const {
  bool ok = false;
  const TLayOut layout = ServicoToLayOut(ok, NomeServico);
  if (!ok) return {};
  return SchemaNFeToStr(LayOutToSchema(layout));
}

bool FyxoNFe::CstatConfirmada(int AValue) const { return AValue == 100 || AValue == 150; }
bool FyxoNFe::CstatProcessado(int AValue) const { return AValue == 100 || AValue == 150; }
// Cancelamento tests the event's reply against its own list (135, 136, 155), so a change here does
// not reach it.
bool FyxoNFe::CstatCancelada(int AValue) const {
  return AValue == 101 || AValue == 135 || AValue == 151 || AValue == 155;
}

// For ve310 only the pair moNFCe and 13 is refused: moNFCe with 35 gives true, with 13 false.
bool FyxoNFe::EhAutorizacao(TpcnVersaoDF AVersao, TpcnModeloDF AModelo, int AUFCodigo) const {
  if (AVersao == ve400) return true;
  if (AVersao == ve310) return !(AModelo == moNFCe && AUFCodigo == 13);
  return false;
}

// The first match wins, so text holding both <infNFe and <infEvento is taken as a note. An event
// whose tpEvento is missing, unclosed or not listed falls to schEnvCCe, and text with none of the
// markers to schNfe.
TSchemaNFe FyxoNFe::IdentificaSchema(const std::string& AXML) const {
  if (AXML.find("<infNFe") != std::string::npos) return schNfe;
  if (AXML.find("<infCanc") != std::string::npos) return schcancNFe;
  if (AXML.find("<infInut") != std::string::npos) return schInutNFe;
  if (AXML.find("<infEvento") != std::string::npos) {
    std::string tpEvento;
    const size_t ini = AXML.find("<tpEvento>");
    if (ini != std::string::npos) {
      const size_t dentro = ini + std::string("<tpEvento>").size();
      const size_t fim = AXML.find("</tpEvento>", dentro);
      if (fim != std::string::npos) tpEvento = platform::trim(AXML.substr(dentro, fim - dentro));
    }
    if (tpEvento == "110111") return schEnvEventoCancNFe;
    if (tpEvento == "210200" || tpEvento == "210210" || tpEvento == "210220" || tpEvento == "210240")
      return schEnvConfRecebto;
    if (tpEvento == "110140") return schEnvEPEC;
    return schEnvCCe;
  }
  return schNfe;
}

std::string FyxoNFe::GerarNomeArqSchema(TLayOut ALayOut, double VersaoServico) {
  const std::string schema = NomeServicoToNomeSchema(LayOutToServico(ALayOut));
  if (schema.empty()) return {};
  std::string arquivo;
  AchaArquivoSchema(schema, VersaoServico, arquivo);
  return arquivo;
}

// Composes the path without looking for the file. With folder "schemas" and version 1, the result
// is "schemas/", the event's schema name, then "_v1.00.xsd"; for schEnvEPEC the model prefix comes
// before "_v". Version 0 gives an empty string.
std::string FyxoNFe::GerarNomeArqSchemaEvento(TSchemaNFe ASchemaEventoNFe, double VersaoServico) {
  if (VersaoServico == 0) return {};
  std::string pasta = Configuracoes().Arquivos().PastaSchemasEfetiva();
  if (!pasta.empty() && pasta.back() != '/' && pasta.back() != '\\') pasta += '/';
  return pasta + SchemaEventoToStr(ASchemaEventoNFe) + (ASchemaEventoNFe == schEnvEPEC ? GetNomeModeloDFe() : "") +
         "_v" + platform::formatFixed(VersaoServico, 2, '.') + ".xsd";
}

// A linked source is returned even when it holds no notes; only the component's own list is tested
// for being empty.
NotasCarregadas* FyxoNFe::Notas() const {
  if (NotasCarregadas* fonte = notas_.get()) return fonte;
  return notasFiscais_ && notasFiscais_->Count() > 0 ? notasFiscais_.get() : nullptr;
}

void FyxoNFe::SetStatus(TStatusFyxoNFe stNewStatus) {
  if (stNewStatus == status_) return;
  // Stored before the event fires, so a handler reading Status() sees the new value.
  status_ = stNewStatus;
  if (OnStatusChange) OnStatusChange(*this);
}

// A printer linked to another component is taken over: its SetFyxoNFE makes the former component
// drop it.
void FyxoNFe::SetDANFE(FyxoDFeDANFeReport* Value) {
  FyxoDFeDANFeReport* anterior = danfe_.get();
  if (Value == anterior) return;
  danfe_.set(Value);
  if (anterior && anterior->FyxoNFE() == this) anterior->SetFyxoNFE(nullptr);
  if (Value) Value->SetFyxoNFE(this);
}

void FyxoNFe::EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                          const std::vector<std::string>* sMensagem, const std::vector<std::string>* sCC,
                          const std::vector<std::string>* Anexos, std::istream* StreamNFe, const std::string& NomeArq,
                          const std::vector<std::string>* sReplyTo, const std::vector<std::string>* sBCC) {
  SetStatus(stNFeEmail);
  try {
    FyxoDFe::EnviarEmail(sPara, sAssunto, sMensagem, sCC, Anexos, StreamNFe, NomeArq, sReplyTo, sBCC);
  } catch (...) {
    // The status returns to idle on failure too, before the error goes on to the caller.
    SetStatus(stIdle);
    throw;
  }
  SetStatus(stIdle);
}

void FyxoNFe::LerServicoDeParams(TLayOut LayOutServico, double& Versao, std::string& URL, std::string& Servico,
                                 std::string& SoapAction) {
  const auto& conf = Configuracoes();
  std::string autorizador;
  switch (conf.Geral().FormaEmissao()) {
    case teSVCAN: autorizador = "SVC-AN"; break;
    case teSVCRS: autorizador = "SVC-RS"; break;
    default: autorizador = conf.WebServices().UF(); break;
  }
  // Versao's incoming value is ignored: the lookup starts from the layout version in the settings.
  Versao = VersaoDFToDbl(conf.Geral().VersaoDF());
  URL.clear();
  Servico.clear();
  SoapAction.clear();
  FyxoDFe::LerServicoDeParams(GetNomeModeloDFe(), autorizador, conf.WebServices().Ambiente(),
                              LayOutToServico(LayOutServico), Versao, URL, Servico, SoapAction);
}

// Looks up by the configured state whatever the emission form. A version of 4 comes back as
// "4.00".
std::string FyxoNFe::LerVersaoDeParams(TLayOut LayOutServico) {
  const auto& conf = Configuracoes();
  const double versao =
      FyxoDFe::LerVersaoDeParams(GetNomeModeloDFe(), conf.WebServices().UF(), conf.WebServices().Ambiente(),
                                 LayOutToServico(LayOutServico), VersaoDFToDbl(conf.Geral().VersaoDF()));
  return platform::formatFixed(versao, 2, '.');
}

// ---- the printer's side of the link ----

struct FyxoDFeDANFeReport::LinkNFe {
  platform::Link<FyxoNFe> link;
};

FyxoDFeDANFeReport::FyxoDFeDANFeReport() : fyxoNFe_(new LinkNFe) {}

FyxoDFeDANFeReport::~FyxoDFeDANFeReport() {
  // Must precede the delete, since unlinking reads and writes the link held in fyxoNFe_.
  SetFyxoNFE(nullptr);
  delete fyxoNFe_;
}

FyxoNFe* FyxoDFeDANFeReport::FyxoNFE() const { return fyxoNFe_->link.get(); }

void FyxoDFeDANFeReport::SetFyxoNFE(FyxoDFe* Value) {
  if (Value == fyxoNFe_->link.get()) return;
  auto* nfe = dynamic_cast<FyxoNFe*>(Value);
  // Raised before anything changes, so a refused component leaves the present link as it was.
  if (Value && !nfe) throw EFyxoNFeException("FyxoDANFE.NFE deve ser do tipo TFyxoNFe");
  FyxoNFe* anterior = fyxoNFe_->link.get();
  fyxoNFe_->link.set(nfe);
  if (anterior && anterior->DANFE() == this) anterior->SetDANFE(nullptr);
  if (nfe) nfe->SetDANFE(this);
}

}  // namespace fiscal
