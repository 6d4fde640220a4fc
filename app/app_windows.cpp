/*
 * Registers with the window factory one opener per window name: the login, the two password
 * dialogs and a plain placeholder for the names in kPendentes. An opener builds its QtUi,
 * controller and view as locals, runs the view until it ends and turns the outcome into a
 * WindowResult, so nothing of the window outlives the call. The context is captured by reference
 * and must therefore live as long as the factory can still open windows.
 */
#include "app/app_windows.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/app_context.h"
#include "app/dm_db.h"
#include "app/form_view.h"
#include "app/frm_alterar_senha.h"
#include "app/frm_alterar_senha_view.h"
#include "app/frm_login.h"
#include "app/frm_login_view.h"
#include "app/frm_nova_senha.h"
#include "app/frm_nova_senha_view.h"
#include "app/janelas.h"
#include "app/window_factory.h"

namespace {

// A window not built yet: its title panel with its name and the fields its opener set.
class JanelaPendente : public FormController {};

class JanelaPendenteView : public FormView {
 public:
  JanelaPendenteView(JanelaPendente& c, QtUi& ui, QWidget* dono, const std::string& nome, const WindowArgs& args)
      : FormView(c, ui, dono), c_(c) {
    auto* tudo = new QVBoxLayout(this);
    tudo->setContentsMargins(0, 0, 0, 0);
    tudo->addWidget(criarPainelTitulo());
    lblCaptionForm->setText(QString::fromStdString(nome));
    QString campos;
    // One line per field the opener passed, as "name = value"; without fields the label stays
    // blank.
    for (const auto& [campo, valor] : args.values())
      campos += QString::fromStdString(campo + " = " + valor) + "\n";
    auto* texto = new QLabel(campos, this);
    texto->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    texto->setMargin(16);
    tudo->addWidget(texto, 1);
    resize(480, 240);
    connect(btnCloseForm, &QPushButton::clicked, this,
            [this] { rodar([this] { c_.modalResult = ModalResult::Cancel; }); });
  }

 private:
  JanelaPendente& c_;
};

const char* const kPendentes[] = {
    janela::FrmVisFinanceiro, janela::FrmEtiqueta,
    janela::FrmCadCheque,     janela::FrmCadNFCeDados,  janela::FrmCadNfeDados,   janela::FrmVisNFCe,
    janela::FrmVisNFe,        janela::FrmCadImportNota, janela::FrmVisNfeInfo,    janela::FrmVisFinCadastro,
};

}  // namespace

void registrarJanelasApp(WindowFactory& janelas, AppContext& ctx) {
  // The controller is declared before the view that refers to it, so on return the view is
  // destroyed first. FormCreate runs before the view is built on the controller.
  janelas.registrar(janela::FrmLogin, [&ctx](QWidget* dono, const WindowArgs&) {
    QtUi ui(ctx.janelas);
    FrmLogin c(ctx.dmDb, ui);
    c.FormCreate();
    FrmLoginView v(c, ui, dono);
    v.executar();
    return c.resultado();
  });
  janelas.registrar(janela::FrmNovaSenha, [&ctx](QWidget* dono, const WindowArgs& args) {
    QtUi ui(ctx.janelas);
    FrmNovaSenha c(ctx.dmDb, ui);
    c.FormCreate(args);
    FrmNovaSenhaView v(c, ui, dono);
    v.executar();
    return c.resultado();
  });
  janelas.registrar(janela::FrmAlterarSenha, [&ctx](QWidget* dono, const WindowArgs&) {
    QtUi ui(ctx.janelas);
    FrmAlterarSenha c(ctx.dmDb, ui, ctx.usuario);
    c.FormCreate();
    FrmAlterarSenhaView v(c, ui, dono);
    // Unlike the two openers above, this one hands back only whether the dialog ended with Ok,
    // with no values.
    return WindowResult{v.executar() == ModalResult::Ok, {}};
  });
  for (const char* nome : kPendentes) {
    // The pointer itself is captured, since the loop variable is gone by the time the window
    // opens.
    janelas.registrar(nome, [&ctx, nome](QWidget* dono, const WindowArgs& args) {
      QtUi ui(ctx.janelas);
      JanelaPendente c;
      JanelaPendenteView v(c, ui, dono, nome, args);
      return WindowResult{v.executar() == ModalResult::Ok, {}};
    });
  }
}
