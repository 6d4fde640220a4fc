#include "frontend/fiscal_windows.h"

#include "app/frm_vis_mod_view.h"
#include "app/janelas.h"
#include "app/qt_ui.h"
#include "app/window_factory.h"
#include "frontend/config/fabrica_componente_fiscal.h"
#include "frontend/config/fr_selecionar_certificado_view.h"
#include "frontend/config/frm_config_nfe_view.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/fiscal_context.h"
#include "frontend/importacao/frm_cad_import_xml_db_view.h"
#include "frontend/importacao/frm_notas_a_recuperar_view.h"
#include "frontend/importacao/frm_redirecionar_nfe_view.h"
#include "frontend/importacao/dm_import_nfe.h"
#include "frontend/importacao/frm_cad_import_nota_view.h"
#include "frontend/info/frm_cad_nfe_info_view.h"
#include "frontend/info/frm_cad_aliquota_uf_view.h"
#include "frontend/info/frm_vis_aliquota_uf.h"
#include "frontend/info/frm_vis_nfe_info_view.h"
#include "frontend/nfe/frm_cad_nfe_dados_view.h"
#include "frontend/pdv/frm_cad_nfe_pagamento_view.h"
#include "frontend/pdv/frm_cad_nfce_dados_view.h"
#include "frontend/relatorios/frm_cad_zip_file.h"
#include "frontend/relatorios/frm_rel_nfce.h"
#include "frontend/relatorios/frm_sintegra.h"
#include "frontend/relatorios/relatorios_views.h"
#include "frontend/vis/frm_fil_nfe_view.h"
#include "frontend/vis/frm_vis_nfe_view.h"
#include "frontend/vis/frm_vis_nfce_inutilizar_view.h"
#include "frontend/vis/frm_numeracao_livre_view.h"
#include "frontend/vis/frm_vis_nfce_view.h"
#include "platform/printers/printers.h"
#include "platform/report/font_table.h"

void registrarJanelasFiscais(WindowFactory& janelas, FiscalContext& fctx) {
  // The certificate list is the picker of every window component's security facade.
  fctx.componentes.setMostrarListaCertificados(
      [](FrSelecionarCertificado& lista) { return mostrarListaCertificados(nullptr, lista); });
  // The services' log, when the settings ask to see it, in a message box of the program's Ui port.
  fctx.componentes.setExibirMensagem([&janelas = fctx.app.janelas](const std::string& mensagem) {
    QtUi qt(janelas);
    Ui& ui = qt;
    ui.message(mensagem);
  });
  // A note printed from a fiscal window is previewed in the same dialog as the program's reports.
  fctx.componentes.setPreview(fctx.app.previewRelatorio);
  fctx.app.lookFormaPag = [&dm = fctx.dmNFE]() -> QSqlQueryModel& {
    dm.abrirLookFormaPag();
    return dm.qryLookFormaPag;
  };
  janelas.registrar(janela::FrmVisNfeInfo, [&fctx](QWidget* dono, const WindowArgs&) {
    QtUi ui(fctx.app.janelas);
    FrmVisNfeInfo c(fctx, ui);
    c.FormCreate();
    FrmVisNfeInfoView v(c, ui, dono);
    return WindowResult{v.executar() == ModalResult::Ok, {}};
  });
  // The states' rates list (the defaults list's "Alíquotas por UF") and its editor on the state `uf`.
  janelas.registrar(janela::FrmVisAliquotaUF, [&fctx](QWidget* dono, const WindowArgs&) {
    QtUi ui(fctx.app.janelas);
    FrmVisAliquotaUF c(fctx, ui);
    c.FormCreate();
    FrmVisModView v(c, ui, dono);
    return WindowResult{v.executar() == ModalResult::Ok, {}};
  });
  janelas.registrar(janela::FrmCadAliquotaUF, [&fctx](QWidget* dono, const WindowArgs& args) {
    QtUi ui(fctx.app.janelas);
    FrmCadAliquotaUF c(fctx, ui);
    c.FormCreate();
    c.uf = args.text("uf");
    FrmCadAliquotaUFView v(c, ui, dono);
    return WindowResult{v.executar() == ModalResult::Ok, {}};
  });
  janelas.registrar(janela::FrmConfigNfe, [&fctx](QWidget* dono, const WindowArgs&) {
    QtUi ui(fctx.app.janelas);
    FrmConfigNfe c(fctx, ui);
    c.FormCreate();
    FrmConfigNfeView v(c, ui, dono);
    // A value of the file the reader could not convert is shown as the window opens.
    if (!c.erroLeitura.empty()) ui.error(c.erroLeitura);
    return WindowResult{v.executar() == ModalResult::Ok, {}};
  });
  janelas.registrar(janela::FrmCadNfeInfo, [&fctx](QWidget* dono, const WindowArgs& args) {
    QtUi ui(fctx.app.janelas);
    FrmCadNfeInfo c(fctx, ui);
    c.FormCreate();
    c.idnfeinfo = static_cast<int>(args.integer("idnfeinfo", 0));
    FrmCadNfeInfoView v(c, ui, dono);
    return WindowResult{v.executar() == ModalResult::Ok, {}};
  });
  // The NF-e issuing window; `novo` is the note to change (0 a new note).
  janelas.registrar(janela::FrmCadNfeDados, [&fctx](QWidget* dono, const WindowArgs& args) {
    QtUi ui(fctx.app.janelas);
    FrmCadNfeDados c(fctx, ui);
    c.novo = static_cast<int>(args.integer("novo", 0));
    FrmCadNfeDadosView v(c, fctx.dmNFE, ui, dono);
    const bool ok = v.executar() == ModalResult::Ok;
    c.FormDestroy();
    return WindowResult{ok, {}};
  });
  // The Sintegra file (the NF-e browser's "Sintegra"), the NFC-e sales report and the ZIP archive.
  janelas.registrar(janela::FrmSintegra, [&fctx](QWidget* dono, const WindowArgs&) {
    QtUi ui(fctx.app.janelas);
    FrmSintegra c(fctx.dmNFE, ui, fctx.app.clock);
    c.FormCreate();
    FrmSintegraView v(c, ui, dono);
    return WindowResult{v.executar() == ModalResult::Ok, {}};
  });
  janelas.registrar(janela::FrmRelNfce, [&fctx](QWidget* dono, const WindowArgs&) {
    QtUi ui(fctx.app.janelas);
    std::unique_ptr<platform::report::FontTable> propria;
    if (!fctx.app.fontesRelatorio) propria = std::make_unique<platform::report::FontTable>();
    const auto impressoras = platform::printers::Printers::fromEnvironment();
    FrmRelNfce c(fctx.dmNFE, fctx.app.clock, impressoras,
                 fctx.app.fontesRelatorio ? *fctx.app.fontesRelatorio : *propria);
    FrmRelNfceView v(c, ui, dono);
    return WindowResult{v.executar() == ModalResult::Ok, {}};
  });
  janelas.registrar(janela::FrmCadZipFile, [&fctx](QWidget* dono, const WindowArgs&) {
    QtUi ui(fctx.app.janelas);
    FrmCadZipFile c(fctx.app, fctx.dmNFE, ui);
    c.FormCreate();
    FrmCadZipFileView v(c, ui, dono);
    return WindowResult{v.executar() == ModalResult::Ok, {}};
  });
  // The point of sale: a new sale when `modoNovo`, else the recorded sale `idnfe` shown again. An
  // unrecorded sale is dropped as the window closes.
  janelas.registrar(janela::FrmCadNFCeDados, [&fctx](QWidget* dono, const WindowArgs& args) {
    QtUi ui(fctx.app.janelas);
    FrmCadNFCeDados c(fctx, ui);
    c.modoNovo = args.flag("modoNovo");
    c.emit_nfce_id = static_cast<int>(args.integer("emit_nfce_id", 1));
    c.idnfe = static_cast<int>(args.integer("idnfe", 0));
    if (!c.FormCreate()) return WindowResult{};
    {
      FrmCadNFCeDadosView v(c, ui, dono);
      v.executar();
    }
    c.descartarVenda();
    return WindowResult{};
  });
  janelas.registrar(janela::FrmCadNfePagamento, [&fctx](QWidget* dono, const WindowArgs& args) {
    QtUi ui(fctx.app.janelas);
    FrmCadNfePagamento c(fctx.app, fctx.dmNFE, ui);
    c.FormCreate();
    c.iddanota = static_cast<int>(args.integer("iddanota"));
    c.Lookidtipopag = static_cast<int>(args.integer("Lookidtipopag"));
    c.edtNumNota = args.text("edtNumNota");
    c.EdtTotal = platform::Currency::parse(args.text("EdtTotal")).value_or(platform::Currency());
    FrmCadNfePagamentoView v(c, ui, dono);
    return WindowResult{v.executar() == ModalResult::Ok, {}};
  });
  // The fiscal browsers' period dialog: the dates in and, after "Salvar", out.
  janelas.registrar(janela::FrmFilNfe, [&fctx](QWidget* dono, const WindowArgs& args) {
    QtUi ui(fctx.app.janelas);
    FrmFilNfe c(fctx.app);
    c.FormCreate();
    c.preencher(args);
    FrmFilNfeView v(c, ui, dono);
    const bool ok = v.executar() == ModalResult::Ok;
    return WindowResult{ok, ok ? c.resultado() : WindowArgs{}};
  });
  // The browsers' unused numbers: the lines in and, after "Inutilizar", the chosen range out.
  janelas.registrar(janela::FrmNumeracaoLivre, [&fctx](QWidget* dono, const WindowArgs& args) {
    QtUi ui(fctx.app.janelas);
    FrmNumeracaoLivre c(fctx.app, ui);
    c.FormCreate();
    c.preencher(args);
    FrmNumeracaoLivreView v(c, ui, dono);
    const bool ok = v.executar() == ModalResult::Ok;
    return WindowResult{ok, ok ? c.resultado() : WindowArgs{}};
  });
  // The browsers' voiding dialog: the proposals in and, after "Salvar", the boxes out.
  janelas.registrar(janela::FrmInutilizarNFCe, [&fctx](QWidget* dono, const WindowArgs& args) {
    QtUi ui(fctx.app.janelas);
    FrmInutilizarNFCe c(fctx.app, ui);
    c.FormCreate();
    c.preencher(args);
    // The numbers a sale holds are refused in the dialog itself, everything typed kept.
    if (args.has("emitente"))
      c.conferirFaixa = [&fctx, emitente = static_cast<int>(args.integer("emitente", 1)),
                         modelo = static_cast<int>(args.integer("modelo", 65))](const frontend::FaixaInutilizacao& f) {
        return frontend::recusaDaFaixa(fctx.app.dmDb, fctx.dmNFE, emitente, modelo, f);
      };
    FrmInutilizarNFCeView v(c, ui, dono);
    const bool ok = v.executar() == ModalResult::Ok;
    return WindowResult{ok, ok ? c.resultado() : WindowArgs{}};
  });
  // The NF-e browser, as the main window's "NF-e" opens it.
  janelas.registrar(janela::FrmVisNFe, [&fctx](QWidget* dono, const WindowArgs&) {
    QtUi ui(fctx.app.janelas);
    FrmVisNFe c(fctx, ui);
    c.FormCreate();
    FrmVisNFeView v(c, ui, dono);
    return WindowResult{v.executar() == ModalResult::Ok, {}};
  });
  // The NFC-e list.
  janelas.registrar(janela::FrmVisNFCe, [&fctx](QWidget* dono, const WindowArgs&) {
    QtUi ui(fctx.app.janelas);
    FrmVisNFCe c(fctx, ui);
    c.FormCreate();
    FrmVisNFCeView v(c, ui, dono);
    return WindowResult{v.executar() == ModalResult::Ok, {}};
  });
  // The NFC-e browser's "Resgatar xml": an issued NFC-e recorded from its file; the row recorded
  // goes back as NFE_DADOS_ID (0 when none was).
  janelas.registrar(janela::FrmCadImportXmlDB, [&fctx](QWidget* dono, const WindowArgs&) {
    QtUi ui(fctx.app.janelas);
    FrmCadImportXmlDB c(fctx, ui);
    c.FormCreate();
    FrmCadImportXmlDBView v(c, ui, dono);
    const bool ok = v.executar() == ModalResult::Ok;
    return WindowResult{ok, {{"NFE_DADOS_ID", std::to_string(c.idnfe)}}};
  });
  // The NFC-e list's "Notas a recuperar": OK when a note was recovered (the list reads its rows again).
  janelas.registrar(janela::FrmNotasARecuperar, [&fctx](QWidget* dono, const WindowArgs&) {
    QtUi ui(fctx.app.janelas);
    FrmNotasARecuperar c(fctx, ui);
    c.FormCreate();
    FrmNotasARecuperarView v(c, ui, dono);
    v.executar();
    return WindowResult{c.recuperadas > 0, {{"recuperadas", std::to_string(c.recuperadas)}}};
  });
  // The NF-e window's redirect: the origin note recorded; its id goes back as idnfeimport.
  janelas.registrar(janela::FrmRedirecionarNfe, [&fctx](QWidget* dono, const WindowArgs&) {
    QtUi ui(fctx.app.janelas);
    FrmRedirecionarNfe c(fctx.app, ui);
    FrmRedirecionarNfeView v(c, ui, dono);
    const bool ok = v.executar() == ModalResult::Ok;
    return WindowResult{ok, {{"idnfeimport", std::to_string(c.idnfeimport)}}};
  });
  // The supplier NF-e import (the main window's "XML"), on the import data module main() made.
  janelas.registrar(janela::FrmCadImportNota, [&fctx](QWidget* dono, const WindowArgs&) {
    QtUi ui(fctx.app.janelas);
    std::unique_ptr<DmImportNFe> proprio;
    if (!fctx.dmImportNFe) proprio = std::make_unique<DmImportNFe>(fctx.app.dmDb);
    FrmCadImportNota c(fctx.app, fctx.dmImportNFe ? *fctx.dmImportNFe : *proprio, ui);
    c.FormCreate();
    FrmCadImportNotaView v(c, ui, dono);
    return WindowResult{v.executar() == ModalResult::Ok, {}};
  });
}
