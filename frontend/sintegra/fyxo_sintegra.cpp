#include "frontend/sintegra/fyxo_sintegra.h"

#include <map>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/atomic_file_writer.h"
#include "frontend/sintegra/field_format.h"
#include "frontend/sintegra/registro90.h"
#include "frontend/sintegra/sintegra_layouts.h"
#include "platform/codepage.h"
#include "platform/text.h"

namespace sintegra {

namespace {

int64_t numeroDocumento(const std::string& numero) { return platform::parseInt(numero).value_or(0); }

// Orderings of the lists, applied while writing.
bool Sort51(const Registro51& a, const Registro51& b) { return a.DataDocumento < b.DataDocumento; }

bool Sort54(const Registro54& a, const Registro54& b) {
  if (a.CPFCNPJ != b.CPFCNPJ) return a.CPFCNPJ < b.CPFCNPJ;
  if (a.Serie != b.Serie) return a.Serie < b.Serie;
  int64_t na = numeroDocumento(a.Numero), nb = numeroDocumento(b.Numero);
  if (na != nb) return na < nb;
  return a.NumeroItem < b.NumeroItem;
}

bool Sort56(const Registro56& a, const Registro56& b) {
  if (a.Cnpj != b.Cnpj) return a.Cnpj < b.Cnpj;
  if (a.Serie != b.Serie) return a.Serie < b.Serie;
  int64_t na = numeroDocumento(a.Numero), nb = numeroDocumento(b.Numero);
  if (na != nb) return na < nb;
  return a.NumeroItem < b.NumeroItem;
}

bool Sort60M(const Registro60M& a, const Registro60M& b) {
  if (a.Emissao != b.Emissao) return a.Emissao < b.Emissao;
  return a.CRZ < b.CRZ;
}

bool Sort70(const Registro70& a, const Registro70& b) { return a.DataDocumento < b.DataDocumento; }
bool Sort71(const Registro71& a, const Registro71& b) { return a.DataDocumento < b.DataDocumento; }
bool Sort75(const Registro75& a, const Registro75& b) { return a.Codigo < b.Codigo; }
bool Sort86(const Registro86& a, const Registro86& b) { return a.DataRegistro < b.DataRegistro; }

// A 56 belongs to the 54 of the same note and item: the same other party (compared by its digits,
// however either was punctuated), CFOP, model, series, number and item number.
std::string chaveItem(std::string_view cnpj, const std::string& cfop, const std::string& modelo,
                      const std::string& serie, const std::string& numero, int item) {
  std::string chave = semPontuacao(cnpj);
  for (const std::string* parte : {&cfop, &modelo, &serie, &numero}) {
    chave += '\x1f';
    chave += *parte;
  }
  chave += '\x1f';
  chave += std::to_string(item);
  return chave;
}

std::string dataCurta(const DateTime& data) {
  return platform::formatDate(data.date.isNull() ? platform::Date(1899, 12, 30) : data.date);
}

}  // namespace

void FyxoSintegra::LimparRegistros() {
  for (const auto& m : Registros60M) {
    m->Regs60A.Clear();
    m->Regs60D.Clear();
    m->Regs60I.Clear();
  }
  Registros50.Clear();
  Registros51.Clear();
  Registros53.Clear();
  Registros54.Clear();
  Registros55.Clear();
  Registros56.Clear();
  Registros60M.Clear();
  Registros60A.Clear();
  Registros60D.Clear();
  Registros60I.Clear();
  Registros60R.Clear();
  Registros61.Clear();
  Registros61R.Clear();
  Registros70.Clear();
  Registros71.Clear();
  Registros74.Clear();
  Registros75.Clear();
  Registros76.Clear();
  Registros77.Clear();
  Registros85.Clear();
  Registros86.Clear();
  Registros88Ean.Clear();
  Registros88C.Clear();
  Registros88D.Clear();
  Registros88E.Clear();
  Registros88T.Clear();
  Registros88SP02.Clear();
  Registros88SP03.Clear();
  Registros88STES.Clear();
  Registros88STITNF.Clear();
}

void FyxoSintegra::GeraArquivo() {
  if (platform::trim(FileName).empty()) throw std::runtime_error("Informe um nome de arquivo!");

  // Whatever happens below, the lists are emptied; an unfinished file is removed by its writer.
  struct Limpeza {
    FyxoSintegra& componente;
    ~Limpeza() {
      componente.arquivo_ = nullptr;
      componente.LimparRegistros();
    }
  } limpeza{*this};

  platform::AtomicFileWriter arquivo(FileName);
  arquivo_ = &arquivo;

  WriteRecord(FormatRegistro(Registro10));
  WriteRecord(FormatRegistro(Registro11));
  GerarRegistros(Registros50);
  Registros51.Sort(Sort51);
  GerarRegistros(Registros51);
  GerarRegistros(Registros53);
  GerarRegistros54();
  GerarRegistros(Registros55);
  GerarConjuntoRegistros60();
  GerarRegistros(Registros60R);
  GerarRegistros(Registros61);
  GerarRegistros(Registros61R);
  Registros70.Sort(Sort70);
  GerarRegistros(Registros70);
  Registros71.Sort(Sort71);
  GerarRegistros(Registros71);
  GerarRegistros(Registros74);
  Registros75.Sort(Sort75);
  GerarRegistros(Registros75);
  GerarRegistros(Registros76);
  GerarRegistros(Registros77);
  GerarRegistros(Registros85);
  Registros86.Sort(Sort86);
  GerarRegistros(Registros86);
  GerarRegistros88();
  GerarRegistros90();

  arquivo.commit();
}

void FyxoSintegra::WriteRecord(const std::string& linha, int tamanho) {
  // The line is in the file's code page: one byte per character.
  if (linha.size() != static_cast<size_t>(tamanho))
    throw std::runtime_error("Registro inválido!\rDeve conter " + std::to_string(tamanho) +
                             " posições. \rRegistro: " + platform::cp1252ToUtf8(linha) + "\rpossui " +
                             std::to_string(linha.size()) + " posições.");
  arquivo_->write(linha);
  arquivo_->write("\r\n");
}

template <class Lista>
void FyxoSintegra::GerarRegistros(const Lista& lista, int tamanho) {
  for (const auto& registro : lista) WriteRecord(FormatRegistro(*registro), tamanho);
}

void FyxoSintegra::GerarRegistros54() {
  escritos56_ = 0;
  Registros54.Sort(Sort54);
  std::unordered_map<std::string, std::vector<const Registro56*>> itens56;
  if (!Registros56.empty()) {
    Registros56.Sort(Sort56);
    for (const auto& r : Registros56)
      itens56[chaveItem(r->Cnpj, r->Cfop, r->Modelo, r->Serie, r->Numero, r->NumeroItem)].push_back(r.get());
  }
  for (const auto& r54 : Registros54) {
    WriteRecord(FormatRegistro(*r54));
    if (itens56.empty()) continue;
    auto it = itens56.find(chaveItem(r54->CPFCNPJ, r54->CFOP, r54->Modelo, r54->Serie, r54->Numero, r54->NumeroItem));
    if (it == itens56.end()) continue;
    for (const Registro56* r56 : it->second) {
      WriteRecord(FormatRegistro(*r56));
      ++escritos56_;
    }
  }
}

void FyxoSintegra::GerarConjuntoRegistros60() {
  if (VersaoValidador == vv523) {
    Registros60M.Sort(Sort60M);
    GerarRegistros(Registros60M);
    GerarRegistros(Registros60A);
    GerarRegistros(Registros60D);
    GerarRegistros(Registros60I);
    return;
  }

  // Validator 5.2.4: each 60A, 60D and 60I follows the 60M of its printer and day (the first 60M of
  // the same date-time and serial number).
  std::map<std::pair<DateTime, std::string>, Registro60M*> registros60M;
  for (const auto& m : Registros60M) registros60M.try_emplace({m->Emissao, m->NumSerie}, m.get());
  auto agrupa = [&registros60M](const auto& lista, auto sublista, const char* tipo) {
    for (const auto& r : lista) {
      auto it = registros60M.find({r->Emissao, r->NumSerie});
      if (it == registros60M.end())
        throw std::runtime_error(std::string("Registro ") + tipo + " sem registro 60M correspondente!\r" +
                                 dataCurta(r->Emissao) + " - " + r->NumSerie);
      (it->second->*sublista).Add(r);
    }
  };
  agrupa(Registros60A, &Registro60M::Regs60A, "60A");
  agrupa(Registros60D, &Registro60M::Regs60D, "60D");
  agrupa(Registros60I, &Registro60M::Regs60I, "60I");

  Registros60M.Sort(Sort60M);

  for (const auto& m : Registros60M) {
    WriteRecord(FormatRegistro(*m));
    GerarRegistros(m->Regs60A);
    GerarRegistros(m->Regs60D);
    GerarRegistros(m->Regs60I);
  }
}

bool FyxoSintegra::Informa88EC() const { return !platform::trim(Registro88EC.NomeContabilista).empty(); }
bool FyxoSintegra::Informa88SF() const { return !platform::trim(Registro88SF.NomeEmpresa).empty(); }

void FyxoSintegra::GerarRegistros88() {
  if (Informa88EAN) GerarRegistros(Registros88Ean);
  if (Informa88EC()) WriteRecord(FormatRegistro(Registro88EC));
  if (Informa88SF()) WriteRecord(FormatRegistro(Registro88SF));
  if (Informa88SME) WriteRecord(FormatRegistro88SME(Registro10));
  if (Informa88SMS) WriteRecord(FormatRegistro88SMS(Registro10));
  if (Informa88C) {
    GerarRegistros(Registros88C);
    GerarRegistros(Registros88D);
    GerarRegistros(Registros88E);
    GerarRegistros(Registros88T);
  }
  if (InformaSapiMG) {
    GerarRegistros(Registros88SP02, kTamanho88SP02);
    GerarRegistros(Registros88SP03, kTamanho88SP03);
  }
  GerarRegistros(Registros88STES, kTamanho88STES);
  GerarRegistros(Registros88STITNF, kTamanho88STITNF);
}

void FyxoSintegra::GerarRegistros90() {
  int64_t total60 = Registros60M.Count() + Registros60R.Count();
  if (VersaoValidador == vv524) {
    for (const auto& m : Registros60M) total60 += m->Regs60A.Count() + m->Regs60D.Count() + m->Regs60I.Count();
  } else {
    total60 += Registros60A.Count() + Registros60D.Count() + Registros60I.Count();
  }

  int64_t total88 = Registros88STES.Count() + Registros88STITNF.Count() + (Informa88EC() ? 1 : 0) +
                    (Informa88SF() ? 1 : 0) + (Informa88SME ? 1 : 0) + (Informa88SMS ? 1 : 0);
  if (Informa88EAN) total88 += Registros88Ean.Count();
  if (Informa88C)
    total88 += Registros88C.Count() + Registros88D.Count() + Registros88E.Count() + Registros88T.Count();
  if (InformaSapiMG) total88 += Registros88SP02.Count() + Registros88SP03.Count();

  auto total = [](std::string_view tipo, int64_t quantidade) {
    return TotalRegistro90{tipo, quantidade, quantidade > 0};
  };
  const std::vector<TotalRegistro90> totais = {
      total("50", Registros50.Count()),
      total("51", Registros51.Count()),
      total("53", Registros53.Count()),
      total("54", Registros54.Count()),
      total("55", Registros55.Count()),
      total("56", escritos56_),
      // Register 90 totals by register type: 60R lines (and under 5.2.3 the 60A, 60D and 60I lines)
      // are type 60 and 61R lines type 61, whether or not a 60M or a 61 stands beside them.
      total("60", total60),
      total("61", Registros61.Count() + Registros61R.Count()),
      total("70", Registros70.Count()),
      total("71", Registros71.Count()),
      total("74", Registros74.Count()),
      total("75", Registros75.Count()),
      total("76", Registros76.Count()),
      total("77", Registros77.Count()),
      total("85", Registros85.Count()),
      total("86", Registros86.Count()),
      total("88", total88),
  };
  for (const std::string& linha : LinhasRegistro90(FormatInicioRegistro90(Registro10), totais, 2)) WriteRecord(linha);
}

}  // namespace sintegra
