#pragma once
// Enumerations shared by the receipt-printer command sets, the tag translation and the component.

#include "fiscal/printing/posprinter/enum_set.h"

namespace fiscal::printing {

// Font attributes that the tags switch on and off.
enum FyxoPosTipoFonte {
  ftNormal,
  ftCondensado,
  ftExpandido,
  ftNegrito,
  ftSublinhado,
  ftInvertido,
  ftItalico,
  ftFonteB,
  ftAlturaDupla
};
using FyxoPosFonteStatus = EnumSet<FyxoPosTipoFonte>;

enum FyxoPosTipoAlinhamento { alEsquerda, alCentro, alDireita };

enum FyxoPosPaginaCodigo { pcNone, pc437, pc850, pc852, pc860, pcUTF8, pc1252 };

// Text direction in page mode; the ordinals are the ones the "<mp_direcao>" tag takes.
enum FyxoPosDirecao { dirEsquerdaParaDireita, dirTopoParaBaixo, dirDireitaParaEsquerda, dirBaixoParaTopo };

enum FyxoPosTipoCorte { ctTotal, ctParcial };

enum FyxoPosTipoStatus {
  stErro,
  stApenasEscrita,
  stPoucoPapel,
  stSemPapel,
  stGavetaAberta,
  stImprimindo,
  stOffLine,
  stTampaAberta,
  stErroLeitura,
  stSlip,
  stMICR,
  stAguardandoSlip,
  stTOF,
  stBOF
};
using FyxoPosPrinterStatus = EnumSet<FyxoPosTipoStatus>;

// The printer models the component can select; each names one command set.
enum FyxoPosPrinterModelo {
  ppTexto,
  ppEscPosEpson,
  ppEscBematech,
  ppEscDaruma,
  ppEscVox,
  ppEscDiebold,
  ppEscEpsonP2,
  ppCustomPos,
  ppEscPosStar,
  ppEscZJiang,
  ppEscGPrinter,
  ppEscDatecs,
  ppEscSunmi,
  ppExterno
};

}  // namespace fiscal::printing
