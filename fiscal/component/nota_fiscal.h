#pragma once
// One NF-e or NFC-e of the NF-e component's notes: its object tree with the tree's writer and
// reader, and the texts the document goes through (the XML as generated or loaded, the signed XML,
// the writer's alerts, the validation errors and the file it was saved to or loaded from). It
// generates, signs (adding the NFC-e QR code), validates, verifies, saves, prints and e-mails
// itself, and reports the status of its authorisation protocol.
//
// XML texts are held as UTF-8 behind the UTF-8 declaration (xml_utf8.h).

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fiscal/nfe/nfe.h"
#include "fiscal/nfe/nfe_r.h"
#include "fiscal/nfe/nfe_w.h"

namespace fiscal {

class FyxoNFe;
class NotasFiscais;
class ConfiguracoesNFe;

class NotaFiscal {
 public:
  // A new note preset from the component's settings (and its DANFE printer's layout kind).
  explicit NotaFiscal(NotasFiscais& Collection);
  NotaFiscal(const NotaFiscal&) = delete;
  NotaFiscal& operator=(const NotaFiscal&) = delete;

  nfe::NFe& NFe() { return FNFe; }
  const nfe::NFe& NFe() const { return FNFe; }

  const std::string& NomeArq() const { return FNomeArq; }
  void SetNomeArq(const std::string& Value) {
    FNomeArq = Value;
    FNomeArqDeLote = false;
  }

  // XML reads the note's XML; writing it reads the text into the tree (LerXML).
  const std::string& XML() const { return FXMLOriginal; }
  void SetXML(const std::string& Value) { LerXML(Value); }
  const std::string& XMLOriginal() const { return FXMLOriginal; }
  // Stores the text as UTF-8; a signed text is also the signed XML, any other empties it.
  void SetXMLOriginal(const std::string& Value);
  // Signs the note first when it has no signed XML.
  const std::string& XMLAssinado();
  void SetXMLAssinado(const std::string& Value) {
    FXMLAssinado = Value;
    FAssinaturaAtual = !Value.empty();
  }
  // Whether the note holds the signed XML of its last signature (or one set as the signed text):
  // a text regenerated or read since, even one carrying an older signature, is not.
  bool Assinada() const { return FAssinaturaAtual && !FXMLAssinado.empty(); }

  // From the protocol part of the tree.
  bool Confirmada() const;
  bool Processada() const;
  bool Cancelada() const;
  int cStat() const;
  std::string Msg() const;
  // The digits of infNFe's Id: the 44-digit access key.
  std::string NumID() const;

  const std::string& Alertas() const { return FAlertas; }
  const std::string& ErroValidacao() const { return FErroValidacao; }
  const std::string& ErroValidacaoCompleto() const { return FErroValidacaoCompleto; }
  const std::string& ErroRegrasdeNegocios() const { return FErroRegrasdeNegocios; }
  // The warnings of the last ValidarRegrasdeNegocios: rules the authority applies only to some
  // goods, states or dates, which refuse nothing here (one line each, ended by CR LF).
  const std::string& AvisoRegrasdeNegocios() const { return FAvisoRegrasdeNegocios; }

  // Writes the tree with the settings' writer options; the XML becomes XMLOriginal.
  std::string GerarXML();
  // Writes the tree in the TXT layout (the XML written beside it becomes XMLOriginal).
  std::string GerarTXT();
  // Checks the certificate's company (unless a before-signing handler is set), generates, signs,
  // reads the signature back, adds the NFC-e QR code and consultation address, and saves when
  // the file settings ask for it.
  void Assinar();
  // Schema validation of the signed (or else original) XML; raises EFyxoNFeException.
  void Validar();
  // False with ErroValidacao filled when the signature does not hold; never raises.
  bool VerificarAssinatura();
  // The tax authority's business rules applied to the tree (rules/validador_regras.h) at the
  // component's current time in its web-service time zone; true when every rule passed.
  // ErroRegrasdeNegocios is left holding the failed rules' messages (empty on success), and
  // AvisoRegrasdeNegocios the warnings, which do not make it false.
  bool ValidarRegrasdeNegocios();
  // True when the access key in infNFe.ID agrees with the note's fields.
  bool ValidarConcatChave() const;
  // Reads an XML text (a note or a processed note) into the tree and keeps it as XMLOriginal.
  bool LerXML(const std::string& AXML);

  // The NF-e as INI text (fiscal/component/ini): reads the text (or the file it names) into the
  // tree and generates the XML; every failure is raised and leaves what was read.
  bool LerArqIni(const std::string& AIniString);
  // The INI text of the tree; raises EFyxoNFeException without a valid access key.
  std::string GerarNFeIni() const;

  bool GravarXML(const std::string& NomeArquivo = {}, const std::string& PathArquivo = {});
  bool GravarTXT(const std::string& NomeArquivo = {}, const std::string& PathArquivo = {});
  // Empties the stream and writes XMLOriginal (generated first when empty) into it.
  bool GravarStream(std::stringstream& AStream);

  void EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                   const std::vector<std::string>* sMensagem = nullptr, bool EnviaPDF = true,
                   const std::vector<std::string>* sCC = nullptr, const std::vector<std::string>* Anexos = nullptr,
                   const std::vector<std::string>* sReplyTo = nullptr);

  // DANFE printing through the component's printer.
  void Imprimir();
  void ImprimirPDF();
  bool ImprimirPDF(std::stringstream& AStream);

  // NumID + "-nfe.xml"; raises "ID Inválido. Impossível Salvar XML" without a key.
  std::string CalcularNomeArquivo() const;
  // The notes folder of the file settings, ending with a delimiter (created when missing).
  std::string CalcularPathArquivo();
  std::string CalcularNomeArquivoCompleto(std::string NomeArquivo = {}, std::string PathArquivo = {});

  FyxoNFe& Componente() const;

 private:
  friend class NotasFiscais;
  // LerXML of a piece of a text the collection already holds as UTF-8 without declaration.
  void lerXMLDoTexto(std::string_view pedaco);
  // NomeArq becomes the file the note was loaded from; `lote`: the file holds other notes too.
  void definirArquivoCarregado(const std::string& arquivo, bool lote) {
    FNomeArq = arquivo;
    FNomeArqDeLote = lote;
  }
  // GerarXML of a loaded note; a note with a protocol must keep the key it was authorised under:
  // the text of the refusal when the regenerated key differs, else empty.
  std::string regerarMantendoProtocolo();
  void lerTexto();
  // GerarXML and GerarTXT: the writer run with the settings copied in.
  void gerar(bool txt);
  std::string textoParaValidar() const;
  ConfiguracoesNFe& conf() const;

  NotasFiscais& FColecao;
  nfe::NFe FNFe;
  nfe::NFeW FNFeW;
  nfe::NFeR FNFeR;
  std::string FXMLAssinado;
  std::string FXMLOriginal;
  std::string FAlertas;
  std::string FErroValidacao;
  std::string FErroValidacaoCompleto;
  // The last document Validar found valid, and the schema it was checked against.
  struct Validado {
    std::string schema;
    std::string documento;
  } validado_;
  std::string FErroRegrasdeNegocios;
  std::string FAvisoRegrasdeNegocios;
  std::string FNomeArq;
  // FNomeArq is a file holding other notes as well, never to be written over by this one.
  bool FNomeArqDeLote = false;
  // FXMLAssinado is what Assinar (or SetXMLAssinado) left, untouched by a regeneration or read.
  bool FAssinaturaAtual = false;
};

}  // namespace fiscal
