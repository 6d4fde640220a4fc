-- Brings a database of version 30 to version 31: five wrong passwords in a row block a login's
-- account at the server (scripts/dbserver.sh starts it with max_password_errors=5), and a level-1
-- user lifts the block in "Usuários" ("Alterar", saved with "Ativo" ticked). The routine checks
-- the caller's own level; "Alterar" of anyone else no longer lifts a block on the way.
--
-- The statement can run again over a database it has already changed.

DELIMITER //

-- "Alterar" of the users window: name, login (the account renamed with it at every host), a new
-- password when p_hash_novo is not NULL, and "Ativo" (the account locked or unlocked). A step
-- that fails puts back what the account had before the error goes back. Only a level-1 caller's
-- save lifts a block of wrong passwords (see vondrel_desbloquear_login).
CREATE OR REPLACE PROCEDURE vondrel_alterar_usuario(IN p_id INT, IN p_nome VARCHAR(95) CHARACTER SET utf8mb4,
    IN p_login VARCHAR(45) CHARACTER SET utf8mb4, IN p_hash_novo VARCHAR(41) CHARACTER SET ascii,
    IN p_ativo VARCHAR(1) CHARACTER SET utf8mb4)
  MODIFIES SQL DATA
  SQL SECURITY DEFINER
BEGIN
  DECLARE v_conta VARCHAR(128) CHARACTER SET utf8mb3 COLLATE utf8mb3_bin
    DEFAULT (SELECT CONTA FROM usuario WHERE USUARIO_ID = p_id);
  DECLARE v_nova VARCHAR(128) CHARACTER SET utf8mb3 COLLATE utf8mb3_bin DEFAULT vondrel_conta(p_login);
  DECLARE v_hash_antigo VARCHAR(100) CHARACTER SET utf8mb3 DEFAULT (SELECT JSON_VALUE(Priv, '$.authentication_string')
    FROM mysql.global_priv WHERE User = v_conta LIMIT 1);
  DECLARE v_travada_antes VARCHAR(10) CHARACTER SET utf8mb3 DEFAULT (SELECT JSON_VALUE(Priv, '$.account_locked')
    FROM mysql.global_priv WHERE User = v_conta LIMIT 1);
  DECLARE v_renomeou INT DEFAULT 0;
  DECLARE v_mudou INT DEFAULT 0;
  DECLARE v_texto VARCHAR(200) CHARACTER SET utf8mb4;
  DECLARE EXIT HANDLER FOR SQLEXCEPTION
  BEGIN
    IF v_renomeou THEN
      FOR h IN (SELECT Host FROM mysql.global_priv WHERE User = v_nova) DO
        EXECUTE IMMEDIATE CONCAT('RENAME USER ', QUOTE(v_nova), '@', QUOTE(h.Host), ' TO ', QUOTE(v_conta), '@', QUOTE(h.Host));
      END FOR;
    END IF;
    IF v_mudou THEN
      FOR h IN (SELECT Host FROM mysql.global_priv WHERE User = v_conta) DO
        EXECUTE IMMEDIATE CONCAT('ALTER USER ', QUOTE(v_conta), '@', QUOTE(h.Host),
                                 IF(v_hash_antigo IS NULL, '', CONCAT(' IDENTIFIED BY PASSWORD ', QUOTE(v_hash_antigo))),
                                 IF(v_travada_antes IN ('true', '1'), ' ACCOUNT LOCK', ' ACCOUNT UNLOCK'));
      END FOR;
    END IF;
    RESIGNAL;
  END;
  IF NOT EXISTS (SELECT 1 FROM usuario WHERE USUARIO_ID = p_id) THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'O registro de USUARIO não existe mais; as alterações não foram gravadas.';
  END IF;
  CALL vondrel_conferir_alvo(v_conta, (SELECT PERMISSAO FROM usuario WHERE USUARIO_ID = p_id));
  IF COALESCE(TRIM(p_nome), '') = '' THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Digite o NOME do Usuário';
  END IF;
  IF COALESCE(TRIM(p_login), '') = '' THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Digite o LOGIN do Usuário';
  END IF;
  IF p_ativo IS NULL OR p_ativo NOT IN ('S', 'N') THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Ativo é S ou N.';
  END IF;
  IF v_conta IS NULL OR NOT EXISTS (SELECT 1 FROM mysql.global_priv WHERE User = v_conta) THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Este usuário ainda não tem conta no servidor: rode dbserver.sh start.';
  END IF;
  IF v_nova IS NULL THEN
    SET v_texto = CONCAT('O login ', LEFT(p_login, 45), ' é longo demais ou tem um caractere que o servidor não aceita.');
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = v_texto;
  END IF;
  IF p_hash_novo IS NOT NULL AND NOT p_hash_novo COLLATE ascii_bin REGEXP '^[*][0-9A-F]{40}$' THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'A senha não chegou ao servidor como ele a guarda.';
  END IF;
  IF EXISTS (SELECT 1 FROM usuario WHERE LOGIN_USER = p_login AND USUARIO_ID <> p_id)
     OR (v_nova <> v_conta AND EXISTS (SELECT 1 FROM mysql.global_priv WHERE User = v_nova)) THEN
    SET v_texto = CONCAT('Já existe um usuário com o login ', LEFT(p_login, 45), '.');
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = v_texto;
  END IF;
  IF v_nova <> v_conta THEN
    SET v_renomeou = 1;
    FOR h IN (SELECT Host FROM mysql.global_priv WHERE User = v_conta) DO
      EXECUTE IMMEDIATE CONCAT('RENAME USER ', QUOTE(v_conta), '@', QUOTE(h.Host), ' TO ', QUOTE(v_nova), '@', QUOTE(h.Host));
    END FOR;
  END IF;
  SET v_mudou = 1;
  -- Any account statement also lifts the block of wrong passwords (max_password_errors), which
  -- only a level-1 user lifts: for anyone else the account is touched only when its password or
  -- its lock changes.
  IF vondrel_nivel_chamador() IN (0, 1) OR p_hash_novo IS NOT NULL
     OR COALESCE(v_travada_antes IN ('true', '1'), 0) <> (p_ativo = 'N') THEN
    FOR h IN (SELECT Host FROM mysql.global_priv WHERE User = v_nova) DO
      EXECUTE IMMEDIATE CONCAT('ALTER USER ', QUOTE(v_nova), '@', QUOTE(h.Host),
                               IF(p_hash_novo IS NULL, '', CONCAT(' IDENTIFIED BY PASSWORD ', QUOTE(p_hash_novo))),
                               IF(p_ativo = 'N', ' ACCOUNT LOCK', ' ACCOUNT UNLOCK'));
    END FOR;
  END IF;
  UPDATE usuario SET NOME_USER = p_nome, LOGIN_USER = p_login, ATIVO = p_ativo, CONTA = v_nova WHERE USUARIO_ID = p_id;
END //

-- "Alterar" of a user saved with "Ativo" ticked and nothing else changed, by a level-1 user (or
-- an administrator): the account of user p_id is unlocked at every host entry, which also clears
-- the server's count of wrong passwords, so a login blocked after 5 of them (max_password_errors)
-- opens again with its password. A user that is not active keeps its account locked (the count is
-- cleared all the same). Only the accounts of the program's users: never an administrator's.
CREATE OR REPLACE PROCEDURE vondrel_desbloquear_login(IN p_id INT)
  MODIFIES SQL DATA
  SQL SECURITY DEFINER
BEGIN
  DECLARE v_conta VARCHAR(128) CHARACTER SET utf8mb3 COLLATE utf8mb3_bin
    DEFAULT (SELECT CONTA FROM usuario WHERE USUARIO_ID = p_id);
  DECLARE v_ativo VARCHAR(1) CHARACTER SET utf8mb4 DEFAULT (SELECT ATIVO FROM usuario WHERE USUARIO_ID = p_id);
  IF vondrel_nivel_chamador() NOT IN (0, 1) THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Somente um usuário de nível 1 desbloqueia um login.';
  END IF;
  IF NOT EXISTS (SELECT 1 FROM usuario WHERE USUARIO_ID = p_id) THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'O registro de USUARIO não existe mais; as alterações não foram gravadas.';
  END IF;
  IF EXISTS (SELECT 1 FROM vondrel_administradores WHERE CONTA = v_conta) THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Você não pode criar ou alterar um usuário com nível acima do seu.';
  END IF;
  IF v_conta IS NULL OR NOT EXISTS (SELECT 1 FROM mysql.global_priv WHERE User = v_conta) THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Este usuário ainda não tem conta no servidor: rode dbserver.sh start.';
  END IF;
  FOR h IN (SELECT Host FROM mysql.global_priv WHERE User = v_conta) DO
    EXECUTE IMMEDIATE CONCAT('ALTER USER ', QUOTE(v_conta), '@', QUOTE(h.Host),
                             IF(v_ativo = 'S', ' ACCOUNT UNLOCK', ' ACCOUNT LOCK'));
  END FOR;
END //

DELIMITER ;
