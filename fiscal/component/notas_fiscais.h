#pragma once
// The NF-e component's ordered collection of notes. The fiscal windows clear it, add notes and
// fill their trees, or load notes from XML texts; the component signs, validates and sends them
// through it, the services apply protocols to them, and the DANFE printers read them when asked
// for no single note. It splits a text holding several NF-e documents into notes and writes all
// notes as XML files or as one TXT file.

#include <istream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fiscal/component/nota_fiscal.h"
#include "fiscal/component/notas_carregadas.h"

namespace fiscal {

class FyxoNFe;

class NotasFiscais : public NotasCarregadas {
 public:
  explicit NotasFiscais(FyxoNFe& AOwner);
  ~NotasFiscais() override;

  FyxoNFe& FyxoNFeOwner() const { return FFyxoNFe; }

  NotaFiscal& Add();
  // Inserts a new note at a position from 0 to Count().
  NotaFiscal& Insert(int Index);
  // Raises std::out_of_range for a position outside the collection.
  NotaFiscal& Items(int Index);
  const NotaFiscal& Items(int Index) const;
  int Count() const override { return static_cast<int>(FItens.size()); }
  void Clear();

  // NotasCarregadas: the tree of each note, for the printers.
  const nfe::NFe& NFe(int index) const override { return Items(index).NFe(); }

  void GerarNFe();
  // Signs (and validates) every note it can; with more than one note, every failure is raised
  // at the end in one EFyxoNFeException, a line per note: "Nota <i> (chave <key>): <motivo>".
  // A single note raises its own error.
  void Assinar();
  // Assinar for the notes not signed yet: a note signed already (and perhaps kept as the version
  // sent) goes as it stands, never signed a second time.
  void AssinarPendentes();
  void Validar();
  // Gathers each failing note's error in Erros; never raises.
  bool VerificarAssinatura(std::string& Erros);
  // Applies the business rules to every note in order; Erros gathers each failing note's text
  // once (a text already there is not added again). True when every note passed.
  bool ValidarRegrasdeNegocios(std::string& Erros);

  // Add the notes found in a text; true when the collection holds any note afterwards. Every
  // note that cannot be read (cut short, unreadable, or with AGerarNFe a key that no longer
  // matches its protocol) is named in one EFyxoNFeException, and no note of the text is kept.
  bool LoadFromFile(const std::string& CaminhoArquivo, bool AGerarNFe = false);
  bool LoadFromStream(std::istream& AStream, bool AGerarNFe = false);
  bool LoadFromString(const std::string& AXMLString, bool AGerarNFe = false);

  // Appends a note read from an INI text (or the file it names); true when the collection holds
  // any note. A failure of the reader propagates and the appended note stays.
  bool LoadFromIni(const std::string& AIniString);
  // The INI text of the first note; empty text when there is none.
  std::string GerarIni() const;

  bool GravarXML(const std::string& APathNomeArquivo = {});
  bool GravarTXT(const std::string& APathNomeArquivo = {});

  // Raises "Componente DANFE não associado." without a printer.
  void VerificarDANFE() const;
  void Imprimir();
  void ImprimirCancelado();
  void ImprimirResumido();
  void ImprimirPDF();
  void ImprimirPDF(std::stringstream& AStream);
  void ImprimirResumidoPDF();
  void ImprimirResumidoPDF(std::stringstream& AStream);

 private:
  // The notes of a text already held as UTF-8 without declaration; returns how many were added.
  int carregarTexto(const std::string& texto, bool AGerarNFe);
  template <typename F>
  void emCadaNota(F operacao);
  // "Nota <posição>", with " (chave <key>)" when the key is known.
  static std::string nomeDaNota(size_t posicao, const std::string& chave);

  FyxoNFe& FFyxoNFe;
  std::vector<std::unique_ptr<NotaFiscal>> FItens;
};

}  // namespace fiscal
