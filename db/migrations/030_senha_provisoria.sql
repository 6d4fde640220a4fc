-- Brings a database of version 29 to version 30: a level-1 user gives another user a temporary
-- password in "Usuários" ("Senha provisória"), which the user must change at the next login, as
-- the server script's temporary passwords are. The routine checks the caller's own level.
--
-- The statement can run again over a database it has already changed.

DELIMITER //

-- "Senha provisória" of the users window: user p_id's account takes the password whose hash is
-- p_hash (platform/db/conta_usuario.h hashNativo) at every host entry, expired, so that its next
-- login must choose a new one ("Nova Senha") before anything else. Only a level-1 user (or an
-- administrator) gives it, and never to a user above the caller: an account that is one of the
-- server's administrators is above every level. A lock ("Ativo" unticked) stays as it is. A step
-- that fails puts back the password the account had, and its duty to change it, before the error
-- goes back.
CREATE OR REPLACE PROCEDURE vondrel_senha_provisoria(IN p_id INT, IN p_hash VARCHAR(41) CHARACTER SET ascii)
  MODIFIES SQL DATA
  SQL SECURITY DEFINER
BEGIN
  DECLARE v_chamador INT DEFAULT vondrel_nivel_chamador();
  DECLARE v_conta VARCHAR(128) CHARACTER SET utf8mb3 COLLATE utf8mb3_bin
    DEFAULT (SELECT CONTA FROM usuario WHERE USUARIO_ID = p_id);
  DECLARE v_hash_antigo VARCHAR(100) CHARACTER SET utf8mb3;
  DECLARE v_mudada BIGINT;
  DECLARE v_mudou INT DEFAULT 0;
  DECLARE EXIT HANDLER FOR SQLEXCEPTION
  BEGIN
    IF v_mudou THEN
      FOR h IN (SELECT Host FROM mysql.global_priv WHERE User = v_conta) DO
        EXECUTE IMMEDIATE CONCAT('ALTER USER ', QUOTE(v_conta), '@', QUOTE(h.Host),
                                 IF(v_hash_antigo IS NULL, '', CONCAT(' IDENTIFIED BY PASSWORD ', QUOTE(v_hash_antigo))),
                                 IF(v_mudada = 0, ' PASSWORD EXPIRE', ''));
      END FOR;
    END IF;
    RESIGNAL;
  END;
  IF v_chamador NOT IN (0, 1) THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Usuários: acesso permitido somente ao nível 1.';
  END IF;
  IF NOT EXISTS (SELECT 1 FROM usuario WHERE USUARIO_ID = p_id) THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'O registro de USUARIO não existe mais; as alterações não foram gravadas.';
  END IF;
  IF EXISTS (SELECT 1 FROM vondrel_administradores WHERE CONTA = v_conta)
     OR LEAST(GREATEST(COALESCE((SELECT PERMISSAO FROM usuario WHERE USUARIO_ID = p_id), 3), 1), 3) < v_chamador THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Você não pode criar ou alterar um usuário com nível acima do seu.';
  END IF;
  IF v_conta IS NULL OR NOT EXISTS (SELECT 1 FROM mysql.global_priv WHERE User = v_conta) THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Este usuário ainda não tem conta no servidor: rode dbserver.sh start.';
  END IF;
  IF p_hash IS NULL OR NOT p_hash COLLATE ascii_bin REGEXP '^[*][0-9A-F]{40}$' THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'A senha não chegou ao servidor como ele a guarda.';
  END IF;
  -- The account's password as it stands: that of the entry changed last.
  SELECT JSON_VALUE(Priv, '$.authentication_string'), CAST(JSON_VALUE(Priv, '$.password_last_changed') AS INTEGER)
    INTO v_hash_antigo, v_mudada
    FROM mysql.global_priv WHERE User = v_conta
   ORDER BY CAST(JSON_VALUE(Priv, '$.password_last_changed') AS INTEGER) DESC, Host LIMIT 1;
  SET v_mudou = 1;
  FOR h IN (SELECT Host FROM mysql.global_priv WHERE User = v_conta) DO
    EXECUTE IMMEDIATE CONCAT('ALTER USER ', QUOTE(v_conta), '@', QUOTE(h.Host), ' IDENTIFIED BY PASSWORD ',
                             QUOTE(p_hash), ' PASSWORD EXPIRE');
  END FOR;
END //

DELIMITER ;
