#pragma once
// A batch of fiscal events under one batch number, and the writer that turns it into the envEvento
// message of the national NF-e layout. Bad or missing data never stops the writer: it records
// alert lines in ListaDeAlertas and writes the message all the same (the event service validates
// it against the schemas instead). The loaders fill the batch from an event file, an event text
// or a whole batch described as INI text. The NF-e component reaches it through
// EventoNFeComponente.

#include <cstdint>
#include <memory>
#include <string>

#include "fiscal/nfe/fyxo_xml_writer.h"
#include "fiscal/webservices/events/inf_evento.h"

namespace fiscal::webservices {

class EventoNFe : public xmlbase::FyxoXmlWriter {
 public:
  // The national NF-e namespace, declared on envEvento and on each evento.
  static constexpr const char* kNameSpace = "http://www.portalfiscal.inf.br/nfe";

  EventoNFe() = default;

  int64_t idLote = 0;
  InfEventoCollection Evento;
  std::string Versao;    // written in every versao attribute and in verEvento ("1.00")
  std::string XmlEnvio;  // the last message GerarXml wrote

  // Replaces the batch's entries by copies of the given list's.
  void SetEvento(const InfEventoCollection& Value) { Evento = Value; }
  xmlbase::FyxoXmlWriterOptions& GetOpcoes() { return Opcoes(); }
  // The writer takes the given options' values.
  void SetOpcoes(const xmlbase::FyxoXmlWriterOptions& Value) { Opcoes() = Value; }

  std::unique_ptr<xmlbase::FyxoXmlWriterOptions> CreateOptions() override;
  // Writes the whole batch into Document and XmlEnvio: one line, no declaration, no empty-element
  // shorthand. The event identifiers it computes are stored back into the entries. Always true.
  bool GerarXml() override;
  // The file name of a batch of that type; raises EventoException for a type without one.
  std::string ObterNomeArquivo(TpcnTpEvento tpEvento);

  // Appends the event of a file (read as its XML declaration says: UTF-8 when there is none).
  bool LerXML(const std::string& CaminhoArquivo);
  // Appends one entry read from an event document (procEventoNFe, envEvento, retEnvEvento or a
  // lone evento); the entry is appended even when the text cannot be read, and false is returned.
  bool LerXMLFromString(const std::string& AXML);
  // Replaces the batch by the events of an INI text or file; with CCe every event is a correction
  // letter.
  bool LerFromIni(const std::string& AIniString, bool CCe = false);

 private:
  using XmlNode = xmlbase::XmlNode;
  void gerarEvento(InfEventoCollectionItem& entrada, XmlNode raiz);
  XmlNode gerarInfEvento(InfEvento& evento);
  void gerarDocumentoAutor(XmlNode pai, const InfEvento& evento);
  void gerarDetEvento(XmlNode infEvento, const InfEvento& evento);
  void gerarEPEC(XmlNode det, const InfEvento& evento);
  void gerarDestEPEC(XmlNode det, const DetEvento& d, bool completo);
  void gerarDetPag(XmlNode det, const detPagCollectionItem& pag);
  // Appends a node AddNode made (nothing when it made none); returns it.
  static XmlNode anexar(XmlNode pai, XmlNode filho);
  XmlNode campo(XmlNode pai, xmlbase::TFyxoTipoCampo tipo, const char* id, const char* tag, int min, int max,
                int ocorrencias, const nfe::ValorCampo& valor, const char* descricao = "");
};

}  // namespace fiscal::webservices
