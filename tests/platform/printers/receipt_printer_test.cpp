// The receipt printer's name as every receipt looks it up: the default printer for an empty
// name, a refusal naming an unknown printer, and the way to the parameter when there is nothing
// to print on.

#include "platform/printers/receipt_printer.h"

#include "platform/printers/printers.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace platform::printers {
namespace {

// One row of the table: the configured name and the default printer go in; the status, the name
// and the refusal text come out.
struct Caso {
  const char* descricao;
  const char* configurada;
  const char* padrao;
  ReceiptPrinter::Status status;
  // The name the result must carry. It is kept for an unknown printer, so that the refusal can
  // name it, and is empty when there is nothing to print on.
  const char* nome;
  const char* recusa;  // with " não esta conectada" as the caller's text
};

// A configured name wins over the default even when it is unknown: "Balcão 2" is refused although
// "Padrao" would have worked. The default steps in only for an empty or blank name.
TEST(ReceiptPrinter, FindsThePrinterByTheRuleOfEveryReceipt) {
  using S = ReceiptPrinter::Status;
  // Takes the place of the real list of printers, so the table gives the same answers on every
  // machine. It compares exactly, hence "caixa" is unknown where "Caixa" is found.
  const auto conhecida = [](const std::string& n) { return n == "Caixa" || n == "Padrao"; };
  const Caso casos[] = {
      {"empty name, a default printer", "", "Padrao", S::Ready, "Padrao", ""},
      {"blank name, a default printer", "  ", "Padrao", S::Ready, "Padrao", ""},
      {"empty name, no default printer", "", "", S::NotConfigured, "",
       "Impressora de cupom não configurada: Parâmetros → Nome da Impressora."},
      {"named and mapped, a default too", "Caixa", "Padrao", S::Ready, "Caixa", ""},
      {"named and mapped, no default", "Caixa", "", S::Ready, "Caixa", ""},
      {"unknown name", "Balcão 2", "Padrao", S::Unknown, "Balcão 2", "Balcão 2 não esta conectada"},
      {"a name is matched as written", "caixa", "Padrao", S::Unknown, "caixa", "caixa não esta conectada"},
      {"empty name, a default that leads nowhere", "", "Sumida", S::Unknown, "Sumida",
       "Sumida não esta conectada"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.descricao);
    const ReceiptPrinter r = receiptPrinter(c.configurada, c.padrao, conhecida);
    EXPECT_EQ(r.status, c.status);
    // ready() must hold for S::Ready and for neither of the other two statuses.
    EXPECT_EQ(r.ready(), c.status == S::Ready);
    EXPECT_EQ(r.name, c.nome);
    // An unknown printer's refusal is its name followed by the caller's text, which therefore
    // starts with a blank. With no printer configured the caller's text is left out and the
    // message points to the parameter.
    EXPECT_EQ(r.refusal(" não esta conectada"), c.recusa);
  }
}

// The same lookup through a real Printers object, which supplies both the default and the known
// names.
TEST(ReceiptPrinter, TheEnvironmentsDefaultPrinterTakesAnEmptyNameAndMappedNamesCount) {
  testsupport::TempDir dir;
  testsupport::ScopedEnv mapa("CORVANEX_PRINTERS",
                              ("Caixa=" + (dir / "caixa.pdf").string() + ";Balcao=" + (dir / "b.pdf").string()).c_str());
  // The default is the second entry of the map, so an answer that merely took the first mapped
  // printer would fail.
  testsupport::ScopedEnv padrao("CORVANEX_DEFAULT_PRINTER", "Balcao");
  const Printers printers = Printers::fromEnvironment();
  EXPECT_EQ(receiptPrinter("", printers).name, "Balcao");
  EXPECT_TRUE(receiptPrinter("", printers).ready());
  EXPECT_EQ(receiptPrinter("Caixa", printers).name, "Caixa");
  EXPECT_TRUE(receiptPrinter("Caixa", printers).ready());
  const ReceiptPrinter nenhuma = receiptPrinter("Nenhuma Impressora Com Este Nome", printers);
  // Another ending than in the table above, to show that the words after the name come from the
  // caller.
  EXPECT_EQ(nenhuma.refusal(" não existe"), "Nenhuma Impressora Com Este Nome não existe");
}

}  // namespace
}  // namespace platform::printers
