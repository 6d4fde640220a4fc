#pragma once
// Names of the program's windows, as openers ask the window factory for them. The main window
// and the lists open every other window only by these names, so a window can live in any library
// (the fiscal windows live in frontend/) as long as main() registers it.

namespace janela {

// Application shell.
inline constexpr char FrmLogin[] = "FrmLogin";
// The login's new password, when the typed one is temporary.
inline constexpr char FrmNovaSenha[] = "FrmNovaSenha";
// "Alterar minha senha": every person's own password, at any level.
inline constexpr char FrmAlterarSenha[] = "FrmAlterarSenha";

// Records, notes, finance and the other business windows.
inline constexpr char FrmVisUsuario[] = "FrmVisUsuario";
inline constexpr char FrmVisCadastro[] = "FrmVisCadastro";
inline constexpr char FrmCadCadastro[] = "FrmCadCadastro";
inline constexpr char FrmVisProduto[] = "FrmVisProduto";
inline constexpr char FrmCadProduto[] = "FrmCadProduto";
inline constexpr char FrmVisEstoque[] = "FrmVisEstoque";
inline constexpr char FrmVisFinanceiro[] = "FrmVisFinanceiro";
inline constexpr char FrmCadMovimentoFinanceiro[] = "FrmCadMovimentoFinanceiro";
inline constexpr char FrmCadFinanRapid[] = "FrmCadFinanRapid";
inline constexpr char FrmVisNotaCompra[] = "FrmVisNotaCompra";
inline constexpr char FrmFilNota[] = "FrmFilNota";
inline constexpr char FrmCadNotaSaida[] = "FrmCadNotaSaida";
inline constexpr char FrmCadVendaTemp[] = "FrmCadVendaTemp";
inline constexpr char FrmConfigParametros[] = "FrmConfigParametros";
inline constexpr char FrmVisTipoPag[] = "FrmVisTipoPag";
inline constexpr char FrmEtiqueta[] = "FrmEtiqueta";
inline constexpr char FrmMegaSena[] = "FrmMegaSena";
inline constexpr char FrmCadCheque[] = "FrmCadCheque";
inline constexpr char FrmConsulta[] = "FrmConsulta";
inline constexpr char FrmVisComanda[] = "FrmVisComanda";
inline constexpr char FrmCadUsuario[] = "FrmCadUsuario";
inline constexpr char FrmCadUpdUsuario[] = "FrmCadUpdUsuario";
inline constexpr char FrmCadTipopag[] = "FrmCadTipopag";
inline constexpr char FrmCadFormaPagamento[] = "FrmCadFormaPagamento";
inline constexpr char FrmCadEmitente[] = "FrmCadEmitente";

// People and products.
inline constexpr char FrmPesCadastro[] = "FrmPesCadastro";
inline constexpr char FrmVisCidade[] = "FrmVisCidade";
inline constexpr char FrmVisCompraCadastro[] = "FrmVisCompraCadastro";
inline constexpr char FrmPesProduto[] = "FrmPesProduto";
inline constexpr char FrmCadModifProduto[] = "FrmCadModifProduto";
inline constexpr char FrmVisHistoricoProduto[] = "FrmVisHistoricoProduto";
// Opened from the people list; its own window comes with the finance windows.
inline constexpr char FrmVisFinCadastro[] = "FrmVisFinCadastro";

// Fiscal front-end.
inline constexpr char FrmCadNFCeDados[] = "FrmCadNFCeDados";
inline constexpr char FrmCadNfePagamento[] = "FrmCadNfePagamento";
inline constexpr char FrmCadNfeDados[] = "FrmCadNfeDados";
inline constexpr char FrmVisNFCe[] = "FrmVisNFCe";
inline constexpr char FrmVisNFe[] = "FrmVisNFe";
// The fiscal browsers' period dialog.
inline constexpr char FrmFilNfe[] = "FrmFilNfe";
// The browsers' voiding dialog ("Inutilizar Numeração").
inline constexpr char FrmInutilizarNFCe[] = "FrmInutilizarNFCe";
// The browsers' unused numbers ("Numeração não utilizada").
inline constexpr char FrmNumeracaoLivre[] = "FrmNumeracaoLivre";
inline constexpr char FrmCadImportNota[] = "FrmCadImportNota";
inline constexpr char FrmVisNfeInfo[] = "FrmVisNfeInfo";
inline constexpr char FrmCadNfeInfo[] = "FrmCadNfeInfo";
// The states' rates list and editor, opened from the per-issuer defaults list.
inline constexpr char FrmVisAliquotaUF[] = "FrmVisAliquotaUF";
inline constexpr char FrmCadAliquotaUF[] = "FrmCadAliquotaUF";
inline constexpr char FrmConfigNfe[] = "FrmConfigNfe";
inline constexpr char FrmSintegra[] = "FrmSintegra";
inline constexpr char FrmRelNfce[] = "FrmRelNfce";
inline constexpr char FrmCadZipFile[] = "FrmCadZipFile";
inline constexpr char FrmCadImportXmlDB[] = "FrmCadImportXmlDB";
inline constexpr char FrmNotasARecuperar[] = "FrmNotasARecuperar";
inline constexpr char FrmRedirecionarNfe[] = "FrmRedirecionarNfe";

}  // namespace janela
