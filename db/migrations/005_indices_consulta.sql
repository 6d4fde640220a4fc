-- Brings a database of version 4 to version 5: indexes for the reads a busy shop's till, browsers
-- and reports make, so they find their rows through an index rather than reading whole tables as
-- the notes, sales and products grow. Nothing in the rows changes; each statement can run again
-- over a database that already has its index.

-- The point of sale's and the note window's name look-up: active products in name order.
CREATE INDEX IF NOT EXISTS idx_produto_ativo_descricao ON produto (ativo, DESCRICAO);

-- The NF-e and NFC-e browsers: one kind of document (TIPOIMPRESSAO 1 NF-e, 4 NFC-e) over a period.
CREATE INDEX IF NOT EXISTS idx_nfe_dados_tipo_data ON nfe_dados (TIPOIMPRESSAO, DATA_EMI);

-- A person's documents: "Mercadorias" of the person search.
CREATE INDEX IF NOT EXISTS idx_nfe_dados_cadastro ON nfe_dados (CADASTRO_ID);

-- The notes browse and the sales reports: one kind of note (TIPONOTA) over a period.
CREATE INDEX IF NOT EXISTS idx_nota_tipo_data ON nota (TIPONOTA, DATA);

-- A person's notes: "Mercadorias" of the person search.
CREATE INDEX IF NOT EXISTS idx_nota_cadastro ON nota (CADASTRO_ID);
