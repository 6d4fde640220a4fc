#pragma once
// The file settings group: where documents, schemas and the external address table lie, and the
// composition of the folder of every saved document (base folder, then the CNPJ, state
// registration, model, date and literal levels in the order of OrdenacaoPath). Composed folders
// are created with their parents when missing.

#include <string>

#include "fiscal/component/settings/download_conf.h"
#include "fiscal/component/settings/ordenacao_path.h"
#include "fiscal/vocabulary/tp_evento.h"
#include "platform/datetime.h"
#include "platform/ini_file.h"

namespace fiscal {

class Configuracoes;

class ArquivosConf {
 public:
  explicit ArquivosConf(Configuracoes& configuracoes) : configuracoes_(configuracoes) {}
  virtual ~ArquivosConf() = default;
  ArquivosConf(const ArquivosConf&) = delete;
  ArquivosConf& operator=(const ArquivosConf&) = delete;

  virtual void Assign(const ArquivosConf& de);
  virtual void GravarIni(platform::IniFile& ini);
  virtual void LerIni(platform::IniFile& ini);

  // With an owner, an empty folder reads as the install folder's "Docs"; the value read is
  // trimmed, ends with a delimiter and is kept.
  const std::string& PathSalvar();
  void setPathSalvar(const std::string& valor) { pathSalvar_ = valor; }
  // Likewise, with "Schemas".
  const std::string& PathSchemas();
  // The folder the schemas are read from: PathSchemas, or the program's bundled schemas when no
  // folder was set and the install folder's "Schemas" holds none.
  std::string PastaSchemasEfetiva();
  void setPathSchemas(const std::string& valor) { pathSchemas_ = valor; }
  // With an owner, an empty path reads as the install folder's file named after the address
  // table's resource, with ".ini".
  const std::string& IniServicos();
  void setIniServicos(const std::string& valor) { iniServicos_ = valor; }
  bool Salvar() const { return salvar_; }
  void setSalvar(bool valor) { salvar_ = valor; }
  bool AdicionarLiteral() const { return adicionarLiteral_; }
  void setAdicionarLiteral(bool valor) { adicionarLiteral_ = valor; }
  bool SepararPorCNPJ() const { return separarPorCNPJ_; }
  void setSepararPorCNPJ(bool valor) { separarPorCNPJ_ = valor; }
  bool SepararPorIE() const { return separarPorIE_; }
  void setSepararPorIE(bool valor) { separarPorIE_ = valor; }
  bool SepararPorModelo() const { return separarPorModelo_; }
  void setSepararPorModelo(bool valor) { separarPorModelo_ = valor; }
  fiscal::OrdenacaoPath& OrdenacaoPath() { return ordenacaoPath_; }
  const fiscal::OrdenacaoPath& OrdenacaoPath() const { return ordenacaoPath_; }
  bool SepararPorAno() const { return separarPorAno_; }
  void setSepararPorAno(bool valor) { separarPorAno_ = valor; }
  bool SepararPorMes() const { return separarPorMes_; }
  // False also turns SepararPorDia off.
  void setSepararPorMes(bool valor);
  bool SepararPorDia() const { return separarPorDia_; }
  // True also turns SepararPorMes on.
  void setSepararPorDia(bool valor);
  DownloadConf& DownloadDFe() { return downloadDFe_; }
  const DownloadConf& DownloadDFe() const { return downloadDFe_; }

  // Composes the folder of a document and creates it when missing. An empty APath starts from
  // PathSalvar; a null Data means now.
  virtual std::string GetPath(const std::string& APath, const std::string& ALiteral,
                              const std::string& CNPJ = {}, const std::string& IE = {},
                              const platform::DateTime& Data = {},
                              const std::string& ModeloDescr = {});
  std::string GetPathDownload(const std::string& xNome, const std::string& CNPJ = {},
                              const std::string& IE = {}, const platform::DateTime& Data = {});
  std::string GetPathDownloadEvento(TpcnTpEvento tipoEvento, const std::string& xNome,
                                    const std::string& CNPJ = {}, const std::string& IE = {},
                                    const platform::DateTime& Data = {});

 protected:
  Configuracoes& configuracoes_;
  // The event type's level, when AdicionarLiteral asks for it, added to a composed folder.
  std::string comNivelEvento(std::string pasta, TpcnTpEvento tipoEvento);

 private:
  std::string pastaPadrao(const std::string& campo, const char* subpasta) const;
  std::string iniServicosPadrao() const;
  std::string baseDownload(const std::string& xNome);

  std::string pathSalvar_;
  std::string pathSchemas_;
  std::string iniServicos_;
  bool salvar_ = true;
  bool adicionarLiteral_ = false;
  bool separarPorCNPJ_ = false;
  bool separarPorIE_ = false;
  bool separarPorModelo_ = false;
  fiscal::OrdenacaoPath ordenacaoPath_;
  bool separarPorAno_ = false;
  bool separarPorMes_ = false;
  bool separarPorDia_ = false;
  DownloadConf downloadDFe_;
};

// The official schemas that come with the program, no delimiter at the end: schemas/nfe of the
// program's data folder (<prefix>/share/vondrel when installed, the build's copy in a build
// folder), or where an installation would keep it when the program has none.
std::string PastaSchemasDoPrograma();

}  // namespace fiscal
