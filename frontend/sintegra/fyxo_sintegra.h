#pragma once
// The Sintegra file component: holds the records of one file in typed lists, one per register type,
// and writes them in the order of the scheme (ICMS agreement 57/95), closing with the totals of
// register 90. After every generation, successful or not, the lists are empty again; the single
// records (10, 11, 88EC, 88SF) keep their values.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "frontend/sintegra/registros_complementares.h"
#include "frontend/sintegra/registros_documentos.h"
#include "frontend/sintegra/sintegra_layouts.h"
#include "frontend/sintegra/sintegra_types.h"

namespace platform {
class AtomicFileWriter;
}

namespace sintegra {


class FyxoSintegra {
 public:
  FyxoSintegra() = default;
  FyxoSintegra(const FyxoSintegra&) = delete;
  FyxoSintegra& operator=(const FyxoSintegra&) = delete;

  std::string FileName;
  sintegra::VersaoValidador VersaoValidador = vv524;
  bool Informa88SME = false;   // write 88SME (no entries in the period)
  bool Informa88SMS = false;   // write 88SMS (no outputs in the period)
  bool Informa88EAN = false;   // write the 88EAN records
  bool Informa88C = false;     // write the 88C, 88D, 88E and 88T records
  bool InformaSapiMG = false;  // write the 88SP02 and 88SP03 records
  bool Ativo = true;

  std::string GetVersao() const { return "0.9.0a"; }

  sintegra::Registro10 Registro10;
  sintegra::Registro11 Registro11;
  sintegra::Registro88EC Registro88EC;
  sintegra::Registro88SF Registro88SF;

  sintegra::Registros50 Registros50;
  sintegra::Registros51 Registros51;
  sintegra::Registros53 Registros53;
  sintegra::Registros54 Registros54;
  sintegra::Registros55 Registros55;
  sintegra::Registros56 Registros56;
  sintegra::Registros60M Registros60M;
  sintegra::Registros60A Registros60A;
  sintegra::Registros60D Registros60D;
  sintegra::Registros60I Registros60I;
  sintegra::Registros60R Registros60R;
  sintegra::Registros61 Registros61;
  sintegra::Registros61R Registros61R;
  sintegra::Registros70 Registros70;
  sintegra::Registros71 Registros71;
  sintegra::Registros74 Registros74;
  sintegra::Registros75 Registros75;
  sintegra::Registros76 Registros76;
  sintegra::Registros77 Registros77;
  sintegra::Registros85 Registros85;
  sintegra::Registros86 Registros86;
  sintegra::Registros88Ean Registros88Ean;
  sintegra::Registros88C Registros88C;
  sintegra::Registros88D Registros88D;
  sintegra::Registros88E Registros88E;
  sintegra::Registros88T Registros88T;
  sintegra::Registros88SP02 Registros88SP02;
  sintegra::Registros88SP03 Registros88SP03;
  sintegra::Registros88STES Registros88STES;
  sintegra::Registros88STITNF Registros88STITNF;

  // Writes the file named by FileName from the lists, then empties them (also when it fails). The
  // file appears under its name only when it was written whole. Raises std::runtime_error with the
  // component's messages, std::system_error for input/output failures.
  void GeraArquivo();
  // Empties every list.
  void LimparRegistros();

 private:
  // Writes the line after checking that it has the length of its layout.
  void WriteRecord(const std::string& linha, int tamanho = kTamanhoRegistro);
  // The lines of one list, as its description in the component's table of lists says.
  template <class Descricao>
  void GerarLista(const Descricao& descricao);
  template <class Lista, class Descricao>
  void GerarRegistros(const Lista& lista, const Descricao& descricao);
  void GerarRegistros54();
  void GerarConjuntoRegistros60();
  void GerarRegistros88Unicos();
  void GerarRegistros90();
  bool Informa88EC() const;
  bool Informa88SF() const;

  platform::AtomicFileWriter* arquivo_ = nullptr;  // the open file while GeraArquivo runs
  // Lines written, by the register type register 90 totals them under (none: the header and the
  // address, counted only in the grand total).
  std::map<std::string_view, int64_t> linhasPorTipo_;
};

}  // namespace sintegra
