// The label window's controller: the working list by note and by product, the print list, the
// library's calls of both passes and the sending of the command file.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/labels/report_label_printer.h"
#include "tests/app/labels/labels_fixture.h"
#include "platform/text.h"
#include "platform/typed_field.h"
#include "tests/support/run_command.h"

namespace {

// Runs the label window's controller on the test database and compares what it lists, prints and
// reports with expected values. Data goes from product and note rows to the window's list, from
// there to the print list (memApoio) when "Enviar" is pressed, and on to library calls and the
// command file when "Imprimir" is pressed, so a test that prints has to send first. For the calls,
// passagem builds the expected ones of a pass, while resumo cuts the recorded ones down to the
// same short form through argumentos. Messages pile up in the shared ui, so tests clear them
// between steps.
std::string aspas(const std::string& s) { return "\"" + s + "\""; }

// The calls one label makes in a pass, from the layout table: bar code, description, price.
struct ColunaEsperada {
  int x, xPreco, narrow, wide, altura;
};
// Columns stand 135 dots apart (15, 150, 285) and label i takes column i % 3. The last value is
// the bar height in the second pass; the first pass uses 20 in each column.
const ColunaEsperada kColunas[3] = {{15, 100, 3, 3, 20}, {150, 235, 4, 4, 30}, {285, 370, 5, 5, 40}};

struct Rotulo {
  std::string codigo, descricao, preco;
};

// Builds the expected calls of one pass in the short form of resumo. The first pass sets darkness
// and cutting and draws its bars in mode 'b'; the second asks for the buffer length before opening
// the port and draws in mode 'n'. The order matters, as the lists are compared item by item.
std::vector<std::string> passagem(bool primeira, const std::string& arquivo, const std::vector<Rotulo>& rotulos) {
  std::vector<std::string> c;
  if (!primeira) c.push_back("A_GetUSBBufferLen()");
  c.push_back("A_CreateUSBPort(11)");
  c.push_back("A_CreatePrn(0," + aspas(arquivo) + ")");
  if (primeira) c.push_back("A_Set_Darkness(17)");
  for (size_t i = 0; i < rotulos.size(); ++i) {
    const ColunaEsperada& k = kColunas[i % 3];
    const Rotulo& r = rotulos[i];
    const std::string x = std::to_string(k.x), xp = std::to_string(k.xPreco);
    // Where inside its label each part goes is the layout test's; here: which label, which code
    // and texts, which bar height and mode.
    (void)xp;
    if (primeira) {
      c.push_back("A_Prn_Barcode(" + x + ",20,'b'," + aspas(r.codigo) + ")");
      c.push_back("A_Prn_Text(" + x + "," + aspas(r.descricao) + ")");
      c.push_back("A_Prn_Text(" + aspas(r.preco) + ")");
    } else {
      c.push_back("A_Prn_Barcode(" + x + "," + std::to_string(k.altura) + ",'n'," + aspas(r.codigo) + ")");
      c.push_back("A_Prn_Text(" + x + "," + aspas(r.descricao) + ")");
      c.push_back("A_Prn_Text(" + aspas(r.preco) + ")");
    }
    // A row ends after its third label or after the last label of the list. Seven labels end rows
    // at i = 2, 5 and 6.
    if (i % 3 == 2 || i + 1 == rotulos.size()) c.push_back("A_Print_Out(1,1,1,1)");
  }
  if (primeira) c.push_back("A_Set_Cutting(2)");
  c.push_back("A_ClosePrn()");
  return c;
}

// A call's arguments, as the recorder writes them (texts unquoted).
std::vector<std::string> argumentos(const std::string& chamada) {
  std::vector<std::string> out;
  // Takes the first opening and the last closing parenthesis, so parentheses inside a text stay
  // part of it.
  const size_t ini = chamada.find('('), fim = chamada.rfind(')');
  std::string atual;
  bool texto = false;
  for (size_t i = ini + 1; i < fim; ++i) {
    const char ch = chamada[i];
    if (ch == '"') {
      // Inside a text a doubled quote stands for one quote, and the second is skipped so that it
      // does not end the text. "Diz ""oi"", tchau" comes out as the single argument Diz "oi",
      // tchau.
      if (texto && i + 1 < fim && chamada[i + 1] == '"') {
        atual += '"';
        ++i;
      } else {
        texto = !texto;
      }
    } else if (ch == ',' && !texto) {
      out.push_back(atual);
      atual.clear();
    } else {
      atual += ch;
    }
  }
  // The last argument has no comma after it and is added here. A call without arguments therefore
  // gives one empty string, not an empty list.
  out.push_back(atual);
  return out;
}

// The calls with only what the pass table binds: the bar code's x, height, mode and code, the
// description's x and text, the price's text.
std::vector<std::string> resumo(const std::vector<std::string>& chamadas) {
  std::vector<std::string> out;
  int textos = 0;  // texts since the label's bar code: its description, then its price
  for (const std::string& c : chamadas) {
    const auto a = argumentos(c);
    if (c.rfind("A_Prn_Barcode(", 0) == 0) {
      // Counting from 0, a bar code call has its x at 0, height at 6, mode at 7 and code at 9. The
      // mode keeps its single quotes, since argumentos strips double quotes alone.
      out.push_back("A_Prn_Barcode(" + a[0] + "," + a[6] + "," + a[7] + "," + aspas(a[9]) + ")");
      textos = 0;
    } else if (c.rfind("A_Prn_Text(", 0) == 0) {
      // The counter is read before it grows: the first text after a bar code is the description
      // and keeps its x, the next is the price and keeps its text alone.
      out.push_back(textos++ == 0 ? "A_Prn_Text(" + a[0] + "," + aspas(a[9]) + ")" : "A_Prn_Text(" + aspas(a[9]) + ")");
    } else {
      out.push_back(c);
    }
  }
  return out;
}

class Etiquetas : public LabelsFixture {
 protected:
  std::string arquivo() const { return (pasta / "ppla.txt").string(); }
  // Presses "Enviar para impressão" and " Imprimir".
  void imprimir(FrmEtiqueta& c) {
    // Each click has its own rodar, so an error in sending is shown as a message and the print
    // click still runs. Callers have to check ui.messages().
    rodar([&] { c.btnEnviarClick(); });
    rodar([&] { c.btnImprimirClick(); });
  }
};

TEST_F(Etiquetas, SevenLabelsPrintAsRowsOfThreeThreeAndOneInBothPasses) {
  // The names are in alphabetical order because the window lists items by description; rotulos
  // must have the same order as the printed labels.
  const char* const nomes[] = {"Arroz", "Batata", "Cafe", "Doce", "Ervilha", "Farinha", "Goma"};
  std::vector<Rotulo> rotulos;
  for (int i = 0; i < 7; ++i) {
    const std::string codigo = "C" + std::to_string(i + 1);
    item(40, produto(nomes[i], codigo, 1.5 + i), 1);
    rotulos.push_back({codigo, nomes[i], platform::formatFloat("#,##0.00", 1.5 + i)});
  }
  auto c = janela();
  ASSERT_EQ(c->linhas(), 7u);
  imprimir(*c);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{});
  std::vector<std::string> esperado = passagem(true, arquivo(), rotulos);
  const auto segunda = passagem(false, arquivo(), rotulos);
  // One click on print makes both passes, the second straight after the first and over the same
  // labels.
  esperado.insert(esperado.end(), segunda.begin(), segunda.end());
  EXPECT_EQ(resumo(chamadas.calls), esperado);
  // Printing empties the print list, so another print needs another send.
  EXPECT_TRUE(c->memApoio.empty());
}

TEST_F(Etiquetas, ANoteItemsQuantityRoundsToTheNearestCountWithHalvesToEven) {
  // 2.5 gives 2 and 3.5 gives 4, the even neighbour each time, while 0.5 gives 0. A negative count
  // gives no label and no message.
  const std::pair<double, size_t> casos[] = {{2.6, 3}, {2.4, 2}, {2.5, 2}, {3.5, 4}, {0, 0}, {0.5, 0}, {-2, 0}};
  for (const auto& [quantidade, etiquetas] : casos) {
    SCOPED_TRACE(quantidade);
    // Clears the item of the turn before, so the window opens on a list holding just this turn's
    // row.
    db->session().exec("delete from movimento");
    item(41, produto("Sabao", "77", 3), quantidade);
    auto c = janela();
    rodar([&] { c->btnEnviarClick(); });
    EXPECT_EQ(c->memApoio.size(), etiquetas);
    // Sending moves to tab 1 even when the counts give no label at all.
    EXPECT_EQ(c->aba, 1);
  }
  EXPECT_EQ(ui.messages(), std::vector<std::string>{});
}

TEST_F(Etiquetas, TheWindowOpensOnTheItemsOfTheHighestNote) {
  const long long sal = produto("Sal", "10", 2), oleo = produto("Oleo", "11", 8), acucar = produto("Acucar", "12", 4);
  item(50, sal, 1);
  item(52, oleo, 2);
  item(52, acucar, 3);
  // Note 51 is saved last but 52 has the higher number, so the window must choose by number and
  // not by the order of saving.
  item(51, sal, 5);
  auto c = janela();
  EXPECT_EQ(c->modo, FrmEtiqueta::Modo::Pedido);
  EXPECT_EQ(c->itensFiltro, std::vector<std::string>{"Num. Pedido"});
  EXPECT_EQ(c->edtPesquisa, "52");
  ASSERT_EQ(c->linhas(), 2u);
  // Acucar was saved after Oleo; the rows come sorted by description.
  EXPECT_EQ(c->linha(0).DESCRICAO, "Acucar");
  EXPECT_EQ(c->linha(0).quantidade, 3);
  EXPECT_EQ(c->linha(1).DESCRICAO, "Oleo");
  rodar([&] { c->btnEnviarClick(); });
  // One label for each unit: 3 + 2 = 5.
  EXPECT_EQ(c->memApoio.size(), 5u);

  // Another note typed into the filter.
  c->edtPesquisa = "51";
  c->pesquisar();
  ASSERT_EQ(c->linhas(), 1u);
  EXPECT_EQ(c->linha(0).quantidade, 5);
  // A filter that is not a number is told and changes nothing.
  c->edtPesquisa = "5x";
  // Called outside rodar, so pesquisar itself must turn the bad number into a message; a thrown
  // error would fail the test.
  c->pesquisar();
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"'5x' não é um número de pedido válido."});
  EXPECT_EQ(c->linhas(), 1u);
}

TEST_F(Etiquetas, TheProductModeListsActiveProductsWithStockAndFiltersTheFetchedRows) {
  produto("Parafuso Inox", "200", 0.3, 12);
  // The small initial checks that neither the filter nor the order of the list depends on case.
  produto("parafuso zinco", "201", 0.2, 7.5);
  produto("Prego", "300", 0.1, 40);
  produto("Inativo", "400", 1, 3, "N");
  auto c = janela();
  c->modo = FrmEtiqueta::Modo::Produto;
  c->mudarModo();
  EXPECT_EQ(c->itensFiltro, (std::vector<std::string>{"Descrição", "Código"}));
  EXPECT_EQ(c->edtPesquisa, "");
  ASSERT_EQ(c->linhas(), 3u);
  EXPECT_EQ(c->linha(2).DESCRICAO, "Prego");
  EXPECT_EQ(c->linha(2).quantidade, 40);

  // The number is an index into itensFiltro: 0 searches the description, 1 the code. "inox" is
  // found in the middle of a name, "%" is taken as a plain character and finds nothing, and an
  // empty text brings all rows back.
  const struct {
    int filtro;
    const char* texto;
    std::vector<std::string> achados;
  } casos[] = {
      {0, "PARAFUSO", {"Parafuso Inox", "parafuso zinco"}},
      {0, "inox", {"Parafuso Inox"}},
      {0, "%", {}},
      {1, "20", {"Parafuso Inox", "parafuso zinco"}},
      {1, "3", {"Prego"}},
      {0, "", {"Parafuso Inox", "parafuso zinco", "Prego"}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.texto);
    c->filtro = caso.filtro;
    c->edtPesquisa = caso.texto;
    c->pesquisar();
    std::vector<std::string> achados;
    for (size_t i = 0; i < c->linhas(); ++i) achados.push_back(c->linha(i).DESCRICAO);
    EXPECT_EQ(achados, caso.achados);
  }

  // Back to the notes, as at opening.
  item(60, produto("Lixa", "500", 1), 2);
  c->modo = FrmEtiqueta::Modo::Pedido;
  c->mudarModo();
  EXPECT_EQ(c->itensFiltro, std::vector<std::string>{"Num. Pedido"});
  EXPECT_EQ(c->edtPesquisa, "60");
  ASSERT_EQ(c->linhas(), 1u);
  EXPECT_EQ(c->linha(0).DESCRICAO, "Lixa");
}

TEST_F(Etiquetas, SendingTwiceDoublesThePrintListAndTheTickColumnChangesNothingPrinted) {
  item(70, produto("Vela", "31", 2.25), 2);
  auto c = janela();
  rodar([&] { c->btnEnviarClick(); });
  rodar([&] { c->btnEnviarClick(); });
  // Sending adds to the print list and does not replace it: 2 labels sent twice make 4.
  ASSERT_EQ(c->memApoio.size(), 4u);
  EXPECT_EQ(c->memApoio[3], (Etiqueta{"Vela", "31", "2,25", 2.25}));
  rodar([&] { c->btnImprimirClick(); });
  const auto semMarcar = chamadas.calls;

  chamadas.calls.clear();
  // Ends with the column ticked, so that definirSel below really changes the row to unticked.
  for (bool marcado : {true, false, true}) {
    c->selecionarTodos = marcado;
    c->chkSelecionarTodosClick();
    EXPECT_EQ(c->linha(0).sel, marcado ? "S" : "N");
    EXPECT_EQ(c->linhaAtual, 0);
  }
  c->definirSel(0, false);
  rodar([&] { c->btnEnviarClick(); });
  rodar([&] { c->btnEnviarClick(); });
  rodar([&] { c->btnImprimirClick(); });
  // The row was unticked before this round, yet the calls are the same. They also match because
  // the first print emptied the list; otherwise there would be 8 labels here, not 4.
  EXPECT_EQ(chamadas.calls, semMarcar);
}

TEST_F(Etiquetas, APriceOfThousandsIsPrintedWholeFromTheNumberBesideItsText) {
  item(80, produto("Bicicleta", "90", 1500), 1);
  item(80, produto("Carro", "91", 1234567.891), 1);
  auto c = janela();
  rodar([&] { c->btnEnviarClick(); });
  ASSERT_EQ(c->memApoio.size(), 2u);
  EXPECT_EQ(c->memApoio[0].CAMPO3, "1.500,00");
  // "1.234.567," is the first ten characters of "1.234.567,89". The cents are lost in the column,
  // so printing has to format the price from the number kept beside it.
  EXPECT_EQ(c->memApoio[1].CAMPO3, "1.234.567,");  // the print list's column keeps ten characters
  rodar([&] { c->btnImprimirClick(); });
  EXPECT_EQ(ui.messages(), std::vector<std::string>{});
  for (const char* preco : {"1.500,00", "1.234.567,89"}) {
    // The comma and quote before and the quote and parenthesis after make the price match as a
    // whole last argument, not as part of a longer text.
    const std::string texto = ",\"" + std::string(preco) + "\")";
    EXPECT_NE(std::find_if(chamadas.calls.begin(), chamadas.calls.end(),
                           [&](const std::string& s) { return s.find(texto) != std::string::npos; }),
              chamadas.calls.end())
        << preco;
  }
}

// Inside each label the price, the bars and the description never overlap nor leave the label's
// box, in both passes: a long name shrinks to 6 pt and is cut at a word with "…", a wide price
// shrinks, a long code gets thinner bars. The bars carry the cEAN when it is a GTIN, else cProd.
TEST_F(Etiquetas, EachLabelsPriceBarsAndNameStayApartInsideItsBox) {
  item(60, produto("Farinha", "F1", 4.5, 0, "S", "7891000100103"), 1);
  // The cEAN ends in 4 where the check digit is 3, so the bars must carry SB2. The long name
  // beside a price of millions also forces both texts to shrink.
  item(60, produto("Sabonete Hidratante Lava", "SB2", 1234567.89, 0, "S", "7891000100104"), 1);
  // The eight digits are a valid GTIN, so they are drawn in place of the twenty-digit cProd.
  item(60, produto("Parafusadeira", "12345678901234567890", 89.9, 0, "S", "12345670"), 1);
  item(60, produto("Ab", "77", 0.5, 0, "S", "ABC"), 1);
  auto c = janela();
  imprimir(*c);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{});
  struct Caixa {
    double x0, y0, x1, y1;
    // All comparisons are strict, so boxes that just touch do not overlap: one ending at 50 and
    // the next starting at 50 pass.
    bool cruza(const Caixa& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  };
  const double largura = FrmEtiqueta::kLarguraEtiqueta, altura = FrmEtiqueta::kAlturaEtiqueta;
  std::vector<std::string> codigos, nomes;
  std::vector<Caixa> partes;  // the label being read: bars (with their readable line), name, price
  double x0 = 0;
  // Checks the label gathered so far and empties it for the next one. The first bar code finds
  // nothing gathered, hence the early return.
  const auto conferir = [&] {
    if (partes.empty()) return;
    for (size_t i = 0; i < partes.size(); ++i) {
      SCOPED_TRACE(i);
      const Caixa& p = partes[i];
      EXPECT_GE(p.x0, x0);
      EXPECT_LE(p.x1, x0 + largura);
      EXPECT_GE(p.y0, 0);
      EXPECT_LE(p.y1, altura);
      for (size_t j = i + 1; j < partes.size(); ++j) EXPECT_FALSE(p.cruza(partes[j])) << i << " and " << j;
    }
    partes.clear();
  };
  for (const std::string& chamada : chamadas.calls) {
    SCOPED_TRACE(chamada);
    const auto a = argumentos(chamada);
    if (chamada.rfind("A_Prn_Barcode(", 0) == 0) {
      // Must run before x0 changes, because conferir reads x0 by reference and the parts held
      // still belong to the label before.
      conferir();
      x0 = std::stod(a[0]);
      const double y = std::stod(a[1]), h = std::stod(a[6]);
      double fundo = y + h;
      // In mode 'b' the readable line under the bars counts as part of their box, so the gap and
      // the text's height are added.
      if (a[7] == "'b'")
        fundo += ReportLabelPrinter::kReadableGap + ReportLabelPrinter::textHeight(fontes, ReportLabelPrinter::kReadableSize);
      partes.push_back({x0, y, x0 + ReportLabelPrinter::code128Width(a[9], std::stoi(a[4])), fundo});
      codigos.push_back(a[9]);
    } else if (chamada.rfind("A_Prn_Text(", 0) == 0) {
      const int tamanho = std::stoi(a[4]);
      // Texts may shrink to fit, but not below 6 points.
      EXPECT_GE(*ReportLabelPrinter::points(tamanho), 6);
      const double x = std::stod(a[0]), y = std::stod(a[1]);
      partes.push_back({x, y, x + ReportLabelPrinter::textWidth(fontes, tamanho, a[9]),
                        y + ReportLabelPrinter::textHeight(fontes, tamanho)});
      // The bars are the first part, so a size of 2 means the text just added is the name; the
      // price comes third and is left out.
      if (partes.size() == 2) nomes.push_back(a[9]);
    }
  }
  // No bar code follows the last label, so it is checked here.
  conferir();
  // Both passes, in the list's order (by description).
  const std::vector<std::string> esperados{"77", "7891000100103", "12345670", "SB2"};
  // Four labels in two passes give eight codes; positions 4 to 7 are the second pass, sorted by
  // description: Ab, Farinha, Parafusadeira, Sabonete.
  ASSERT_EQ(codigos.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(codigos.begin() + 4, codigos.end()), esperados);
  EXPECT_EQ(nomes[4], "Ab");
  EXPECT_EQ(nomes[5], "Farinha");
  EXPECT_EQ(nomes[7].rfind("Sabonete", 0), 0u) << nomes[7];
  // The ellipsis takes three bytes in UTF-8, so the last three bytes are compared.
  EXPECT_EQ(nomes[7].substr(nomes[7].size() - 3), "…") << nomes[7];
  // The label printer's file holds the second pass: one page per row.
  const std::string info = testsupport::runCommand("pdfinfo '" + impressora + "'").output;
  const size_t paginas = info.find("Pages:");
  ASSERT_NE(paginas, std::string::npos) << info;
  // The number starts after the six characters of "Pages:", and stoi skips the blanks before it.
  // Four labels fill rows of 3 and 1, so two pages.
  EXPECT_EQ(std::stoi(info.substr(paginas + 6)), 2) << info;
}

TEST(GtinDasEtiquetas, OnlyCodesOfAGtinsLengthWithTheirCheckDigitAreGtins) {
  // For 7891000100103 the first twelve digits, weighted 1 and 3 in turn, add up to 47, and 3 more
  // reach 50, so the check digit is 3. Lengths 8, 12, 13 and 14 each have a valid case; a right
  // length with a wrong check digit or a letter is turned down.
  const std::pair<const char*, bool> casos[] = {
      {"7891000100103", true}, {"7891000100104", false}, {"12345670", true}, {"12345671", false},
      {"036000291452", true},  {"10012345678902", true}, {"", false},        {"789100010010X", false},
      {"789100010010", false}, {"78910001001033", false}};
  for (const auto& [codigo, gtin] : casos) EXPECT_EQ(FrmEtiqueta::gtinValido(codigo), gtin) << codigo;
}

TEST_F(Etiquetas, BadCountsAndEmptyListsAreToldAndNothingIsPrinted) {
  const long long pano = produto("Pano", "40", 5, 0);
  auto c = janela();
  // No note has items: the list is empty.
  EXPECT_EQ(c->linhas(), 0u);
  rodar([&] { c->btnEnviarClick(); });
  rodar([&] { c->btnImprimirClick(); });
  EXPECT_EQ(ui.messages(), (std::vector<std::string>{"Nenhum item foi solecionado para impressão",
                                                     "Não existem dados Suficiente para imprimir Etiquetas",
                                                     "Não existem dados Suficiente para imprimir Etiquetas"}));
  EXPECT_TRUE(chamadas.calls.empty());
  // An empty list must stop before the sending too, so no batch file is written.
  EXPECT_FALSE(std::filesystem::exists(pasta / "Turbo.BAT"));

  // A count emptied in the grid is refused where it is typed, naming the column; the row keeps
  // its count.
  ui.shown.clear();
  item(90, produto("Balde", "41", 9), 2);
  item(90, pano, 3);
  c = janela();
  ASSERT_EQ(c->linhas(), 2u);
  for (const char* texto : {"", "abc", "-1", "1e5"}) {
    SCOPED_TRACE(texto);
    try {
      // Called without rodar, so the error reaches the catch below and its caption can be checked.
      c->definirQuantidade(1, texto);
      ADD_FAILURE() << "accepted";
    } catch (const platform::FieldError& e) {
      EXPECT_EQ(e.what(), "QTD: valor inválido: '" + std::string(texto) + "'");
      EXPECT_EQ(e.caption(), "QTD");
    }
    // Row 1 is Pano, after Balde by description. A refused text must leave its count of 3 as it
    // was.
    EXPECT_EQ(c->linha(1).quantidade, 3);
  }
  // A count the list itself holds unread (a stock never counted) stops the sending; the rows
  // before it add nothing either.
  db->session().exec("update estoque set qtd_estoque = null where PRODUTO_ID = " + std::to_string(pano));
  c->modo = FrmEtiqueta::Modo::Produto;
  c->mudarModo();
  ASSERT_EQ(c->linhas(), 2u);
  ASSERT_EQ(c->linha(1).DESCRICAO, "Pano");
  rodar([&] { c->btnEnviarClick(); });
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"erro na quantidade de etiqueta digita pelo usuario"});
  EXPECT_TRUE(c->memApoio.empty());
  // A stopped send stays on tab 0, where the count can be corrected.
  EXPECT_EQ(c->aba, 0);
  c->definirQuantidade(1, "4");
  c->definirQuantidade(0, "2");
  rodar([&] { c->btnEnviarClick(); });
  // The typed counts replace the unread one, and 2 + 4 give 6 labels.
  EXPECT_EQ(c->memApoio.size(), 6u);

  // A count past any real print list.
  ui.shown.clear();
  // The grid accepts this count, since it is a plain whole number; the limit is checked at the
  // sending, which must leave the 6 labels already listed.
  c->definirQuantidade(0, "999999999999");
  rodar([&] { c->btnEnviarClick(); });
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"A lista de impressão não pode passar de 100000 etiquetas."});
  EXPECT_EQ(c->memApoio.size(), 6u);

  // "&Cancelar" empties the print list and closes.
  c->btnCancelarClick();
  EXPECT_TRUE(c->memApoio.empty());
  EXPECT_EQ(c->fecharSePedido(), ModalResult::Cancel);
}

TEST_F(Etiquetas, PrintingSendsTheSecondPassOnlyWaitsForTheSendAndDeletesBothFiles) {
  LabelCallRecorder gravador(&ppla);
  for (int i = 0; i < 4; ++i) item(95, produto("Caneta " + std::to_string(i), std::to_string(700 + i), 2000 + i), 1);
  auto c = janela(&gravador);
  imprimir(*c);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{});
  // Both files exist just for the sending and are gone once the print click returns.
  EXPECT_FALSE(std::filesystem::exists(pasta / "ppla.txt"));
  EXPECT_FALSE(std::filesystem::exists(pasta / "Turbo.BAT"));
  ASSERT_TRUE(std::filesystem::exists(impressora));
  // Two rows (3 + 1 labels), each label once.
  const auto info = testsupport::runCommand("pdfinfo '" + impressora + "'");
  EXPECT_NE(info.output.find("Pages:           2\n"), std::string::npos) << info.output;
  const auto texto = testsupport::runCommand("pdftotext -layout '" + impressora + "' -").output;
  for (const char* t : {"Caneta 0", "2.000,00", "Caneta 3", "2.003,00"}) {
    EXPECT_NE(texto.find(t), std::string::npos) << t;
    // Equal first and last positions mean that the text occurs once; had the first pass been
    // printed as well, it would occur twice.
    EXPECT_EQ(texto.find(t), texto.rfind(t)) << t;
  }
}

TEST_F(Etiquetas, ASlowSendIsWaitedForAndAFailingOrStuckSendIsTold) {
  item(96, produto("Pilha", "800", 7), 1);

  // A batch already there is used as it stands: this one takes its time.
  const auto copia = pasta / "copia.pdf";
  // The batch copies ppla.txt after a pause, to a path of its own. If the window did not wait, the
  // command file would be deleted before cp could read it and no copy would appear.
  std::ofstream(pasta / "Turbo.BAT") << "sleep 0.3; cp '" << (pasta / "ppla.txt").string() << "' '" << copia.string()
                                     << "'\n";
  auto c = janela(&ppla);
  imprimir(*c);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{});
  EXPECT_TRUE(std::filesystem::exists(copia));
  EXPECT_FALSE(std::filesystem::exists(pasta / "ppla.txt"));
  EXPECT_FALSE(std::filesystem::exists(pasta / "Turbo.BAT"));

  // A printer path that cannot be written.
  EnvioEtiquetas semPasta(pasta.path(), (pasta / "nao-existe" / "lp0").string());
  FrmEtiqueta falha(*ctx, ui, RecursosEtiqueta{ppla, semPasta, fontes, impressoras});
  falha.FormShow();
  imprimir(falha);
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].rfind("Não foi possível enviar as etiquetas para a impressora: ", 0), 0u)
      << ui.messages()[0];
  EXPECT_NE(ui.messages()[0].find("nao-existe/lp0"), std::string::npos) << ui.messages()[0];
  // A failed send must clean up as well; a batch left behind would be used as it stands by the
  // next print.
  EXPECT_FALSE(std::filesystem::exists(pasta / "ppla.txt"));
  EXPECT_FALSE(std::filesystem::exists(pasta / "Turbo.BAT"));

  // A send that never ends is stopped at the limit.
  ui.shown.clear();
  EnvioEtiquetas lento(pasta.path(), impressora, std::chrono::milliseconds(200));
  // The batch of the send before is gone by now, so this one is put in its place and the window
  // uses it unchanged.
  std::ofstream(pasta / "Turbo.BAT") << "sleep 600\n";
  FrmEtiqueta parado(*ctx, ui, RecursosEtiqueta{ppla, lento, fontes, impressoras});
  parado.FormShow();
  const auto inicio = std::chrono::steady_clock::now();
  imprimir(parado);
  // Stopped at its limit, not at the batch's end ten minutes on (no load comes near that).
  EXPECT_GE(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(200));
  // Half of the batch's 600 seconds leaves room for a slow machine and still shows that the batch
  // was not waited out.
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(300));
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"A impressora de etiquetas não respondeu em 0,2 segundos; as "
                                                    "etiquetas não foram impressas."});
  EXPECT_FALSE(std::filesystem::exists(pasta / "Turbo.BAT"));
}

TEST_F(Etiquetas, TheBenchTestButtonsPrintTheirSamples) {
  auto c = janela();
  // "GP-3100" prints on its own printer only.
  c->imprimirAmostraGP3100();
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"BTP-L42(U) não existe"});

  const auto gp = pasta / "gp3100.pdf";
  // Maps the printer's name to a file, where the sample page can be read back.
  const platform::printers::Printers mapeada("BTP-L42(U)=" + gp.string());
  FrmEtiqueta comImpressora(*ctx, ui, RecursosEtiqueta{chamadas, envio, fontes, mapeada});
  db->sImagens = (pasta / "Imagens").string();
  std::filesystem::create_directories(db->sImagens);
  ui.shown.clear();
  comImpressora.imprimirAmostraGP3100();
  ASSERT_EQ(ui.messages().size(), 1u);
  // The picture folder exists but is empty, so the sample must report the picture and write no
  // page.
  EXPECT_EQ(ui.messages()[0].rfind("Não foi possível abrir o arquivo \"" + db->sImagens + "/barcode.bmp\"", 0), 0u)
      << ui.messages()[0];
  EXPECT_FALSE(std::filesystem::exists(gp));
  QImage barras(120, 40, QImage::Format_RGB32);
  barras.fill(Qt::white);
  // Saved as BarCode.bmp while the message above names barcode.bmp, so the picture must be found
  // whatever the case of its name.
  ASSERT_TRUE(barras.save(QString::fromStdString(db->sImagens + "/BarCode.bmp"), "BMP"));
  ui.shown.clear();
  comImpressora.imprimirAmostraGP3100();
  EXPECT_EQ(ui.messages(), std::vector<std::string>{});
  const std::string texto = testsupport::runCommand("pdftotext '" + gp.string() + "' -").output;
  EXPECT_NE(texto.find("GP-3100"), std::string::npos) << texto;
  EXPECT_NE(texto.find("R$ 1.234,00"), std::string::npos) << texto;
  // The GP-3100 sample goes through the mapped printer and makes no call to the label library.
  EXPECT_TRUE(chamadas.calls.empty());

  // "Button1" writes the library's sample label and sends it.
  c->imprimirAmostraDaBiblioteca();
  EXPECT_EQ(ui.messages(), std::vector<std::string>{});
  ASSERT_FALSE(chamadas.calls.empty());
  EXPECT_EQ(chamadas.calls.front(), "A_CreateUSBPort(11)");
  EXPECT_EQ(chamadas.calls.back(), "A_ClosePrn()");
  EXPECT_NE(std::find(chamadas.calls.begin(), chamadas.calls.end(),
                      "A_Prn_Barcode(420,8,1,'W',4,4,0,'N',1,\"PPLA Lib Example\")"),
            chamadas.calls.end());
  // The text is read from the printer's file, so the sample was really sent and not just written
  // as a command file.
  EXPECT_NE(testsupport::runCommand("pdftotext '" + impressora + "' -").output.find("PPLA Lib Example"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(pasta / "ppla.txt"));
}

TEST(EnvioEtiquetas, TheBatchLineHandsTheFileToACupsQueueOrAPath) {
  const std::string arquivo = "'/p/ppla.txt'";
  // An empty name uses the default queue, a name without a slash is a queue for lp -d, and one
  // with a slash is a path written through cat. A quote inside a path closes the quoted part, is
  // escaped and opens it again, so the shell sees one word.
  const std::pair<const char*, std::string> casos[] = {
      {"", "lp " + arquivo},
      {"Zebra", "lp -d 'Zebra' " + arquivo},
      {"BTP-L42(U)", "lp -d 'BTP-L42(U)' " + arquivo},
      {"/dev/usb/lp0", "cat " + arquivo + " > '/dev/usb/lp0'"},
      {"/tmp/it's here.pdf", "cat " + arquivo + " > '/tmp/it'\\''s here.pdf'"},
  };
  for (const auto& [impressora, linha] : casos) EXPECT_EQ(EnvioEtiquetas("/p", impressora).linhaLote(), linha);
}

}  // namespace
