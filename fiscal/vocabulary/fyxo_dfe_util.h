#pragma once
// The utilities every part of the fiscal system that handles an electronic fiscal document shares:
// the access key and its numeric code, the display forms of keys and numbers, the XML routines of
// the signing road, the CSRT hash, the documents' clock, the field checks and the municipality
// look-ups.

#include "fiscal/vocabulary/chave_acesso.h"
#include "fiscal/vocabulary/data_hora_dfe.h"
#include "fiscal/vocabulary/hash_csrt.h"
#include "fiscal/vocabulary/municipios_dfe.h"
#include "fiscal/vocabulary/validadores_campo.h"
#include "fiscal/vocabulary/xml_dfe.h"
