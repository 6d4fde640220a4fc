-- Brings a database of version 6 to version 7: the notes browse reads a page of one kind of note,
-- newest first (date, then number), straight from an index in that order, instead of reading and
-- sorting every note of the period to show its first hundred. The index takes the place of the
-- one on (TIPONOTA, DATA), whose readers (the sales reports) it serves as well: with both, the
-- server may take the shorter one by its first column alone and read every note of the kind.
-- Nothing in the rows changes; each statement can run again over a database it has changed.

CREATE INDEX IF NOT EXISTS idx_nota_tipo_data_numero ON nota (TIPONOTA, DATA, NUM_NOTA);

DROP INDEX IF EXISTS idx_nota_tipo_data ON nota;
