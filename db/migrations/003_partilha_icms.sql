-- Brings a database of version 2 to version 3: the note's final-consumer indicator and the
-- destination state's share of the ICMS of an interstate sale to a final consumer who is not an ICMS
-- taxpayer (EC 87/2015; ICMS Agreement 236/2021, single base).
--
-- nfe_dados.IND_FINAL is the note's indFinal (1 final consumer, 0 normal operation); every note
-- written before it existed went out as a sale to the final consumer, so existing rows read 1.
-- VALOR_FCP_UF_DEST, VALOR_ICMS_UF_DEST and VALOR_ICMS_UF_REMET are the note's totals of the share.
-- The item keeps the ICMSUFDest group it was declared with: the base (of the state's ICMS and of its
-- poverty fund, one and the same), the fund's rate, the destination's internal rate, the interstate
-- rate, the share's percentage and the three values; rows written before hold none (NULL), as they
-- carried none.
--
-- Each statement can run again over a database it has already changed: columns are added only when
-- missing.

ALTER TABLE nfe_dados
  ADD COLUMN IF NOT EXISTS IND_FINAL SMALLINT NOT NULL DEFAULT 1,
  ADD COLUMN IF NOT EXISTS VALOR_FCP_UF_DEST DOUBLE,
  ADD COLUMN IF NOT EXISTS VALOR_ICMS_UF_DEST DOUBLE,
  ADD COLUMN IF NOT EXISTS VALOR_ICMS_UF_REMET DOUBLE;

ALTER TABLE nfe_produto_nota
  ADD COLUMN IF NOT EXISTS UFDEST_VALOR_BC DOUBLE,
  ADD COLUMN IF NOT EXISTS UFDEST_ALIQ_FCP DOUBLE,
  ADD COLUMN IF NOT EXISTS UFDEST_ALIQ_INTERNA DOUBLE,
  ADD COLUMN IF NOT EXISTS UFDEST_ALIQ_INTER DOUBLE,
  ADD COLUMN IF NOT EXISTS UFDEST_PERC_PARTILHA DOUBLE,
  ADD COLUMN IF NOT EXISTS UFDEST_VALOR_FCP DOUBLE,
  ADD COLUMN IF NOT EXISTS UFDEST_VALOR_ICMS DOUBLE,
  ADD COLUMN IF NOT EXISTS UFDEST_VALOR_ICMS_REMET DOUBLE;
