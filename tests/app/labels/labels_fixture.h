#pragma once
// The label window's controller on the test database: products with stock rows and saved note
// items made by the test, a recording of the label printer's library, and a label printer that
// is a file in a folder of the test's own.

#include <QSqlQuery>
#include <QVariant>

#include <memory>
#include <string>

#include "app/labels/envio_etiquetas.h"
#include "app/labels/frm_etiqueta.h"
#include "app/labels/label_printer_library.h"
#include "app/labels/report_label_printer.h"
#include "app/qt_ui.h"
#include "platform/printers/printers.h"
#include "platform/report/font_table.h"
#include "tests/app/app_fixture.h"
#include "tests/support/temp_dir.h"

class LabelsFixture : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    for (const char* sql : {"delete from movimento", "delete from movimento_estoque", "delete from estoque",
                            "delete from produto where produto_id > 5",
                            "update produto set ativo = 'N' where produto_id <= 5"})
      db->session().exec(sql);
  }

  // An active product with a stock row holding `estoque`.
  long long produto(const std::string& descricao, const std::string& cProd, double preco, double estoque = 0,
                    const char* ativo = "S", const std::string& cEAN = "") {
    const long long id = std::stoll(scalar("select coalesce(max(produto_id), 5) + 1 from produto"));
    db->session().execBound(
        "insert into produto (produto_id, nItem, cProd, cEAN, xProd, DESCRICAO, PRECO, ativo) values (?, '0', ?, ?, ?, "
        "?, ?, ?)",
        {id, QString::fromStdString(cProd), QString::fromStdString(cEAN), QString::fromStdString(descricao),
         QString::fromStdString(descricao), preco, ativo});
    db->session().execBound(
        "insert into movimento_estoque (PRODUTO_ID, DATA, QUANTIDADE, ORIGEM, ORIGEM_ID) values (?, curdate(), ?, "
        "'PRODUTO_NO', '0')",
        {id, estoque});
    return id;
  }
  // A saved note item.
  void item(long long nota, long long produto, double quantidade) {
    db->session().execBound(
        "insert into movimento (NOTA_ID, ORIGEM, ORIGEM_ID, VALOR, QUANTIDADE) values (?, 'PRODUTOS', ?, 0, ?)",
        {nota, produto, quantidade});
  }

  // The window as it opens, printing through `biblioteca` (the recorded library by default).
  std::unique_ptr<FrmEtiqueta> janela(LabelPrinterLibrary* biblioteca = nullptr) {
    auto c = std::make_unique<FrmEtiqueta>(
        *ctx, ui, RecursosEtiqueta{biblioteca ? *biblioteca : chamadas, envio, fontes, impressoras});
    c->FormShow();
    return c;
  }

  // Runs a handler as the window does: an error it raises is shown.
  template <class F>
  void rodar(F&& f) {
    protegido(ui, std::forward<F>(f));
  }

  testsupport::TempDir pasta;
  std::string impressora = (pasta / "etiquetas.pdf").string();
  // A limit no load reaches: the batch ends as soon as its copy is done.
  EnvioEtiquetas envio{pasta.path(), impressora, std::chrono::seconds(120)};
  platform::report::FontTable fontes;
  // The calls are recorded on their way to the library, which writes the command file.
  ReportLabelPrinter ppla{fontes, clock};
  LabelCallRecorder chamadas{&ppla};
  platform::printers::Printers impressoras{""};
};
