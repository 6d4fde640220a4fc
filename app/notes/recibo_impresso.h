#pragma once
// The receipt printer's printouts: each is built as pure code (data in, the texts to draw out) so
// that its lines can be checked without a printer, then painted on continuous paper through the
// printers of the platform. Coordinates are the receipt printer's dots, 203 per inch (8 per mm);
// a printer of another resolution gets the same drawing scaled. Texts are drawn in "Arial Narrow"
// with their top edge at y; h is the font's text height at the size of the moment, measured again
// after each size change.

#include <functional>
#include <string>
#include <vector>

#include "app/notes/recibo_nota.h"

class DmDb;
class Ui;
namespace platform::printers {
class Printers;
}
namespace platform::report {
class FontTable;
}

struct TextoRecibo {
  std::string texto;
  int x = 1;
  int y = 0;
  int tamanho = 0;  // points
  bool operator==(const TextoRecibo&) const = default;
};

// One document sent to the printer; the booklet of a note is a second one.
struct DocumentoRecibo {
  std::vector<TextoRecibo> textos;
  int altura() const;  // the lowest text's top edge, in dots
};

// h of the font at a size in points, in dots.
using AlturaTexto = std::function<int(int tamanho)>;

constexpr double kPontosPorPolegada = 203;

// The receipt of a note saved in the note window, followed by its store-credit booklet when the
// note is sold on credit to a registered customer. `imprimiCnpj` is the parameter's "S".
std::vector<DocumentoRecibo> desenhaReciboNota(const DadosReciboNota& dados, bool imprimiCnpj,
                                               const AlturaTexto& h);

// A line of a note's item table.
struct LinhaItemRecibo {
  std::string descricao;
  double quantidade = 0;  // signed; printed without its sign
  double unitario = 0;
  double total = 0;
};

// A saved note as its reprint reads it: the note, its customer, user and payment type, its sales
// stock movements and its instalments; the issuer's texts when its header is printed.
struct NotaReimpressa {
  bool cabecalho = false;
  std::string RAZAO_SOCIAL, CPF_CNPJ_EMITENTE, endereco, cidadeUf;
  long long NOTA_ID = 0;
  std::string NUM_NOTA, CAMPOC, NOME, CPF_CNPJ, tipoPag;
  platform::Date DATA;
  double VALOR = 0;
  long long CADASTRO_ID = 0, tipopag_id = 0;
  std::vector<LinhaItemRecibo> linhas;
  struct Parcela {
    platform::Date DATA_VENCIMENTO, DATA_PAGAMENTO;  // a null payment date: not paid
    double VALOR = 0;
  };
  std::vector<Parcela> parcelas;
  int larguraMm = 80;
};
std::vector<DocumentoRecibo> desenhaReimpressao(const NotaReimpressa& nota, const AlturaTexto& h);

// The receipt of an instalment paid in a person's finance.
struct PagamentoParcela {
  std::string sEndereco, sTelefone;
  long long FINANCEIRO_ID = 0;
  platform::DateTime agora;
  std::string DESCRICAO, PARCELA;
  platform::Date DATA_LANCAMENTO, DATA_VENCIMENTO, DATA_PAGAMENTO;
  double VALORTOTAL = 0, VALORPAGO = 0;
};
std::vector<DocumentoRecibo> desenhaReciboPagamento(const PagamentoParcela& p, const AlturaTexto& h);

// One row of the sales per day and payment type.
struct VendaDiaTipoPag {
  platform::Date DATA;
  long long qtdnota = 0;
  double total = 0;
  std::string TIPOPAG;
};
// The day's sales per payment type, headed with the day "dd/mm/yyyy".
std::vector<DocumentoRecibo> desenhaVendasDia(const platform::Date& dia, const std::vector<VendaDiaTipoPag>& linhas,
                                              const AlturaTexto& h);
// The daily sales report of a period, headed with its start date, rows ordered by date.
std::vector<DocumentoRecibo> desenhaRelatorioDiario(const platform::Date& inicio,
                                                    const std::vector<VendaDiaTipoPag>& linhas, const AlturaTexto& h);

// Sends documents to the printer named `nomeimpressora`, each one page of continuous paper as
// long as its texts, with the logo (when given and readable) at (1, 1) one image pixel to one dot.
// The printer is found by the receipt printer's rule (platform/printers/receipt_printer.h): an
// empty name is the default printer. Shows the printer name followed by " não existe" when it is
// not installed, or the way to the parameter when there is no name and no default printer, and
// then sends nothing. False when nothing was printed.
class ImpressoraRecibo {
 public:
  ImpressoraRecibo(const platform::printers::Printers& impressoras, const platform::report::FontTable& fontes,
                   Ui& ui)
      : impressoras_(impressoras), fontes_(fontes), ui_(ui) {}

  // h of "Arial Narrow" at a size, in dots of the receipt printer.
  int alturaTexto(int tamanho) const;
  AlturaTexto medidor() const {
    return [this](int t) { return alturaTexto(t); };
  }

  bool imprimir(const std::string& nomeimpressora, const std::string& logo, int larguraMm,
                const std::vector<DocumentoRecibo>& documentos, const std::string& titulo) const;

 private:
  const platform::printers::Printers& impressoras_;
  const platform::report::FontTable& fontes_;
  Ui& ui_;
};

// The receipt service of the note window: reads the parameter, the printer name and the images
// folder of the database module at print time.
class ServicoReciboNotaImpresso : public ServicoReciboNota {
 public:
  ServicoReciboNotaImpresso(DmDb& db, const platform::printers::Printers& impressoras,
                            const platform::report::FontTable& fontes, Ui& ui)
      : db_(db), impressora_(impressoras, fontes, ui) {}
  void imprimir(const DadosReciboNota& dados) override;

 private:
  DmDb& db_;
  ImpressoraRecibo impressora_;
};
