-- The roles of the program's levels in database @BANCO@ (the placeholder is replaced by the
-- database's name before the file runs): '@BANCO@#nivel1' (Total), '@BANCO@#nivel2' (Parcial),
-- '@BANCO@#nivel3' (PDV) and '@BANCO@#leitura' (the free query). Each user's account holds the
-- role of its level (platform/db/conta_usuario.h); the server enforces what each level's windows
-- write (app/niveis_acesso.cpp says which windows each level opens), the program refusing first.
-- Each role holds the next one (nivel1 holds nivel2, which holds nivel3), so a grant is written
-- once. No role holds anything on usuario, schema_versao or schema_versao_log but SELECT, nor any
-- global privilege (LOCK TABLES, FILE, PROCESS, SUPER, CREATE USER) or schema right: users change
-- through the routines of db/schema.sql, which check the caller's level in the database.
--
-- Read by scripts/dbserver.sh after the migrations (start, install, restore --replace), so a table
-- a migration adds gets its grants. It runs on roles of the script's own names, never on the live
-- ones: the script then grants the live roles what they lack and only afterwards revokes what this
-- file no longer gives (scripts/dbserver/grants.sh), so the REVOKE ALL below never reaches a till.
-- Not part of the schema: a restore or a dump does not carry roles.

CREATE ROLE IF NOT EXISTS '@BANCO@#nivel3';
CREATE ROLE IF NOT EXISTS '@BANCO@#nivel2';
CREATE ROLE IF NOT EXISTS '@BANCO@#nivel1';
CREATE ROLE IF NOT EXISTS '@BANCO@#leitura';
REVOKE ALL PRIVILEGES, GRANT OPTION FROM '@BANCO@#nivel3';
REVOKE ALL PRIVILEGES, GRANT OPTION FROM '@BANCO@#nivel2';
REVOKE ALL PRIVILEGES, GRANT OPTION FROM '@BANCO@#nivel1';
REVOKE ALL PRIVILEGES, GRANT OPTION FROM '@BANCO@#leitura';
GRANT '@BANCO@#nivel3' TO '@BANCO@#nivel2';
GRANT '@BANCO@#nivel2' TO '@BANCO@#nivel1';

-- The free query reads every table, and runs nothing (NOVACHAVE() would advance a sequence).
GRANT SELECT ON `@BANCO@`.* TO '@BANCO@#leitura';

-- Level 3, the point of sale: reads what the tills and the lists read; writes the sale's own
-- rows, the notes, stock movements, receivables, the audit log, the people, and the product
-- editor's fields other than price and taxes (below). The numbering, the login's count, the
-- uncertain sale's marks and the archive of fiscal documents (the note's authorisation and the
-- other documents) only through their routines: no role inserts into nfe_xml.
GRANT SELECT ON `@BANCO@`.* TO '@BANCO@#nivel3';
GRANT INSERT, UPDATE, DELETE ON `@BANCO@`.`venda_temp` TO '@BANCO@#nivel3';
GRANT INSERT, UPDATE, DELETE ON `@BANCO@`.`nfe_produto_nota` TO '@BANCO@#nivel3';
GRANT INSERT, UPDATE, DELETE ON `@BANCO@`.`nfe_pagamento` TO '@BANCO@#nivel3';
GRANT INSERT, UPDATE, DELETE ON `@BANCO@`.`nfe_frete` TO '@BANCO@#nivel3';
GRANT INSERT, UPDATE, DELETE ON `@BANCO@`.`nfe_fatura` TO '@BANCO@#nivel3';
GRANT INSERT, UPDATE, DELETE ON `@BANCO@`.`nfe_duplicata` TO '@BANCO@#nivel3';
GRANT INSERT, UPDATE, DELETE ON `@BANCO@`.`movimento_estoque` TO '@BANCO@#nivel3';
GRANT INSERT, UPDATE ON `@BANCO@`.`nota` TO '@BANCO@#nivel3';
GRANT INSERT, UPDATE ON `@BANCO@`.`financeiro` TO '@BANCO@#nivel3';
GRANT INSERT, UPDATE ON `@BANCO@`.`cadastro` TO '@BANCO@#nivel3';
GRANT INSERT, UPDATE ON `@BANCO@`.`nfe_dados` TO '@BANCO@#nivel3';
GRANT INSERT, UPDATE ON `@BANCO@`.`import_nfe_dados` TO '@BANCO@#nivel3';
GRANT INSERT, UPDATE ON `@BANCO@`.`import_nfe_det` TO '@BANCO@#nivel3';
GRANT INSERT, UPDATE ON `@BANCO@`.`import_nfe_dup` TO '@BANCO@#nivel3';
GRANT INSERT ON `@BANCO@`.`movimento` TO '@BANCO@#nivel3';
GRANT INSERT ON `@BANCO@`.`arquivolog` TO '@BANCO@#nivel3';
-- The exit backup runs at the named station whatever the level of who closes the program: its
-- station and its outcome rows only through their routines, which keep the rules (app/backup_saida.h).
GRANT EXECUTE ON PROCEDURE `@BANCO@`.`vondrel_estacao_backup` TO '@BANCO@#nivel3';
GRANT EXECUTE ON PROCEDURE `@BANCO@`.`vondrel_backup_saida` TO '@BANCO@#nivel3';
GRANT EXECUTE ON PROCEDURE `@BANCO@`.`ATUALIZA_VALORES` TO '@BANCO@#nivel3';
GRANT EXECUTE ON FUNCTION `@BANCO@`.`NOVACHAVE` TO '@BANCO@#nivel3';
GRANT EXECUTE ON FUNCTION `@BANCO@`.`vondrel_conta` TO '@BANCO@#nivel3';
GRANT EXECUTE ON PROCEDURE `@BANCO@`.`vondrel_tomar_numero` TO '@BANCO@#nivel3';
GRANT EXECUTE ON PROCEDURE `@BANCO@`.`vondrel_elevar_numero` TO '@BANCO@#nivel3';
GRANT EXECUTE ON PROCEDURE `@BANCO@`.`vondrel_criar_numeracao` TO '@BANCO@#nivel3';
GRANT EXECUTE ON PROCEDURE `@BANCO@`.`vondrel_registrar_acesso` TO '@BANCO@#nivel3';
GRANT EXECUTE ON PROCEDURE `@BANCO@`.`vondrel_apagar_marca_incerta` TO '@BANCO@#nivel3';
GRANT EXECUTE ON PROCEDURE `@BANCO@`.`vondrel_igualar_senha` TO '@BANCO@#nivel3';
GRANT EXECUTE ON FUNCTION `@BANCO@`.`vondrel_autorizar_nota` TO '@BANCO@#nivel3';
GRANT EXECUTE ON FUNCTION `@BANCO@`.`vondrel_guardar_documento` TO '@BANCO@#nivel3';
-- The product editor's fields at level 3: every column of produto but its key, PRECO, NCM, CFOP,
-- CEST, the GTINs (cEAN, cEANTrib) and the ICMS, IPI, PIS and COFINS columns (the rule of
-- niveis_acesso::campoDePrecoOuTributacao), read from the table as it stands, so a column a
-- migration adds follows the rule.
SET @vondrel_colunas = (SELECT GROUP_CONCAT(CONCAT('`', COLUMN_NAME, '`') ORDER BY ORDINAL_POSITION)
  FROM information_schema.COLUMNS
 WHERE TABLE_SCHEMA = '@BANCO@' AND TABLE_NAME = 'produto'
   AND UPPER(COLUMN_NAME) NOT IN ('PRODUTO_ID', 'PRECO', 'NCM', 'CFOP', 'CEST', 'CEAN', 'CEANTRIB')
   AND UPPER(COLUMN_NAME) NOT LIKE 'ICMS%' AND UPPER(COLUMN_NAME) NOT LIKE 'IPI%'
   AND UPPER(COLUMN_NAME) NOT LIKE 'PIS%' AND UPPER(COLUMN_NAME) NOT LIKE 'COFINS%');
SET @vondrel_grant = CONCAT('GRANT UPDATE (', @vondrel_colunas, ') ON `@BANCO@`.`produto` TO ''@BANCO@#nivel3''');
PREPARE vondrel_grant FROM @vondrel_grant;
EXECUTE vondrel_grant;
DEALLOCATE PREPARE vondrel_grant;
SET @vondrel_colunas = NULL, @vondrel_grant = NULL;

-- Level 2, partial: new products and every column of a product (prices and taxes), the payment
-- types, and the users window within its rule (the routines check it).
GRANT INSERT, UPDATE ON `@BANCO@`.`produto` TO '@BANCO@#nivel2';
GRANT INSERT, UPDATE ON `@BANCO@`.`tipopag` TO '@BANCO@#nivel2';
GRANT EXECUTE ON PROCEDURE `@BANCO@`.`vondrel_criar_usuario` TO '@BANCO@#nivel2';
GRANT EXECUTE ON PROCEDURE `@BANCO@`.`vondrel_alterar_usuario` TO '@BANCO@#nivel2';
GRANT EXECUTE ON FUNCTION `@BANCO@`.`vondrel_conferir_senha` TO '@BANCO@#nivel2';
-- "Permissão" is level 1's: a level-2 caller meets the routine's own refusal, not the server's.
GRANT EXECUTE ON PROCEDURE `@BANCO@`.`vondrel_mudar_nivel` TO '@BANCO@#nivel2';
-- "Senha provisória" is level 1's too: a level-2 or level-3 caller meets the routine's own refusal.
GRANT EXECUTE ON PROCEDURE `@BANCO@`.`vondrel_senha_provisoria` TO '@BANCO@#nivel3';
-- So is lifting a login's block of wrong passwords ("Alterar" saved with "Ativo" ticked).
GRANT EXECUTE ON PROCEDURE `@BANCO@`.`vondrel_desbloquear_login` TO '@BANCO@#nivel3';

-- Level 1, total: the issuer, the parameters, "Informações Emissor" (the numbering itself, for
-- the voiding and the give-back of "Excluir"), "Alíquotas por UF", the update script's record,
-- "Excluir" of notes, receivables and NF-e, and the "Permissão" menu (its routine, granted to
-- level 2 above, lets only level 1 through).
GRANT INSERT, UPDATE ON `@BANCO@`.`emitente` TO '@BANCO@#nivel1';
GRANT INSERT, UPDATE ON `@BANCO@`.`parametros` TO '@BANCO@#nivel1';
GRANT INSERT, UPDATE ON `@BANCO@`.`nfe_info` TO '@BANCO@#nivel1';
GRANT INSERT, UPDATE ON `@BANCO@`.`aliquota_uf` TO '@BANCO@#nivel1';
GRANT INSERT ON `@BANCO@`.`script_atualizacao` TO '@BANCO@#nivel1';
GRANT DELETE ON `@BANCO@`.`nota` TO '@BANCO@#nivel1';
GRANT DELETE ON `@BANCO@`.`financeiro` TO '@BANCO@#nivel1';
GRANT DELETE ON `@BANCO@`.`nfe_dados` TO '@BANCO@#nivel1';
