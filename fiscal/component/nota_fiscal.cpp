/*
 * Carries one note from its configured defaults through generating or reading XML, signing,
 * validating, saving, printing and mailing. The tree FNFe feeds the writer FNFeW and is filled by
 * the reader FNFeR; FXMLOriginal holds the current text and FXMLAssinado the signed one.
 * Generating replaces the text from the tree, and signing also copies the signature into the tree
 * so that a later generation can write it again. Validation and the signature check prefer the
 * signed text. Saving and mailing use FXMLOriginal and generate it only when it is empty.
 */
#include "fiscal/component/nota_fiscal.h"

#include <filesystem>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/notas_fiscais.h"
#include "fiscal/component/xml_utf8.h"
#include "fiscal/nfe/leitor.h"
#include "fiscal/vocabulary/entidades_html.h"
#include "fiscal/vocabulary/fyxo_nfe_exception.h"
#include "fiscal/vocabulary/time_zone_conf.h"
#include "fiscal/vocabulary/xml_dfe.h"
#include "platform/text.h"

namespace fiscal {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kCRLF = "\r\n";

// Whether the text holds "<signature" in any letter case, without copying it.
bool contemAssinatura(std::string_view texto) {
  constexpr std::string_view alvo = "signature";
  for (size_t i = texto.find('<'); i != std::string_view::npos; i = texto.find('<', i + 1)) {
    // Each later "<" has even fewer characters after it, so the search can end here.
    if (texto.size() - i - 1 < alvo.size()) return false;
    bool igual = true;
    for (size_t k = 0; k < alvo.size() && igual; ++k)
      igual = static_cast<char>(std::tolower(static_cast<unsigned char>(texto[i + 1 + k]))) == alvo[k];
    if (igual) return true;
  }
  return false;
}

std::string comDelimitador(std::string pasta) {
  // An empty folder stays empty; a slash added to it would point at the root.
  if (!pasta.empty() && pasta.back() != '/' && pasta.back() != '\\') pasta += '/';
  return pasta;
}

}  // namespace

NotaFiscal::NotaFiscal(NotasFiscais& Collection) : FColecao(Collection), FNFeW(FNFe), FNFeR(FNFe) {
  FyxoNFe& c = Componente();
  const ConfiguracoesNFe& cfg = conf();
  nfe::Ide& ide = FNFe.Ide;
  ide.tpNF = tnSaida;
  ide.indPag = ipVista;
  ide.verProc = "FyxoNFe";
  FNFe.Emit.EnderEmit.xPais = "BRASIL";
  FNFe.Emit.EnderEmit.cPais = 1058;
  FNFe.Emit.EnderEmit.nro = "SEM NUMERO";
  FNFe.Dest.EnderDest.xPais = "BRASIL";
  FNFe.Dest.EnderDest.cPais = 1058;
  ide.modelo = cfg.Geral().ModeloDF() == moNFCe ? 65 : 55;
  FNFe.infNFe.Versao = VersaoDFToDbl(cfg.Geral().VersaoDF());
  ide.tpAmb = cfg.WebServices().Ambiente();
  ide.tpEmis = cfg.Geral().FormaEmissao();
  if (FyxoDFeDANFeReport* danfe = c.DANFE()) ide.tpImp = danfe->TipoDANFE();
}

FyxoNFe& NotaFiscal::Componente() const { return FColecao.FyxoNFeOwner(); }
ConfiguracoesNFe& NotaFiscal::conf() const { return Componente().Configuracoes(); }

// ---- texts ----

void NotaFiscal::SetXMLOriginal(const std::string& Value) {
  // A replaced text is no longer the one Assinar produced, so the flag falls here and rises again
  // only at the end of Assinar.
  FAssinaturaAtual = false;
  FXMLOriginal = XMLComoUTF8(Value);
  // A text without a signature empties FXMLAssinado, which makes XMLAssinado sign again when next
  // asked.
  if (contemAssinatura(FXMLOriginal)) FXMLAssinado = FXMLOriginal;
  else FXMLAssinado.clear();
}

const std::string& NotaFiscal::XMLAssinado() {
  // Signs on demand. A note read with its signature is returned as it was read, without signing
  // anew.
  if (FXMLAssinado.empty()) Assinar();
  return FXMLAssinado;
}

// ---- protocol status ----

int NotaFiscal::cStat() const { return FNFe.procNFe.cStat; }
std::string NotaFiscal::Msg() const { return FNFe.procNFe.xMotivo; }
bool NotaFiscal::Confirmada() const { return Componente().CstatConfirmada(cStat()); }
bool NotaFiscal::Processada() const { return Componente().CstatProcessado(cStat()); }
bool NotaFiscal::Cancelada() const { return Componente().CstatCancelada(cStat()); }
std::string NotaFiscal::NumID() const { return platform::onlyDigits(FNFe.infNFe.ID); }

// ---- generation ----

void NotaFiscal::gerar(bool txt) {
  // Kept because generation can give the note another key, which the file name below depends on.
  const std::string idAnterior = FNFe.infNFe.ID;
  const ConfiguracoesNFe& cfg = conf();
  nfe::GeradorOpcoes& g = FNFeW.Gerador.Opcoes;
  g.FormatoAlerta = cfg.Geral().FormatoAlerta();
  g.RetirarAcentos = cfg.Geral().RetirarAcentos();
  g.RetirarEspacos = cfg.Geral().RetirarEspacos();
  g.IdentarXML = cfg.Geral().IdentarXML();
  nfe::NFeWOpcoes& o = FNFeW.Opcoes;
  o.NormatizarMunicipios = cfg.Arquivos().NormatizarMunicipios();
  o.PathArquivoMunicipios = cfg.Arquivos().PathArquivoMunicipios();
  o.CamposFatObrigatorios = cfg.Geral().CamposFatObrigatorios();
  o.ForcarGerarTagRejeicao938 = cfg.Geral().ForcarGerarTagRejeicao938();
  o.ForcarGerarTagRejeicao906 = cfg.Geral().ForcarGerarTagRejeicao906();
  o.GerarTXTSimultaneamente = txt;
  FNFeW.VersaoDF = cfg.Geral().VersaoDF();
  FNFeW.ModeloDF = cfg.Geral().ModeloDF();
  FNFeW.tpAmb = cfg.WebServices().Ambiente();
  FNFeW.tpEmis = cfg.Geral().FormaEmissao();
  if (!txt) {
    g.QuebraLinha = cfg.WebServices().QuebradeLinha();
    // The zoned date-times of every document follow the one process-wide setting.
    TimeZoneConfGlobal().Assign(cfg.WebServices().TimeZoneConf());
    FNFeW.IdCSRT = cfg.RespTec().IdCSRT();
    FNFeW.CSRT = cfg.RespTec().CSRT();
  }

  FNFeW.GerarXml();
  SetXMLOriginal(FNFeW.XML());

  // The file name carries the key, so a new key needs a new name in the same folder: "x/1-nfe.xml"
  // becomes "x/2-nfe.xml" when the ID digits change from 1 to 2. The new file belongs to this note
  // alone, hence the cleared batch flag.
  if (!FNomeArq.empty() && FNFe.infNFe.ID != idAnterior) {
    FNomeArq = CalcularNomeArquivoCompleto({}, fs::path(FNomeArq).parent_path().string());
    FNomeArqDeLote = false;
  }

  // The alerts are those of the latest generation only; Validar puts them in its error text.
  FAlertas.clear();
  for (const std::string& alerta : FNFeW.Alertas()) FAlertas.append(alerta).append(kCRLF);
}

std::string NotaFiscal::GerarXML() {
  gerar(false);
  return FXMLOriginal;
}

std::string NotaFiscal::GerarTXT() {
  // The TXT comes out of the same run as the XML, so this call also replaces FXMLOriginal and
  // clears FAssinaturaAtual.
  gerar(true);
  return FNFeW.Gerador.ArquivoFormatoTXT;
}

// ---- signing ----

void NotaFiscal::Assinar() {
  FyxoNFe& c = Componente();
  DFeSSLFacade& ssl = c.SSL();
  // Done before anything is generated, so a certificate that does not fit the issuer leaves the
  // texts untouched.
  if (!ssl.AntesDeAssinar()) ssl.ValidarCNPJCertificado(FNFe.Emit.CNPJCPF);

  // The signature must cover the present state of the tree, so the text is made afresh even if one
  // exists.
  GerarXML();
  SetXMLOriginal(ssl.Assinar(FXMLOriginal, "NFe", "infNFe"));
  FXMLAssinado = FXMLOriginal;

  nfe::Leitor leitor;
  leitor.setArquivo(FXMLAssinado);
  leitor.setGrupo(leitor.Arquivo());
  // These values go into the tree because the second generation below writes the whole note from
  // it; without them the signature would be lost.
  nfe::Signature& s = FNFe.signature;
  s.URI = leitor.rAtributo("Reference URI=");
  s.DigestValue = leitor.rCampo(tcStr, "DigestValue").AsString();
  s.SignatureValue = leitor.rCampo(tcStr, "SignatureValue").AsString();
  s.X509Certificate = leitor.rCampo(tcStr, "X509Certificate").AsString();

  if (FNFe.Ide.modelo == 65) {
    const nfe::Ide& ide = FNFe.Ide;
    // A foreign identification takes precedence over the CNPJ or CPF; with neither, the recipient
    // passed on is empty.
    std::string destinatario = platform::trim(FNFe.Dest.idEstrangeiro);
    if (destinatario.empty()) destinatario = platform::onlyDigits(FNFe.Dest.CNPJCPF);
    const double versao = FNFe.infNFe.Versao;
    // The QR code includes the digest, so it can be built only after signing.
    FNFe.infNFeSupl.qrCode =
        c.GetURLQRCode(ide.cUF, ide.tpAmb, NumID(), destinatario, ide.dEmi, FNFe.Total.ICMSTot.vNF,
                       FNFe.Total.ICMSTot.vICMS, s.DigestValue, versao);
    if (versao >= 4.0) FNFe.infNFeSupl.urlChave = c.GetURLConsultaNFCe(ide.cUF, ide.tpAmb, versao);
    // The supplementary group lies outside infNFe, so the signature written back from the tree
    // stays valid.
    GerarXML();
    FXMLAssinado = FXMLOriginal;
  }

  // Set last, because both SetXMLOriginal and each GerarXML above clear it.
  FAssinaturaAtual = true;

  const ArquivosConfNFe& arquivos = conf().Arquivos();
  // With saving restricted to processed notes, signing writes no file.
  if (arquivos.Salvar() && !arquivos.SalvarApenasNFeProcessadas()) {
    // A file that holds other notes is never written over by one of them: the note goes under its
    // own name, and that is where it lives from now on.
    if (FNomeArq.empty() || FNomeArqDeLote) {
      FNomeArq = CalcularNomeArquivoCompleto();
      FNomeArqDeLote = false;
    }
    c.Gravar(FNomeArq, FXMLAssinado, {}, true);
  }
}

// Returns the reason for a refusal, or an empty text when the key agrees or no key was authorised.
// The texts are already regenerated when a mismatch is reported, so the caller must check the
// result before saving.
std::string NotaFiscal::regerarMantendoProtocolo() {
  const std::string autorizada = platform::onlyDigits(FNFe.procNFe.chNFe);
  GerarXML();
  // A note authorised under one key is that key for the authority: regenerated under another it
  // would still claim the protocol and be saved as a note that was never authorised.
  if (!autorizada.empty() && NumID() != autorizada)
    return "a chave gerada " + NumID() + " difere da chave autorizada " + autorizada;
  return {};
}

// ---- validation ----

std::string NotaFiscal::textoParaValidar() const { return FXMLAssinado.empty() ? FXMLOriginal : FXMLAssinado; }

void NotaFiscal::Validar() {
  FyxoNFe& c = Componente();
  bool ok = false;
  const TpcnVersaoDF versao = DblToVersaoDF(ok, FNFe.infNFe.Versao);
  const TpcnModeloDF modelo = FNFe.Ide.modelo == 65 ? moNFCe : moNFe;
  const TLayOut layout = c.EhAutorizacao(versao, modelo, FNFe.Ide.cUF) ? LayNfeAutorizacao : LayNfeRecepcao;

  // Only the NFe element is checked, so what surrounds it in the text does not affect the result.
  const std::string documento = ObterDFeXML(textoParaValidar(), "NFe", c.GetNameSpaceURI());
  const std::string schema = c.GerarNomeArqSchema(layout, FNFe.infNFe.Versao);
  // The same bytes found valid against the same schema are not checked again: a note checked
  // before it is stored is sent as it was checked.
  if (!documento.empty() && documento == validado_.documento && schema == validado_.schema) return;
  std::string erro;
  bool valido = false;
  if (documento.empty()) erro = "NFe não encontrada no XML";
  else valido = c.SSL().Validar(documento, schema, erro);
  if (valido) {
    // Only a success is remembered; a note that failed is checked again in full next time.
    validado_ = {schema, documento};
    return;
  }

  // Both texts are stored before the throw, so the schema error stays available in
  // FErroValidacaoCompleto even when the exception carries the short one.
  FErroValidacao = "Falha na validação dos dados da nota: " + std::to_string(FNFe.Ide.nNF) + std::string(kCRLF) + FAlertas;
  FErroValidacaoCompleto = FErroValidacao + std::string(kCRLF) + erro;
  throw EFyxoNFeException(conf().Geral().ExibirErroSchema() ? FErroValidacaoCompleto : FErroValidacao);
}

// Reports a bad signature by returning false instead of throwing. FErroValidacao is shared with
// Validar and left alone on success, so it describes this check only after a false result.
bool NotaFiscal::VerificarAssinatura() {
  FyxoNFe& c = Componente();
  const std::string documento = ObterDFeXML(textoParaValidar(), "NFe", c.GetNameSpaceURI());
  std::string erro;
  bool valida = false;
  if (documento.empty()) erro = "NFe não encontrada no XML";
  else valida = c.SSL().VerificarAssinatura(documento, erro, "infNFe");
  if (!valida)
    FErroValidacao =
        "Falha na validação da assinatura da nota: " + std::to_string(FNFe.Ide.nNF) + std::string(kCRLF) + erro;
  return valida;
}

// ---- reading ----

bool NotaFiscal::LerXML(const std::string& AXML) {
  SetXMLOriginal(AXML);
  lerTexto();
  return true;
}

// Unlike LerXML it does no conversion: the piece must already be UTF-8 and have no XML
// declaration, since one is put in front.
void NotaFiscal::lerXMLDoTexto(std::string_view pedaco) {
  FXMLOriginal.clear();
  FXMLOriginal.reserve(kDeclaracaoUTF8.size() + pedaco.size());
  FXMLOriginal.append(kDeclaracaoUTF8).append(pedaco);
  FAssinaturaAtual = false;
  if (contemAssinatura(pedaco)) FXMLAssinado = FXMLOriginal;
  else FXMLAssinado.clear();
  lerTexto();
}

void NotaFiscal::lerTexto() {
  // The XML entities stay for the reader, which decodes each value once: decoding them here
  // would turn an escaped "<" of a product name into markup. Only the HTML names of accented
  // letters, which XML does not know, are replaced.
  FNFeR.Leitor.setArquivo(DecodificarEntidadesHTMLForaDoXML(FXMLOriginal));
  FNFeR.LerXml();
}

// ---- file names ----

std::string NotaFiscal::CalcularNomeArquivo() const {
  const std::string id = NumID();
  // An ID without digits would give every such note the same name, "-nfe.xml".
  if (id.empty()) throw EFyxoNFeException("ID Inválido. Impossível Salvar XML");
  return id + "-nfe.xml";
}

std::string NotaFiscal::CalcularPathArquivo() {
  ConfiguracoesNFe& cfg = conf();
  // The folder follows either the issue date or the current date, so in the second case the path
  // can change from one call to the next.
  const platform::DateTime data =
      cfg.Arquivos().EmissaoPathNFe() ? platform::DateTime(FNFe.Ide.dEmi) : cfg.Clock().now();
  return comDelimitador(cfg.Arquivos().GetPathNFe(data, FNFe.Emit.CNPJCPF, FNFe.Emit.IE, FNFe.Ide.modelo));
}

std::string NotaFiscal::CalcularNomeArquivoCompleto(std::string NomeArquivo, std::string PathArquivo) {
  if (NomeArquivo.empty()) NomeArquivo = CalcularNomeArquivo();
  // A folder inside the name wins over PathArquivo: "a/n.xml" with path "b" stays "a/n.xml", while
  // "n.xml" becomes "b/n.xml". Without either folder the configured one is used.
  if (fs::path(NomeArquivo).has_parent_path()) return NomeArquivo;
  if (!PathArquivo.empty()) return comDelimitador(PathArquivo) + NomeArquivo;
  return CalcularPathArquivo() + NomeArquivo;
}

// ---- saving ----

bool NotaFiscal::GravarXML(const std::string& NomeArquivo, const std::string& PathArquivo) {
  // An existing text is saved as it stands; changes made to the tree since then need GerarXML
  // first.
  if (FXMLOriginal.empty()) GerarXML();
  FNomeArq = CalcularNomeArquivoCompleto(NomeArquivo, PathArquivo);
  return Componente().Gravar(FNomeArq, FXMLOriginal, {}, true);
}

bool NotaFiscal::GravarTXT(const std::string& NomeArquivo, const std::string& PathArquivo) {
  // Generated first, so a note never written before has its key for the file name.
  if (FXMLOriginal.empty()) GerarXML();
  FNomeArq = CalcularNomeArquivoCompleto(NomeArquivo, PathArquivo);
  // Runs before FNomeArq is used below, as generation may rename the file. FNomeArq keeps its .xml
  // name; only the path written gets .txt.
  const std::string txt = GerarTXT();
  // A TXT file is plain records: no XML declaration in front.
  return Componente().GravarTexto(fs::path(FNomeArq).replace_extension(".txt").string(), txt);
}

bool NotaFiscal::GravarStream(std::stringstream& AStream) {
  if (FXMLOriginal.empty()) GerarXML();
  AStream.str({});
  // Emptying the content does not reset the state flags, and a stream already read to its end
  // would refuse the write.
  AStream.clear();
  AStream.write(FXMLOriginal.data(), static_cast<std::streamsize>(FXMLOriginal.size()));
  return true;
}

// ---- printing and e-mail ----

namespace {

FyxoDFeDANFeReport& impressora(FyxoNFe& c) {
  FyxoDFeDANFeReport* danfe = c.DANFE();
  if (!danfe)
    throw EFyxoNFeException("Componente DA" + ModeloDFToPrefixo(c.Configuracoes().Geral().ModeloDF()) +
                            " não associado.");
  return *danfe;
}

}  // namespace

void NotaFiscal::Imprimir() { impressora(Componente()).ImprimirDANFE(&FNFe); }
void NotaFiscal::ImprimirPDF() { impressora(Componente()).ImprimirDANFEPDF(&FNFe); }

bool NotaFiscal::ImprimirPDF(std::stringstream& AStream) {
  // Fetched first, so a missing printer throws before the caller's stream is emptied.
  FyxoDFeDANFeReport& danfe = impressora(Componente());
  AStream.str({});
  AStream.clear();
  danfe.ImprimirDANFEPDF(AStream, &FNFe);
  return true;
}

void NotaFiscal::EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                             const std::vector<std::string>* sMensagem, bool EnviaPDF,
                             const std::vector<std::string>* sCC, const std::vector<std::string>* Anexos,
                             const std::vector<std::string>* sReplyTo) {
  FyxoNFe& c = Componente();
  if (!c.MAIL()) throw EFyxoNFeException("Componente FyxoMail não associado");
  // A copy, so the PDF added below does not appear in the caller's list.
  std::vector<std::string> anexos = Anexos ? *Anexos : std::vector<std::string>{};
  std::stringstream xml;
  GravarStream(xml);
  if (EnviaPDF) {
    // Without a printer the message goes out with no PDF, whereas ImprimirPDF throws.
    if (FyxoDFeDANFeReport* danfe = c.DANFE()) {
      danfe->ImprimirDANFEPDF(&FNFe);
      anexos.push_back(danfe->ArquivoPDF());
    }
  }
  // NumID is read after GravarStream, which may have had to generate the note and its key.
  c.EnviarEmail(sPara, sAssunto, sMensagem, sCC, &anexos, &xml, NumID() + "-nfe.xml", sReplyTo, nullptr);
}

}  // namespace fiscal
