-- Brings a database of version 5 to version 6: financeiro.VALORTOTAL is kept where rows are
-- written, so opening the finance list no longer rewrites the whole table, and a person's accounts
-- are read in order from the person's index.
--
-- Until now every opening of the finance list and of a person's accounts ran ATUALIZA_VALORES,
-- whose update compared every row of the table with its sum (no index serves such a condition):
-- on a shop's two years of rows, a second each time. Now two triggers set VALORTOTAL to the
-- routine's sum on every insert and update, and an indexed column that the server computes,
-- VALORTOTAL_PENDENTE, marks a row whose total differs from that sum; the routine keeps its name
-- and what it leaves in the table, but only reads the marked rows through that index, which with
-- the triggers in place is none.
--
-- No row changes here: a total written since the finance list was last opened is brought up to
-- date by the routine, through the new index, when a finance window next runs it, as before.
-- Each statement can run again over a database it has already changed: the column and the
-- indexes are added (and the old one dropped) only when needed, the triggers and the routine are
-- replaced whole.

-- One statement, so the table is rebuilt once:
-- - the column is hidden from "select *" and from an insert without a column list, so the
--   program's statements, the free query and the backups read and write the table as before;
-- - its index serves ATUALIZA_VALORES: the rows whose total is not the sum of their values;
-- - a person's accounts are read newest due date first: the person's index carries the due date,
--   so a page of them is read in order from it, rather than by walking the whole table's due-date
--   index or sorting all the person's rows. It takes the place of the index on CADASTRO_ID alone.
ALTER TABLE financeiro
  ADD COLUMN IF NOT EXISTS VALORTOTAL_PENDENTE TINYINT
    AS (NOT (VALORTOTAL <=> COALESCE(VALOR, 0) + COALESCE(VALORJUROS, 0)
                           + COALESCE(VALORMULTA, 0) + COALESCE(VALORACRESCIMO, 0))) STORED INVISIBLE,
  ADD INDEX IF NOT EXISTS idx_financeiro_valortotal_pendente (VALORTOTAL_PENDENTE),
  ADD INDEX IF NOT EXISTS idx_financeiro_cadastro_vencimento (CADASTRO_ID, DATA_VENCIMENTO),
  DROP INDEX IF EXISTS idx_financeiro_cadastro;

DELIMITER //

CREATE OR REPLACE TRIGGER financeiro_bi BEFORE INSERT ON financeiro
FOR EACH ROW
BEGIN
  SET NEW.VALORTOTAL = COALESCE(NEW.VALOR, 0) + COALESCE(NEW.VALORJUROS, 0)
                       + COALESCE(NEW.VALORMULTA, 0) + COALESCE(NEW.VALORACRESCIMO, 0);
END //

CREATE OR REPLACE TRIGGER financeiro_bu BEFORE UPDATE ON financeiro
FOR EACH ROW
BEGIN
  SET NEW.VALORTOTAL = COALESCE(NEW.VALOR, 0) + COALESCE(NEW.VALORJUROS, 0)
                       + COALESCE(NEW.VALORMULTA, 0) + COALESCE(NEW.VALORACRESCIMO, 0);
END //

CREATE OR REPLACE PROCEDURE ATUALIZA_VALORES()
BEGIN
  UPDATE financeiro
     SET VALORTOTAL = COALESCE(VALOR, 0) + COALESCE(VALORJUROS, 0)
                      + COALESCE(VALORMULTA, 0) + COALESCE(VALORACRESCIMO, 0)
   WHERE VALORTOTAL_PENDENTE = 1;
END //

DELIMITER ;
