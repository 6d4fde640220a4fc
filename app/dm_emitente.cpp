/*
 * Fills the city list model over the data module's database connection.
 */
#include "app/dm_emitente.h"

#include "app/consulta_grade.h"

void DmEmitente::abrirLookCidade() { consulta_grade::abrir(qryLookCidade, dmDb_.SqlConnection(), kQryLookCidade); }
