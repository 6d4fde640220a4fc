-- Brings a database of version 13 to version 14: the reads of a period over every kind of note and
-- document find their rows through an index in the order or with the columns they need, so they
-- cost the period asked, not the whole table:
-- - the notes browse of every kind ("Todas") reads a page newest first (date, number, id) straight
--   from the index on the notes' date, which also carries the kind, payment type and value the
--   daily and monthly sales reports of any kind sum, so a year's report reads that year's index
--   entries alone, not the table's rows;
-- - the NFC-e sales report and the day's sales (the browse's footer, its printout and the sales
--   reports) read the documents of a period by issue date with their kind, situation, direction,
--   purpose and value in the index; each sale's payments and receivables are read by the sale's id
--   with their type and amount.
-- Each new index starts with the columns of the one it replaces, so that one's readers keep an
-- index. Nothing in the rows changes; each statement can run again over a database that has it.

CREATE INDEX IF NOT EXISTS idx_nota_data_numero ON nota (DATA, NUM_NOTA, NOTA_ID, TIPONOTA, TIPOPAG_ID, VALOR);
DROP INDEX IF EXISTS idx_nota_data ON nota;

CREATE INDEX IF NOT EXISTS idx_nfe_dados_data_situacao
  ON nfe_dados (DATA_EMI, TIPOIMPRESSAO, EMITIDA, TIPONF, FINNFE, CANCELADA, VALOR_NF);
DROP INDEX IF EXISTS idx_nfe_dados_data_emi ON nfe_dados;

CREATE INDEX IF NOT EXISTS idx_nfe_pagamento_dados_tipo ON nfe_pagamento (NFE_DADOS_ID, NFE_TIPOPAG_ID, VALOR);
DROP INDEX IF EXISTS idx_nfe_pagamento_dados ON nfe_pagamento;

CREATE INDEX IF NOT EXISTS idx_financeiro_origem_tipopag ON financeiro (ORIGEM, ORIGEM_ID, TIPOPAG_ID, VALORDADO);
DROP INDEX IF EXISTS idx_financeiro_origem ON financeiro;
