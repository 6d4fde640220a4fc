-- Brings a database to version 26: a product of ICMS situation 51 (deferral) keeps the share of the
-- operation's ICMS that is deferred, in percent (0 to 100), typed in the product editor's
-- "% Diferimento" box in pt-BR form like the other rates. The NF-e declares it as pDif, with the
-- operation's ICMS (vICMSOp), the deferred part (vICMSDif) and the ICMS due (vICMS, the first less
-- the second). Products saved before hold none (NULL): nothing deferred, as they were sent.
--
-- The statement can run again over a database it has already changed.

ALTER TABLE produto
  ADD COLUMN IF NOT EXISTS ICMS_pDif VARCHAR(22) NULL AFTER ICMS_pICMS;
