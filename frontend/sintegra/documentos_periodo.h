#pragma once
// The period's documents as the Sintegra file reports them. The notes of the issuer whose EMITIDA
// is 'S' (authorised) or, for an NF-e, 'C' (cancelled) and whose DATA_EMI lies in the period are
// read from their authorised document as the shop's archive in the database keeps it (any
// station's notes), else from the XML filed for them in this station's documents folder
// ("<key>-nfe.xml", in any letter case); a document that cannot be read, or holds another note,
// stops the reading. A stored document that fails the archive's checks is named in a warning and
// the file stands in for it. A note whose document is nowhere is built from its rows by the
// program's one builder (frontend::montarDoDocumento, the road its XML was made by) and named in a
// warning line; a row of it that cannot be read stops the reading with a text naming the note and
// the product.
// The documents are fetched a batch at a time (one statement for the batch's archived documents,
// one per table for the rows of its notes found nowhere, so the statements do not grow with the
// notes) and read on a few threads; the notes are added up in the order of the list on the
// caller's thread, which alone uses the database connection.
//
// What each note gives:
// - an authorised NF-e (model 55): one register 50 per CFOP and ICMS rate of its items (in the
//   order the pairs first appear), with the recipient, "P" as issuer and situation "N"; one
//   register 54 per item; and, per CFOP of its items that carries them, one register 54 for its
//   freight (item 991), its insurance (992) and its other accessory expenses (999): the amount in
//   "Valor do Desconto/Despesa Acessória", no product code, every other number zero, so the
//   note's 54 lines (the items' values less their discounts, plus these) add up to its 50 lines
//   and its 54 bases to its 50 bases. Register 75 has no row for them;
// - a cancelled NF-e: one register 50 with situation "S", the CFOP of its first item and every
//   amount zero (the layout's rule for a cancelled document), and no 54;
// - an authorised, uncancelled NFC-e (model 65): its items go to register 61 by day, model, series
//   and ICMS rate (rate 0 for the items without own ICMS), with the lowest and highest number of
//   that day, model and series; and to register 61R by month and product code.
// An item's value is its share of the note's total: vProd − vDesc + vFrete + vSeg + vOutro + vII +
// vIPI + vIPIDevol + vST + vFCPST − vICMSDeson, so a note's lines add up to its vNF. The exempt and
// untaxed items (CST 30, 40, 41; CSOSN 103, 300, 400) put their value in "Isentas"; of every other
// item, what its value exceeds its ICMS base (a reduced base, an item without own ICMS) goes in
// "Outras". Amounts are added in the document's fixed point and become the registers' numbers only
// at the end.
//
// The purchases taken in within the period (entradas_periodo.h) follow the shop's own notes in 50
// and 54, as documents of a third party ("T") dated on their day of entry, with the supplier and
// the shop's entry CFOP; their items' values are added up by the same rules, their expenses given
// the same 991, 992 and 999 lines.
//
// Each register is checked as it is built (every field's width and kind): a note one of whose
// registers cannot be written is left out whole, so the registers and the totals of register 90
// agree, and named with its item, the field and the register, for the accountant to correct or
// declare by hand. A clipped value would put a wrong figure in the books.
//
// Register 75 describes each product code a 54 or 61R record names (NCM, description, unit and
// ICMS rate of the first item of that code), valid for the period.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "frontend/sintegra/entradas_periodo.h"
#include "frontend/sintegra/registros_complementares.h"
#include "frontend/sintegra/register_layout.h"
#include "frontend/sintegra/registros_documentos.h"
#include "platform/currency.h"
#include "platform/datetime.h"

class DmNFE;
namespace fiscal::nfe {
struct NFe;
struct DetCollectionItem;
struct Prod;
}

namespace sintegra {

// What the period gives the window's fillers.
struct ResumoPeriodo {
  std::vector<Registro50> registros50;
  std::vector<Registro54> registros54;
  std::vector<Registro61> registros61;
  std::vector<Registro61R> registros61R;
  // The products the 54 and the 61R records name, by code.
  std::map<std::string, Registro75> produtos54, produtos61R;
  // One line per note whose document is neither in the archive nor in the documents folder (or
  // whose stored document is corrupted).
  std::vector<std::string> avisos;
  // One line per purchase left out of the file (no items, an amount that cannot be read, a
  // register that cannot be written).
  std::vector<std::string> avisosEntradas;
  // One line per note of the shop left out of the file because one of its registers cannot be
  // written (a rate or an amount wider than its field, a number that holds letters): "NFC-e nº 12
  // série 1 de 05/01/2026, item 2 CANETA: alíquota do ICMS 1.000,00 não cabe no registro 61.".
  std::vector<std::string> foraDoArquivo;
};

struct PeriodoSintegra {
  int emitente = 1;  // NFE_EMITENTE_ID of the issuer the file is for
  platform::Date inicial, final;
  std::filesystem::path docs;  // the documents folder
};

// Reads the period. Raises std::runtime_error (a database error, a filed XML that cannot be read
// or belongs to another note, a note with neither XML nor item rows): nothing half-read is
// returned.
ResumoPeriodo lerPeriodo(DmNFE& dm, const PeriodoSintegra& periodo);

// Adds the notes up into the registers; lerPeriodo feeds it one note at a time.
class AcumuladorPeriodo {
 public:
  AcumuladorPeriodo(platform::Date inicial, platform::Date final) : inicial_(inicial), final_(final) {}

  // Each register a note gives is checked as it is built; a note one of whose registers cannot be
  // written is left out whole (none of its 50, 54, 61, 61R or 75) and named in foraDoArquivo.
  void nfe(const fiscal::nfe::NFe& nota, bool cancelada);
  void nfce(const fiscal::nfe::NFe& nota);
  // A supplier's note taken in by the shop of state `ufEmpresa`; a note without items, with an
  // amount that cannot be read or with a register that cannot be written adds a warning line and
  // nothing else.
  void entrada(const NotaEntrada& nota, const std::string& ufEmpresa);
  void aviso(std::string linha) { resumo_.avisos.push_back(std::move(linha)); }
  // The registers 61 and 61R of what was added, in order of day, model, series and rate (61) and
  // of month and code (61R); the accumulator is spent.
  ResumoPeriodo concluir();

 private:
  using Currency = platform::Currency;
  struct Totais {
    Currency valor, base, icms, isentas, outras;
  };
  struct Dia61 {
    int minimo = 0, maximo = 0;
  };
  struct Produto61R {
    Currency quantidade, valor, base, aliquota;
  };
  using Chave61 = std::tuple<platform::Date, int, int, int64_t>;
  using Chave61R = std::tuple<int, int, std::string>;
  static Registro61 registro61(const Chave61& chave, const Totais& t, const Dia61& d);
  static Registro61R registro61R(const Chave61R& chave, const Produto61R& p);
  Registro75 registro75(const std::string& codigo, const std::string& ncm, const std::string& descricao,
                        const std::string& unidade, double aliquota) const;
  // The register 75 of the item's code when neither the table nor an earlier item of the note
  // describes it, checked and kept in `daNota`; the field that cannot be written, if any.
  std::optional<FalhaCampo> novoProduto(const std::map<std::string, Registro75>& produtos,
                                        std::vector<Registro75>& daNota, const fiscal::nfe::Prod& p,
                                        double aliquota) const;
  void deixarFora(const fiscal::nfe::NFe& nota, const fiscal::nfe::DetCollectionItem* item, const FalhaCampo& falha);

  platform::Date inicial_, final_;
  ResumoPeriodo resumo_;
  // 61: (day, model, series, rate) and (day, model, series); 61R: (year, month, code).
  std::map<Chave61, Totais> linhas61_;
  std::map<std::tuple<platform::Date, int, int>, Dia61> dias61_;
  std::map<Chave61R, Produto61R> produtos61R_;
};

}  // namespace sintegra
