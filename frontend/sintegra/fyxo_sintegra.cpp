#include "frontend/sintegra/fyxo_sintegra.h"

#include <map>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/atomic_file_writer.h"
#include "frontend/sintegra/field_format.h"
#include "frontend/sintegra/registro90.h"
#include "frontend/sintegra/sintegra_layouts.h"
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

// How the component handles one of its lists: the register type under which register 90 totals its
// lines, the order they are written in (none: as added), the switch that lets them be written (none:
// always written) and the length of each line.
template <class L>
struct DescricaoLista {
  using Lista = L;
  using Registro = typename L::Registro;
  L FyxoSintegra::*lista;
  std::string_view tipo90;
  bool (*ordem)(const Registro&, const Registro&) = nullptr;
  bool FyxoSintegra::*chave = nullptr;
  int tamanho = kTamanhoRegistro;
};

// The thirty lists, in the order of the file. Clearing, writing and the totals of register 90 all
// go by this table. The 56 lines are written after the 54 of their item, the 60A, 60D and 60I lines
// with their 60M (GerarConjuntoRegistros60), and the single 88 registers after the 88EAN lines.
using FS = FyxoSintegra;
const std::tuple kListas{
    DescricaoLista{&FS::Registros50, "50"},
    DescricaoLista{&FS::Registros51, "51", &Sort51},
    DescricaoLista{&FS::Registros53, "53"},
    DescricaoLista{&FS::Registros54, "54", &Sort54},
    DescricaoLista{&FS::Registros56, "56", &Sort56},
    DescricaoLista{&FS::Registros55, "55"},
    DescricaoLista{&FS::Registros60M, "60", &Sort60M},
    DescricaoLista{&FS::Registros60A, "60"},
    DescricaoLista{&FS::Registros60D, "60"},
    DescricaoLista{&FS::Registros60I, "60"},
    DescricaoLista{&FS::Registros60R, "60"},
    DescricaoLista{&FS::Registros61, "61"},
    DescricaoLista{&FS::Registros61R, "61"},
    DescricaoLista{&FS::Registros70, "70", &Sort70},
    DescricaoLista{&FS::Registros71, "71", &Sort71},
    DescricaoLista{&FS::Registros74, "74"},
    DescricaoLista{&FS::Registros75, "75", &Sort75},
    DescricaoLista{&FS::Registros76, "76"},
    DescricaoLista{&FS::Registros77, "77"},
    DescricaoLista{&FS::Registros85, "85"},
    DescricaoLista{&FS::Registros86, "86", &Sort86},
    DescricaoLista{&FS::Registros88Ean, "88", nullptr, &FS::Informa88EAN},
    DescricaoLista{&FS::Registros88C, "88", nullptr, &FS::Informa88C},
    DescricaoLista{&FS::Registros88D, "88", nullptr, &FS::Informa88C},
    DescricaoLista{&FS::Registros88E, "88", nullptr, &FS::Informa88C},
    DescricaoLista{&FS::Registros88T, "88", nullptr, &FS::Informa88C},
    DescricaoLista{&FS::Registros88SP02, "88", nullptr, &FS::InformaSapiMG, kTamanho88SP02},
    DescricaoLista{&FS::Registros88SP03, "88", nullptr, &FS::InformaSapiMG, kTamanho88SP03},
    DescricaoLista{&FS::Registros88STES, "88", nullptr, nullptr, kTamanho88STES},
    DescricaoLista{&FS::Registros88STITNF, "88", nullptr, nullptr, kTamanho88STITNF},
};

template <class Lista>
const DescricaoLista<Lista>& descricao() {
  return std::get<DescricaoLista<Lista>>(kListas);
}

template <class Lista, class... Outras>
constexpr bool umaDe = (std::is_same_v<Lista, Outras> || ...);

}  // namespace

void FyxoSintegra::LimparRegistros() {
  for (const auto& m : Registros60M) {
    m->Regs60A.Clear();
    m->Regs60D.Clear();
    m->Regs60I.Clear();
  }
  std::apply([this](const auto&... d) { ((this->*d.lista).Clear(), ...); }, kListas);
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
  linhasPorTipo_.clear();

  WriteRecord(FormatRegistro(Registro10));
  WriteRecord(FormatRegistro(Registro11));
  linhasPorTipo_[{}] += 2;
  std::apply([this](const auto&... d) { (GerarLista(d), ...); }, kListas);
  GerarRegistros90();

  arquivo.commit();
}

void FyxoSintegra::WriteRecord(const std::string& linha, int tamanho) {
  // The line is in the file's code page: one byte per character. Each field was measured as the
  // line was formatted, so this guards the layouts themselves; the message never quotes the line
  // (it may hold a customer's data and says nothing of what to correct).
  if (linha.size() != static_cast<size_t>(tamanho))
    throw std::runtime_error("Registro inválido!\rDeve conter " + std::to_string(tamanho) + " posições. \rpossui " +
                             std::to_string(linha.size()) + " posições.");
  arquivo_->write(linha);
  arquivo_->write("\r\n");
}

template <class Descricao>
void FyxoSintegra::GerarLista(const Descricao& d) {
  using Lista = typename Descricao::Lista;
  // The list types are named in full: inside the component their names are those of its members.
  if constexpr (umaDe<Lista, sintegra::Registros56, sintegra::Registros60A, sintegra::Registros60D,
                      sintegra::Registros60I>) {
    return;  // written with their 54 and with their 60M
  } else if constexpr (std::is_same_v<Lista, sintegra::Registros54>) {
    GerarRegistros54();
  } else if constexpr (std::is_same_v<Lista, sintegra::Registros60M>) {
    GerarConjuntoRegistros60();
  } else {
    if (!d.chave || this->*d.chave) {
      if (d.ordem) (this->*d.lista).Sort(d.ordem);
      GerarRegistros(this->*d.lista, d);
    }
    if constexpr (std::is_same_v<Lista, sintegra::Registros88Ean>) GerarRegistros88Unicos();
  }
}

template <class Lista, class Descricao>
void FyxoSintegra::GerarRegistros(const Lista& lista, const Descricao& d) {
  int64_t& linhas = linhasPorTipo_[d.tipo90];
  for (const auto& registro : lista) {
    WriteRecord(FormatRegistro(*registro), d.tamanho);
    ++linhas;
  }
}

void FyxoSintegra::GerarRegistros54() {
  const auto& d54 = descricao<sintegra::Registros54>();
  const auto& d56 = descricao<sintegra::Registros56>();
  Registros54.Sort(d54.ordem);
  std::unordered_map<std::string, std::vector<const Registro56*>> itens56;
  if (!Registros56.empty()) {
    Registros56.Sort(d56.ordem);
    for (const auto& r : Registros56)
      itens56[chaveItem(r->Cnpj, r->Cfop, r->Modelo, r->Serie, r->Numero, r->NumeroItem)].push_back(r.get());
  }
  int64_t& linhas54 = linhasPorTipo_[d54.tipo90];
  int64_t& linhas56 = linhasPorTipo_[d56.tipo90];
  for (const auto& r54 : Registros54) {
    WriteRecord(FormatRegistro(*r54), d54.tamanho);
    ++linhas54;
    if (itens56.empty()) continue;
    auto it = itens56.find(chaveItem(r54->CPFCNPJ, r54->CFOP, r54->Modelo, r54->Serie, r54->Numero, r54->NumeroItem));
    if (it == itens56.end()) continue;
    for (const Registro56* r56 : it->second) {
      WriteRecord(FormatRegistro(*r56), d56.tamanho);
      ++linhas56;
    }
  }
}

void FyxoSintegra::GerarConjuntoRegistros60() {
  const auto& d60M = descricao<sintegra::Registros60M>();
  const auto& d60A = descricao<sintegra::Registros60A>();
  const auto& d60D = descricao<sintegra::Registros60D>();
  const auto& d60I = descricao<sintegra::Registros60I>();
  if (VersaoValidador == vv523) {
    Registros60M.Sort(d60M.ordem);
    GerarRegistros(Registros60M, d60M);
    GerarRegistros(Registros60A, d60A);
    GerarRegistros(Registros60D, d60D);
    GerarRegistros(Registros60I, d60I);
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

  Registros60M.Sort(d60M.ordem);

  int64_t& linhas60M = linhasPorTipo_[d60M.tipo90];
  for (const auto& m : Registros60M) {
    WriteRecord(FormatRegistro(*m), d60M.tamanho);
    ++linhas60M;
    GerarRegistros(m->Regs60A, d60A);
    GerarRegistros(m->Regs60D, d60D);
    GerarRegistros(m->Regs60I, d60I);
  }
}

bool FyxoSintegra::Informa88EC() const { return !platform::trim(Registro88EC.NomeContabilista).empty(); }
bool FyxoSintegra::Informa88SF() const { return !platform::trim(Registro88SF.NomeEmpresa).empty(); }

void FyxoSintegra::GerarRegistros88Unicos() {
  auto escreve = [this](const std::string& linha) {
    WriteRecord(linha);
    ++linhasPorTipo_["88"];
  };
  if (Informa88EC()) escreve(FormatRegistro(Registro88EC));
  if (Informa88SF()) escreve(FormatRegistro(Registro88SF));
  if (Informa88SME) escreve(FormatRegistro88SME(Registro10));
  if (Informa88SMS) escreve(FormatRegistro88SMS(Registro10));
}

void FyxoSintegra::GerarRegistros90() {
  // One pair per register type with lines in the file, in the order of the types ("50" < "51" < ...
  // < "88"); the header and address lines count only in the grand total.
  std::vector<TotalRegistro90> totais;
  int64_t outrasLinhas = 0;
  for (const auto& [tipo, linhas] : linhasPorTipo_) {
    if (tipo.empty())
      outrasLinhas += linhas;
    else
      totais.push_back({tipo, linhas, linhas > 0});
  }
  for (const std::string& linha : LinhasRegistro90(FormatInicioRegistro90(Registro10), totais, outrasLinhas))
    WriteRecord(linha);
}

}  // namespace sintegra
