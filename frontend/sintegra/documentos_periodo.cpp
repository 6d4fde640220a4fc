#include "frontend/sintegra/documentos_periodo.h"

#include <QDate>
#include <QSqlQuery>
#include <QVariant>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>
#include <memory>
#include <thread>
#include <unordered_map>
#include <utility>
#include <variant>

#include "app/dm_db.h"
#include "fiscal/nfe/nfe.h"
#include "fiscal/nfe/nfe_r.h"
#include "fiscal/vocabulary/conversao.h"
#include "frontend/dados/arquivo_xml.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/nfe/documento_do_banco.h"
#include "frontend/nfe/documento_do_banco_lote.h"
#include "frontend/nfe/nfe_do_banco.h"
#include "frontend/sintegra/sintegra_layouts.h"
#include "platform/db/db_session.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "frontend/dados/situacao_nota.h"

namespace sintegra {

using fiscal::nfe::DetCollectionItem;
using fiscal::nfe::NFe;
using platform::Currency;

namespace {

// The issuer's notes of the period that may reach the file; the issue date's index finds them.
const std::string kQryNotasPeriodo =
    "select NFE_DADOS_ID, NUMERO, SERIE, MODELO, TIPOIMPRESSAO, EMITIDA, CANCELADA, DATA_EMI, CHAVENFE "
    "from nfe_dados where DATA_EMI between ? and ? and NFE_EMITENTE_ID = ? and EMITIDA in " + sqlDasSituacoes({SituacaoNota::Autorizada, SituacaoNota::Cancelada}) +
    " order by DATA_EMI, NUMERO, NFE_DADOS_ID";

// The warning of a note whose document is nowhere.
constexpr const char* kSemDocumento =
    "XML não encontrado no banco de dados nem em Docs; informada pelos dados gravados.";

struct LinhaNota {
  int id = 0;
  int numero = 0;
  int serie = 0;
  int modelo = 0;
  bool cancelada = false;
  platform::Date data;
  std::string chave;
};

std::string nomeDaNota(const LinhaNota& l) {
  return std::string(l.modelo == frontend::kModeloNFCe ? "NFC-e" : "NF-e") + " nº " + std::to_string(l.numero) +
         ", série " + std::to_string(l.serie);
}

// The documents folder's "<key>-nfe.xml" files: under the exact name (tried by opening it), else
// in another letter case, looked up in one listing of the folder made on the first miss.
class PastaDocs {
 public:
  explicit PastaDocs(const std::filesystem::path& pasta) : pasta_(platform::paths::findAnyCase(pasta)) {}

  static std::string nome(const std::string& chave) {
    const std::string limpa = platform::trim(chave);
    // A key is digits only; anything else in the column names no file of the folder.
    if (limpa.empty() || limpa.find_first_not_of("0123456789") != std::string::npos) return {};
    return limpa + "-nfe.xml";
  }
  std::filesystem::path exato(const std::string& chave) const {
    const std::string n = nome(chave);
    return n.empty() ? std::filesystem::path() : pasta_ / n;
  }
  std::optional<std::filesystem::path> emOutraCaixa(const std::string& chave) {
    const std::string n = nome(chave);
    if (n.empty()) return std::nullopt;
    if (!porNome_) {
      porNome_.emplace();
      std::error_code erro;
      for (std::filesystem::directory_iterator it(pasta_, erro), fim; !erro && it != fim; it.increment(erro))
        if (it->is_regular_file(erro)) porNome_->emplace(platform::lower(it->path().filename().string()), it->path());
    }
    const auto achado = porNome_->find(platform::lower(n));
    if (achado == porNome_->end()) return std::nullopt;
    return achado->second;
  }

 private:
  std::filesystem::path pasta_;
  std::optional<std::unordered_map<std::string, std::filesystem::path>> porNome_;
};

// The text of the file, nothing when there is no such file. A year of documents is thousands of
// files: each is opened, measured and read with a system call apiece.
std::optional<std::string> lerSeExiste(const std::filesystem::path& arquivo, const std::string& nome) {
  if (arquivo.empty()) return std::nullopt;
  const int fd = ::open(arquivo.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    throw std::runtime_error("Não foi possível ler o arquivo XML da " + nome + ": " + arquivo.string() + " (" +
                             std::strerror(errno) + ")");
  }
  struct Fecha {
    int fd;
    ~Fecha() { ::close(fd); }
  } fecha{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  if (static_cast<uint64_t>(st.st_size) > fiscal::nfe::NFeR::kTamanhoMaximo)
    throw std::runtime_error("Arquivo XML da " + nome + " grande demais: " + arquivo.string());
  std::string texto(static_cast<size_t>(st.st_size), '\0');
  size_t lido = 0;
  while (lido < texto.size()) {
    const ssize_t n = ::read(fd, texto.data() + lido, texto.size() - lido);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      throw std::runtime_error("Não foi possível ler o arquivo XML da " + nome + ": " + arquivo.string() + " (" +
                               std::strerror(errno) + ")");
    if (n == 0) break;  // the file shrank while read: what is there is judged by the reader
    lido += static_cast<size_t>(n);
  }
  texto.resize(lido);
  return texto;
}

// The filed document, read as the authority holds it; it must be the note of the row.
// `origem` names where the text came from (a file, or the archive) in the messages.
void lerDocumento(std::string texto, const std::string& origem, const LinhaNota& linha, NFe& nota) {
  const std::string nome = nomeDaNota(linha);
  fiscal::nfe::NFeR leitor(nota);
  leitor.Leitor.setArquivo(std::move(texto));
  try {
    if (!leitor.LerXml()) throw std::runtime_error("documento incompleto");
  } catch (const std::exception& e) {
    throw std::runtime_error("Arquivo XML da " + nome + " ilegível (" + origem + "): " + e.what());
  }
  const std::string chave = platform::onlyDigits(nota.infNFe.ID);
  if (chave != platform::trim(linha.chave) || nota.Ide.nNF != linha.numero || nota.Ide.modelo != linha.modelo)
    throw std::runtime_error("O arquivo " + origem + " não é o XML da " + nome + " (chave " + linha.chave + ").");
}

// Reads the note's filed document into `nota`; false when the file is not there.
bool lerArquivo(const std::filesystem::path& arquivo, const LinhaNota& linha, NFe& nota) {
  auto texto = lerSeExiste(arquivo, nomeDaNota(linha));
  if (!texto) return false;
  lerDocumento(std::move(*texto), arquivo.string(), linha, nota);
  return true;
}

// The note built again from its rows by the program's one build from the database, as its XML was
// made; nothing is written. A row that cannot be read stops the file with a text naming the note
// (model, number, series and date) before the product the builder names.
void montarDasLinhas(const frontend::LinhasDoDocumento& linhas, const LinhaNota& linha, NFe& nota) {
  frontend::OpcoesMontagem opcoes;
  // The note's stored emission day, already the shop's own date.
  opcoes.agora = platform::DateTime(linha.data);
  opcoes.agoraNaZonaDoEmitente = true;
  opcoes.notaEmitida = true;
  opcoes.modelo = linha.modelo;
  try {
    frontend::montarDoDocumento(linhas, nota, opcoes);
  } catch (const frontend::EdicaoNaoIniciada&) {
    throw std::runtime_error(nomeDaNota(linha) + ": sem o XML no banco de dados ou em Docs e sem itens gravados.");
  } catch (const std::exception& e) {
    throw std::runtime_error(nomeDaNota(linha) + ", de " + platform::formatDate(linha.data) + ": " + e.what());
  }
}

bool semTributacao(const fiscal::nfe::ICMS& icms) {
  using namespace fiscal;
  if (icms.CSOSN != csosnVazio) return icms.CSOSN == csosn103 || icms.CSOSN == csosn300 || icms.CSOSN == csosn400;
  return icms.CST == cst30 || icms.CST == cst40 || icms.CST == cst41 || icms.CST == cstRep41;
}

// The item's CST as origin + situation; an item of the Simples Nacional by its CSOSN's last two
// digits.
std::string cstDoItem(const fiscal::nfe::ICMS& icms) {
  const std::string origem = fiscal::OrigToStr(icms.orig);
  if (icms.CSOSN != fiscal::csosnVazio) {
    const std::string csosn = fiscal::CSOSNIcmsToStr(icms.CSOSN);
    return origem + (csosn.size() >= 2 ? csosn.substr(csosn.size() - 2) : csosn);
  }
  return origem + fiscal::CSTICMSToStr(icms.CST);
}

struct ValoresItem {
  Currency valor, base, icms, isentas, outras;
};

ValoresItem valoresDoItem(const DetCollectionItem& d) {
  const auto& p = d.Prod;
  const auto& icms = d.Imposto.ICMS;
  ValoresItem v;
  v.valor = p.vProd - p.vDesc + p.vFrete + p.vSeg + p.vOutro + d.Imposto.II.vII + d.Imposto.IPI.vIPI + d.vIPIDevol +
            icms.vICMSST + icms.vFCPST - icms.vICMSDeson;
  v.base = icms.vBC;
  v.icms = icms.vICMS;
  if (semTributacao(icms)) v.isentas = v.valor;
  else if (v.valor > v.base) v.outras = v.valor - v.base;
  return v;
}

DateTime dataDe(const NFe& nota) { return DateTime(nota.Ide.dEmi.date); }

// A note's values per CFOP and rate, in the order the pairs first appear among its items: one
// register 50 each.
class SomasPorCfop {
 public:
  // Adds the item to the group of its CFOP and rate; answers the group.
  size_t somar(const std::string& cfop, Currency aliquota, const ValoresItem& v) {
    const std::pair<std::string, Currency> chave{cfop, aliquota};
    size_t i = 0;
    while (i < chaves_.size() && chaves_[i] != chave) ++i;
    if (i == chaves_.size()) {
      chaves_.push_back(chave);
      somas_.emplace_back();
    }
    ValoresItem& s = somas_[i];
    s.valor += v.valor;
    s.base += v.base;
    s.icms += v.icms;
    s.isentas += v.isentas;
    s.outras += v.outras;
    return i;
  }
  // The register 50 of one group, on the note's own fields.
  Registro50 registro(const Registro50& base, size_t i) const {
    Registro50 r = base;
    r.Cfop = chaves_[i].first;
    r.Aliquota = chaves_[i].second.toDouble();
    r.ValorContabil = somas_[i].valor.toDouble();
    r.BasedeCalculo = somas_[i].base.toDouble();
    r.Icms = somas_[i].icms.toDouble();
    r.Isentas = somas_[i].isentas.toDouble();
    r.Outras = somas_[i].outras.toDouble();
    return r;
  }
  void registros(const Registro50& base, std::vector<Registro50>& saida) const {
    for (size_t i = 0; i < chaves_.size(); ++i) saida.push_back(registro(base, i));
  }

 private:
  std::vector<std::pair<std::string, Currency>> chaves_;
  std::vector<ValoresItem> somas_;
};

// A note's freight, insurance and other expenses per CFOP of its items, in the order the CFOPs
// first appear. The layout gives each its own register 54 after the note's items: item 991 the
// freight, 992 the insurance, 999 the other accessory expenses, the amount in "Valor do
// Desconto/Despesa Acessória", no product code, every other number zero. So the note's 54 lines
// (each item's value less its discount, plus these) add up to its 50 lines of the same CFOP; the
// ICMS base stays on the items, whose base already counts their share of the expenses.
class DespesasPorCfop {
 public:
  void somar(const std::string& cfop, const std::string& cst, Currency frete, Currency seguro, Currency outro) {
    size_t i = 0;
    while (i < grupos_.size() && grupos_[i].cfop != cfop) ++i;
    if (i == grupos_.size()) grupos_.push_back({cfop, cst, {}, {}, {}});
    Grupo& g = grupos_[i];
    g.frete += frete;
    g.seguro += seguro;
    g.outro += outro;
  }
  // The 54 lines of the expenses, on the note's own fields of `base` (party, model, series, number),
  // in the order the file lists them: by item number, then CFOP.
  std::vector<Registro54> registros(const Registro54& base) const {
    std::vector<Registro54> r;
    for (const int item : {kFrete, kSeguro, kOutras}) {
      for (const Grupo& g : grupos_) {
        const Currency valor = item == kFrete ? g.frete : item == kSeguro ? g.seguro : g.outro;
        if (valor == Currency()) continue;
        Registro54 d;
        d.CPFCNPJ = base.CPFCNPJ;
        d.Modelo = base.Modelo;
        d.Serie = base.Serie;
        d.Numero = base.Numero;
        d.CFOP = g.cfop;
        d.CST = g.cst;
        d.NumeroItem = item;
        d.Descricao = item == kFrete ? "FRETE" : item == kSeguro ? "SEGURO" : "OUTRAS DESPESAS ACESSORIAS";
        d.ValorDescontoDespesa = valor.toDouble();
        r.push_back(std::move(d));
      }
    }
    return r;
  }
  static constexpr int kFrete = 991, kSeguro = 992, kOutras = 999;

 private:
  struct Grupo {
    std::string cfop, cst;
    Currency frete, seguro, outro;
  };
  std::vector<Grupo> grupos_;
};

// The name of a field in the line that leaves a note out, by the record property it is read from.
std::string_view nomeDoCampo(std::string_view propriedade) {
  static constexpr std::pair<std::string_view, std::string_view> kNomes[] = {
      {"CPFCNPJ", "CNPJ/CPF"},
      {"Inscricao", "inscrição estadual"},
      {"DataDocumento", "data"},
      {"Emissao", "data"},
      {"DataInicial", "data inicial"},
      {"DataFinal", "data final"},
      {"UF", "UF"},
      {"Modelo", "modelo"},
      {"Serie", "série"},
      {"Numero", "número"},
      {"Cfop", "CFOP"},
      {"CFOP", "CFOP"},
      {"CST", "CST"},
      {"NumeroItem", "número do item"},
      {"Codigo", "código do produto"},
      {"NCM", "NCM"},
      {"Descricao", "descrição"},
      {"Unidade", "unidade"},
      {"MesAno", "mês"},
      {"Quantidade", "quantidade"},
      {"Qtd", "quantidade"},
      {"Valor", "valor"},
      {"ValorContabil", "valor contábil"},
      {"ValorDescontoDespesa", "desconto"},
      {"BasedeCalculo", "base de cálculo do ICMS"},
      {"BaseDeCalculo", "base de cálculo do ICMS"},
      {"BaseST", "base de cálculo do ICMS ST"},
      {"ValorIpi", "valor do IPI"},
      {"Icms", "valor do ICMS"},
      {"ValorIcms", "valor do ICMS"},
      {"Isentas", "valor isento ou não tributado"},
      {"Outras", "outros valores"},
      {"Aliquota", "alíquota do ICMS"},
      {"AliquotaICMS", "alíquota do ICMS"},
      {"AliquotaIpi", "alíquota do IPI"},
      {"Reducao", "redução da base de cálculo"},
  };
  for (const auto& [propriedade_, nome] : kNomes)
    if (propriedade_ == propriedade) return nome;
  return propriedade;
}

// "<field> <value> não cabe no registro <register>", the value as the operator knows it (pt-BR
// numbers, dates as dd/mm/yyyy, texts in quotes), never the line.
std::string naoCabe(const FalhaCampo& f) {
  std::string valor;
  if (!f.erro.empty()) {
    valor = "(" + f.erro + ")";
  } else if (const auto* d = std::get_if<double>(&f.valor)) {
    valor = platform::formatFloat(f.formato == Fmt::Q ? ",0.000" : ",0.00", *d);
  } else if (const auto* i = std::get_if<int64_t>(&f.valor)) {
    valor = std::to_string(*i);
  } else if (const auto* t = std::get_if<std::string>(&f.valor)) {
    valor = "'" + *t + "'";
  } else if (const auto* dt = std::get_if<platform::DateTime>(&f.valor)) {
    valor = platform::formatDate(dt->date);
  }
  std::string texto(nomeDoCampo(f.campo));
  if (!valor.empty()) texto += " " + valor;
  return texto + " não cabe no registro " + std::string(f.registro);
}

// The fields of a register 50 that come from the items (their CFOP, rate and sums); the others are
// the note's own.
bool campoDosItens(const FalhaCampo& f) {
  for (std::string_view c : {"Cfop", "Aliquota", "ValorContabil", "BasedeCalculo", "Icms", "Isentas", "Outras"})
    if (f.campo == c) return true;
  return false;
}

// How a note left out of the file is named: "NFC-e nº 12 série 1 de 05/01/2026".
std::string notaFora(const NFe& nota) {
  return std::string(nota.Ide.modelo == frontend::kModeloNFCe ? "NFC-e" : "NF-e") + " nº " +
         std::to_string(nota.Ide.nNF) + " série " + std::to_string(nota.Ide.serie) + " de " +
         platform::formatDate(nota.Ide.dEmi.date);
}

}  // namespace

Registro75 AcumuladorPeriodo::registro75(const std::string& codigo, const std::string& ncm,
                                         const std::string& descricao, const std::string& unidade,
                                         double aliquota) const {
  Registro75 r;
  r.DataInicial = DateTime(inicial_);
  r.DataFinal = DateTime(final_);
  r.Codigo = codigo;
  r.NCM = ncm;
  r.Descricao = descricao;
  r.Unidade = unidade;
  r.AliquotaICMS = aliquota;
  return r;
}

std::optional<FalhaCampo> AcumuladorPeriodo::novoProduto(const std::map<std::string, Registro75>& produtos,
                                                          std::vector<Registro75>& daNota, const fiscal::nfe::Prod& p,
                                                          double aliquota) const {
  // The first item of a code describes it: a code the table already holds, or an earlier item of
  // the same note describes, adds no register.
  if (produtos.count(p.cProd)) return std::nullopt;
  for (const Registro75& r : daNota)
    if (r.Codigo == p.cProd) return std::nullopt;
  Registro75 r = registro75(p.cProd, p.NCM, p.xProd, p.uCom, aliquota);
  auto falha = ConfereRegistro(r);
  if (!falha) daNota.push_back(std::move(r));
  return falha;
}

void AcumuladorPeriodo::deixarFora(const NFe& nota, const DetCollectionItem* item, const FalhaCampo& falha) {
  std::string linha = notaFora(nota);
  if (item) linha += ", item " + std::to_string(item->Prod.nItem) + " " + item->Prod.xProd;
  resumo_.foraDoArquivo.push_back(linha + ": " + naoCabe(falha) + ".");
}

void AcumuladorPeriodo::nfe(const NFe& nota, bool cancelada) {
  Registro50 base;
  base.CPFCNPJ = nota.Dest.CNPJCPF;
  base.Inscricao = platform::trim(nota.Dest.IE).empty() ? "ISENTO" : nota.Dest.IE;
  base.DataDocumento = dataDe(nota);
  base.UF = nota.Dest.EnderDest.UF;
  base.Modelo = std::to_string(nota.Ide.modelo);
  base.Serie = std::to_string(nota.Ide.serie);
  base.Numero = std::to_string(nota.Ide.nNF);
  base.EmissorDocumento = "P";
  if (cancelada) {
    // A cancelled document: one line, its amounts zero.
    if (nota.Det.Count() > 0) base.Cfop = nota.Det[0].Prod.CFOP;
    base.Situacao = "S";
    if (const auto falha = ConfereRegistro(base))
      return deixarFora(nota, campoDosItens(*falha) && nota.Det.Count() > 0 ? &nota.Det[0] : nullptr, *falha);
    resumo_.registros50.push_back(std::move(base));
    return;
  }
  base.Situacao = "N";

  // Every register of the note is checked as it is built, before any is kept: a note is declared
  // whole or named and left out, so its 50 and 54 (and register 90's counts) agree.
  SomasPorCfop somas;
  DespesasPorCfop despesas;
  std::vector<Registro54> registros54;
  registros54.reserve(static_cast<size_t>(nota.Det.Count()));
  std::vector<Registro75> produtos;  // the codes the note brings to the product table
  for (const DetCollectionItem& d : nota.Det) {
    const auto& p = d.Prod;
    const auto& icms = d.Imposto.ICMS;

    Registro54 r54;
    r54.CPFCNPJ = base.CPFCNPJ;
    r54.Modelo = base.Modelo;
    r54.Serie = base.Serie;
    r54.Numero = base.Numero;
    r54.CFOP = p.CFOP;
    r54.CST = cstDoItem(icms);
    r54.NumeroItem = p.nItem;
    r54.Codigo = p.cProd;
    r54.Descricao = p.xProd;
    r54.Quantidade = p.qCom.toDouble();
    r54.Valor = p.vProd.toDouble();
    r54.ValorDescontoDespesa = p.vDesc.toDouble();
    r54.BasedeCalculo = icms.vBC.toDouble();
    r54.BaseST = icms.vBCST.toDouble();
    r54.ValorIpi = d.Imposto.IPI.vIPI.toDouble();
    r54.Aliquota = icms.pICMS.toDouble();
    if (const auto falha = ConfereRegistro(r54)) return deixarFora(nota, &d, *falha);

    const size_t grupo = somas.somar(p.CFOP, icms.pICMS, valoresDoItem(d));
    if (const auto falha = ConfereRegistro(somas.registro(base, grupo)))
      return deixarFora(nota, campoDosItens(*falha) ? &d : nullptr, *falha);

    if (const auto falha = novoProduto(resumo_.produtos54, produtos, p, icms.pICMS.toDouble()))
      return deixarFora(nota, &d, *falha);
    despesas.somar(p.CFOP, r54.CST, p.vFrete, p.vSeg, p.vOutro);
    registros54.push_back(std::move(r54));
  }
  if (!registros54.empty()) {
    for (Registro54& r : despesas.registros(registros54.front())) {
      if (const auto falha = ConfereRegistro(r)) return deixarFora(nota, nullptr, *falha);
      registros54.push_back(std::move(r));
    }
  }
  for (Registro54& r : registros54) resumo_.registros54.push_back(std::move(r));
  for (Registro75& r : produtos) resumo_.produtos54.try_emplace(r.Codigo, std::move(r));
  somas.registros(base, resumo_.registros50);
}

void AcumuladorPeriodo::entrada(const NotaEntrada& nota, const std::string& ufEmpresa) {
  const std::string nome = "NF-e de fornecedor nº " + nota.numero + ", série " + nota.serie + " (CNPJ/CPF " +
                           nota.cnpj + ", chave " + nota.chave + ", entrada em " +
                           platform::formatDate(nota.entrada) + ")";
  if (nota.itens.empty()) {
    resumo_.avisosEntradas.push_back(nome + ": sem itens; não informada.");
    return;
  }
  // Every amount read before anything is added: a note is declared whole or not at all. An empty
  // amount is zero (items imported before their line's discount and freight were kept).
  struct Lido {
    const ItemEntrada* item;
    ValoresItem v;
    Currency qCom, vProd, vDesc, pICMS, vBCST, vIPI, vFrete, vSeg, vOutro;
    std::string cfop;
  };
  std::vector<Lido> lidos;
  for (const ItemEntrada& i : nota.itens) {
    Lido l{&i, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};
    std::string ilegivel;
    // An amount beyond any purchase's (R$ 100 billion) is no amount: the file's sums stay within
    // the fixed point.
    auto ler = [&](const char* campo, const std::string& texto) {
      if (platform::trim(texto).empty()) return Currency();
      const auto v = platform::parseFloatBr(texto);
      if (v && std::isfinite(*v) && std::fabs(*v) <= 1e11) return Currency::fromDouble(*v);
      if (ilegivel.empty()) ilegivel = std::string(campo) + " '" + texto + "'";
      return Currency();
    };
    l.qCom = ler("qCom", i.qCom);
    l.vProd = ler("vProd", i.vProd);
    l.vDesc = ler("vDesc", i.vDesc);
    l.vFrete = ler("vFrete", i.vFrete);
    l.vSeg = ler("vSeg", i.vSeg);
    l.vOutro = ler("vOutro", i.vOutro);
    l.vIPI = ler("vIPI", i.vIPI);
    l.v.base = ler("vBC", i.vBC);
    l.pICMS = ler("pICMS", i.pICMS);
    l.v.icms = ler("vICMS", i.vICMS);
    l.vBCST = ler("vBCST", i.vBCST);
    const Currency vICMSST = ler("vICMSST", i.vICMSST);
    if (platform::trim(i.vProd).empty() && ilegivel.empty()) ilegivel = "vProd vazio";
    if (!ilegivel.empty()) {
      resumo_.avisosEntradas.push_back(nome + ": valor ilegível no item " + i.nItem + " (" + ilegivel +
                                       "); não informada.");
      return;
    }
    l.v.valor = l.vProd - l.vDesc + l.vFrete + l.vSeg + l.vOutro + l.vIPI + vICMSST;
    const std::string cst = platform::trim(i.CST), csosn = platform::trim(i.CSOSN);
    const bool isento = csosn.empty() ? (cst == "30" || cst == "40" || cst == "41")
                                      : (csosn == "103" || csosn == "300" || csosn == "400");
    if (isento) l.v.isentas = l.v.valor;
    else if (l.v.valor > l.v.base) l.v.outras = l.v.valor - l.v.base;
    l.cfop = cfopDeEntrada(ufEmpresa, nota.uf, nota.pais, itemComSubstituicao(cst, csosn));
    lidos.push_back(std::move(l));
  }

  Registro50 base;
  base.CPFCNPJ = nota.cnpj;
  base.Inscricao = platform::trim(nota.ie).empty() ? "ISENTO" : nota.ie;
  base.DataDocumento = DateTime(nota.entrada);
  base.UF = nota.uf;
  base.Modelo = "55";
  base.Serie = nota.serie;
  base.Numero = nota.numero;
  base.EmissorDocumento = "T";
  base.Situacao = "N";
  // Each register checked as it is built; one that cannot be written leaves the purchase out.
  const auto foraDoArquivo = [&](const ItemEntrada* i, const FalhaCampo& falha) {
    resumo_.avisosEntradas.push_back(nome + ": " + (i ? "item " + i->nItem + " " + i->xProd + ": " : std::string()) +
                                     naoCabe(falha) + "; não informada.");
  };
  SomasPorCfop somas;
  DespesasPorCfop despesas;
  std::vector<Registro54> registros54;
  std::vector<Registro75> produtos;
  for (const Lido& l : lidos) {
    const ItemEntrada& i = *l.item;

    Registro54 r54;
    r54.CPFCNPJ = base.CPFCNPJ;
    r54.Modelo = base.Modelo;
    r54.Serie = base.Serie;
    r54.Numero = base.Numero;
    r54.CFOP = l.cfop;
    // Origin and situation, a Simples Nacional item by its CSOSN's last two digits.
    const std::string csosn = platform::trim(i.CSOSN);
    r54.CST = platform::trim(i.orig) + (csosn.empty() ? platform::trim(i.CST)
                                                      : (csosn.size() >= 2 ? csosn.substr(csosn.size() - 2) : csosn));
    r54.NumeroItem = static_cast<int>(platform::parseInt(i.nItem).value_or(0));
    r54.Codigo = i.cProd;
    r54.Descricao = i.xProd;
    r54.Quantidade = l.qCom.toDouble();
    r54.Valor = l.vProd.toDouble();
    r54.ValorDescontoDespesa = l.vDesc.toDouble();
    r54.BasedeCalculo = l.v.base.toDouble();
    r54.BaseST = l.vBCST.toDouble();
    r54.ValorIpi = l.vIPI.toDouble();
    r54.Aliquota = l.pICMS.toDouble();
    if (const auto falha = ConfereRegistro(r54)) return foraDoArquivo(&i, *falha);

    const size_t grupo = somas.somar(l.cfop, l.pICMS, l.v);
    if (const auto falha = ConfereRegistro(somas.registro(base, grupo)))
      return foraDoArquivo(campoDosItens(*falha) ? &i : nullptr, *falha);

    const bool conhecido = resumo_.produtos54.count(i.cProd) ||
                           std::any_of(produtos.begin(), produtos.end(),
                                       [&](const Registro75& r) { return r.Codigo == i.cProd; });
    if (!conhecido) {
      Registro75 r75 = registro75(i.cProd, i.NCM, i.xProd, i.uCom, l.pICMS.toDouble());
      if (const auto falha = ConfereRegistro(r75)) return foraDoArquivo(&i, *falha);
      produtos.push_back(std::move(r75));
    }
    despesas.somar(l.cfop, r54.CST, l.vFrete, l.vSeg, l.vOutro);
    registros54.push_back(std::move(r54));
  }
  for (Registro54& r : despesas.registros(registros54.front())) {
    if (const auto falha = ConfereRegistro(r)) return foraDoArquivo(nullptr, *falha);
    registros54.push_back(std::move(r));
  }
  for (Registro54& r : registros54) resumo_.registros54.push_back(std::move(r));
  for (Registro75& r : produtos) resumo_.produtos54.try_emplace(r.Codigo, std::move(r));
  somas.registros(base, resumo_.registros50);
}

Registro61 AcumuladorPeriodo::registro61(const Chave61& chave, const Totais& t, const Dia61& d) {
  const auto& [dia, modelo, serie, aliquota] = chave;
  Registro61 r;
  r.Emissao = DateTime(dia);
  r.Modelo = std::to_string(modelo);
  r.Serie = std::to_string(serie);
  r.NumOrdemInicial = d.minimo;
  r.NumOrdemFinal = d.maximo;
  r.Valor = t.valor.toDouble();
  r.BaseDeCalculo = t.base.toDouble();
  r.ValorIcms = t.icms.toDouble();
  r.Isentas = t.isentas.toDouble();
  r.Outras = t.outras.toDouble();
  r.Aliquota = Currency::fromRaw(aliquota).toDouble();
  return r;
}

Registro61R AcumuladorPeriodo::registro61R(const Chave61R& chave, const Produto61R& p) {
  const auto& [ano, mes, codigo] = chave;
  Registro61R r;
  r.MesAno = (mes < 10 ? "0" : "") + std::to_string(mes) + std::to_string(ano);
  r.Codigo = codigo;
  r.Qtd = p.quantidade.toDouble();
  r.Valor = p.valor.toDouble();
  r.BaseDeCalculo = p.base.toDouble();
  r.Aliquota = p.aliquota.toDouble();
  return r;
}

void AcumuladorPeriodo::nfce(const NFe& nota) {
  const platform::Date dia = nota.Ide.dEmi.date;
  const int modelo = nota.Ide.modelo, serie = nota.Ide.serie;
  // The note's share is added to copies of the day's and the month's totals it touches, each
  // register checked as the share grows item by item; the totals take it only when every register
  // can be written. A note left out adds nothing to 61 nor to 61R, nor its numbers to the day's.
  const std::tuple<platform::Date, int, int> chaveDia{dia, modelo, serie};
  Dia61 d61;
  if (const auto it = dias61_.find(chaveDia); it != dias61_.end()) d61 = it->second;
  if (d61.minimo == 0 || nota.Ide.nNF < d61.minimo) d61.minimo = nota.Ide.nNF;
  if (nota.Ide.nNF > d61.maximo) d61.maximo = nota.Ide.nNF;
  std::vector<std::pair<Chave61, Totais>> linhas;
  std::vector<std::pair<Chave61R, Produto61R>> produtos;
  std::vector<Registro75> novos;
  for (const DetCollectionItem& d : nota.Det) {
    const auto& p = d.Prod;
    const auto& icms = d.Imposto.ICMS;
    const ValoresItem v = valoresDoItem(d);

    const Chave61 chave61{dia, modelo, serie, icms.pICMS.raw()};
    auto l = std::find_if(linhas.begin(), linhas.end(), [&](const auto& x) { return x.first == chave61; });
    if (l == linhas.end()) {
      const auto it = linhas61_.find(chave61);
      l = linhas.emplace(linhas.end(), chave61, it == linhas61_.end() ? Totais{} : it->second);
    }
    Totais& t = l->second;
    t.valor += v.valor;
    t.base += v.base;
    t.icms += v.icms;
    t.isentas += v.isentas;
    t.outras += v.outras;
    if (const auto falha = ConfereRegistro(registro61(chave61, t, d61))) return deixarFora(nota, &d, *falha);

    Chave61R chave61R{dia.year, dia.month, p.cProd};
    auto r = std::find_if(produtos.begin(), produtos.end(), [&](const auto& x) { return x.first == chave61R; });
    if (r == produtos.end()) {
      const auto it = produtos61R_.find(chave61R);
      Produto61R inicial;
      if (it != produtos61R_.end()) inicial = it->second;
      else inicial.aliquota = icms.pICMS;  // the month's first item of the code gives its rate
      r = produtos.emplace(produtos.end(), std::move(chave61R), inicial);
    }
    Produto61R& pr = r->second;
    pr.quantidade += p.qCom;
    pr.valor += v.valor;
    pr.base += v.base;
    if (const auto falha = ConfereRegistro(registro61R(r->first, pr))) return deixarFora(nota, &d, *falha);

    if (const auto falha = novoProduto(resumo_.produtos61R, novos, p, icms.pICMS.toDouble()))
      return deixarFora(nota, &d, *falha);
  }
  dias61_[chaveDia] = d61;
  for (auto& [chave, t] : linhas) linhas61_[chave] = t;
  for (auto& [chave, pr] : produtos) produtos61R_[std::move(chave)] = pr;
  for (Registro75& r : novos) resumo_.produtos61R.try_emplace(r.Codigo, std::move(r));
}

ResumoPeriodo AcumuladorPeriodo::concluir() {
  for (const auto& [chave, t] : linhas61_) {
    const Dia61& dia = dias61_.at({std::get<0>(chave), std::get<1>(chave), std::get<2>(chave)});
    resumo_.registros61.push_back(registro61(chave, t, dia));
  }
  for (const auto& [chave, p] : produtos61R_) resumo_.registros61R.push_back(registro61R(chave, p));
  linhas61_.clear();
  dias61_.clear();
  produtos61R_.clear();
  return std::move(resumo_);
}

ResumoPeriodo lerPeriodo(DmNFE& dm, const PeriodoSintegra& periodo) {
  std::vector<LinhaNota> notas;
  {
    auto data = [](const platform::Date& d) { return QVariant(QDate(d.year, d.month, d.day)); };
    QSqlQuery q =
        dm.dmDb().session().execBound(kQryNotasPeriodo, {data(periodo.inicial), data(periodo.final), periodo.emitente});
    while (q.next()) {
      LinhaNota l;
      l.id = q.value(0).toInt();
      l.numero = q.value(1).toInt();
      l.serie = q.value(2).toInt();
      l.modelo = q.value(3).isNull() || q.value(3).toInt() == 0
                     ? (q.value(4).toInt() == 4 ? frontend::kModeloNFCe : frontend::kModeloNFe)
                     : q.value(3).toInt();
      const bool emitidaCancelada = q.value(5).toString() == "C";
      // A consumer note counts only authorised and uncancelled; a cancelled NF-e is still declared.
      if (l.modelo == frontend::kModeloNFCe && (emitidaCancelada || q.value(6).toString() == "S")) continue;
      if (l.modelo != frontend::kModeloNFCe && l.modelo != frontend::kModeloNFe) continue;
      l.cancelada = emitidaCancelada;
      const QDate d = q.value(7).toDate();
      l.data = platform::Date(d.year(), d.month(), d.day());
      l.chave = q.value(8).toString().toStdString();
      notas.push_back(std::move(l));
    }
  }

  // The documents come from the shop's archive in the database, which every station shares; a note
  // the archive lacks (or whose stored document fails its checks) from this station's documents
  // folder; a note found in neither is built from its rows and named in a warning.
  // The archive's documents of a batch are fetched on this thread, which owns the database
  // connection, in one statement; checking and reading (parsing) them and the files does not depend
  // on the others, so a few threads do it at once; the notes are then added up in the order of the
  // list on this thread. An error is the first one in the list's order, as a reading one by one
  // would meet it.
  AcumuladorPeriodo acumulador(periodo.inicial, periodo.final);
  PastaDocs docs(periodo.docs);
  // A batch is what one statement reads of the archive and of each table of the rows.
  constexpr size_t kLote = frontend::kNotasPorLeitura;
  const unsigned leitores = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  // A batch's notes that exist only as rows are built on the reading threads while this thread
  // reads the next batch; a batch is added up once its notes are all read and built.
  struct Lote {
    size_t inicio = 0, n = 0;
    std::vector<NFe> lidas;
    std::vector<std::exception_ptr> erros, errosDasLinhas;
    std::vector<std::string> corrompidas;
    std::vector<char> pelasLinhas;
    std::vector<std::pair<size_t, frontend::LinhasDoDocumento>> linhas;
    std::atomic<size_t> proxima{0};
    std::vector<std::jthread> montadores;
  };
  const auto somar = [&](Lote& l) {
    l.montadores.clear();  // joins the builders
    for (size_t i = 0; i < l.n; ++i) {
      const LinhaNota& linha = notas[l.inicio + i];
      if (l.erros[i]) std::rethrow_exception(l.erros[i]);
      if (!l.corrompidas[i].empty()) acumulador.aviso(nomeDaNota(linha) + ": " + l.corrompidas[i]);
      if (l.pelasLinhas[i]) {
        if (l.errosDasLinhas[i]) std::rethrow_exception(l.errosDasLinhas[i]);
        acumulador.aviso(nomeDaNota(linha) + ": " + kSemDocumento);
      }
      if (linha.modelo == frontend::kModeloNFe) acumulador.nfe(l.lidas[i], linha.cancelada);
      else acumulador.nfce(l.lidas[i]);
    }
  };
  std::unique_ptr<Lote> anterior;
  for (size_t inicio = 0; inicio < notas.size(); inicio += kLote) {
    auto lote = std::make_unique<Lote>();
    Lote& l = *lote;
    const size_t n = std::min(kLote, notas.size() - inicio);
    l.inicio = inicio;
    l.n = n;
    l.lidas.resize(n);
    l.erros.resize(n);
    l.errosDasLinhas.resize(n);
    l.corrompidas.resize(n);
    l.pelasLinhas.assign(n, 0);
    std::vector<NFe>& lidas = l.lidas;
    std::vector<std::exception_ptr>& erros = l.erros;
    std::vector<std::string>& corrompidas = l.corrompidas;
    std::vector<char> achadas(n, 0);
    std::vector<std::string> chaves;
    chaves.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      const std::string chave = platform::trim(notas[inicio + i].chave);
      if (!PastaDocs::nome(chave).empty()) chaves.push_back(chave);
    }
    const std::unordered_map<std::string, frontend::arquivo::Guardado> guardadas =
        frontend::arquivo::guardadasAutorizadas(dm.dmDb(), chaves);
    std::atomic<size_t> proxima{0};
    auto ler = [&] {
      for (size_t i; (i = proxima++) < n;) {
        const LinhaNota& linha = notas[inicio + i];
        try {
          const std::string chave = platform::trim(linha.chave);
          const auto g = PastaDocs::nome(chave).empty() ? guardadas.end() : guardadas.find(chave);
          std::optional<std::string> guardada;
          if (g != guardadas.end()) {
            try {
              guardada = frontend::arquivo::inflarEConferir(chave, g->second.gzip, g->second.tamanho,
                                                            g->second.sha256);
            } catch (const frontend::arquivo::ArquivoCorrompido& e) {
              corrompidas[i] = e.what();
            }
          }
          if (guardada) {
            lerDocumento(std::move(*guardada), "banco de dados", linha, lidas[i]);
            achadas[i] = 1;
          } else {
            achadas[i] = lerArquivo(docs.exato(linha.chave), linha, lidas[i]);
          }
        } catch (...) {
          erros[i] = std::current_exception();
        }
      }
    };
    {
      std::vector<std::jthread> outros;
      for (unsigned t = 1; t < leitores && t < n; ++t) outros.emplace_back(ler);
      ler();
    }
    // The notes found nowhere, up to the first that failed (an error stops the file where a reading
    // one by one would meet it), are built from their rows, read for the whole batch at once.
    std::vector<frontend::NotaDoLote> semDocumento;
    for (size_t i = 0; i < n && !erros[i]; ++i) {
      if (achadas[i]) continue;
      const LinhaNota& linha = notas[inicio + i];
      try {
        const auto outro = docs.emOutraCaixa(linha.chave);
        if (outro && lerArquivo(*outro, linha, lidas[i])) continue;
      } catch (...) {
        erros[i] = std::current_exception();
        break;
      }
      l.pelasLinhas[i] = 1;
      semDocumento.push_back({linha.id, linha.modelo});
    }
    if (!semDocumento.empty()) {
      std::unordered_map<int, size_t> posicao;
      for (size_t i = 0; i < n; ++i)
        if (l.pelasLinhas[i]) posicao.emplace(notas[inicio + i].id, i);
      // The rows are read on this thread, which owns the connection; each note is then built from
      // its own rows, which depends on no other.
      l.linhas.reserve(semDocumento.size());
      frontend::lerDocumentosEmLote(dm, semDocumento,
                                    [&](const frontend::NotaDoLote& nota, frontend::LinhasDoDocumento&& linhas) {
                                      l.linhas.emplace_back(posicao.at(nota.idnfe), std::move(linhas));
                                    });
      auto montar = [&l, &notas] {
        for (size_t k; (k = l.proxima++) < l.linhas.size();) {
          const size_t i = l.linhas[k].first;
          try {
            montarDasLinhas(l.linhas[k].second, notas[l.inicio + i], l.lidas[i]);
          } catch (...) {
            l.errosDasLinhas[i] = std::current_exception();
          }
        }
      };
      for (unsigned t = 0; t < leitores && t < l.linhas.size(); ++t) l.montadores.emplace_back(montar);
    }
    if (anterior) somar(*anterior);
    anterior = std::move(lote);
  }
  if (anterior) somar(*anterior);

  // The purchases taken in within the period, after the shop's own notes.
  std::string ufEmpresa, cnpjEmpresa;
  {
    QSqlQuery q = dm.dmDb().session().execBound("select UF, CPF_CNPJ from emitente where NFE_EMITENTE_ID = ?",
                                                {periodo.emitente});
    if (q.next()) {
      ufEmpresa = q.value(0).toString().toStdString();
      cnpjEmpresa = q.value(1).toString().toStdString();
    }
  }
  for (const NotaEntrada& n : lerEntradas(dm.dmDb(), periodo.inicial, periodo.final, cnpjEmpresa))
    acumulador.entrada(n, ufEmpresa);
  return acumulador.concluir();
}

}  // namespace sintegra
