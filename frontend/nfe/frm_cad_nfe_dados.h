#pragma once
// The NF-e issuing window ("Emissão de Nota Fiscal Eletrônica :: NF-e"): the operator writes one
// note (header, items with their taxes, freight, invoice and instalments) and saves it. A new
// note lives only in the window (pending header, freight and invoice rows and the items list)
// until it is saved; every save writes the whole note in one transaction, with the stock
// movements its items cause.
//
// The view binds its controls to the header, freight and invoice edit sets of the fiscal data
// module and to the items list; the handlers below are its events.

#include <QSqlRecord>
#include <QVariant>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/edit_dataset.h"
#include "app/form_controller.h"
#include "frontend/dados/devolucao_nota.h"
#include "frontend/dados/mem_produtos.h"
#include "frontend/dados/operacao_da_nota.h"
#include "frontend/dados/regras_da_nota.h"
#include "frontend/dados/tributos_aproximados.h"
#include "frontend/dados/tributos_produto.h"
#include "frontend/config/envio_nota.h"
#include "frontend/config/leitor_configuracao.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/fiscal_context.h"
#include "frontend/nfe/listas_impostos.h"
#include "frontend/nfe/nota_em_edicao.h"
#include "platform/datetime.h"

namespace fiscal {
class NotaFiscal;
}
class Ui;

class FrmCadNfeDados : public FormController {
 public:
  FrmCadNfeDados(FiscalContext& fctx, Ui& ui);
  ~FrmCadNfeDados() override;
  FrmCadNfeDados(const FrmCadNfeDados&) = delete;
  FrmCadNfeDados& operator=(const FrmCadNfeDados&) = delete;

  static constexpr const char* kCaption = "Emissão de Nota Fiscal Eletrônica :: NF-e";
  static constexpr const char* kMsgSemDestinatario = "Informe o Destinatário da nota";
  static constexpr const char* kMsgEmitenteInvalido = "Emitente inválido";
  static constexpr const char* kMsgSemProdutos = "Ainda não existe nenhum produto na nota";
  static constexpr const char* kMsgCertificadoVence = "O Certificado digital vence em: ";
  static constexpr const char* kMsgSemItens =
      "A NF-e não tem itens: inclua ao menos um produto antes de gravar.";
  // The caption of the referenced key's box (CH_NFE_REF, beside "Finalidade" in the header).
  static constexpr const char* kLegendaChaveReferenciada = frontend::regras_nota::kLegendaChaveReferenciada;
  static constexpr const char* kMsgChaveDevolvida = frontend::regras_nota::kMsgChaveDevolvida;
  // The natures of operation the window proposes.
  static constexpr const char* kNatOpVenda = "VENDA DE MERCADORIA";
  static constexpr const char* kNatOpCompra = "COMPRA DE MERCADORIA";
  static constexpr const char* kNatOpDevolucaoVenda = "DEVOLUÇÃO DE VENDA";
  static constexpr const char* kNatOpDevolucaoCompra = "DEVOLUÇÃO DE COMPRA";
  // The nature proposed for a purpose (FINNFE: 0 Normal, 1 Complementar, 2 Ajuste, 3 Devolução) and a
  // direction (TIPONF: 0 Entrada, 1 Saida): a return coming in is a customer's, one going out goes
  // back to a supplier. Complementar and Ajuste propose none: the nature stays as it is.
  static std::optional<std::string> natOpProposta(int finnfe, int tiponf);
  // Whether the purpose enables the referenced key's box (Complementar, Ajuste, Devolução).
  static bool pedeChaveReferenciada(int finnfe);
  // The means of payment (IND_PAG): "Dinheiro", "Duplicata Mercantil", "Sem Pagamento" (a return's).
  static constexpr int kIndPagDinheiro = 0, kIndPagDuplicataMercantil = 9, kIndPagSemPagamento = 11;
  // The invoice page's boxes, as refusals name them.
  static constexpr const char* kLegendaParcelas = frontend::regras_nota::kLegendaParcelas;
  static constexpr const char* kLegendaVencimento = frontend::regras_nota::kLegendaVencimento;
  static constexpr const char* kLegendaGerarDuplicatas = frontend::regras_nota::kLegendaGerarDuplicatas;
  // The group "Fatura"'s "Desconto": the discount the invoice grants on the note's value.
  static constexpr const char* kLegendaDescontoFatura = frontend::regras_nota::kLegendaDescontoFatura;
  static constexpr auto msgDescontoFaturaAcima = &frontend::regras_nota::msgDescontoFaturaAcima;
  // The instalments' and the recipient's refusals (frontend::regras_nota).
  static constexpr auto msgDuplicatasNaoSomam = &frontend::regras_nota::msgDuplicatasNaoSomam;
  static constexpr auto msgVencimentoAnterior = &frontend::regras_nota::msgVencimentoAnterior;
  static constexpr const char* kMsgConsumidorFinal = frontend::regras_nota::kMsgConsumidorFinal;

  // The opener's request: 0 a new note, > 0 the saved note to change, < 0 a note redirected
  // from a received NF-e (novaNotaRedirecionada).
  int novo = 0;
  int idnfe = 0;
  int numnfe = 0;
  int emit_nfe_id = 1;
  int vezactive = 0;

  // --- Controls that are not bound to a row -------------------------------------------------
  int pagina = 0;                       // the page shown ("Mercadorias da NFE" is 0, "Impostos" 1)
  std::string Label14 = "Cliente";      // "Cliente" or "Fornecedor"
  bool edtClienteVisivel = true;
  std::string edfCfop;                  // the CFOP of the items added next
  // The operator typed the CFOP box: the items added next take it as typed. Until then (and again
  // after the destination changes the proposal) each item takes the CFOP its own code and the
  // recipient give (NotaEmEdicao::cfopDoItem). A text assigned to edfCfop other than the proposal
  // counts as typed too.
  void digitarCfop(const std::string& texto);
  bool cfopDigitado() const { return cfopDigitado_ || edfCfop != cfopProposto_; }
  int produtoSelecionado = 0;           // PRODUTO_ID chosen in the product lookup
  double edtQuant = 0, edtValorUnit = 0, edtDesconti = 0;  // discount in percent
  // The captions of the item boxes, as refusals name them.
  static constexpr const char* kLegendaQuant = "Quant";
  static constexpr const char* kLegendaValorUnit = "Vr. Unit";
  static constexpr const char* kLegendaDesconto = "Desc %";
  // The caption of the box the last refusal named (the view gives it the focus); empty when none.
  std::string campoRecusado;
  std::string lblMercadoria;
  // The invoice page's instalments.
  int edtParcelas = 1;
  platform::Date EdtVencimento;
  int edtInc = 1;
  std::string edtTempo = "Mês";         // "Dia", "Mês" or "Ano"
  bool cbDuplicatas = false;
  // "Gerar Duplicatas" (cbDuplicatas) ticked or cleared. Ticked while the means of payment is still
  // "Dinheiro", it proposes "Duplicata Mercantil"; a means the operator chose stays. A new note saved
  // with it writes the invoice and its 1 to 120 instalments ("Parcelas"), none due before the day of
  // emission ("1º Vencimento"): otherwise the save is refused naming the box, nothing written.
  void aoMarcarDuplicatas(bool marcado);
  // The freight page's retention group (not stored, as the window keeps it).
  double edtBaseFrete = 0, edtAliquotafrete = 0;
  std::optional<int> transportadoraSelecionada;

  // --- The note's rows ------------------------------------------------------------------------
  // The window's header, freight and invoice rows, read and written as the data module's edit
  // sets are; held by the window so that a save that fails leaves them pending as they were.
  EditDataset& nota() { return conjuntos_->nota; }
  EditDataset& frete() { return conjuntos_->frete; }
  EditDataset& fatura() { return conjuntos_->fatura; }
  // Sets a column of the header, freight or invoice row, starting its edit when needed.
  void setCampo(EditDataset& conjunto, const std::string& campo, const QVariant& valor);
  std::vector<ItemNota>& itens();
  // The note's items, totals and instalments.
  NotaEmEdicao& modelo() { return modelo_; }

  // --- Handlers -------------------------------------------------------------------------------
  void FormActivate();
  // "Emitente" chosen (RxDBLookupCombo3; NFE_EMITENTE_ID already set).
  void aoMudarEmitente();
  // "Cliente"/"Fornecedor" chosen (edtCliente; CADASTRO_ID already set).
  void aoMudarDestinatario();
  // Leaving "Tipo", the direction (wwDBComboBox2): the nature proposed from purpose and direction.
  void aoSairDirecao();
  // Leaving "Finalidade" (wwDBComboBox5). "Devolução" makes the note a return: the means of payment
  // "Sem Pagamento" and the return CFOPs (NotaEmEdicao::cfopDoItem); the nature is proposed from
  // purpose and direction, whichever of the two was chosen first.
  void aoSairFinalidade();
  // Leaving the referenced key's box (CH_NFE_REF, "Chave referenciada"), or typing it, on a return: the
  // note it names is read (frontend::devolucao), a key it may not return told. An empty grid then
  // gets every item left on that note (quantity left, the note's unit value, its discount and its
  // shares of the expenses in proportion, its ICMS code and rate); items already in the grid take
  // those values for their quantities. The clerk may lower quantities and remove items.
  void aoSairChaveReferenciada();
  // "Consumidor final" (cbConsumidorFinal, "Sim"/"Não"): the note's IND_FINAL (1 or 0), which the
  // document's indFinal and the destination state's share follow; the CFOP proposed stays 5102 or
  // 6102 (a resale leaves under the same codes). A new note starts "Sim".
  void aoMudarConsumidorFinal(bool sim);
  bool consumidorFinal() const;
  // "Exportação" page, for a recipient abroad (cbExterior, frontend::kExteriores): an export
  // (idDest 3, CFOP 7xxx, every item immune: ICMS 41 or CSOSN 300, PIS/COFINS 08) or a foreign
  // consumer at the counter (a sale within the state at the products' own taxes). The items follow
  // the choice. Choosing a recipient abroad proposes "UF de embarque" and "Local de embarque"
  // (frontend::embarqueProposto) when they are empty; the save refuses an export without them,
  // naming the box.
  void aoMudarExterior(frontend::Exterior exterior);
  frontend::Exterior exterior() const;
  // "Produto" (wwDBLookupCombo3) chosen from its list, by typing, or as the box shows it at opening:
  // the product "Inserir" adds, its price (PRECO) put in "Vr. Unit" for the clerk to keep or change.
  // A product without a price (0 or none) leaves 0,000 to be typed.
  void escolherProduto(int produtoId);
  // "Inserir" (Button1): the product chosen, at edtQuant × edtValorUnit less edtDesconti percent. A product
  // whose ICMS code the NF-e cannot carry as its record stands adds nothing and is told: CST 45 or
  // 80 (no group in layout 4.00), CST 10, 30, 70 and CSOSN 201, 202, 203 (the record has no MVA
  // or ST rate: the note would declare substitution at zero), CSOSN 101 (no Simples credit rate).
  void inserirItem();
  // "Inserir" with the item boxes as typed ("Quant", "Vr. Unit", "Desc %", pt-BR): a text that is
  // no number, or a percentage outside 0..100, is refused naming its box and nothing is added.
  void inserirDigitado(const std::string& quant, const std::string& valorUnit, const std::string& desconto);
  // Text typed into a number or date box of the note by its caption ("Número", "Entrada", the
  // totals such as "Valor do Frete", "Quantidade", "Peso Líquido", "Peso Bruto", "Parcelas",
  // "1º Vencimento", "Incremento a cada", the invoice's "Desconto da Fatura"): read when the note
  // is saved, which refuses the first box that is not a pt-BR number or a date dd/mm/aaaa, naming
  // it, and writes nothing. The freight, insurance, other expenses and the invoice's discount show
  // in "Total da Nota" and the invoice's values as they are typed. Throws std::invalid_argument
  // for a caption the window has no such box for.
  void digitar(const std::string& legenda, const std::string& texto);
  // The text typed into the box and not yet taken by a save (nullptr when none).
  const std::string* digitado(const std::string& legenda) const;
  // "Delete" (Button2): removes the current item.
  void excluirItem();
  // A key in the item grid (RxDBGrid1): Enter recomputes the current item.
  void aoTeclarNosItens(char key);
  // Another page of PageControl1 ("Impostos" needs an item).
  void aoMudarPagina(int novaPagina);
  // Leaving the current item's rate boxes: "Alíquota ICMS" (DBEdit20), "Alíquota PIS" (DBEdit36),
  // "Alíquota COFINS" (DBEdit39).
  void aoSairAliquotaIcms();
  void aoSairAliquotaPis();
  void aoSairAliquotaCofins();
  // The refusal of an "Alíquota ICMS" above the interstate rate `maxima` of an exit to another state
  // (the authority refuses such a note, 693: the shop would pay the difference twice, at home and as
  // the destination's share).
  static std::string msgAliquotaAcimaInterestadual(double maxima);
  // The item's rate boxes by caption: "Alíquota ICMS", "Alíquota PIS", "Alíquota COFINS".
  static constexpr const char* kLegendaAliquotaIcms = "Alíquota ICMS";
  static constexpr const char* kLegendaAliquotaPis = "Alíquota PIS";
  static constexpr const char* kLegendaAliquotaCofins = "Alíquota COFINS";
  static bool aliquotaDoItem(const std::string& legenda);
  // Text typed into a rate box of the current item, read as every number box is read (pt-BR, not
  // negative; an ICMS rate of an item of own ICMS on an exit to another state at most the item's
  // interstate rate); throws platform::FieldError naming the box, the item unchanged. An accepted rate is
  // the item's (to the four decimals the document carries); its box's exit handler then computes
  // the value.
  void lerAliquota(const std::string& legenda, const std::string& texto);
  // The box's exit handler (aoSairAliquotaIcms, aoSairAliquotaPis, aoSairAliquotaCofins).
  void sairAliquota(const std::string& legenda);
  // Both, as the operator types into the box and leaves it: a refused text is told (its caption in
  // campoRecusado) and false returned.
  bool digitarAliquota(const std::string& legenda, const std::string& texto);
  // "CST PIS" (wwDBComboBox9) and "CST COFINS" (wwDBComboBox7) of the current item, by code ("01");
  // 01 and 02 take the rate they charge (taxaDoProduto).
  void aoMudarSituacaoPis(const std::string& situacao);
  void aoMudarSituacaoCofins(const std::string& situacao);
  // "Impostos": what each code list shows for the current item (nothing without items).
  frontend::impostos::Mostrado mostradoNaLista(frontend::impostos::Lista l) const;
  // The entry at `indice` of a list (frontend::impostos::entradas) chosen for the current item: a
  // CST or CSOSN stores its ordinal (the item's values follow its group) and, when the operator
  // typed no CFOP, gives the item the CFOP "Inserir" gives its code (5405/6404 under substitution,
  // CST 60 or CSOSN 500); an origin stores its code; a PIS or COFINS situation is
  // aoMudarSituacaoPis/aoMudarSituacaoCofins.
  void escolherNaLista(frontend::impostos::Lista l, int indice);
  // The issuer declares its items by CSOSN (CRT 1): the page's CSOSN is the one declared.
  bool porCSOSN() const;
  // "Transportadora" chosen (wwDBLookupCombo1).
  void aoMudarTransportadora();
  // Leaving the freight page's "Alíquota" (edtAliquotafrete).
  void aoSairAliquotaFrete();
  // Double click on "Informação Complementar" (Label54): shows the complementary text.
  void mostrarInfoComplementar();
  // "Gravar": saves the note (the document and its key are the sending side's).
  bool gravarNota();
  void FormDestroy();

  // --- Rules the handlers share ---------------------------------------------------------------
  void novaNFE();
  void abrirNotaGravada();
  // A new note whose goods come from a received NF-e: prepared as a new note with the id after
  // the one the origin note takes, then filled from the origin the redirect window records.
  void novaNotaRedirecionada();
  int idnfeimport = 0;  // the recorded origin note (0: none)
  // The items of the recorded origin note `origem` as the new note's, at their recorded values,
  // with the window's CFOP and no taxes.
  void carregarRedirecionada(int origem);
  bool setNfeInfo();
  void proporCfop();
  void totalizarNota();
  // The note's value (vNF: products less discount plus freight, insurance and other expenses) as
  // "Total da Nota" (VALOR_NF) and the invoice's value (VALOR_ORIG), its net value (VALOR_LIQ) the
  // value less the invoice's discount. The freight, insurance and other expenses are the boxes'
  // as typed, else the stored ones.
  NotaEmEdicao::Totais totaisDaJanela();
  void faturarValorDaNota(double valorNota);
  // The destination state's share of each item (in the grid's order) and its sums, as the document
  // will declare them (frontend::regras_nota::montarPartilha): "Impostos" shows the current item's,
  // the totals the sums. An issued note shows what it declared.
  using PartilhaDaNota = frontend::regras_nota::PartilhaDaNota;
  PartilhaDaNota partilha();
  std::string textoInfoComplementar();
  // Warns when the certificate expires within the days `parametros` names.
  void checkCertificado();
  // The due date of instalment i (from 1); an empty date for an unknown unit.
  platform::Date data_vencimento(int i) const;
  // The instalments of `valor` in cents, the first taking what the division leaves.
  static std::vector<double> parcelas(int n, double valor);

  // --- Sending, recording the key, preview ----------------------------------------------------
  static constexpr const char* kPerguntaVisualizar = "Deseja visualizar a nota ?";
  std::string memoresp;       // the reply memo
  std::string arquivoResposta;  // the reply file the browser control shows
  bool fechar = false;        // the window closes (after an authorised sending)
  bool envioFalhou = false;   // the last sending was refused or failed
  // How long the last action's save and its document work (build, send, record) took, in ms.
  double msGravar = 0, msEnviar = 0;
  // The window's component, made as the window's creation makes it (the SOAP envelopes always
  // saved).
  frontend::ComponenteFiscal& componente();
  void gravarEEnviar();  // "&Gravar e Enviar" (BtnGravarEnviar)
  void BtnGravarClick();        // "Gravar"
  void visualizarNota();  // "Visualizar" (btnVisualizarpreimpresssao)
  bool CriarEnviarNFe();
  void CriarVisualizarNFe();
  void LoadXML(const std::string& xml);

  // The last save wrote the note (false when a box, a CFOP or the recipient refused it).
  bool gravou = false;
  // True once the note has been written; a later save changes that row.
  bool gravada() const { return gravada_; }
  // A note the authority has issued (its row 'S', cancelled 'C' or voided 'I') opens only to be
  // seen: every box and grid disabled, "Visualizar" and "&Cancelar" left. Each editing action then
  // refuses with kMsgNFeJaEmitida and writes nothing.
  bool somenteLeitura() const { return somenteLeitura_; }

 private:
  // The issuer chosen in the header, as the issuer lookup lists it.
  std::optional<QSqlRecord> emitente() const;
  // The items' approximate taxes at the issuer's rates, as the document will declare them.
  frontend::TributosAproximados tributosAproximadosDaNota(const QSqlRecord& emitente);
  // An amount of the note's header or invoice by its box's caption: what was typed there since the
  // last save when it reads as an amount, else the stored value (the freight, insurance and other
  // expenses the items' figures spread, and the invoice's discount, before the save takes the
  // boxes).
  double valorDaNota(const std::string& legenda);
  std::string ufDestinatario() const;
  bool mesmoEstado() const;
  // What the note's fields hold of its operation (issuer, recipient, direction, purpose, final
  // consumer); where the items go is frontend::operacaoDaNota's to decide (operacaoDaJanela).
  frontend::CamposDaOperacao camposDaOperacao() const;
  frontend::OperacaoDaNota operacaoDaJanela() const;
  // Each item's ICMS rate for the note's destination as it now stands: the interstate rate of an
  // exit to another state by a normal-regime issuer, else its product's own; the values follow.
  // Runs when the recipient, the issuer or the direction changes after items were added; leaving
  // one of them unchanged keeps the rates (and one the operator typed).
  void recalcularAliquotas();
  // The item's taxes taken again from its product for the note's operation `op`: immune on an
  // export (frontend::tributosDeExportacao), the product's own otherwise. False (told) when the
  // product's record cannot be read; the item is left as it was.
  bool tributosDoDestino(ItemNota& i, const frontend::OperacaoDaNota& op);
  // The recipient, issuer and direction the items' rates stand for.
  std::string chaveAliquotas() const;
  std::string chaveAliquotas_;
  // The recipient and direction the CFOP of each item follows; the one the items' CFOPs stand for.
  NotaEmEdicao::DestinoCfop destinoCfop() const;
  NotaEmEdicao::DestinoCfop destinoCfop_;
  // The item's good was received under substitution (CST 60, CSOSN 500).
  bool substituicao(const ItemNota& i) const;
  std::string cfopProposto_;  // what proporCfop last put in edfCfop
  bool cfopDigitado_ = false;
  void copiarPadroes(bool comImpressao);
  // Takes the boxes typed since the last save into the rows; false (the box's message shown, its
  // caption in campoRecusado) at the first that is refused.
  bool lerDigitados();
  std::vector<std::pair<std::string, std::string>> digitados_;
  // Tells a rule's refusal (its box's caption in campoRecusado) and answers true; false for none.
  bool recusar(const std::optional<frontend::regras_nota::Recusa>& recusa);
  // An export names the state and the place its goods leave the country from.
  bool conferirEmbarque();
  // NATOP := natOpProposta of the note's purpose and direction, unless the operator typed a nature of
  // his own: one the window did not propose and not the issuer's default.
  void proporNatOp();
  // A return and the note it references: read again (returns authorised since count), its refusal
  // or the first item it cannot return told, else the items priced from it. False when refused.
  bool conferirDevolucao();
  bool devolucao() const;
  // The note the key typed references, read once per key, person, direction and issuer (none and no
  // refusal when the key is not yet one of 44 digits).
  const frontend::devolucao::Leitura& notaReferenciada(bool lerDeNovo = false);
  // The items of a return priced from the referenced note, the note's expenses its shares.
  void precificarDevolucao();
  std::optional<frontend::devolucao::Leitura> referenciada_;
  std::string chaveReferenciada_;
  bool propondoItens_ = false;  // the referenced note's items are being put in the grid
  // The values of a saved note's stored instalments (none for a new note or an invoice not yet saved).
  std::vector<double> duplicatasGravadas();
  // The save's figures: "Total da Nota" and the invoice take the note's value as the boxes now say
  // it; an invoice discount above it is refused naming kLegendaDescontoFatura (false).
  bool faturarNaGravacao();
  bool destinatarioInformado();
  // The recipient's street, number, district and city, as the document would carry them (a foreign
  // recipient's street, number and the city EXTERIOR of its country): false (the missing ones told)
  // when any is missing. The sending checks it first.
  bool enderecoDoDestinatarioCompleto();
  // Builds the note in the component.
  bool gerar();
  // The authority's business rules on the note just built: false (the faults told, the
  // component's note dropped) when it would be refused.
  bool conferirRegras();
  platform::DateTime montagem_;  // the time of the last build
  std::optional<frontend::ComponenteDaJanela> componente_;
  // The key stored on the saved row while it is not authorised (it may have reached the
  // authority); empty when there is none.
  std::string chaveGuardada() const;
  // Before the stored key gives way to another (a save changed its month, number, issuer or
  // emission type) the authority is asked about it. True when it does not know the key (217):
  // the note may take a new one. Otherwise nothing changes: a note the authority holds is recorded
  // authorised (the window closes), a query that fails leaves the outcome unknown; both told.
  bool liberarChave(const std::string& chave);
  std::string chaveLiberada_;  // the stored key the authority said it does not know
  // The sending's writes that land with an authorisation (the note's value).
  frontend::OpcoesEnvio opcoesEnvio();

  // The rate of situation "01" for the item: its saved rate, else its product's.
  double taxaDoProduto(const ItemNota& i, bool pis);

  FiscalContext& fctx_;
  Ui& ui_;
  DmNFE& dm_;
  NotaEmEdicao modelo_;
  std::optional<NotasNfe::ConjuntosNota> conjuntos_;
  bool gravada_ = false;
  bool somenteLeitura_ = false;
  // An issued note's items' declared share (ICMS, FCP) by item row id.
  std::map<int, std::pair<double, double>> partilhaDeclarada_;
  // True (the refusal told) when the note is only to be seen.
  bool recusarEmitida();
  std::optional<QSqlRecord> nfeInfo_;  // the issuer's NF-e defaults (NFE_INFO, kind 1)
};
