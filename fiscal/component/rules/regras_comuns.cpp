// The notation's helpers, the access-key check and the rules every note goes through first.

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "fiscal/component/rules/regras.h"
#include "fiscal/vocabulary/chave_acesso.h"
#include "fiscal/vocabulary/validadores_campo.h"
#include "platform/text.h"

namespace fiscal::regras {

using namespace fiscal::nfe;

// The note and the settings are held by reference, so both must outlive the context. The reference
// time is turned into milliseconds once, here, and the date rules compare against that one number.
Contexto::Contexto(const NFe& nota, const ParametrosRegras& parametros)
    : n(nota), p(parametros), R(ms(parametros.R)) {}

// ---- notation ----

int64_t ms(const platform::DateTime& d) { return msData(d) + d.time.totalMsec(); }
// A null date gives 0, the value the rules test for "not filled in". kMsDia is 64-bit, so the
// product of days and milliseconds does not overflow an int.
int64_t msData(const platform::DateTime& d) { return d.date.isNull() ? 0 : d.date.serial() * kMsDia; }

bool branco(std::string_view s) { return platform::trimmed(s).empty(); }

// Punctuation is skipped, so a CPF written as 000.000.000-00 counts 11, the same as its bare
// digits. The rules use the count to tell a CPF from a CNPJ.
size_t qtdDigitos(std::string_view s) {
  size_t n = 0;
  for (char c : s) n += (c >= '0' && c <= '9');
  return n;
}

// An IBGE municipality code opens with its state's code: 3550308 gives "35" and so 35, which
// codigoUF returns for SP. The end-of-text test makes a piece that is not wholly a number read as
// 0.
int prefixoUF(int64_t x) {
  const std::string t = std::to_string(x).substr(0, 2);
  int v = 0;
  const auto [fim, erro] = std::from_chars(t.data(), t.data() + t.size(), v);
  return erro == std::errc() && fim == t.data() + t.size() ? v : 0;
}

// The comparison is exact, so the abbreviation must be in capitals: "sp" gives 0, which is the
// code of no state in the table.
int codigoUF(std::string_view UF) {
  struct Estado {
    std::string_view sigla;
    int codigo;
  };
  static constexpr std::array<Estado, 27> kEstados{{
      {"AC", 12}, {"AL", 27}, {"AP", 16}, {"AM", 13}, {"BA", 29}, {"CE", 23}, {"DF", 53},
      {"ES", 32}, {"GO", 52}, {"MA", 21}, {"MT", 51}, {"MS", 50}, {"MG", 31}, {"PA", 15},
      {"PB", 25}, {"PR", 41}, {"PE", 26}, {"PI", 22}, {"RJ", 33}, {"RN", 24}, {"RS", 43},
      {"RO", 11}, {"RR", 14}, {"SC", 42}, {"SP", 35}, {"SE", 28}, {"TO", 17},
  }};
  for (const Estado& e : kEstados)
    if (e.sigla == UF) return e.codigo;
  return 0;
}

bool difereMaisQue(double a, double b, double t) {
  // Compared in billionths, so the rounding to nine decimals is exact and a difference of just T
  // (0.01 as 0.0100000000000000089) is not taken for more than T.
  const double d = std::fabs(a - b);
  // Below this limit d * 1e9 stays under 1e18, which fits the 64-bit result of llround. Writing
  // the test as a negated "less than" also catches NaN, which then counts as a difference.
  if (!(d < 1e9)) return true;  // far beyond any tolerance, or not a number
  return std::llround(d * 1e9) > std::llround(t * 1e9);
}

bool difereMaisQue(Currency a, Currency b, double t) {
  // Taken in 128 bits, because the difference of two 64-bit amounts of opposite sign can overflow
  // 64. The tolerance is scaled to the same four places: 0.01 becomes 100 units, so a gap of 100
  // units passes and one of 101 does not.
  const __int128 d = static_cast<__int128>(a.raw()) - b.raw();
  return (d < 0 ? -d : d) > std::llround(t * Currency::kScale);
}

namespace {
// Clamps to the 64-bit limits before narrowing. A plain cast of a larger sum would wrap, and a
// huge total could then come out negative and mislead the comparisons made on it.
Currency saturado(__int128 v) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  return Currency::fromRaw(v > kMax ? kMax : v < kMin ? kMin : static_cast<int64_t>(v));
}
}  // namespace

// One operand is widened first, so the addition itself is done in 128 bits and cannot overflow
// before saturado sees it.
Currency mais(Currency a, Currency b) { return saturado(static_cast<__int128>(a.raw()) + b.raw()); }
Currency menos(Currency a, Currency b) { return saturado(static_cast<__int128>(a.raw()) - b.raw()); }

// When s is shorter than the prefix, substr returns what there is and the comparison fails. An
// empty prefix matches every text.
bool comecaCom(std::string_view s, std::string_view prefixo) { return s.substr(0, prefixo.size()) == prefixo; }

// ---- access key ----

namespace {

// Pads with zeros on the left but does not cut: 7 in three digits gives "007", while 1000 gives
// "1000", which cannot equal a three-character piece of the key. The buffer holds the longest
// 64-bit number with its sign.
std::string numero(int64_t v, int digitos) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*lld", digitos, static_cast<long long>(v));
  return buf;
}

// Characters `inicio` (1-based) to `inicio + tamanho - 1` of k, fewer when k ends sooner.
std::string_view pedaco(std::string_view k, size_t inicio, size_t tamanho) {
  return inicio - 1 < k.size() ? k.substr(inicio - 1, tamanho) : std::string_view();
}

}  // namespace

// Cuts the key by position and compares each piece with the note's field written at the same
// width: state, year, month, issuer, model, series, number, emission type and numeric code,
// characters 1 to 43. The 44th, the check digit, is left to rule 253. A key that is too short
// yields short pieces, so it fails here without reading past its end.
bool ValidarConcatChave(const NFe& nota) {
  const std::string K = platform::onlyDigits(nota.infNFe.ID);
  const Ide& ide = nota.Ide;
  const platform::Date& D = ide.dEmi.date;
  std::string cnpj = platform::onlyDigits(nota.Emit.CNPJCPF);
  // The key keeps 14 places for the issuer, so a CPF of 11 digits gets three zeros in front before
  // it is compared.
  if (cnpj.size() < 14) cnpj.insert(0, 14 - cnpj.size(), '0');
  // A note issued by the tax office on a taxpayer's behalf (procEmi 1, often a person with a CPF)
  // carries the tax office's CNPJ in its key, not the issuer's: the authority does not compare it.
  const bool documentoDoFisco = ide.procEmi == peAvulsaFisco;
  // The key carries the last two digits of the year, 2024 giving "24". Padding to four guarantees
  // that there are at least two characters to take.
  const std::string ano = numero(D.year, 4);
  return pedaco(K, 1, 2) == numero(ide.cUF, 2) && pedaco(K, 3, 2) == std::string_view(ano).substr(ano.size() - 2) &&
         pedaco(K, 5, 2) == numero(D.month, 2) && (documentoDoFisco || pedaco(K, 7, 14) == cnpj) &&
         pedaco(K, 21, 2) == numero(ide.modelo, 2) && pedaco(K, 23, 3) == numero(ide.serie, 3) &&
         pedaco(K, 26, 9) == numero(ide.nNF, 9) && pedaco(K, 35, 1) == TpEmisToStr(ide.tpEmis) &&
         pedaco(K, 36, 8) == numero(ide.cNF, 8);
}

// ---- common rules ----

namespace {

bool ehUm(TpcnTipoEmissao t, std::initializer_list<TpcnTipoEmissao> l) {
  for (TpcnTipoEmissao e : l)
    if (t == e) return true;
  return false;
}

// 277 and 279: the place's municipality against its state (99 abroad).
bool municipioForaDaUF(const Local& l) {
  // A place left out of the note has no state or no municipality, so there is nothing to compare
  // and it passes.
  if (l.UF.empty() || l.cMun <= 0) return false;
  // Abroad the municipality is 9999999, whose first two digits are 99. An unknown abbreviation
  // makes the expected code 0, so a normal municipality code beside it is reported.
  const int esperado = l.UF == "EX" ? 99 : codigoUF(l.UF);
  return prefixoUF(l.cMun) != esperado;
}

// A condition returns true when the note breaks the rule. The lambdas capture nothing, which lets
// them be plain function pointers in a constexpr table, so whatever a new row needs has to come
// through Contexto. These rows read the note, the settings and the reference time, not the
// pointers that are set only inside a loop.
constexpr Regra kComuns[] = {
    {701, "701-Rejeição: Versão inválida", [](const Contexto& c) { return c.n.infNFe.Versao < 3.10; }},
    {502,
     "502-Rejeição: Erro na Chave de Acesso - Campo Id não corresponde à concatenação dos campos correspondentes",
     [](const Contexto& c) { return !ValidarConcatChave(c.n); }},
    {897, "897-Rejeição: Código numérico em formato inválido ",
     [](const Contexto& c) { return !ValidarCodigoDFe(c.n.Ide.cNF, c.n.Ide.nNF, 8); }},
    {226, "226-Rejeição: Código da UF do Emitente diverge da UF autorizadora",
     [](const Contexto& c) {
       // Compared as text: municipality 3550308 gives "35", which must equal the configured state
       // code 35.
       return std::to_string(c.n.Emit.EnderEmit.cMun).substr(0, 2) != std::to_string(c.p.UFCodigo);
     }},
    {703, "703-Rejeição: Data-Hora de Emissão posterior ao horário de recebimento",
     [](const Contexto& c) { return ms(c.n.Ide.dEmi) > c.R; }},
    {228, "228-Rejeição: Data de Emissão muito atrasada",
     [](const Contexto& c) { return maisDeDiasDepois(c.R, ms(c.n.Ide.dEmi), 30); }},
    {253, "253-Rejeição: Digito Verificador da chave de acesso composta inválida",
     [](const Contexto& c) { return !ValidarChave(c.n.infNFe.ID); }},
    {270, "270-Rejeição: Código Município do Fato Gerador: dígito inválido",
     [](const Contexto& c) { return !ValidarMunicipio(c.n.Ide.cMunFG); }},
    {271, "271-Rejeição: Código Município do Fato Gerador: difere da UF do emitente",
     [](const Contexto& c) { return prefixoUF(c.n.Ide.cMunFG) != codigoUF(c.n.Emit.EnderEmit.UF); }},
    {570, "570-Rejeição: Tipo de Emissão 3, 6 ou 7 só é válido nas contingências SCAN/SVC",
     [](const Contexto& c) {
       // Compares the note with the program's settings: a note marked for SCAN or SVC is refused
       // while the configured form of emission is the normal one.
       return ehUm(c.n.Ide.tpEmis, {teSCAN, teSVCAN, teSVCRS}) && c.p.FormaEmissao == teNormal;
     }},
    {571, "571-Rejeição: Tipo de Emissão informado diferente de 3 para contingência SCAN",
     [](const Contexto& c) { return c.n.Ide.tpEmis != teSCAN && c.p.FormaEmissao == teSCAN; }},
    {713, "713-Rejeição: Tipo de Emissão diferente de 6 ou 7 para contingência da SVC acessada",
     [](const Contexto& c) {
       // Either SVC mark is accepted for either SVC setting: with teSVCAN configured, a note
       // marked teSVCRS passes.
       return ehUm(c.p.FormaEmissao, {teSVCAN, teSVCRS}) && !ehUm(c.n.Ide.tpEmis, {teSVCAN, teSVCRS});
     }},
    {252,
     "252-Rejeição: Ambiente informado diverge do Ambiente de recebimento (Tipo do ambiente da NF-e difere do "
     "ambiente do Web Service)",
     [](const Contexto& c) { return c.p.Ambiente != c.n.Ide.tpAmb; }},
    {370, "370-Rejeição: Nota Fiscal Avulsa com tipo de emissão inválido",
     [](const Contexto& c) {
       return (c.n.Ide.procEmi == peAvulsaFisco || c.n.Ide.procEmi == peAvulsaContribuinte) &&
              c.n.Ide.tpEmis != teNormal;
     }},
    {556, "556-Justificativa de entrada em contingência não deve ser informada para tipo de emissão normal",
     [](const Contexto& c) {
       // An empty date-time reads as 0, so either a text or a date of contingency is enough to
       // refuse a normal note.
       return c.n.Ide.tpEmis == teNormal && (!c.n.Ide.xJust.empty() || ms(c.n.Ide.dhCont) != 0);
     }},
    {557, "557-A Justificativa de entrada em contingência deve ser informada",
     [](const Contexto& c) {
       // The justification is asked of these three types only; a SCAN or SVC note without one
       // passes this row.
       return ehUm(c.n.Ide.tpEmis, {teContingencia, teFSDA, teOffLine}) && c.n.Ide.xJust.empty();
     }},
    {558, "558-Rejeição: Data de entrada em contingência posterior a data de recebimento",
     [](const Contexto& c) { return ms(c.n.Ide.dhCont) > c.R; }},
    {569, "569-Rejeição: Data de entrada em contingência muito atrasada",
     [](const Contexto& c) {
       // The first test lets a missing date through: it reads as 0, a day in 1899, and would
       // otherwise count as far more than 30 days late. Rule 558 needs no such test, since 0 is
       // not later than the reference time.
       return ms(c.n.Ide.dhCont) > 0 && maisDeDiasDepois(c.R, ms(c.n.Ide.dhCont), 30);
     }},
    {207, "207-Rejeição: CNPJ do emitente inválido",
     [](const Contexto& c) { return !ValidarCNPJouCPF(c.n.Emit.CNPJCPF); }},
    {272, "272-Rejeição: Código Município do Emitente: dígito inválido",
     [](const Contexto& c) { return !ValidarMunicipio(c.n.Emit.EnderEmit.cMun); }},
    {273, "273-Rejeição: Código Município do Emitente: difere da UF do emitente",
     [](const Contexto& c) { return prefixoUF(c.n.Emit.EnderEmit.cMun) != codigoUF(c.n.Emit.EnderEmit.UF); }},
    {229, "229-Rejeição: IE do emitente não informada", [](const Contexto& c) { return c.n.Emit.IE.empty(); }},
    {209, "209-Rejeição: IE do emitente inválida ",
     [](const Contexto& c) { return !ValidarIE(c.n.Emit.IE, c.n.Emit.EnderEmit.UF); }},
    {208, "208-Rejeição: CNPJ do destinatário inválido",
     [](const Contexto& c) { return qtdDigitos(c.n.Dest.CNPJCPF) > 13 && !ValidarCNPJ(c.n.Dest.CNPJCPF); }},
    {513, "513-Rejeição: Código Município do Local de Retirada deve ser 9999999 para UF retirada = \"EX\"",
     [](const Contexto& c) { return c.n.Retirada.UF == "EX" && c.n.Retirada.cMun != 9999999; }},
    {276, "276-Rejeição: Código Município do Local de Retirada: dígito inválido",
     [](const Contexto& c) {
       // A filled municipality name is the sign that the place was given. Places abroad are left
       // to rule 513.
       return c.n.Retirada.UF != "EX" && !c.n.Retirada.xMun.empty() && !ValidarMunicipio(c.n.Retirada.cMun);
     }},
    {277, "277-Rejeição: Código Município do Local de Retirada: difere da UF do Local de Retirada",
     [](const Contexto& c) { return municipioForaDaUF(c.n.Retirada); }},
    {515, "515-Rejeição: Código Município do Local de Entrega deve ser 9999999 para UF entrega = \"EX\"",
     [](const Contexto& c) { return c.n.Entrega.UF == "EX" && c.n.Entrega.cMun != 9999999; }},
    {278, "278-Rejeição: Código Município do Local de Entrega: dígito inválido",
     [](const Contexto& c) {
       return c.n.Entrega.UF != "EX" && !c.n.Entrega.xMun.empty() && !ValidarMunicipio(c.n.Entrega.cMun);
     }},
    {279, "279-Rejeição: Código Município do Local de Entrega: difere da UF do Local de Entrega",
     [](const Contexto& c) { return municipioForaDaUF(c.n.Entrega); }},
    {542, "542-Rejeição: CNPJ do Transportador inválido",
     [](const Contexto& c) {
       const std::string& d = c.n.Transp.Transporta.CNPJCPF;
       return !branco(d) && qtdDigitos(d) > 13 && !ValidarCNPJ(d);
     }},
    {543, "543-Rejeição: CPF do Transportador inválido",
     [](const Contexto& c) {
       // The blank test comes first because a missing document has 0 digits and would otherwise be
       // checked as a CPF.
       const std::string& d = c.n.Transp.Transporta.CNPJCPF;
       return !branco(d) && qtdDigitos(d) <= 11 && !ValidarCPF(d);
     }},
    {559, "559-Rejeição: UF do Transportador não informada",
     [](const Contexto& c) { return !branco(c.n.Transp.Transporta.IE) && branco(c.n.Transp.Transporta.UF); }},
    {544, "544-Rejeição: IE do Transportador inválida",
     [](const Contexto& c) {
       // The number is checked under the rules of the transporter's own state, so a filled
       // registration depends on the state field that rule 559 asks for.
       return !branco(c.n.Transp.Transporta.IE) && !ValidarIE(c.n.Transp.Transporta.IE, c.n.Transp.Transporta.UF);
     }},
};

}  // namespace

// The returned span points at the constexpr table, which lives as long as the program, so callers
// may keep it.
Tabela regrasComuns() { return kComuns; }

}  // namespace fiscal::regras
